#include "AnimationOutput.h"

#include <cstdio>

#include "FrameFolder.h"
#include "GifFile.h"
#include "Printable.h"
#include "Turntable.h"
#include "WebpFile.h"

namespace {

// "\r12 of 72 frames" on standard error, ended before anything else is
// printed there.
class TProgressLine {
public:
    TProgressLine(bool Shown, int Frames) : Shown(Shown), Frames(Frames) {}
    void Show(int Drawn) {
        if (!Shown) return;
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
};

class TTurntableHost : public ConsoleHost {
public:
    explicit TTurntableHost(TProgressLine& Line) : Line(Line) {}
    void ShowError(const std::string& Message, std::optional<Field> BadField) override {
        Line.End();
        ConsoleHost::ShowError(Message, BadField);
    }
    void ShowFault(const std::string& Text) override {
        Line.End();
        ConsoleHost::ShowFault(Text);
    }

private:
    TProgressLine& Line;
};

}  // namespace

int WriteAnimationOutput(const std::string& Path, TOutputFormat Format, const PanelTexts& Texts,
                         const TRenderSettings& Settings, const TTurntableRequest& Turntable) {
    TProgressLine line(Turntable.Progress, Turntable.Frames);
    TTurntableHost host(line);
    std::optional<TGifWriter> gif;
    std::optional<TWebpWriter> webp;
    std::optional<TFrameFolder> folder;
    if (Format == TOutputFormat::Frames) {
        folder.emplace(Path);
        if (const auto failed = folder->Begin()) return WriteError(Path, *failed);
    } else if (Format == TOutputFormat::Webp) {
        webp.emplace(Settings.Width, Settings.Height, Turntable.FrameMs);
    } else {
        gif.emplace(Settings.Width, Settings.Height, Turntable.FrameMs);
    }
    TFrameWriter& writer = folder ? static_cast<TFrameWriter&>(*folder)
                           : gif  ? static_cast<TFrameWriter&>(*gif)
                                  : *webp;
    const TTurntableEnd end =
        DrawTurntable(Texts, Settings, Turntable.Frames, host, writer, [&](int drawn) { line.Show(drawn); });
    line.End();
    if (end.Kind == TTurntableEnd::RunStopped) {
        std::fprintf(stderr, "vorlane-render: the turntable stopped at frame %d of %d, --alpha %s\n", end.Frame + 1,
                     Turntable.Frames, Printable(end.AlfaText).c_str());
        return host.Status;
    }
    if (end.Kind == TTurntableEnd::WriteFailed) return WriteError(Path, end.Reason);
    if (folder) {
        if (const auto failed = folder->Commit()) return WriteError(Path, *failed);
        return Written;
    }
    const auto write = [&](TByteSink& sink) { return gif ? gif->WriteTo(sink) : webp->WriteTo(sink); };
    if (const auto failed = WriteOutput(Path, write)) return WriteError(Path, *failed);
    return Written;
}
