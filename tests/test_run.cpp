// The whole run behind Start: what it paints, repaints and says.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <stdexcept>
#include <cmath>
#include <string>
#include <tuple>
#include <vector>

#include "FaultOf.h"
#include "RecordingHost.h"
#include "Run.h"
#include "TwoThreads.h"

namespace {

PanelTexts Texts(std::initializer_list<std::pair<Field, const char*>> changes) {
    PanelTexts texts = DefaultPanelTexts();
    for (const auto& [field, text] : changes) texts[field] = text;
    return texts;
}

int CountPixels(const TDraw3D& view, bool (*match)(const std::uint8_t* bgr)) {
    int n = 0;
    for (int y = 0; y < view.ViewHeight(); ++y)
        for (int x = 0; x < view.ViewWidth(); ++x) n += match(view.ScanLine(y) + 3 * x);
    return n;
}

bool IsWhite(const std::uint8_t* p) { return p[0] == 255 && p[1] == 255 && p[2] == 255; }

class Run : public ::testing::Test {
protected:
    TDraw3D View;
    RecordingHost Host;
    void SetUp() override { View.SetViewSize(500, 500); }
};

TEST_F(Run, DefaultsPaintTheTorusAndRepaintSeventeenTimes) {
    Plocha(View, DefaultPanelTexts(), Host);
    EXPECT_TRUE(Host.Errors.empty());
    EXPECT_TRUE(Host.Faults.empty());
    EXPECT_EQ(Host.Repaints, 17);
    EXPECT_EQ(View.X1, -7);
    EXPECT_EQ(View.R2, 6.279999999998836);
    EXPECT_LT(CountPixels(View, IsWhite), 500 * 500);
}

TEST_F(Run, ASingleCellRepaintsOnce) {
    Plocha(View, Texts({{Field::R1, "1"}, {Field::R2, "0"}, {Field::S1, "1"}, {Field::S2, "0"}}), Host);
    EXPECT_TRUE(Host.Errors.empty());
    EXPECT_EQ(Host.Repaints, 1);
}

// Limits in decreasing order: the classic grid keeps its single column,
// any other grid samples downwards and covers the same pixels.
TEST_F(Run, ReversedLimitsDrawTheWholeSurfaceOnAFinerGrid) {
    const auto covered = [&](const PanelTexts& texts, const TRenderSettings& settings) {
        Plocha(View, texts, Host, settings);
        std::vector<bool> mask;
        for (int y = 0; y < 500; ++y)
            for (int x = 0; x < 500; ++x) mask.push_back(!IsWhite(View.ScanLine(y) + 3 * x));
        return mask;
    };
    TRenderSettings fine;
    fine.Columns = 160;
    fine.Cells = 40;
    fine.Depth = TDepthMode::Exact;
    const PanelTexts reversed = Texts({{Field::R1, "6.28"}, {Field::R2, "0"}});
    EXPECT_EQ(covered(reversed, fine), covered(DefaultPanelTexts(), fine));
    EXPECT_EQ(covered(Texts({{Field::R1, "6.28"}, {Field::R2, "0"}, {Field::S1, "6.28"}, {Field::S2, "3.14"}}), fine),
              covered(DefaultPanelTexts(), fine));
    EXPECT_TRUE(Host.Said().empty()) << Host.Said();

    const std::vector<bool> sliver = covered(reversed, TRenderSettings{});
    EXPECT_LT(std::count(sliver.begin(), sliver.end(), true), 500 * 500 / 100) << "the classic single column";
}

TEST_F(Run, FormulaMessagesStopTheRunWithOneBox) {
    struct Case { Field field; const char* formula; const char* message; };
    const Case cases[] = {
        {Field::RovX, "sin(r", "Chybny vyraz"},
        {Field::RovY, "cos(r)*1.2.3", "Chybne cislo"},
        {Field::RovZ, "ln(s-10)", "Nepřípustný argument logaritmu"},
        {Field::RovY, "2r", "Chybný výraz"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.formula);
        RecordingHost host;
        View.ClearView(1, 2, 3);
        Plocha(View, Texts({{c.field, c.formula}, {Field::RovZ, c.field == Field::RovZ ? c.formula : "S"}}), host);
        ASSERT_EQ(host.Errors, std::vector<std::string>{c.message});
        EXPECT_EQ(host.ErrorFields.front(), c.field) << "the formula is the field to correct";
        EXPECT_EQ(host.Repaints, 0);
        EXPECT_EQ(CountPixels(View, IsWhite), 500 * 500) << "the view is cleared and nothing is painted";
    }
}

TEST_F(Run, ANumberFieldThatIsNoNumberStopsBeforeClearing) {
    View.ClearView(1, 2, 3);
    Plocha(View, Texts({{Field::R2, "6.28x"}, {Field::Disp, "oops"}}), Host);
    ASSERT_EQ(Host.Errors, std::vector<std::string>{"Chybne cislo"});
    EXPECT_EQ(Host.ErrorFields.front(), Field::R2) << "the first field in reading order";
    EXPECT_FALSE(Host.Told.front().Place) << "a number field, not a formula";
    EXPECT_EQ(Host.Repaints, 0);
    EXPECT_EQ(CountPixels(View, IsWhite), 0);
}

// Reading stops at the first field that is not a number: a later field
// cannot turn the message into a fault, and is not read. A fault in an
// earlier field still comes first.
TEST_F(Run, ReadingStopsAtTheFirstFieldThatIsNoNumber) {
    struct Case {
        std::initializer_list<std::pair<Field, const char*>> changes;
        std::string said; std::optional<Field> field;
    };
    const Case cases[] = {
        {{{Field::X1, "abc"}, {Field::Disp, "1e309"}}, "Chybne cislo", Field::X1},
        {{{Field::Alfa, "x"}, {Field::D, "1e400"}}, "Chybne cislo", Field::Alfa},
        {{{Field::S2, "2*r"}, {Field::Light, "exp(1000)"}}, "Chybne cislo", Field::S2},
        {{{Field::X1, "1e39"}, {Field::X2, "abc"}}, "Floating point overflow.", std::nullopt},
        {{{Field::D, "1e400"}, {Field::Disp, "abc"}}, "Floating point overflow.", std::nullopt},
        {{{Field::Disp, "1e309"}}, "Floating point overflow.", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.changes.begin()->second);
        RecordingHost host;
        View.CenterDist = 123;
        Plocha(View, Texts(c.changes), host);
        EXPECT_EQ(host.Said(), c.said);
        EXPECT_EQ(host.Errors.size() + host.Faults.size(), 1u);
        if (c.field) {
            EXPECT_EQ(host.ErrorFields.front(), c.field);
            if (IndexOf(*c.field) < IndexOf(Field::D)) {
                EXPECT_EQ(View.CenterDist, 123) << "read past the bad field";
            }
        }
    }
}

TEST_F(Run, ACommaReadsAsADecimalPoint) {
    Plocha(View, Texts({{Field::R2, "6,28"}, {Field::X1, " -7 "}}), Host);
    EXPECT_TRUE(Host.Errors.empty());
    EXPECT_EQ(View.R2, 6.279999999998836);
    EXPECT_EQ(View.X1, -7);
}

// A window however small keeps its proportion: the derived top edge has
// the digits it needs, and the run draws without a fault.
TEST_F(Run, ASmallWindowIsDrawnWithItsDerivedTopEdge) {
    for (const auto& [x1, x2, y1] : {std::tuple{"0", "0.001", "0"}, std::tuple{"-0.004", "0.004", "-0.004"}}) {
        SCOPED_TRACE(x2);
        RecordingHost host;
        const std::string y2 = *DeriveY2Text(x1, x2, y1, 500, 500);
        Plocha(View, Texts({{Field::X1, x1}, {Field::X2, x2}, {Field::Y1, y1}, {Field::Y2, y2.c_str()}}), host);
        EXPECT_EQ(host.Said(), "");
        EXPECT_DOUBLE_EQ((View.Y2 - View.Y1) / (View.X2 - View.X1), 1.0);
    }
}

// Formula messages say which formula and where: the offending character or
// token of a compilation, the r and s of an evaluation.
TEST_F(Run, FormulaMessagesTellWhichFormulaAndWhere) {
    const double s1 = 3.139999999999418;  // 3.14 in the limits' 40-bit form
    struct Case {
        Field field; const char* formula; TRenderSettings settings; std::string message;
        std::optional<TFormulaSpot> spot; std::optional<double> r, s;
    };
    TRenderSettings skip;
    skip.Undefined = TUndefinedPoints::Skip;
    const Case cases[] = {
        {Field::RovY, "cos(r", {}, Msg::BadExpression, TFormulaSpot{3, 1}, {}, {}},
        {Field::RovZ, "2*s+e", {}, Msg::BadExpression, TFormulaSpot{4, 1}, {}, {}},
        {Field::RovX, "r*(1.2.3)", {}, Msg::BadNumber, TFormulaSpot{3, 5}, {}, {}},
        {Field::RovX, "", {}, Msg::BadExpression, TFormulaSpot{0, 0}, {}, {}},
        {Field::RovZ, "ln(s-4)", {}, Msg::BadLogArgument, {}, 0.0, s1},
        {Field::RovY, "sqrt(r-3)", {}, Msg::NegativeSqrt, {}, 0.0, s1},
        // No single value anywhere: the text is at fault, at its second value
        // or its operator without an operand, not the first point sampled.
        {Field::RovZ, "2r", {}, Msg::EvalBadExpression, TFormulaSpot{1, 1}, {}, {}},
        {Field::RovY, "pi2", {}, Msg::EvalBadExpression, TFormulaSpot{2, 1}, {}, {}},
        {Field::RovX, "sin(r)cos(s)", {}, Msg::EvalBadExpression, TFormulaSpot{6, 5}, {}, {}},
        {Field::RovX, "r*s+", {}, Msg::EvalBadExpression, TFormulaSpot{3, 1}, {}, {}},
        {Field::RovX, "()", {}, Msg::EvalBadExpression, TFormulaSpot{0, 2}, {}, {}},
        {Field::RovZ, "2r", skip, Msg::EvalBadExpression, TFormulaSpot{1, 1}, {}, {}},
        // Left out everywhere: the first point where it failed.
        {Field::RovZ, "ln(-1-s*s)", skip, Msg::BadLogArgument, {}, 0.0, s1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.formula);
        RecordingHost host;
        Plocha(View, Texts({{c.field, c.formula}}), host, c.settings);
        ASSERT_EQ(host.Errors, std::vector<std::string>{c.message});
        ASSERT_EQ(host.Places.size(), 1u);
        const TFormulaPlace& place = host.Places.front();
        EXPECT_EQ(place.Formula, c.field);
        EXPECT_EQ(place.Text, c.formula);
        EXPECT_EQ(place.Spot, c.spot);
        EXPECT_EQ(place.R, c.r);
        EXPECT_EQ(place.S, c.s);
    }
    RecordingHost host;  // the limits' own message is no formula's
    Plocha(View, Texts({{Field::R1, "1"}, {Field::R2, "1"}}), host);
    EXPECT_EQ(host.Errors, std::vector<std::string>{Msg::BadLimits});
    EXPECT_TRUE(host.Places.empty());
}

// A fault keeps its text; where the run can tell, a hint names the cause
// and the field to correct.
TEST_F(Run, FaultsTellTheirCause) {
    struct Case {
        std::initializer_list<std::pair<Field, const char*>> changes;
        const char* fault; const char* hint; std::optional<Field> field;
    };
    const std::string big = "1" + std::string(400, '0');
    const Case cases[] = {
        {{{Field::X2, "-7"}}, "Floating point division by zero.", "The window has no width: x left equals x right.",
         Field::X2},
        {{{Field::Y2, "-7"}}, "Floating point division by zero.", "The window has no height: y bottom equals y top.",
         Field::Y1},
        {{{Field::R2, "1e39"}}, "Floating point overflow.",
         "r to is too large: the window's edges and the limits of r and s take numbers below about 1.7e38.",
         Field::R2},
        {{{Field::Alfa, "1e400"}}, "Floating point overflow.",
         "Horizont. angle is too large: numbers are taken below about 1.8e308.", Field::Alfa},
        {{{Field::D, "exp(1000)"}}, "Floating point overflow.",
         "Center Dist is too large: numbers are taken below about 1.8e308.", Field::D},
        {{{Field::RovX, "exp(1000)"}}, "Floating point overflow.", "It arose in x(r,s) at r = 0, s = 3.14.",
         Field::RovX},
        {{{Field::RovY, "r+0^(-1)"}}, "Floating point division by zero.", "It arose in y(r,s) at r = 0, s = 3.14.",
         Field::RovY},
        {{{Field::RovZ, big.c_str()}}, "Floating point overflow.", "A number in z(r,s) is too large.", Field::RovZ},
        {{{Field::RovX, "R"}, {Field::RovY, "S+EXP(360*S^100)"}, {Field::RovZ, "(1+R)*EXP(360*S^100)"},
          {Field::R1, "0"}, {Field::R2, "1"}, {Field::S1, "0"}, {Field::S2, "1"}, {Field::Alfa, "90"},
          {Field::Beta, "45"}, {Field::X1, "-2"}, {Field::X2, "2"}, {Field::Y1, "-2"}, {Field::Y2, "2"}},
         "Floating point overflow.", "A point of the surface lies too far out to be shaded and drawn.", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hint);
        RecordingHost host;
        Plocha(View, Texts(c.changes), host);
        EXPECT_EQ(host.Faults, std::vector<std::string>{c.fault});
        ASSERT_EQ(host.Causes.size(), 1u);
        EXPECT_EQ(host.Causes.front().Hint, c.hint);
        EXPECT_EQ(host.Causes.front().BadField, c.field);
        EXPECT_EQ(std::fetestexcept(FaultFlags), 0);
    }
}

TEST_F(Run, FaultsEndTheRunWithTheirTextAndAFullStop) {
    struct Case { std::initializer_list<std::pair<Field, const char*>> changes; const char* fault; };
    const Case cases[] = {
        {{{Field::X2, "-7"}}, "Floating point division by zero."},
        {{{Field::R2, "1e39"}}, "Floating point overflow."},
        {{{Field::Alfa, "1e400"}}, "Floating point overflow."},
        {{{Field::RovX, "exp(1000)"}}, "Floating point overflow."},
        {{{Field::RovX, "exp(100000)"}}, "Floating point overflow."},
        {{{Field::RovX, "0^(-1)"}}, "Floating point division by zero."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        // Start pressed twice with the same fields ends twice the same way.
        for (int press = 1; press <= 2; ++press) {
            RecordingHost host;
            Plocha(View, Texts(c.changes), host);
            EXPECT_TRUE(host.Errors.empty()) << "press " << press;
            EXPECT_EQ(host.Faults, std::vector<std::string>{c.fault}) << "press " << press;
            EXPECT_EQ(std::fetestexcept(FaultFlags), 0);
        }
    }
}

TEST_F(Run, AFaultWhilePaintingKeepsWhatWasPainted) {
    // The surface shoots off to 1e156 at s = 1 only: the last row of cells
    // starts nearest to the eye and is painted last, and its normals
    // overflow the double range.
    Plocha(View,
           Texts({{Field::RovX, "R"}, {Field::RovY, "S+EXP(360*S^100)"}, {Field::RovZ, "(1+R)*EXP(360*S^100)"},
                  {Field::R1, "0"}, {Field::R2, "1"}, {Field::S1, "0"}, {Field::S2, "1"},
                  {Field::Alfa, "90"}, {Field::Beta, "45"},
                  {Field::X1, "-2"}, {Field::X2, "2"}, {Field::Y1, "-2"}, {Field::Y2, "2"}}),
           Host);
    EXPECT_EQ(Host.Faults, std::vector<std::string>{"Floating point overflow."});
    EXPECT_EQ(Host.Repaints, 16) << "every repaint up to the last row of cells";
    EXPECT_LT(CountPixels(View, IsWhite), 500 * 500 - 10000) << "what was painted stays";
}

// A host that, like the window, brings only the written band to its copy
// of the picture at each repaint and once after the run: any row that
// changed outside the band would leave the copy wrong.
struct BandCopyHost : RecordingHost {
    TPixelRows& Rows;
    std::vector<std::uint8_t> Copy;
    int RowsCopied = 0;

    explicit BandCopyHost(TPixelRows& rows)
        : Rows(rows), Copy(rows.ScanLine(0), rows.ScanLine(0) + std::size_t(rows.Stride()) * rows.Height()) {
        rows.TakeWrittenRows();
    }
    void RepaintView() override {
        RecordingHost::RepaintView();
        CopyBand();
    }
    void CopyBand() {
        const TRowBand band = Rows.TakeWrittenRows();
        for (std::int32_t y = band.First; y <= band.Last; ++y, ++RowsCopied)
            std::copy_n(Rows.ScanLine(y), Rows.Stride(), Copy.begin() + std::ptrdiff_t(y) * Rows.Stride());
    }
    bool CopyIsThePicture() const {
        return std::equal(Copy.begin(), Copy.end(), Rows.ScanLine(0));
    }
};

TEST_F(Run, TheWrittenBandsCarryEveryChangeToACopy) {
    const std::initializer_list<std::pair<Field, const char*>> runs[] = {
        {},
        {{Field::Alfa, "200"}, {Field::Beta, "-40"}, {Field::D, "9"}},
        {{Field::RovY, "cos(r"}},  // cleared, then the message
        {{Field::RovX, "R"}, {Field::RovY, "S+EXP(360*S^100)"}, {Field::RovZ, "(1+R)*EXP(360*S^100)"},
         {Field::R1, "0"}, {Field::R2, "1"}, {Field::S1, "0"}, {Field::S2, "1"}, {Field::Alfa, "90"},
         {Field::Beta, "45"}, {Field::X1, "-2"}, {Field::X2, "2"}, {Field::Y1, "-2"}, {Field::Y2, "2"}},  // a fault
    };
    for (const auto& changes : runs) {
        BandCopyHost host(View.Pixels());
        Plocha(View, Texts(changes), host);
        SCOPED_TRACE(host.Said());
        host.CopyBand();
        EXPECT_TRUE(host.CopyIsThePicture());
        EXPECT_GE(host.RowsCopied, 500) << "the run cleared every row";
    }
}

}  // namespace

// A host that stops the run at its Stop-th question: the run ends there
// without a word, its picture as painted up to the question, and how much
// is done only grows, from 0 to at most 1.
struct StoppingHost : RecordingHost {
    TDraw3D& View;
    int Stop;
    std::vector<double> Done;
    std::vector<std::uint8_t> AtStop;
    StoppingHost(TDraw3D& view, int stop) : View(view), Stop(stop) {}
    bool KeepGoing(double done) override {
        Done.push_back(done);
        if (static_cast<int>(Done.size()) < Stop) return true;
        AtStop.assign(View.ScanLine(0), View.ScanLine(0) + std::size_t(View.BytesPerLine()) * View.ViewHeight());
        return false;
    }
};

TEST_F(Run, AHostThatStopsEndsTheRunQuietlyKeepingItsPicture) {
    TRenderSettings fine;
    ASSERT_FALSE(SetGrid(fine, "160x40"));
    struct Case {
        const char* stage;
        TRenderSettings settings;
        int stop;
        double doneFrom, doneTo;  // where Done is at the stop
        bool painted;             // whether anything is painted by then
    };
    // 6,400 cells: asked every 256 while sampling (25 times), before each
    // sorting pass (6), once sorted, while the points are projected (once)
    // and the cells shaded (25 times), then every 256 while painting.
    const Case cases[] = {
        {"sampling", fine, 3, 0.01, 0.5, false},   {"sorting", fine, 28, 0.5, 0.6, false},
        {"shading", fine, 50, 0.6, 0.7, false},    {"painting", fine, 70, 0.7, 1.0, true},
        {"classic, sampling", {}, 2, 0.01, 0.5, false},
        {"classic, painting", {}, 9, 0.6, 1.0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stage);
        StoppingHost host(View, c.stop);
        Plocha(View, DefaultPanelTexts(), host, c.settings);
        EXPECT_EQ(host.Said(), "");
        ASSERT_EQ(static_cast<int>(host.Done.size()), c.stop) << "no question after the stop";
        EXPECT_TRUE(std::is_sorted(host.Done.begin(), host.Done.end()));
        EXPECT_GE(host.Done.back(), c.doneFrom);
        EXPECT_LE(host.Done.back(), c.doneTo);
        EXPECT_TRUE(std::equal(host.AtStop.begin(), host.AtStop.end(), View.ScanLine(0))) << "nothing after the stop";
        EXPECT_EQ(CountPixels(View, IsWhite) < 500 * 500, c.painted);
    }
    // Exact depth in bands, on two threads: stopped while its triangles are
    // listed (how much is done past 0.64), nothing is painted; stopped among
    // its bands (past 0.95), the bands shown by then stay, and nothing is
    // painted after the stop.
    struct StoppingLate : StoppingHost {
        double From;
        StoppingLate(TDraw3D& view, double from) : StoppingHost(view, 1 << 30), From(from) {}
        bool KeepGoing(double done) override {
            if (done >= From) Stop = static_cast<int>(Done.size()) + 1;
            return StoppingHost::KeepGoing(done);
        }
    };
    TRenderSettings exact = fine;
    exact.Depth = TDepthMode::Exact;
    exact.Smooth = 2;
    for (const auto& [from, painted] : {std::pair{0.645, false}, std::pair{0.95, true}}) {
        SCOPED_TRACE(testing::Message() << "exact, stopped past " << from);
        StoppingLate host(View, from);
        Plocha(View, DefaultPanelTexts(), host, exact);
        EXPECT_EQ(host.Said(), "");
        ASSERT_EQ(static_cast<int>(host.Done.size()), host.Stop) << "no question after the stop";
        EXPECT_TRUE(std::is_sorted(host.Done.begin(), host.Done.end()));
        EXPECT_GE(host.Done.back(), from);
        EXPECT_LE(host.Done.back(), painted ? 1.0 : 0.68);
        EXPECT_TRUE(std::equal(host.AtStop.begin(), host.AtStop.end(), View.ScanLine(0))) << "nothing after the stop";
        EXPECT_EQ(CountPixels(View, IsWhite) < 500 * 500, painted);
    }
    // Not stopped, the default run is asked as often and ends at 1 or below.
    StoppingHost host(View, 1 << 30);
    Plocha(View, DefaultPanelTexts(), host);
    EXPECT_EQ(host.Repaints, 17);
    EXPECT_TRUE(std::is_sorted(host.Done.begin(), host.Done.end()));
    EXPECT_GT(host.Done.back(), 0.9);
    EXPECT_LE(host.Done.back(), 1.0);
}

// Items made a chunk at a time on two threads are used in order on this
// one, each once, up to where a making stopped for good; a throw on the
// other thread comes out here.
TEST(MadeAhead, UsesEveryItemInOrderUpToAStop) {
    for (const bool two : {false, true})
        for (const std::size_t stop : {std::size_t{100000}, std::size_t{53210}, std::size_t{0}}) {
            SCOPED_TRACE(testing::Message() << (two ? "two threads" : "one") << ", stopping at " << stop);
            std::vector<std::size_t> items(100000, 0);
            std::atomic<int> madeElsewhere{0};
            std::vector<std::size_t> used;
            const std::size_t end = MadeAhead(
                two, items.size(), 1000,
                [&](std::size_t From, std::size_t To, bool Here) {
                    if (!Here) ++madeElsewhere;
                    for (std::size_t i = From; i < To; ++i) {
                        if (i == stop) return i;
                        items[i] = i + 1;
                    }
                    return To;
                },
                [&](std::size_t From, std::size_t To) {
                    for (std::size_t i = From; i < To; ++i) used.push_back(items[i]);
                },
                [] {});
            EXPECT_EQ(end, std::min(stop, items.size()));
            ASSERT_EQ(used.size(), end);
            for (std::size_t i = 0; i < used.size(); ++i) ASSERT_EQ(used[i], i + 1) << i;
        }
    // This thread's first chunk waits until the other has thrown.
    std::atomic<bool> thrown{false};
    EXPECT_THROW(MadeAhead(
                     true, 100000, 1000,
                     [&](std::size_t, std::size_t To, bool Here) -> std::size_t {
                         if (!Here) {
                             thrown = true;
                             throw std::runtime_error("made elsewhere");
                         }
                         for (int wait = 0; wait < 10000 && !thrown; ++wait)
                             std::this_thread::sleep_for(std::chrono::milliseconds(1));
                         return To;
                     },
                     [](std::size_t, std::size_t) {}, [] {}),
                 std::runtime_error);
}
