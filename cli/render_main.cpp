// vorlane-render: one run of the surface, headless, the picture written to a
// file. Options take their texts exactly as they would be typed into the
// panel's fields; --example NAME and --setup FILE start from other texts
// than the panel's defaults.
//
// Exit status: 0 picture written; 1 a message of the run; 2 a usage error;
// 3 a floating-point fault; 4 the file could not be written.

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <string>

#include "Examples.h"
#include "PictureFile.h"
#include "Printable.h"
#include "RenderOptions.h"
#include "Run.h"
#include "SetupFile.h"
#include "Version.h"

namespace {

enum ExitStatus { Written = 0, RunMessage = 1, Usage = 2, Fault = 3, WriteFailed = 4 };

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

int UsageError(const RenderRequest& Request, const std::string& What) {
    std::fprintf(stderr, "vorlane-render: %s\n\n%s", What.c_str(), Request.Help.c_str());
    return Usage;
}

// The picture's format from --format or the output file's name: nothing
// when found, the usage error when not.
std::optional<std::string> ChooseFormat(const RenderRequest& Request, TPictureFormat& Format) {
    const std::string& output = *Request.Output;
    const std::optional<TPictureFormat> named = PictureFormatOfName(output);
    if (!Request.Format) {
        if (output != "-" && !named) return "the output file must end in .png, .bmp or .ppm";
        Format = output == "-" ? TPictureFormat::Png : *named;
        return std::nullopt;
    }
    const std::optional<TPictureFormat> format = PictureFormatNamed(*Request.Format);
    if (!format) return "unknown format " + Printable(*Request.Format) + " (png, bmp or ppm)";
    if (output != "-" && named && named != format) return "the output file's name and --format name different formats";
    Format = *format;
    return std::nullopt;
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

    RenderRequest request;
    if (const auto failed = ReadCommandLine(argc, argv, request)) return UsageError(request, *failed);
    if (request.HelpAsked) {
        std::fputs(request.Help.c_str(), stdout);
        return Written;
    }
    if (request.VersionAsked) {
        std::printf("vorlane-render %s\n", VorlaneVersion);
        return Written;
    }
    if (request.ListExamples) {
        for (const TExample& e : Examples()) std::printf("%-12s %s\n", e.Name, e.Title);
        return Written;
    }

    const TExample* example = nullptr;
    if (request.Example) {
        example = FindExample(*request.Example);
        if (!example)
            return UsageError(request, "unknown example " + Printable(*request.Example) + " (see --list-examples)");
    }
    TSetup setup;
    if (request.Setup) {
        if (const auto failed = ReadSetupFile(*request.Setup, setup)) {
            std::fprintf(stderr, "vorlane-render: %s\n", failed->c_str());
            return Usage;
        }
    }
    TRenderSettings settings;
    if (const auto refusal = RunSettings(request, setup, settings)) return UsageError(request, *refusal);
    if (request.WriteSetup && request.Output)
        return UsageError(request, "--write-setup writes the setup and no picture: leave out -o");
    if (request.WriteSetup) {
        const TSetup written = SetupOf(RunTexts(request, example, setup, settings), settings);
        const auto write = [&](TByteSink& sink) { return WriteSetup(sink, written); };
        if (const auto failed = WriteOutput(*request.WriteSetup, write)) return WriteError(*request.WriteSetup, *failed);
        return Written;
    }
    if (!request.Output) return UsageError(request, "no output file (-o FILE)");
    TPictureFormat format{};
    if (const auto failed = ChooseFormat(request, format)) return UsageError(request, *failed);

    TDraw3D view;
    view.SetViewSize(settings.Width, settings.Height);
    ConsoleHost host;
    Plocha(view, RunTexts(request, example, setup, settings), host, settings);
    if (host.Status != Written) return host.Status;

    const auto write = [&](TByteSink& sink) { return WritePicture(sink, view.Pixels(), format); };
    if (const auto failed = WriteOutput(*request.Output, write)) return WriteError(*request.Output, *failed);
    return Written;
}
