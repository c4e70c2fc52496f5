// vorlane-render: one run of the surface, headless, the picture written to a
// file. Options take their texts exactly as they would be typed into the
// panel's fields; --example NAME and --setup FILE start from other texts
// than the panel's defaults.
//
// Exit status: 0 picture written (notes such as "t is 0 here (no value set)"
// are printed on standard error and change nothing); 1 a message of the run; 2 a usage error;
// 3 a floating-point fault, a mesh's numbers beyond its format's, or no
// drawing thread; 4 the file could not be written; 5 --strict, and the
// mesh's printability report warns; 128 + n ended by signal n.

#include <malloc.h>
#include <unistd.h>

#include <charconv>
#include <csignal>
#include <cstdio>
#include <string>

#include "AnimationOutput.h"
#include "EndSignals.h"
#include "Examples.h"
#include "FormulaReference.h"
#include "OutputFormat.h"
#include "Outputs.h"
#include "PictureFile.h"
#include "Printable.h"
#include "RenderOptions.h"
#include "Run.h"
#include "SetupFile.h"
#include "Turning.h"
#include "Turntable.h"
#include "Version.h"

namespace {

// The message and where to read more: the whole help would bury it.
int UsageError(const std::string& What) {
    std::fprintf(stderr, "vorlane-render: %s\nTry 'vorlane-render --help' for more information.\n", What.c_str());
    return Usage;
}

// A setup file written under the name of a picture, a mesh or an animation
// is a slip for -o, and would be taken for one later.
std::optional<std::string> CheckSetupName(const std::string& Path) {
    const std::optional<TOutputFormat> format = Path == "-" ? std::nullopt : OutputFormatOfName(Path);
    if (!format) return std::nullopt;
    const char* kind = "a picture";
    switch (KindOf(*format)) {
    case TOutputKind::Vector: kind = "a vector picture"; break;
    case TOutputKind::Mesh: kind = "a mesh"; break;
    case TOutputKind::Animation:
    case TOutputKind::Frames: kind = "an animation"; break;
    case TOutputKind::Picture: break;
    }
    return "--write-setup writes a JSON setup file, and " + Printable(Path) + " names " + kind + " (-o writes that)";
}

// --mesh-size: a positive number of millimetres.
std::optional<std::string> ChooseMeshSize(const RenderRequest& Request, std::optional<double>& Size) {
    if (!Request.MeshSize) return std::nullopt;
    const std::optional<double> size = FieldValue(*Request.MeshSize);
    if (!size || !(*size > 0)) return "--mesh-size takes a length in millimetres above 0, not " + Printable(*Request.MeshSize);
    Size = size;
    return std::nullopt;
}

// --thickness, --thicken and --strict: for meshes, and --thicken for a
// wall. A setup file's are left alone where they have no use.
std::optional<std::string> CheckPrintOptions(const RenderRequest& Request, const TRenderSettings& Settings,
                                             TOutputKind Kind) {
    for (std::size_t i = 0; i < PrintKeyCount; ++i) {
        if (!Request.Print[i]) continue;
        const std::string_view name = PrintKeys()[i].Name;
        if (Kind != TOutputKind::Mesh) return "--" + std::string(name) + " is for meshes (.stl, .obj, .ply)";
        if (name == "thicken" && Settings.Print.Thickness == 0) return "--thicken is for a wall: give --thickness MM";
    }
    return std::nullopt;
}

// A whole number from First to Last, the whole text.
std::optional<int> WholeNumber(const std::string& Text, int First, int Last) {
    int value = 0;
    const auto [end, ec] = std::from_chars(Text.data(), Text.data() + Text.size(), value);
    if (ec != std::errc() || end != Text.data() + Text.size() || value < First || value > Last) return std::nullopt;
    return value;
}

// LETTER=FROM:TO of --animate, FROM and TO numbers or constant formulas.
std::optional<std::string> ReadAnimation(const std::string& Text, TParameterAnimation& Animation) {
    const std::size_t equals = Text.find('='), colon = Text.find(':', equals == std::string::npos ? 0 : equals);
    const auto refusal = [&] {
        return "--animate takes LETTER=FROM:TO, such as t=0:2, not \"" + Printable(Text) + "\"";
    };
    if (equals == std::string::npos || colon == std::string::npos) return refusal();
    const std::string letter = Text.substr(0, equals);
    TParameters scratch;
    if (auto failed = SetParameter(scratch, letter, Text.substr(equals + 1, colon - equals - 1))) return failed;
    const double from = scratch.Of(letter[0])->Value;
    if (auto failed = SetParameter(scratch, letter, Text.substr(colon + 1))) return failed;
    Animation.Letter = ParameterLetters[*ParameterIndex(letter[0])];
    Animation.From = from;
    Animation.To = scratch.Of(letter[0])->Value;
    return std::nullopt;
}

// --turntable N, --animate LETTER=FROM:TO with --frames N and --bounce,
// --frame-ms MS, and which outputs take them.
std::optional<std::string> ChooseTurntable(const RenderRequest& Request, TOutputKind Kind,
                                           std::optional<TTurntableRequest>& Turntable) {
    const bool turning = Kind == TOutputKind::Animation || Kind == TOutputKind::Frames;
    if (!Request.Animate) {
        if (Request.Frames) return "--frames is for an animated parameter (--animate LETTER=FROM:TO)";
        if (Request.Bounce) return "--bounce is for an animated parameter (--animate LETTER=FROM:TO)";
    }
    if (!Request.Turntable && !Request.Animate) {
        if (turning)
            return "an animation or a folder of frames is a turntable or an animated parameter: give --turntable N "
                   "or --animate LETTER=FROM:TO";
        if (Request.FrameMs) return "--frame-ms is for a turntable animation (--turntable N, -o x.gif or x.webp)";
        if (Request.FixedLight) return "--fixed-light is for a turntable (--turntable N)";
        return std::nullopt;
    }
    if (!turning)
        return std::string(Request.Turntable ? "--turntable" : "--animate") +
               " writes an animation (.gif, .webp) or numbered frames (-o FOLDER/), not a single picture or mesh";
    if (Request.FixedLight && !Request.Turntable) return "--fixed-light is for a turntable (--turntable N)";
    if (Request.FrameMs && Kind == TOutputKind::Frames) return "--frame-ms is for animations: frames have no timing";
    TTurntableRequest request;
    if (Request.Turntable) {
        const auto frames = WholeNumber(*Request.Turntable, 1, MaxTurntableFrames);
        if (!frames)
            return "--turntable takes a number of frames from 1 to " + std::to_string(MaxTurntableFrames) + ", not \"" +
                   Printable(*Request.Turntable) + "\"";
        request.Frames = *frames;
    } else {
        request.Turn = false;
    }
    if (Request.Animate) {
        TParameterAnimation animation;
        if (auto failed = ReadAnimation(*Request.Animate, animation)) return failed;
        animation.Frames = Request.Turntable ? request.Frames : 60;
        if (Request.Frames) {
            const auto frames = WholeNumber(*Request.Frames, 1, MaxTurntableFrames);
            if (!frames)
                return "--frames takes a number of frames from 1 to " + std::to_string(MaxTurntableFrames) +
                       ", not \"" + Printable(*Request.Frames) + "\"";
            if (Request.Turntable && *frames != request.Frames)
                return "--turntable " + *Request.Turntable + " and --frames " + *Request.Frames +
                       " disagree: together they draw the same frames, turning and animating at once";
            animation.Frames = *frames;
        }
        animation.Bounce = Request.Bounce;
        if (animation.TotalFrames() > MaxTurntableFrames)
            return "--bounce doubles the frames beyond " + std::to_string(MaxTurntableFrames) + ": give fewer --frames";
        request.Animation = animation;
    }
    if (Request.FrameMs) {
        const auto ms = WholeNumber(*Request.FrameMs, 1, 65535);
        if (!ms) return "--frame-ms takes milliseconds from 1 to 65535, not \"" + Printable(*Request.FrameMs) + "\"";
        request.FrameMs = *ms;
    }
    request.Progress = !Request.Quiet && ::isatty(STDERR_FILENO);
    request.Quiet = Request.Quiet;
    request.FixedLight = Request.FixedLight;
    Turntable = request;
    return std::nullopt;
}

// The whole of one invocation, its exit status.
int Render(int argc, char** argv) {
    RenderRequest request;
    if (const auto failed = ReadCommandLine(argc, argv, request)) return UsageError(*failed);
    if (request.HelpAsked) {
        std::fputs(request.Help.c_str(), stdout);
        return Written;
    }
    if (request.VersionAsked) {
        std::printf("vorlane-render %s\n", VorlaneVersion);
        return Written;
    }
    if (request.FormulasAsked) {
        std::fputs(FormulaReferenceText().c_str(), stdout);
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
            return UsageError("unknown example " + Printable(*request.Example) + " (see --list-examples)");
    }
    TSetup setup;
    if (request.Setup) {
        // "-" is standard input, as --write-setup - is standard output.
        const auto failed = *request.Setup == "-" ? ReadSetupStream(STDIN_FILENO, "standard input", setup)
                                                  : ReadSetupFile(*request.Setup, setup);
        if (failed) {
            std::fprintf(stderr, "vorlane-render: %s\n", failed->c_str());
            return Usage;
        }
    }
    TRenderSettings settings;
    if (const auto refusal = RunSettings(request, setup, settings)) return UsageError(*refusal);
    if (request.WriteSetup && request.Output)
        return UsageError("--write-setup writes the setup and no picture: leave out -o");
    if (request.WriteSetup) {
        if (const auto slip = CheckSetupName(*request.WriteSetup)) return UsageError(*slip);
        const TSetup written = SetupOf(TextsOfRun(request, example, setup, settings), settings);
        const auto write = [&](TByteSink& sink) { return WriteSetup(sink, written); };
        if (const auto failed = WriteOutput(*request.WriteSetup, write)) return WriteError(*request.WriteSetup, *failed);
        return Written;
    }
    if (!request.Output) return UsageError("no output file (-o FILE)");
    TOutputFormat format{};
    if (const auto failed = ChooseFormat(request, format)) return UsageError(*failed);
    std::optional<double> meshSize;
    if (const auto failed = ChooseMeshSize(request, meshSize)) return UsageError(*failed);
    if (meshSize && KindOf(format) != TOutputKind::Mesh)
        return UsageError("--mesh-size is for meshes (.stl, .obj, .ply)");
    if (const auto failed = CheckPrintOptions(request, settings, KindOf(format))) return UsageError(*failed);
    std::optional<TTurntableRequest> turntable;
    if (const auto failed = ChooseTurntable(request, KindOf(format), turntable)) return UsageError(*failed);

    // An animation is fitted at its first frame, as a turntable is.
    TRenderSettings first = settings;
    if (turntable && turntable->Animation)
        SetParameterValue(first.Parameters, turntable->Animation->Letter, turntable->Animation->From);
    const PanelTexts texts = TextsOfRun(request, example, setup, first);
    if (turntable) return WriteAnimationOutput(*request.Output, format, texts, settings, *turntable);
    const std::string& path = *request.Output;
    ConsoleHost host;
    host.Quiet = request.Quiet;
    TExportOptions options;
    options.MeshSize = meshSize;
    const TExportEnd end = Export(path, format, options, texts, settings, host);
    PrintReport(end.Report, path, request.Quiet);
    return ExitStatusOf(end, path, host);
}

}  // namespace

int main(int argc, char** argv) {
    // A closed pipe or a file size limit is reported as a failed write,
    // with its reason, instead of ending the process.
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
    // Ctrl+C, SIGTERM and SIGHUP cancel the output and remove what it left,
    // then end the process as they would have (status 128 + n).
    CancelOnEndSignals();
    // Memory freed stays with the process, which ends soon: libwebp's
    // encoder allocates and frees its buffers for every frame, and each
    // time they went back to the system they came back as fresh pages
    // (some 30,000 page faults for a 72-frame WebP).
    mallopt(M_MMAP_THRESHOLD, 64 << 20);
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
    const int status = Render(argc, argv);
    if (const int signal = EndSignal()) EndBySignal(signal);
    return status;
}
