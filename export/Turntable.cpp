#include "Turntable.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include "Decorated.h"
#include "EndSignals.h"
#include "Turning.h"

namespace {

// Keeps a frame's message for the thread that tells the host in frame
// order (a run stops at its first); the frames are drawn off screen, so
// nothing is shown or repainted.
class TCapturingHost : public RunHost {
public:
    explicit TCapturingHost(const std::atomic<bool>& Stopped) : Stopped(Stopped) {}
    std::optional<TRunMessage> Said;
    std::vector<std::string> Notes;
    void RepaintView() override {}
    void Tell(const TRunMessage& Message) override {
        if (!Said) Said = Message;
    }
    void Note(const std::string& Text) override { Notes.push_back(Text); }
    // A stopped turntable's frame is never written: its run ends at once.
    bool KeepGoing(double) override { return !Stopped.load(std::memory_order_relaxed); }

private:
    const std::atomic<bool>& Stopped;
};

// How often the writer, waiting for a frame, asks the host whether to go on.
constexpr std::chrono::milliseconds AskEvery{10};

struct TSlot {
    TPixelRows Rows;
    std::string AlfaText, ValueText;
    std::optional<TRunMessage> Said;
    std::vector<std::string> Notes;
    bool Ready = false;
};

// The frames on their way from the drawing threads to the writer: a ring of
// slots, one a drawing thread and one more. A frame is drawn only once the
// frame a ring before it has been taken.
class TFrameRing {
public:
    // Throws std::bad_alloc where the slots' pictures do not fit.
    TFrameRing(int Size, int Frames, const TRenderSettings& Settings)
        : Slots(static_cast<std::size_t>(Size)), Last(Frames - 1) {
        for (TSlot& slot : Slots) slot.Rows.SetSize(Settings.Width, Settings.Height);
    }

    // The next frame to draw, or nothing once the turntable is done,
    // stopped or ends at a frame already drawn.
    std::optional<int> NextToDraw() {
        std::unique_lock lock(Mutex);
        Changed.wait(lock, [&] { return Stopped || Next > Last || Next < Taken + Size(); });
        if (Stopped || Next > Last) return std::nullopt;
        return Next++;
    }
    // Frame K's slot: the drawing thread's until it is ready, then the writer's.
    TSlot& SlotOf(int K) { return Slots[static_cast<std::size_t>(K % Size())]; }
    // Frame K is ready; where its run said something, the turntable ends
    // there at the latest.
    void Ready(int K) {
        const std::lock_guard lock(Mutex);
        TSlot& slot = SlotOf(K);
        slot.Ready = true;
        if (slot.Said) Last = std::min(Last, K);
        Changed.notify_all();
    }
    // A drawing thread ran out of memory: the frame it had will never come.
    void Break() {
        const std::lock_guard lock(Mutex);
        Broken = true;
        Changed.notify_all();
    }
    // Waits for frame K: its slot, or nothing where a drawing thread broke
    // or GoOn, asked every AskEvery meanwhile, said no.
    template <class Ask>
    TSlot* Take(int K, Ask&& GoOn) {
        TSlot& slot = SlotOf(K);
        std::unique_lock lock(Mutex);
        while (!Changed.wait_for(lock, AskEvery, [&] { return slot.Ready || Broken; })) {
            lock.unlock();
            const bool goOn = GoOn();
            lock.lock();
            if (!goOn) return nullptr;
        }
        return slot.Ready ? &slot : nullptr;
    }
    // The writer is done with frame K: its slot is free for the frame a ring on.
    void Release(int K) {
        const std::lock_guard lock(Mutex);
        SlotOf(K).Ready = false;
        Taken = K + 1;
        Changed.notify_all();
    }
    // Every drawing thread ends after the frame it draws, which ends at its
    // run's next check.
    void Stop() {
        const std::lock_guard lock(Mutex);
        Stopped = true;
        Halted.store(true, std::memory_order_relaxed);
        Changed.notify_all();
    }
    // Read by the drawing threads' runs at their checks.
    const std::atomic<bool>& Halt() const { return Halted; }

private:
    int Size() const { return static_cast<int>(Slots.size()); }

    std::vector<TSlot> Slots;
    std::mutex Mutex;
    std::condition_variable Changed;
    int Next = 0;   // the next frame to draw
    int Last;       // the last frame worth drawing
    int Taken = 0;  // the frames taken from the ring
    bool Stopped = false, Broken = false;
    std::atomic<bool> Halted{false};
};

// Threads drawing frames: one a processor but the one the writer keeps
// busy, fewer where the runs' memory would go beyond a gigabyte. On two
// processors a second drawing thread made the whole turntable slower: it
// took turns with the writer, on which the end waits.
int DrawingThreads(const TRenderSettings& Settings, int Frames) {
    int threads = static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 2u, 9u)) - 1;
    const std::uint64_t run = RunMemory(Settings) + 3ull * Settings.Width * Settings.Height;
    while (threads > 1 && threads * run > (1ull << 30)) --threads;
    return std::min(threads, Frames);
}

// One drawing thread: frame after frame, each one whole run with a view
// and cells of the thread's own, into the frame's slot, taking the surface
// sampled once for them all where it is the frame's (its bands on this
// thread alone: the frames are drawn side by side already).
// The light's horizontal angle turns with the eye's unless FixedLight.
void DrawFrames(TFrameRing& Ring, const PanelTexts& Texts, const TRenderSettings& Settings, int Frames,
                const TFramePlan& Plan, const TSampledSurface* Surface) {
    try {
        TDraw3D view;
        view.SetViewSize(Settings.Width, Settings.Height);
        // Zeroed pages from the system: only the cells a run samples are touched.
        const std::unique_ptr<TQuad[], decltype(&std::free)> cells(
            static_cast<TQuad*>(std::calloc(QuadCapacity, sizeof(TQuad))), &std::free);
        if (!cells) throw std::bad_alloc();
        const std::string& alfa = Texts[Field::Alfa];
        const std::string& alfaLight = Texts[Field::AlfaLight];
        PanelTexts texts = Texts;
        TRenderSettings settings = Settings;
        while (const std::optional<int> k = Ring.NextToDraw()) {
            if (Plan.Turn) {
                texts[Field::Alfa] = TurntableAngleText(alfa, *k, Frames).value_or(alfa);
                if (!Plan.FixedLight)
                    texts[Field::AlfaLight] = TurntableAngleText(alfaLight, *k, Frames).value_or(alfaLight);
            }
            if (const auto& animation = Plan.Animation)
                SetParameterValue(settings.Parameters, animation->Letter, animation->ValueAt(*k));
            TCapturingHost host(Ring.Halt());
            TRunWays ways;
            ways.Cells = std::span<TQuad>(cells.get(), QuadCapacity);
            ways.Surface = Surface;
            ways.SecondThread = false;
            DrawPicture(view, texts, host, settings, ways);
            TSlot& slot = Ring.SlotOf(*k);
            slot.AlfaText = texts[Field::Alfa];
            slot.ValueText = Plan.Animation ? settings.Parameters.Of(Plan.Animation->Letter)->Text : std::string();
            slot.Said = host.Said;
            slot.Notes = std::move(host.Notes);
            // The slot's rows, of the same size, become the view's next picture.
            if (!host.Said) std::swap(slot.Rows, view.Pixels());
            Ring.Ready(*k);
        }
    } catch (const std::bad_alloc&) {
        Ring.Break();
    }
}

// Starts up to Count drawing threads; fewer draw as well, only slower. The
// reason where not one could be started.
std::optional<std::string> StartDrawing(std::vector<std::thread>& Drawing, int Count, TFrameRing& Ring,
                                        const PanelTexts& Texts, const TRenderSettings& Settings, int Frames,
                                        const TFramePlan& Plan, const TSampledSurface* Surface) {
    try {
        for (int i = 0; i < Count; ++i)
            Drawing.emplace_back(DrawFrames, std::ref(Ring), std::cref(Texts), std::cref(Settings), Frames,
                                 std::cref(Plan), Surface);
    } catch (const std::system_error& e) {
        if (Drawing.empty()) return e.code().message();
    }
    return std::nullopt;
}

// Takes the frames from the ring in order and hands them to the writer,
// telling the host a frame's message and Progress the frames written.
TTurntableEnd WriteFrames(TFrameRing& Ring, int Frames, RunHost& Host, TFrameWriter& Writer,
                          const std::function<void(int Drawn)>& Progress) {
    TTurntableEnd end;
    for (int k = 0; k < Frames; ++k) {
        bool stopped = false;
        TSlot* const slot = Ring.Take(k, [&] {
            stopped = EndSignal() || !Host.KeepGoing(static_cast<double>(k) / Frames);
            return !stopped;
        });
        if (stopped) {
            end.Kind = TTurntableEnd::Stopped;
            return end;
        }
        if (!slot) {
            end.Kind = TTurntableEnd::WriteFailed;
            end.Reason = "out of memory";
            return end;
        }
        // Every frame reads the same letters: the first says what they all would.
        if (k == 0)
            for (const std::string& note : slot->Notes) Host.Note(note);
        if (slot->Said) {
            Host.Tell(*slot->Said);
            end.Kind = TTurntableEnd::RunStopped;
            end.Frame = k;
            end.AlfaText = slot->AlfaText;
            end.ValueText = slot->ValueText;
            return end;
        }
        std::optional<std::string> failed;
        try {
            failed = Writer.AddFrame(slot->Rows);
        } catch (const std::bad_alloc&) {
            failed = "out of memory";
        }
        if (failed) {
            end.Kind = TTurntableEnd::WriteFailed;
            end.Reason = *failed;
            return end;
        }
        Ring.Release(k);
        if (Progress) Progress(k + 1);
    }
    return end;
}

}  // namespace

double TParameterAnimation::ValueAt(int K) const {
    if (Frames <= 1) return From;
    const int step = K < Frames ? K : 2 * (Frames - 1) - K;  // on the way back with Bounce
    if (step == Frames - 1) return To;
    return static_cast<double>(static_cast<Extended>(From) +
                               static_cast<Extended>(step) * (static_cast<Extended>(To) - From) / (Frames - 1));
}

TTurntableEnd DrawTurntable(const PanelTexts& Texts, const TRenderSettings& Settings, int Frames, RunHost& Host,
                            TFrameWriter& Writer, const std::function<void(int Drawn)>& Progress, bool FixedLight) {
    TFramePlan plan;
    plan.FixedLight = FixedLight;
    return DrawTurntable(Texts, Settings, Frames, Host, Writer, Progress, plan);
}

TTurntableEnd DrawTurntable(const PanelTexts& Texts, const TRenderSettings& Settings, int Frames, RunHost& Host,
                            TFrameWriter& Writer, const std::function<void(int Drawn)>& Progress,
                            const TFramePlan& Plan) {
    // Frames are drawn on several threads and taken in order here, where
    // the writer runs and the messages are reported.
    const int threads = DrawingThreads(Settings, Frames);
    std::optional<TFrameRing> ring;
    try {
        ring.emplace(threads + 1, Frames, Settings);
    } catch (const std::bad_alloc&) {
        TTurntableEnd end;
        end.Kind = TTurntableEnd::WriteFailed;
        end.Reason = "out of memory";
        return end;
    }
    // Frames that differ in their angles only draw one surface: it is
    // sampled once (where its run would say something, each frame's run
    // says it). Frames that give a letter another value each sample their own.
    std::shared_ptr<const TSampledSurface> surface;
    try {
        if (!Plan.Animation)
            surface = SampleOnce(Texts, Settings, [&] { return !EndSignal() && Host.KeepGoing(0); });
    } catch (const std::bad_alloc&) {
    }
    std::vector<std::thread> drawing;
    if (const std::optional<std::string> reason =
            StartDrawing(drawing, threads, *ring, Texts, Settings, Frames, Plan, surface.get())) {
        TTurntableEnd end;
        end.Kind = TTurntableEnd::NoThread;
        end.Reason = *reason;
        return end;
    }
    const TTurntableEnd end = WriteFrames(*ring, Frames, Host, Writer, Progress);
    ring->Stop();
    for (std::thread& t : drawing) t.join();
    return end;
}
