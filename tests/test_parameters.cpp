// The parameters K N T X Y Z: values set as texts, refused texts, the
// letters formulas read, runs with and without values (a letter set is the
// number written in; a letter unset holds 0 and is noted), and setup files
// that carry them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Parameters.h"
#include "RecordingHost.h"
#include "Rendered.h"
#include "Run.h"
#include "SetupFile.h"

namespace {

// Each case sets one letter through SetParameter's letter-and-text form, then looks it up by the
// letter as typed. Upper-case T and Z are accepted. A comma is read as a decimal point, so "-2,5"
// gives -2.5. Surrounding spaces are allowed, and a constant formula such as sqrt(16)*2 is
// evaluated to 8.
TEST(Parameters, ValuesAreNumbersOrConstantFormulasOfEitherCase) {
    std::string message;
    // The expected pi/4 comes from the same compiler and evaluator, with no letters bound. The
    // exact equality check below therefore compares like with like rather than against a
    // separately rounded constant.
    const double quarterPi = EvaluateProgram(CompileFormula("pi/4", message), {}, message);
    const struct {
        const char* Letter;
        const char* Text;
        double Value;
    } cases[] = {
        {"t", "0.5", 0.5}, {"T", "pi/4", quarterPi}, {"k", "-2,5", -2.5}, {"x", " 3 ", 3},
        {"Z", "1e-5", 1e-5}, {"n", "sqrt(16)*2", 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Letter) + "=" + c.Text);
        TParameters p;
        // A success is nullopt; a refusal comes back as its message text, as the next test shows.
        ASSERT_EQ(SetParameter(p, c.Letter, c.Text), std::nullopt);
        ASSERT_TRUE(p.Of(c.Letter[0]));
        EXPECT_EQ(p.Of(c.Letter[0])->Value, c.Value);
        EXPECT_EQ(p.Of(c.Letter[0])->Text, c.Text) << "kept as typed";
    }
}

// Each case starts from t=7 and compares the whole TParameters afterwards, so a refusal that
// cleared or altered any letter would fail. Upper-case S gets the same message as r, so case is
// folded before the letter is checked. Values whose results are not finite (1/0, 1e400, exp(1000))
// are refused like texts that do not parse. A control character is echoed back escaped as \x1b,
// not raw.
TEST(Parameters, RefusedTextsSayWhyAndChangeNothing) {
    const std::pair<const char*, const char*> cases[] = {
        {"r=1", "r and s are the surface's own parameters, stepped between its limits: values are set for k, n, t, "
                "x, y and z, not \"r\""},
        {"S=1", "r and s are the surface's own parameters, stepped between its limits: values are set for k, n, t, "
                "x, y and z, not \"S\""},
        {"q=1", "A parameter is one of the letters k, n, t, x, y and z, not \"q\""},
        {"tt=1", "A parameter is one of the letters k, n, t, x, y and z, not \"tt\""},
        {"=1", "A parameter is one of the letters k, n, t, x, y and z, not \"\""},
        {"t", "A parameter is set as LETTER=VALUE, such as t=0.5, not \"t\""},
        {"t=abc", "The value of t must be a number or a constant formula such as pi/4, not \"abc\""},
        {"T=r*2", "The value of t must be a number or a constant formula such as pi/4, not \"r*2\""},
        {"t=", "The value of t must be a number or a constant formula such as pi/4, not \"\""},
        {"t=1/0", "The value of t must be a number or a constant formula such as pi/4, not \"1/0\""},
        {"t=1e400", "The value of t must be a number or a constant formula such as pi/4, not \"1e400\""},
        {"t=exp(1000)", "The value of t must be a number or a constant formula such as pi/4, not \"exp(1000)\""},
        {"t=\x1b[2J", "The value of t must be a number or a constant formula such as pi/4, not \"\\x1b[2J\""},
    };
    for (const auto& [assignment, message] : cases) {
        SCOPED_TRACE(assignment);
        TParameters p;
        ASSERT_EQ(SetParameter(p, "t", "7"), std::nullopt);
        const TParameters before = p;
        // This two-argument form takes a whole LETTER=VALUE assignment. The letter is judged
        // before the value: "q=1" reports the letter even though 1 is a fine value.
        EXPECT_EQ(SetParameter(p, assignment), std::string(message));
        EXPECT_EQ(p, before);
    }
}

// LettersOf gathers the parameter letters of all three formulas, lower-cased, each once, in
// first-use order: "T+t", "z", "t*Z" gives "tz". Letters inside function names and the letters r
// and s never count. A formula that does not compile contributes nothing even when it names a
// letter. The 338-digit literal times t lies beyond the double range, so that case yields only
// "n".
TEST(Parameters, TheLettersFormulasReadInTheOrderFirstRead) {
    const std::pair<std::vector<std::string_view>, const char*> cases[] = {
        {{"sin(r)*(4+2*cos(s))", "cos(r)*(4+2*cos(s))", "2*sin(s)"}, ""},
        {{"cos(t)", "sin(t)", "s"}, "t"},
        {{"x+Y*z", "k", "N^T"}, "xyzknt"},
        {{"pi*sqrt(r)+exp(s)+fa(3)+sqr(r)+tan(s)", "arctan(r)", "abs(ln(s+2))"}, ""},  // names, not letters
        {{"T+t", "z", "t*Z"}, "tz"},
        {{"2*k", "k+", "sin(t"}, "k"},  // formulas that do not compile read nothing
        {{"99999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999"
          "99999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999"
          "99999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999"
          "99999999999999999999999999999999999999*t",
          "n", ""},
         "n"},
    };
    for (const auto& [formulas, letters] : cases) {
        SCOPED_TRACE(letters);
        EXPECT_EQ(LettersOf(formulas), letters);
    }
}

// The default panel texts with only the Z formula replaced, so a run differs from the default
// surface in that one field.
PanelTexts WithZ(std::string Z) {
    PanelTexts texts = DefaultPanelTexts();
    texts[Field::RovZ] = std::move(Z);
    return texts;
}

// Applies each letter and text to a copy of Settings and returns the copy. A refused pair is
// recorded as a non-fatal failure rather than stopping the test.
TRenderSettings Given(std::vector<std::pair<std::string, std::string>> Values, TRenderSettings Settings = {}) {
    for (const auto& [letter, text] : Values) EXPECT_EQ(SetParameter(Settings.Parameters, letter, text), std::nullopt);
    return Settings;
}

// A letter with a value draws the picture of its number written in, on the
// classic path and the others, and in a colour formula.
TEST(Run, ALetterSetIsTheNumberWrittenIn) {
    // Besides the defaults, the loop runs an exact-depth 40 by 10 grid and a colour formula, so a
    // letter's value is checked on more than one drawing path.
    TRenderSettings exact;
    exact.Depth = TDepthMode::Exact;
    exact.Columns = 40;
    exact.Cells = 10;
    TRenderSettings colored;
    // Setting the first colouring key to a formula makes the colouring By Formula, which the loop
    // below detects through Coloring.By.
    ASSERT_EQ(ColoringKeys()[0].Set(colored, "k*r+s"), std::nullopt);
    const struct {
        const char* Formula;
        std::vector<std::pair<std::string, std::string>> Values;
        // The same formula with each value substituted as text. A negative value is bracketed as
        // (-1.5), the comma becomes a point, and pi/4 stays a formula.
        const char* Written;
    } cases[] = {
        {"t*sin(s)", {{"t", "0.5"}}, "0.5*sin(s)"},
        {"T*sin(s)", {{"t", "-1,5"}}, "(-1.5)*sin(s)"},
        {"t*sin(s)", {{"t", "pi/4"}}, "pi/4*sin(s)"},
        {"sin(s)*k+x^2-z", {{"k", "3"}, {"x", "0.25"}, {"z", "2"}}, "sin(s)*3+0.25^2-2"},
    };
    for (const TRenderSettings& settings : {TRenderSettings{}, exact, colored}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.Formula) + " at " + DepthText(settings));
            // The colour formula reads k, as 3.
            const bool byFormula = settings.Coloring.By == TColorBy::Formula;
            TRenderSettings set = Given(c.Values, settings);
            TRenderSettings written = settings;
            // The colour formula k*r+s reads k, so the set side gives k the value 3 and the
            // written side writes 3*r+s. In the last case, which already sets k to 3, this merely
            // repeats the value.
            if (byFormula) {
                ASSERT_EQ(SetParameter(set.Parameters, "k", "3"), std::nullopt);
                ASSERT_EQ(ColoringKeys()[0].Set(written, "3*r+s"), std::nullopt);
            }
            // Zero differing pixels means each letter fed the formula exactly as the written
            // number would.
            EXPECT_EQ(DifferingPixels(Rendered(WithZ(c.Formula), set), Rendered(WithZ(c.Written), written)), 0);
        }
    }
}

// Unset, a letter holds 0: the picture of 0 written in, and one note a
// letter read, in the order read; a letter set, or one no formula reads, is
// not noted, and values of letters no formula reads change nothing.
TEST(Run, ALetterUnsetHoldsZeroAndIsNoted) {
    // Each run must end with no message from the host; it returns the picture and the notes the
    // host gathered.
    const auto run = [](const PanelTexts& Texts, const TRenderSettings& Settings) {
        TDraw3D view;
        view.SetViewSize(120, 100);
        RecordingHost host;
        Plocha(view, Texts, host, Settings);
        EXPECT_EQ(host.Said(), "");
        return std::pair{PictureOf(view), host.Notes};
    };
    TRenderSettings small;
    small.Width = 120;
    small.Height = 100;
    PanelTexts texts = WithZ("t*sin(s)+k");
    texts[Field::RovX] = "sin(r)*(4+2*cos(s))+X";
    // Three letters are read and none is set, so each is noted: upper-case X is noted as x. The
    // notes list x from the X field first, then t and k from the Z field in the order they are
    // used.
    const auto [unset, notes] = run(texts, small);
    EXPECT_EQ(notes, (std::vector<std::string>{"x is 0 here (no value set)", "t is 0 here (no value set)",
                                               "k is 0 here (no value set)"}));
    PanelTexts zeros = WithZ("0*sin(s)+0");
    zeros[Field::RovX] = "sin(r)*(4+2*cos(s))+0";
    // An unset letter draws exactly the picture of 0 written in its place.
    EXPECT_EQ(DifferingPixels(unset, run(zeros, small).first), 0);

    // A set letter is not noted even when its value is 0, so only k remains.
    EXPECT_EQ(run(texts, Given({{"t", "0"}, {"x", "1"}}, small)).second,
              (std::vector<std::string>{"k is 0 here (no value set)"}));

    // The default formulas read no parameter letters, so nothing is noted. Values for t and n then
    // leave the picture unchanged.
    const auto [classic, none] = run(DefaultPanelTexts(), small);
    EXPECT_TRUE(none.empty());
    const auto [others, stillNone] = run(DefaultPanelTexts(), Given({{"t", "5"}, {"n", "-2"}}, small));
    EXPECT_TRUE(stillNone.empty());
    EXPECT_EQ(DifferingPixels(classic, others), 0);

    // The colour formula's letters are read too; a run that cannot compile
    // its formulas notes nothing.
    TRenderSettings colored = small;
    // Only the colour formula reads n here, yet it is still noted.
    ASSERT_EQ(ColoringKeys()[0].Set(colored, "n*r"), std::nullopt);
    EXPECT_EQ(run(DefaultPanelTexts(), colored).second, (std::vector<std::string>{"n is 0 here (no value set)"}));
    TDraw3D view;
    view.SetViewSize(120, 100);
    RecordingHost host;
    // "sin(t" does not compile: the run reports the expression error, and t is not noted even
    // though it appears.
    Plocha(view, WithZ("sin(t"), host, small);
    EXPECT_EQ(host.Said(), "Chybny vyraz");
    EXPECT_TRUE(host.Notes.empty());
}

// A note comes before the message it may explain.
TEST(Run, ANoteComesBeforeTheMessageOfTheRun) {
    TDraw3D view;
    view.SetViewSize(64, 64);
    RecordingHost host;
    // With t unset, 1/t divides by zero: the run reports the division error and also carries the
    // note that t held 0.
    Plocha(view, WithZ("1/t"), host);
    EXPECT_EQ(host.Said(), "Dělení nulou");
    EXPECT_EQ(host.Notes, (std::vector<std::string>{"t is 0 here (no value set)"}));
}

// --- Setup files ---------------------------------------------------------

TEST(SetupFiles, ParametersAndTheVersionRoundTrip) {
    // Upper-case K and the comma in -0,5 test that the file keeps letters lower-cased and values
    // exactly as typed.
    const TRenderSettings settings = Given({{"t", "pi/4"}, {"K", "3"}, {"z", "-0,5"}});
    const std::optional<std::string> text = SetupText(SetupOf(DefaultPanelTexts(), settings));
    ASSERT_TRUE(text);
    // The first 20 characters, with 4-space indentation, put the version as the first key.
    EXPECT_EQ(text->substr(0, 20), "{\n    \"version\": 2,\n") << "the version comes first";
    // Parameters are written as an object keyed by lower-case letter, in letter order, with the
    // typed text. It comes last in the file.
    EXPECT_NE(text->find("    \"parameters\": {\n        \"k\": \"3\",\n        \"t\": \"pi/4\",\n        \"z\": \"-0,5\"\n"
                         "    }\n}\n"),
              std::string::npos)
        << *text;
    TSetup read;
    ASSERT_EQ(ReadSetupText(*text, "s.json", read), std::nullopt);
    EXPECT_EQ(read.Version, 2);
    TRenderSettings back;
    // Comparing the applied settings with the originals shows the text round trip loses nothing.
    ASSERT_EQ(ApplySetup(read, back), std::nullopt);
    EXPECT_EQ(back, settings);
    // None set, none written.
    EXPECT_EQ(SetupText(SetupOf(DefaultPanelTexts()))->find("parameters"), std::string::npos);
}

// Today's files have no version and no parameters: read as they always were.
TEST(SetupFiles, FilesWithoutAVersionReadAsBefore) {
    TSetup setup;
    // The "40x10" grid text becomes 40 columns and 10 cells; EditRovZ leaves TRenderSettings
    // unchanged.
    ASSERT_EQ(ReadSetupText("{\"EditRovZ\": \"t*s\", \"grid\": \"40x10\"}", "old.json", setup), std::nullopt);
    EXPECT_EQ(setup.Version, std::nullopt);
    TRenderSettings settings;
    ASSERT_EQ(ApplySetup(setup, settings), std::nullopt);
    TRenderSettings expected;
    expected.Columns = 40;
    expected.Cells = 10;
    EXPECT_EQ(settings, expected);
}

// Messages begin "file:line:", where the line is that of the offending key. Only a version above 2
// adds a note naming the readable versions to an unknown-key error. The version must be a whole
// number from 1, and t and T count as the same parameter when a duplicate is checked.
TEST(SetupFiles, ParametersAndVersionsThatCannotBeRead) {
    const std::pair<const char*, const char*> cases[] = {
        {"{\"version\": 3,\n\"EditD\": \"1\",\n\"surfaces\": []}",
         "s.json:3: unknown key \"surfaces\" (the file is of setup version 3; this Vorlane reads versions 1 to 2)"},
        {"{\"version\": 2,\n\"surfaces\": []}", "s.json:2: unknown key \"surfaces\""},
        {"{\"version\": \"2\"}", "s.json:1: the value of \"version\" is a string, not a whole number from 1"},
        {"{\n\"version\": 0}", "s.json:2: the value of \"version\" is not a version, not a whole number from 1"},
        {"{\"version\": 2.5}", "s.json:1: the value of \"version\" is a number, not a whole number from 1"},
        {"{\"version\": 2, \"version\": 2}", "s.json:1: \"version\" is given twice"},
        {"{\"parameters\": \"t=1\"}",
         "s.json:1: the value of \"parameters\" is a string, not an object such as {\"t\": \"0.5\"}"},
        {"{\"parameters\": [\"t\"]}",
         "s.json:1: the value of \"parameters\" is an array, not an object such as {\"t\": \"0.5\"}"},
        {"{\"parameters\": {\n\"t\": 0.5}}", "s.json:2: the value of \"t\" in \"parameters\" is a number, not a string"},
        {"{\"parameters\": {\"t\": {\"a\": \"1\"}}}",
         "s.json:1: the value of \"t\" in \"parameters\" is an object, not a string"},
        {"{\"parameters\": {\n\"t\": \"1\",\n\"r\": \"1\"}}",
         "s.json:3: r and s are the surface's own parameters, stepped between its limits: values are set for k, n, "
         "t, x, y and z, not \"r\""},
        {"{\"parameters\": {\"w\": \"1\"}}", "s.json:1: A parameter is one of the letters k, n, t, x, y and z, not \"w\""},
        {"{\"parameters\": {\"t\": \"abc\"}}",
         "s.json:1: The value of t must be a number or a constant formula such as pi/4, not \"abc\""},
        {"{\"parameters\": {\"t\": \"1\",\n\"T\": \"2\"}}", "s.json:2: the parameter t is given twice"},
        {"{\"parameters\": {}, \"parameters\": {}}", "s.json:1: \"parameters\" is given twice"},
    };
    for (const auto& [text, message] : cases) {
        SCOPED_TRACE(text);
        TSetup setup;
        // A value placed beforehand shows that a failed read leaves the target untouched rather
        // than partly filled. Version also stays unset, even where the text gave a valid version
        // before the error.
        setup.Parameters[2] = "kept";
        EXPECT_EQ(ReadSetupText(text, "s.json", setup), std::string(message));
        EXPECT_EQ(setup.Parameters[2], "kept") << "a failed read changes nothing";
        EXPECT_EQ(setup.Version, std::nullopt);
    }
    // A later version whose keys are all known is read.
    TSetup later;
    // A version above 2 is accepted when every key is known: later versions fail only through an
    // unknown key. Here n's text lands in slot 1.
    ASSERT_EQ(ReadSetupText("{\"version\": 7, \"parameters\": {\"n\": \"2\"}}", "s.json", later), std::nullopt);
    EXPECT_EQ(later.Version, 7);
    EXPECT_EQ(later.Parameters[1], "2");
}

}  // namespace
