/*
 * Runs the module's drawing work on the calling thread and turns each way it can end into a result
 * the bindings can report. Every entry point wraps its body in Guarded: a cancel, thrown by
 * TDrawingHost::Check once the hook says no, becomes an empty result, and a failed allocation
 * becomes a NoMemory message told to the host. The mesh, vector and frame runs first weigh their
 * memory estimate against available memory and tell a refusal instead of starting. BytesOf
 * collects a writer's output through an in-memory file, so writers that fill a descriptor can fill
 * a string.
 */
#include "Drawing.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>

#include "Decorated.h"
#include "Messages.h"
#include "Sampling.h"
#include "Turntable.h"
#include "MeshSampling.h"
#include "VectorFile.h"

// Cancelled is set before the throw, so it stays true after Guarded swallows the exception;
// callers read it to tell a cancel apart from a run that said something.
void TDrawingHost::Check() {
    if (!Ask()) {
        Cancelled = true;
        throw TDrawingCancelled{};
    }
}

namespace {

// The classic grid's cells of a run of our own: QuadBuffer is shared, and
// the interpreter may draw on several threads at once. Zeroed pages from
// the system, so only the cells a run samples are touched.
struct TOwnCells {
    // A failed calloc leaves Memory null rather than throwing here; Span throws later, inside
    // Guarded's try, so the failure is told as NoMemory. The deleter is std::free to match calloc.
    std::unique_ptr<TQuad[], decltype(&std::free)> Memory{static_cast<TQuad*>(std::calloc(QuadCapacity, sizeof(TQuad))),
                                                          &std::free};
    std::span<TQuad> Span() {
        if (!Memory) throw std::bad_alloc();
        return {Memory.get(), QuadCapacity};
    }
};

// The body, with a lack of memory said as the run says it and a cancel
// turned into nothing.
template <class Result, class Body>
Result Guarded(TDrawingHost& Host, Body&& body) {
    // Only a cancel and bad_alloc are caught; both fall through to a default Result (null pointer,
    // nullopt or empty vector). Any other exception leaves the run.
    try {
        return body();
    } catch (const TDrawingCancelled&) {
    } catch (const std::bad_alloc&) {
        // Tell replaces any earlier message, so the lack of memory is what the host holds
        // afterwards.
        Host.Tell(ErrorMessage(SettingMsg::NoMemory));
    }
    return Result{};
}

// Keeps every frame; a cancel stops the turntable as a failed write would.
class TKeptFrames : public TFrameWriter {
public:
    explicit TKeptFrames(TDrawingHost& Host) : Host(Host) {}
    std::vector<TPixelRows> Frames;
    // The frame is stored before the hook is asked. Returning a text ends the turntable as
    // WriteFailed, and DrawFrames turns that into an empty result with Cancelled already set.
    std::optional<std::string> AddFrame(const TPixelRows& Rows) override {
        Frames.push_back(Rows);
        if (!Host.Ask()) {
            Host.Cancelled = true;
            return "cancelled";
        }
        return std::nullopt;
    }

private:
    TDrawingHost& Host;
};

}  // namespace

std::unique_ptr<TPixelRows> DrawPicture(const PanelTexts& Texts, const TRenderSettings& Settings, TDrawingHost& Host) {
    // The qualified ::DrawPicture below is the global run taking a view and cells, not this
    // overload, so there is no recursion.
    return Guarded<std::unique_ptr<TPixelRows>>(Host, [&]() -> std::unique_ptr<TPixelRows> {
        TDraw3D view;
        view.SetViewSize(Settings.Width, Settings.Height);
        TOwnCells cells;
        ::DrawPicture(view, Texts, Host, Settings, cells.Span());
        // A run that told a message still leaves pixels in the view; they are dropped so a result
        // and a message never come together.
        if (Host.Said) return nullptr;
        return std::make_unique<TPixelRows>(std::move(view.Pixels()));
    });
}

std::unique_ptr<TPrintMesh> DrawMesh(const PanelTexts& Texts, const TRenderSettings& Settings, TDrawingHost& Host,
                                     std::string& Reason) {
    return Guarded<std::unique_ptr<TPrintMesh>>(Host, [&]() -> std::unique_ptr<TPrintMesh> {
        // Checked before any allocation, so a mesh too large for memory is refused with a message
        // rather than failing part way.
        if (const auto refusal = MemoryRefusal(MeshMemory(Settings), AvailableMemory())) {
            Host.Tell(ErrorMessage(*refusal));
            return nullptr;
        }
        // Nothing is painted: a small view holds the run's set-up.
        TDraw3D view;
        view.SetViewSize(TRenderSettings::MinSide, TRenderSettings::MinSide);
        TMeshSink sampled(view, Settings, false);  // the faces have no colours
        // The progress callback calls Check, whose throw on a cancel unwinds out of the sampling
        // to Guarded.
        if (!SampleMeshGrid(view, Texts, Host, Settings, sampled, [&](double) { Host.Check(); })) return nullptr;
        auto mesh = std::make_unique<TPrintMesh>(
            BuildPrintMesh(std::move(sampled), Settings.Print, std::nullopt, [&] { Host.Check(); }));
        // This ending tells no message; only Reason says why, so a caller must read it when both
        // Said and Cancelled are unset.
        if (mesh->Mesh.Triangles.empty()) {
            Reason = "the surface has no triangle with an area, no mesh";
            return nullptr;
        }
        return mesh;
    });
}

std::optional<std::string> DrawVector(const PanelTexts& Texts, const TRenderSettings& Settings,
                                      TOutputFormat Format, TDrawingHost& Host, std::string& Reason) {
    return Guarded<std::optional<std::string>>(Host, [&]() -> std::optional<std::string> {
        if (const auto refusal = MemoryRefusal(VectorMemory(Settings), AvailableMemory())) {
            Host.Tell(ErrorMessage(*refusal));
            return std::nullopt;
        }
        TDraw3D view;
        view.SetViewSize(Settings.Width, Settings.Height);
        TOwnCells cells;
        TVectorPicture picture(Format, Settings.Width, Settings.Height);
        // The hook is asked once per 4096 polygons to keep its cost small: with 10000 polygons it
        // is asked after the 4096th and the 8192nd.
        std::int64_t added = 0;
        const auto add = [&](const TPaintedPolygon& p) {
            picture.Add(p);
            if (++added % 4096 == 0) Host.Check();
        };
        std::optional<TVectorDecorations> layer;
        // The decoration layer exists only when the settings ask for one; WalkPaint receives a
        // null pointer otherwise.
        if (HasLayer(Settings)) layer.emplace(picture, Settings);
        if (!WalkPaint(view, Texts, Host, Settings, add, cells.Span(), layer ? &*layer : nullptr)) return std::nullopt;
        // A failure to form the bytes returns nullopt with Reason set and nothing told.
        return BytesOf([&](TByteSink& sink) { return picture.WriteTo(sink); }, Reason);
    });
}

std::vector<TPixelRows> DrawFrames(const PanelTexts& Texts, const TRenderSettings& Settings, int Frames,
                                   TDrawingHost& Host, TFramesEnd& End, const TFramePlan& Plan) {
    return Guarded<std::vector<TPixelRows>>(Host, [&]() -> std::vector<TPixelRows> {
        // Every frame is kept, beside the runs drawing them.
        const std::uint64_t frameBytes = 3ull * static_cast<std::uint64_t>(Settings.Width) * Settings.Height;
        if (const auto refusal = MemoryRefusal(frameBytes * static_cast<std::uint64_t>(Frames) + RunMemory(Settings),
                                               AvailableMemory())) {
            Host.Tell(ErrorMessage(*refusal));
            return {};
        }
        TKeptFrames kept(Host);
        // Reserved up front so keeping frames does not reallocate and move the frames already
        // drawn.
        kept.Frames.reserve(static_cast<std::size_t>(Frames));
        const TTurntableEnd end = DrawTurntable(Texts, Settings, Frames, Host, kept, {}, Plan);
        switch (end.Kind) {
        case TTurntableEnd::Done:
            return std::move(kept.Frames);
        // Frame, AlfaText and ValueText say where the run stopped; Host.Said holds the message
        // itself.
        case TTurntableEnd::RunStopped:
            End.Frame = end.Frame;
            End.AlfaText = end.AlfaText;
            End.ValueText = end.ValueText;
            break;
        case TTurntableEnd::NoThread:
            End.Reason = "cannot start a drawing thread: " + end.Reason;
            break;
        // These leave End untouched; the caller finds the cause in Host.Cancelled.
        case TTurntableEnd::WriteFailed:  // only a cancel fails our frames
        case TTurntableEnd::Stopped:       // the host never says to stop
            break;
        }
        return {};
    });
}

// MFD_CLOEXEC keeps the descriptor out of child processes. After the writer fills the file, lseek
// to the end gives its size and pread reads from offset zero, independent of the file position.
// EINTR retries; an error or a zero read stops the loop, and a short result is reported with
// errno, or EIO when errno is zero. The descriptor is closed on every path past its creation.
std::optional<std::string> BytesOf(const TFileWriter& Write, std::string& Why) {
    const int fd = ::memfd_create("vorlane", MFD_CLOEXEC);
    if (fd < 0) {
        Why = std::strerror(errno);
        return std::nullopt;
    }
    std::optional<std::string> bytes;
    if (const auto failed = WriteToDescriptor(fd, Write)) {
        Why = *failed;
    } else {
        const off_t size = ::lseek(fd, 0, SEEK_END);
        std::string read(size > 0 ? static_cast<std::size_t>(size) : 0, '\0');
        std::size_t done = 0;
        while (done < read.size()) {
            const ssize_t n = ::pread(fd, read.data() + done, read.size() - done, static_cast<off_t>(done));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            done += static_cast<std::size_t>(n);
        }
        if (size < 0 || done != read.size()) Why = std::strerror(errno ? errno : EIO);
        else bytes = std::move(read);
    }
    ::close(fd);
    return bytes;
}
