// vorlane-render: one run of the surface, headless, the picture written to a
// file. Options take their texts exactly as they would be typed into the
// panel's fields; --example NAME starts from an example surface's texts
// instead of the panel's defaults.
//
// Exit status: 0 picture written; 1 a message of the run; 2 a usage error;
// 3 a floating-point fault; 4 the file could not be written.

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>

#include <cstdio>
#include <string>

#include "Examples.h"
#include "Run.h"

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

int UsageError(const QCommandLineParser& parser, const QString& what) {
    std::fprintf(stderr, "vorlane-render: %s\n\n%s", qPrintable(what), qPrintable(parser.helpText()));
    return Usage;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("vorlane-render");

    QCommandLineParser parser;
    parser.setApplicationDescription("Draws a shaded parametric surface into a 500 x 500 picture.");
    const QCommandLineOption help({"h", "help"}, "Shows this help.");
    const QCommandLineOption output({"o", "output"}, "The picture file: .png, .bmp or .ppm.", "FILE");
    const QCommandLineOption example("example", "Starts from the example surface NAME; other options override it.",
                                     "NAME");
    const QCommandLineOption listExamples("list-examples", "Lists the example surfaces and exits.");
    parser.addOption(help);
    parser.addOption(output);
    parser.addOption(example);
    parser.addOption(listExamples);
    for (const FieldOption& o : Options) {
        const QString defaultText = QString::fromUtf8(FieldDefaults[IndexOf(o.field)]);
        parser.addOption(QCommandLineOption(o.name, QString(o.description) + " Default: " + defaultText, "TEXT"));
    }

    if (!parser.parse(QCoreApplication::arguments())) return UsageError(parser, parser.errorText());
    if (parser.isSet(help)) {
        std::fputs(qPrintable(parser.helpText()), stdout);
        return Written;
    }
    if (!parser.positionalArguments().isEmpty())
        return UsageError(parser, "unexpected argument " + parser.positionalArguments().first());
    if (parser.isSet(listExamples)) {
        for (const TExample& e : Examples()) std::printf("%-12s %s\n", e.Name, e.Title);
        return Written;
    }
    const TExample* chosen = nullptr;
    if (parser.isSet(example)) {
        chosen = FindExample(parser.value(example).toStdString());
        if (!chosen) return UsageError(parser, "unknown example " + parser.value(example) + " (see --list-examples)");
    }
    if (!parser.isSet(output)) return UsageError(parser, "no output file (-o FILE)");
    const QString path = parser.value(output);
    const QString format = QFileInfo(path).suffix().toLower();
    if (format != "png" && format != "bmp" && format != "ppm")
        return UsageError(parser, "the output file must end in .png, .bmp or .ppm");

    PanelTexts texts = DefaultPanelTexts();
    if (chosen) ApplyExample(*chosen, texts);
    for (const FieldOption& o : Options)
        if (parser.isSet(o.name)) texts[o.field] = parser.value(o.name).toStdString();
    const bool edgeGiven = parser.isSet("x1") || parser.isSet("x2") || parser.isSet("y1");
    if (!parser.isSet("y2") && (edgeGiven || !chosen)) {
        // As the panel keeps it: in proportion to the picture, leaving the
        // text as it was where the other three edges are not numbers.
        if (auto y2 = DeriveY2Text(texts[Field::X1], texts[Field::X2], texts[Field::Y1], PictureSize, PictureSize))
            texts[Field::Y2] = *y2;
    }

    TDraw3D view;
    view.SetViewSize(PictureSize, PictureSize);
    ConsoleHost host;
    Plocha(view, texts, host);
    if (host.Status != Written) return host.Status;

    const QImage picture(view.ScanLine(0), view.ViewWidth(), view.ViewHeight(), view.BytesPerLine(),
                         QImage::Format_BGR888);
    QImageWriter writer(path, format.toLatin1());
    if (!writer.write(picture)) {
        std::fprintf(stderr, "vorlane-render: cannot write %s: %s\n", qPrintable(path),
                     qPrintable(writer.errorString()));
        return WriteFailed;
    }
    return Written;
}
