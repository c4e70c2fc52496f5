#include "Exports.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <new>
#include <utility>

#include "Decorated.h"
#include "EndSignals.h"
#include "ExportKinds.h"
#include "FrameFolder.h"
#include "GifFile.h"
#include "Mesh.h"
#include "MeshFile.h"
#include "MeshSampling.h"
#include "PictureFile.h"
#include "Turning.h"
#include "Turntable.h"
#include "VectorFile.h"
#include "WebpFile.h"

namespace {

// Thrown from a progress report that cancels; the export it leaves has
// written nothing yet.
struct TCancelled {};

// Asks the progress whether to go on; a signal to end cancels too.
void Report(const TExportProgress& Progress, double Done) {
    if (EndSignal() || (Progress && !Progress(std::clamp(Done, 0.0, 1.0)))) throw TCancelled{};
}

// The classic grid's cells of an export's run, apart from QuadBuffer: the
// window's own runs may come between an export's progress reports. Zeroed
// pages from the system, so only the cells a run samples are touched.
struct TCells {
    std::unique_ptr<TQuad[], decltype(&std::free)> Memory{static_cast<TQuad*>(std::calloc(QuadCapacity, sizeof(TQuad))),
                                                          &std::free};
    std::span<TQuad> Span() {
        if (!Memory) throw std::bad_alloc();
        return {Memory.get(), QuadCapacity};
    }
};

TExportEnd Ended(TExportEnd::TKind Kind, std::string Reason = {}) {
    TExportEnd end;
    end.Kind = Kind;
    end.Reason = std::move(Reason);
    return end;
}
TExportEnd Written() { return {}; }
TExportEnd Said(std::string Reason = {}) { return Ended(TExportEnd::RunSaid, std::move(Reason)); }
TExportEnd Failed(std::string Reason) { return Ended(TExportEnd::WriteFailed, std::move(Reason)); }
TExportEnd Cancelled() { return Ended(TExportEnd::Cancelled); }
TExportEnd Refused(std::string Reason) { return Ended(TExportEnd::Refused, std::move(Reason)); }

// An export's own memory beyond its run, held against what there is before
// the run starts, with the run's refusal. False when refused.
bool MemoryFits(RunHost& Host, std::uint64_t Needed) {
    if (const auto refusal = MemoryRefusal(Needed, AvailableMemory())) {
        Host.Tell(ErrorMessage(*refusal));
        return false;
    }
    return true;
}

// Passes the run's messages on and remembers that there was one; each
// repaint is a share of the run done.
class TExportHost : public RunHost {
public:
    // Share: the run's part of the whole export.
    TExportHost(RunHost& Host, const TExportProgress& Progress, int Repaints, double Share = 1)
        : Host(Host), Progress(Progress), Repaints(std::max(Repaints, 1)), Share(Share) {}
    bool Spoke = false;
    // The run was stopped at one of its checks: the export is cancelled.
    bool Stopped = false;
    void RepaintView() override { Report(Progress, Share * static_cast<double>(++Done) / Repaints); }
    void Tell(const TRunMessage& Message) override {
        Spoke = true;
        Host.Tell(Message);
    }
    void Note(const std::string& Text) override { Host.Note(Text); }
    // The run's own checks, every few hundred cells, go to the host (and
    // heed a signal to end), so a cancel need not wait for the next repaint.
    bool KeepGoing(double RunDone) override {
        Stopped = Stopped || EndSignal() || !Host.KeepGoing(Share * RunDone);
        return !Stopped;
    }

private:
    RunHost& Host;
    const TExportProgress& Progress;
    int Repaints, Done = 0;
    double Share;
};

// How many times a run of these settings repaints, near enough: every 100
// cells of the classic grid, about twenty times on a finer one, once a band
// with exact depth.
int RepaintsOf(const TRenderSettings& Settings) {
    if (Settings.ExactDepth()) return BandCount(Settings.Width, Settings.Height, Settings.Smooth);
    return Settings.ClassicGrid() ? 17 : 21;
}

// An export's body, ended early by a cancel, or by a lack of memory, which
// is said to the host like any message of the run.
template <class Body>
TExportEnd Guarded(RunHost& Host, Body&& body) {
    try {
        const TExportEnd end = body();
        // A write that failed because a signal to end came is cancelled.
        return EndSignal() && end.Kind != TExportEnd::Written ? Cancelled() : end;
    } catch (const TCancelled&) {
        return Cancelled();
    } catch (const std::bad_alloc&) {
        Host.Tell(ErrorMessage(SettingMsg::NoMemory));
        return Said();
    }
}

// Writes the file, asking the progress (at Done, the share of the work
// done before the file) whether to go on as every block goes out.
TExportEnd WriteTo(const std::string& Path, const TFileWriter& Write, const TExportProgress& Progress, double Done) {
    bool cancelled = false;
    const auto goOn = [&] {
        cancelled = cancelled || !Progress(Done);
        return !cancelled;
    };
    const auto failed = WriteOutput(Path, Write, Progress ? std::function<bool()>(goOn) : std::function<bool()>());
    if (cancelled) return Cancelled();
    if (failed) return Failed(*failed);
    return Written();
}

}  // namespace

std::optional<std::string> WriteOutput(const std::string& Path, const TFileWriter& Write,
                                       const std::function<bool()>& GoOn) {
    return Path == "-" ? WriteToDescriptor(STDOUT_FILENO, Write, GoOn) : WriteFileSafely(Path, Write, GoOn);
}

TExportEnd Export(const std::string& Path, TOutputFormat Format, const TExportOptions& Options,
                  const PanelTexts& Texts, const TRenderSettings& Settings, RunHost& Host,
                  const TExportProgress& Progress) {
    return RowOf(Format).Write({Path, Format, Options, Texts, Settings, Host, Progress});
}

TExportEnd ExportPicture(const TExportJob& Job) {
    const auto& [Path, Format, Options, Texts, Settings, Host, Progress] = Job;
    return Guarded(Host, [&] {
        if (const auto missing = TextUnavailable(Settings)) return Failed(*missing);
        TDraw3D view;
        view.SetViewSize(Settings.Width, Settings.Height);
        TCells cells;
        // The run about half the work, writing the file (PNG's compression) the rest.
        TExportHost host(Host, Progress, RepaintsOf(Settings), 0.5);
        DrawPicture(view, Texts, host, Settings, cells.Span());
        if (host.Stopped) return Cancelled();
        if (host.Spoke) return Said();
        return WriteTo(Path, [&](TByteSink& sink) { return WritePicture(sink, view.Pixels(), Format); }, Progress, 0.5);
    });
}

TExportEnd ExportVector(const TExportJob& Job) {
    const auto& [Path, Format, Options, Texts, Settings, Host, Progress] = Job;
    return Guarded(Host, [&] {
        if (!MemoryFits(Host, VectorMemory(Settings))) return Said();
        // The view holds the window mapping of the picture's size; nothing is painted into it.
        TDraw3D view;
        view.SetViewSize(Settings.Width, Settings.Height);
        TCells cells;
        TExportHost host(Host, Progress, 1);
        TVectorPicture picture(Format, Settings.Width, Settings.Height);
        std::optional<TVectorDecorations> decorations;
        if (HasLayer(Settings)) decorations.emplace(picture, Settings);
        std::int64_t added = 0;
        const auto add = [&](const TPaintedPolygon& p) {
            picture.Add(p);
            // Two triangles a cell; a report every few thousand.
            if (++added % 4096 == 0) {
                const double triangles = 2.0 * (Settings.Columns + 1) * (Settings.Cells + 1);
                Report(Progress, 0.85 * std::min(1.0, static_cast<double>(added) / triangles));
            }
        };
        if (!WalkPaint(view, Texts, host, Settings, add, cells.Span(), decorations ? &*decorations : nullptr))
            return host.Stopped ? Cancelled() : Said();
        Report(Progress, 0.9);  // what is left is cairo's writing
        return WriteTo(Path, [&](TByteSink& sink) { return picture.WriteTo(sink); }, Progress, 0.9);
    });
}

TExportEnd ExportMesh(const TExportJob& Job) {
    const auto& [Path, Format, Options, Texts, Settings, Host, Progress] = Job;
    const std::optional<double>& MeshSize = Options.MeshSize;
    return Guarded(Host, [&] {
        if (!MemoryFits(Host, MeshMemory(Settings))) return Said();
        // The picture is not drawn: a small view holds the run's set-up.
        TDraw3D view;
        view.SetViewSize(TRenderSettings::MinSide, TRenderSettings::MinSide);
        // Only a PLY file holds the picture's colours of the cells: the sides
        // they show the eye, and the colouring's values.
        const bool ply = Format == TOutputFormat::Ply;
        TMeshSink sampled(view, Settings, ply);
        // Sampling is about half of the whole.
        if (!SampleMeshGrid(view, Texts, Host, Settings, sampled, [&](double Done) { Report(Progress, 0.5 * Done); }, 0,
                            ply))
            return Said();
        Report(Progress, 0.5);
        // Building is about a third of the whole, thickening as much again.
        const double built = Settings.Print.Thickness > 0 ? 0.6 : 0.8;
        int step = 0;
        const TPrintMesh print = BuildPrintMesh(std::move(sampled), Settings.Print, MeshSize,
                                                [&] { Report(Progress, ++step == 1 ? built : 0.8); });
        const TMesh& mesh = print.Mesh;
        if (mesh.Triangles.empty()) return Said("the surface has no triangle with an area, no mesh to write");
        const auto reported = [&](TExportEnd End) {
            End.Report = print.Report;
            return End;
        };
        if (Settings.Print.Strict && Warns(print.Report))
            return reported(Ended(TExportEnd::Unprintable, "the printability report warns, and strict writes nothing"));
        if (auto unfit = MeshNumbersRefusal(mesh, Format, print.Scale)) {
            if (MeshSize) *unfit += " (the mesh scaled to " + RoundedText(*MeshSize, 6) + " across)";
            return reported(Refused(std::move(*unfit)));
        }
        return reported(
            WriteTo(Path, [&](TByteSink& sink) { return WriteMesh(sink, mesh, Format, print.Scale); }, Progress, 0.8));
    });
}

namespace {

// Passes the frames on, and stops the turntable when the progress cancels:
// the drawing threads are stopped by the turntable itself.
class TReportingWriter : public TFrameWriter {
public:
    TReportingWriter(TFrameWriter& Writer, const TExportProgress& Progress, int Frames)
        : Writer(Writer), Progress(Progress), Frames(Frames) {}
    bool Cancelled = false;
    std::optional<std::string> AddFrame(const TPixelRows& Rows) override {
        if (auto failed = Writer.AddFrame(Rows)) return failed;
        ++Added;
        if (EndSignal() || (Progress && !Progress(static_cast<double>(Added) / Frames))) {
            Cancelled = true;
            return "cancelled";
        }
        return std::nullopt;
    }

private:
    TFrameWriter& Writer;
    const TExportProgress& Progress;
    int Frames, Added = 0;
};

}  // namespace

TExportEnd ExportTurntable(const TExportJob& Job) {
    const auto& [Path, Format, Options, Texts, Settings, Host, Progress] = Job;
    if (const auto missing = TextUnavailable(Settings)) return Failed(*missing);
    try {
        std::optional<TGifWriter> gif;
        std::optional<TWebpWriter> webp;
        std::optional<TFrameFolder> folder;
        if (Format == TOutputFormat::Frames) {
            folder.emplace(Path);
            if (const auto failed = folder->Begin()) return Failed(*failed);
        } else if (Format == TOutputFormat::Webp) {
            webp.emplace(Settings.Width, Settings.Height, Options.FrameMs);
        } else {
            gif.emplace(Settings.Width, Settings.Height, Options.FrameMs);
        }
        TFrameWriter& frames = folder ? static_cast<TFrameWriter&>(*folder)
                               : gif  ? static_cast<TFrameWriter&>(*gif)
                                      : *webp;
        TReportingWriter writer(frames, Progress, Options.TotalFrames());
        TFramePlan plan;
        plan.Turn = Options.Turn;
        plan.FixedLight = Options.FixedLight;
        plan.Animation = Options.Animation;
        const TTurntableEnd end = DrawTurntable(Texts, Settings, Options.TotalFrames(), Host, writer, {}, plan);
        if (writer.Cancelled || end.Kind == TTurntableEnd::Stopped ||
            (EndSignal() && end.Kind == TTurntableEnd::WriteFailed))
            return Cancelled();
        if (end.Kind == TTurntableEnd::RunStopped) {
            TExportEnd stopped = Said();
            stopped.Frame = end.Frame;
            stopped.AlfaText = end.AlfaText;
            stopped.ValueText = end.ValueText;
            return stopped;
        }
        if (end.Kind == TTurntableEnd::NoThread) return Refused("cannot start a drawing thread: " + end.Reason);
        if (end.Kind == TTurntableEnd::WriteFailed) return Failed(end.Reason);
        if (folder) {
            if (const auto failed = folder->Commit()) return Failed(*failed);
            return Written();
        }
        const TExportEnd written =
            WriteTo(Path, [&](TByteSink& sink) { return gif ? gif->WriteTo(sink) : webp->WriteTo(sink); }, Progress, 1);
        return EndSignal() && written.Kind != TExportEnd::Written ? Cancelled() : written;
    } catch (const std::bad_alloc&) {
        return Failed("out of memory");
    }
}
