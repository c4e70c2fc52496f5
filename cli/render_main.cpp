// vorlane-render: one run of the surface, headless, the picture written to a
// file. Options take their texts exactly as they would be typed into the
// panel's fields; --example NAME and --setup FILE start from other texts
// than the panel's defaults.
//
// Exit status: 0 picture written; 1 a message of the run; 2 a usage error;
// 3 a floating-point fault; 4 the file could not be written.

#include <CLI/CLI.hpp>

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "Examples.h"
#include "PictureFile.h"
#include "Printable.h"
#include "Run.h"
#include "SetupFile.h"
#include "Version.h"

namespace {

enum ExitStatus { Written = 0, RunMessage = 1, Usage = 2, Fault = 3, WriteFailed = 4 };

struct FieldOption {
    Field field;
    const char* name;
    const char* description;
};

constexpr FieldOption Options[] = {
    {Field::RovX, "x", "Formula for x(r,s)."},
    {Field::RovY, "y", "Formula for y(r,s)."},
    {Field::RovZ, "z", "Formula for z(r,s)."},
    {Field::R1, "r1", "Lower limit of r."},
    {Field::R2, "r2", "Upper limit of r."},
    {Field::S1, "s1", "Lower limit of s."},
    {Field::S2, "s2", "Upper limit of s."},
    {Field::X1, "x1", "Left edge of the window."},
    {Field::X2, "x2", "Right edge of the window."},
    {Field::Y1, "y1", "Bottom edge of the window."},
    {Field::Y2, "y2",
     "Top edge of the window (when not given: in proportion to the picture, two decimals, unless an example "
     "sets it and --x1, --x2, --y1 are not given)."},
    {Field::Alfa, "alpha", "Horizontal angle of the eye, degrees."},
    {Field::Beta, "beta", "Vertical angle of the eye, degrees."},
    {Field::D, "distance", "Distance of the eye from the origin."},
    {Field::AlfaLight, "light-alpha", "Horizontal angle of the light, degrees."},
    {Field::BetaLight, "light-beta", "Vertical angle of the light, degrees."},
    {Field::Light, "light", "Gain of the light term."},
    {Field::Gloss, "shine", "Sharpness of the light term."},
    {Field::Disp, "disp", "Ambient term."},
};

constexpr int PictureSize = 500;

std::string OptionOf(Field f) {
    for (const FieldOption& o : Options)
        if (o.field == f) return std::string("--") + o.name;
    return {};
}

// Prints the run's messages; the last one decides the exit status.
class ConsoleHost : public RunHost {
public:
    int Status = Written;
    void ShowView() override {}
    void RepaintView() override {}
    void ShowError(const std::string& Message, std::optional<Field> BadField) override {
        std::string line = Message;
        if (BadField) line += " (" + OptionOf(*BadField) + ")";
        std::fprintf(stderr, "%s\n", line.c_str());
        Status = RunMessage;
    }
    void ShowFault(const std::string& Text) override {
        std::fprintf(stderr, "%s\n", Text.c_str());
        Status = Fault;
    }
};

// What the command line asks for, as given.
struct Request {
    std::string output, format, example, setup, writeSetup;
    std::array<std::string, FieldCount> texts;
    std::array<CLI::Option*, FieldCount> given{};  // by Field
    bool listExamples = false, version = false;
    bool Given(Field f) const { return given[IndexOf(f)]->count() > 0; }
};

// The text broken into lines of at most Width characters, at blanks; the
// help's layout indents the lines after the first.
std::string Wrapped(std::string_view Text, std::size_t Width) {
    std::string out;
    std::size_t lineStart = 0;
    while (!Text.empty()) {
        const std::size_t blank = Text.find(' ');
        const std::string_view word = Text.substr(0, blank);
        if (out.size() > lineStart && out.size() - lineStart + 1 + word.size() > Width) {
            out += '\n';
            lineStart = out.size();
        } else if (out.size() > lineStart) {
            out += ' ';
        }
        out += word;
        Text.remove_prefix(blank == std::string_view::npos ? Text.size() : blank + 1);
    }
    return out;
}

constexpr std::size_t NameColumn = 24, DescriptionWidth = 79 - NameColumn;

void DefineOptions(CLI::App& app, Request& r) {
    app.get_formatter()->column_width(NameColumn);
    app.set_help_flag("-h,--help", "Shows this help.");
    // As before: an option given twice takes its last value.
    app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    app.add_flag("--version", r.version, "Prints the version and exits.");
    app.add_option("-o,--output", r.output,
                   "The picture file: .png, .bmp or .ppm, or - for standard output. A file is replaced only "
                   "once the whole picture is written; a FIFO or a device is written directly.")
        ->type_name("FILE");
    app.add_option("--format", r.format,
                   "The picture's format, png, bmp or ppm, where the file name does not tell it; png for -o - "
                   "when not given.")
        ->type_name("FORMAT");
    app.add_option("--example", r.example, "Starts from the example surface NAME; other options override it.")
        ->type_name("NAME");
    app.add_flag("--list-examples", r.listExamples, "Lists the example surfaces and exits.");
    app.add_option("--setup", r.setup,
                   "Starts from the field texts of the JSON setup file FILE (keys EditX1 ... EditDisp, as the "
                   "panel names its fields); other options override it.")
        ->type_name("FILE");
    app.add_option("--write-setup", r.writeSetup,
                   "Writes the field texts of the run as a JSON setup file (- for standard output) and exits "
                   "without drawing.")
        ->type_name("FILE");
    for (const FieldOption& o : Options) {
        const std::string name = o.name;
        const std::string names = (name.size() == 1 ? "-" + name + ",--" : "--") + name;
        r.given[IndexOf(o.field)] =
            app.add_option(names, r.texts[IndexOf(o.field)],
                           std::string(o.description) + " Default: " + std::string(FieldDefault(o.field)))
                ->type_name("TEXT");
    }
    for (CLI::Option* option : app.get_options()) option->description(Wrapped(option->get_description(), DescriptionWidth));
}

int UsageError(const CLI::App& app, const std::string& what) {
    std::fprintf(stderr, "vorlane-render: %s\n\n%s", what.c_str(), app.help().c_str());
    return Usage;
}

// Standard output for "-", otherwise the file, safely.
std::optional<std::string> WriteOutput(const std::string& Path, const TFileWriter& Write) {
    return Path == "-" ? WriteToDescriptor(STDOUT_FILENO, Write) : WriteFileSafely(Path, Write);
}

int WriteError(const std::string& Path, const std::string& Why) {
    const std::string name = Path == "-" ? "standard output" : Printable(Path);
    std::fprintf(stderr, "vorlane-render: cannot write %s: %s\n", name.c_str(), Why.c_str());
    return WriteFailed;
}

}  // namespace

int main(int argc, char** argv) {
    // A closed pipe or a file size limit is reported as a failed write,
    // with its reason, instead of ending the process.
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);

    CLI::App app("Draws a shaded parametric surface into a 500 x 500 picture.", "vorlane-render");
    Request r;
    DefineOptions(app, r);
    // "--y2=" gives an empty text, as a field may hold; CLI11 would take it
    // for a missing value.
    std::vector<std::string> args;
    for (int i = 0; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (i > 0 && arg.size() > 3 && arg.starts_with("--") && arg.ends_with('=')) {
            args.emplace_back(arg.substr(0, arg.size() - 1));
            args.emplace_back();
        } else {
            args.emplace_back(arg);
        }
    }
    std::vector<char*> split;
    for (std::string& arg : args) split.push_back(arg.data());
    try {
        app.parse(static_cast<int>(split.size()), split.data());
    } catch (const CLI::CallForHelp&) {
        std::fputs(app.help().c_str(), stdout);
        return Written;
    } catch (const CLI::ParseError& e) {
        return UsageError(app, Printable(e.what()));
    }
    if (r.version) {
        std::printf("vorlane-render %s\n", VorlaneVersion);
        return Written;
    }
    if (r.listExamples) {
        for (const TExample& e : Examples()) std::printf("%-12s %s\n", e.Name, e.Title);
        return Written;
    }

    const TExample* chosen = nullptr;
    if (app.count("--example")) {
        chosen = FindExample(r.example);
        if (!chosen) return UsageError(app, "unknown example " + Printable(r.example) + " (see --list-examples)");
    }
    TSetup setup;
    if (app.count("--setup")) {
        if (const auto failed = ReadSetupFile(r.setup, setup)) {
            std::fprintf(stderr, "vorlane-render: %s\n", failed->c_str());
            return Usage;
        }
    }
    std::optional<TPictureFormat> format;
    const bool writeSetup = app.count("--write-setup") > 0;
    if (writeSetup && app.count("--output"))
        return UsageError(app, "--write-setup writes the setup and no picture: leave out -o");
    if (!writeSetup) {
        if (!app.count("--output")) return UsageError(app, "no output file (-o FILE)");
        const std::optional<TPictureFormat> named = PictureFormatOfName(r.output);
        if (app.count("--format")) {
            format = PictureFormatNamed(r.format);
            if (!format) return UsageError(app, "unknown format " + Printable(r.format) + " (png, bmp or ppm)");
            if (r.output != "-" && named && named != format)
                return UsageError(app, "the output file's name and --format name different formats");
        } else {
            format = r.output == "-" ? TPictureFormat::Png : named;
            if (!format) return UsageError(app, "the output file must end in .png, .bmp or .ppm");
        }
    }

    // Defaults, then the example, then the setup file, then the options.
    // The top edge follows the other three, as on the panel, unless the
    // last of these to touch the window gave it.
    PanelTexts texts = DefaultPanelTexts();
    bool y2Given = false;
    if (chosen) {
        ApplyExample(*chosen, texts);
        y2Given = true;
    }
    ApplySetup(setup, texts);
    const auto inSetup = [&](Field f) { return setup.Fields[IndexOf(f)].has_value(); };
    if (inSetup(Field::Y2)) y2Given = true;
    else if (inSetup(Field::X1) || inSetup(Field::X2) || inSetup(Field::Y1)) y2Given = false;
    for (const FieldOption& o : Options)
        if (r.Given(o.field)) texts[o.field] = r.texts[IndexOf(o.field)];
    if (r.Given(Field::Y2)) y2Given = true;
    else if (r.Given(Field::X1) || r.Given(Field::X2) || r.Given(Field::Y1)) y2Given = false;
    if (!y2Given) {
        // Leaving the text as it was where the other three edges are not numbers.
        if (auto y2 = DeriveY2Text(texts[Field::X1], texts[Field::X2], texts[Field::Y1], PictureSize, PictureSize))
            texts[Field::Y2] = *y2;
    }

    if (writeSetup) {
        const TSetup written = SetupOf(texts);
        if (const auto failed = WriteOutput(r.writeSetup, [&](TByteSink& sink) { return WriteSetup(sink, written); }))
            return WriteError(r.writeSetup, *failed);
        return Written;
    }

    TDraw3D view;
    view.SetViewSize(PictureSize, PictureSize);
    ConsoleHost host;
    Plocha(view, texts, host);
    if (host.Status != Written) return host.Status;

    const auto write = [&](TByteSink& sink) { return WritePicture(sink, view.Pixels(), *format); };
    if (const auto failed = WriteOutput(r.output, write)) return WriteError(r.output, *failed);
    return Written;
}
