/*
 * Turns a turntable or animation request into export options, runs the export, and maps how it
 * ended to an exit status. The export's progress callback feeds a progress line on standard error,
 * redrawn in place with a carriage return. The host closes that line before it prints any message
 * or note, so no message starts halfway along a count. When the run stops with a message of its
 * own, a line follows saying at which frame it stopped and where that frame stood.
 */
#include "AnimationOutput.h"

#include <cstdio>

#include "Exports.h"
#include "Printable.h"

namespace {

// "\r12 of 72 frames" on standard error, ended before anything else is
// printed there; a count is shown once (the file's writing asks the
// progress again at the last frame's).
class TProgressLine {
public:
    TProgressLine(bool Shown, int Frames) : Shown(Shown), Frames(Frames) {}
    void Show(int Drawn) {
        // The callback's fraction is rounded to whole frames, so several calls can give the same
        // count; each count is printed once.
        if (!Shown || Drawn == Last) return;
        Last = Drawn;
        std::fprintf(stderr, "\r%d of %d frames", Drawn, Frames);
        Open = true;
    }
    void End() {
        if (Open) std::fputc('\n', stderr);
        Open = false;
    }

private:
    bool Shown;
    int Frames;
    bool Open = false;
    int Last = -1;
};

class TTurntableHost : public ConsoleHost {
public:
    explicit TTurntableHost(TProgressLine& Line) : Line(Line) {}
    void Tell(const TRunMessage& Message) override {
        // The newline first, so the message starts on a line of its own rather than after the
        // count.
        Line.End();
        ConsoleHost::Tell(Message);
    }
    void Note(const std::string& Text) override {
        Line.End();
        ConsoleHost::Note(Text);
    }

private:
    TProgressLine& Line;
};

}  // namespace

int WriteAnimationOutput(const std::string& Path, TOutputFormat Format, const PanelTexts& Texts,
                         const TRenderSettings& Settings, const TTurntableRequest& Turntable) {
    const int frames = Turntable.TotalFrames();
    TProgressLine line(Turntable.Progress, frames);
    TTurntableHost host(line);
    host.Quiet = Turntable.Quiet;
    TExportOptions options;
    options.Frames = Turntable.Frames;
    options.FrameMs = Turntable.FrameMs;
    options.FixedLight = Turntable.FixedLight;
    options.Turn = Turntable.Turn;
    options.Animation = Turntable.Animation;
    const TExportEnd end = Export(Path, Format, options, Texts, Settings, host, [&](double Done) {
        // With 72 frames, Done 0.16 gives 11.52 + 0.5, truncated to 12. Returning true lets the
        // export go on.
        line.Show(static_cast<int>(Done * frames + 0.5));
        return true;
    });
    // Closes the line before ExitStatusOf or the stop line prints.
    line.End();
    // An empty Reason means the run told the host its own message, so the frame is added here; a
    // non-empty one is printed by ExitStatusOf.
    if (end.Kind == TExportEnd::RunSaid && end.Reason.empty()) {
        // Where the frame stands: its angle where the eye turns, its value
        // where a parameter goes.
        std::string at;
        if (Turntable.Turn) at += ", --alpha " + Printable(end.AlfaText);
        if (Turntable.Animation)
            at += ", " + std::string(1, Turntable.Animation->Letter) + " = " + Printable(end.ValueText);
        std::fprintf(stderr, "vorlane-render: the %s stopped at frame %d of %d%s\n",
                     Turntable.Animation ? "animation" : "turntable", end.Frame + 1, frames, at.c_str());
        return host.Status;
    }
    return ExitStatusOf(end, Path, host);
}
