#include "Turntable.h"

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include "Decorated.h"
#include "Turning.h"

namespace {

// Keeps a frame's message for the thread that tells the host in frame
// order (a run stops at its first); the frames are drawn off screen, so
// nothing is shown or repainted.
class TCapturingHost : public RunHost {
public:
    std::optional<TRunMessage> Said;
    void RepaintView() override {}
    void Tell(const TRunMessage& Message) override {
        if (!Said) Said = Message;
    }
};

struct TSlot {
    TPixelRows Rows;
    std::string AlfaText;
    std::optional<TRunMessage> Said;
    bool Ready = false;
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

}  // namespace

TTurntableEnd DrawTurntable(const PanelTexts& Texts, const TRenderSettings& Settings, int Frames, RunHost& Host,
                            TFrameWriter& Writer, const std::function<void(int Drawn)>& Progress) {
    // Frames are drawn on several threads, each with its own view and cells,
    // into a ring of slots, and taken from the slots in order here, where
    // the writer runs and the messages are reported. A frame is drawn only
    // once the frame a ring before it has been taken.
    const int threads = DrawingThreads(Settings, Frames);
    const int ring = threads + 1;
    std::vector<TSlot> slots;
    try {
        slots.resize(static_cast<std::size_t>(ring));
        for (TSlot& slot : slots) slot.Rows.SetSize(Settings.Width, Settings.Height);
    } catch (const std::bad_alloc&) {
        TTurntableEnd end;
        end.Kind = TTurntableEnd::WriteFailed;
        end.Reason = "out of memory";
        return end;
    }
    std::mutex mutex;
    std::condition_variable changed;
    int next = 0;           // the next frame to draw
    int last = Frames - 1;  // the last frame worth drawing
    int taken = 0;          // the frames taken from the ring
    bool stop = false, broken = false;

    const std::string& alfa = Texts[Field::Alfa];
    const auto draw = [&] {
        try {
            TDraw3D view;
            view.SetViewSize(Settings.Width, Settings.Height);
            // Zeroed pages from the system: only the cells a run samples are touched.
            const std::unique_ptr<TQuad[], decltype(&std::free)> cells(
                static_cast<TQuad*>(std::calloc(QuadCapacity, sizeof(TQuad))), &std::free);
            if (!cells) throw std::bad_alloc();
            PanelTexts texts = Texts;
            for (;;) {
                int k;
                {
                    std::unique_lock lock(mutex);
                    changed.wait(lock, [&] { return stop || next > last || next < taken + ring; });
                    if (stop || next > last) return;
                    k = next++;
                }
                texts[Field::Alfa] = TurntableAngleText(alfa, k, Frames).value_or(alfa);
                TCapturingHost host;
                DrawPicture(view, texts, host, Settings, std::span<TQuad>(cells.get(), QuadCapacity));
                TSlot& slot = slots[static_cast<std::size_t>(k % ring)];  // this thread's until Ready
                slot.AlfaText = texts[Field::Alfa];
                slot.Said = host.Said;
                // The slot's rows, of the same size, become the view's next picture.
                if (!host.Said) std::swap(slot.Rows, view.Pixels());
                const std::lock_guard lock(mutex);
                slot.Ready = true;
                if (host.Said) last = std::min(last, k);  // the turntable ends there at the latest
                changed.notify_all();
            }
        } catch (const std::bad_alloc&) {
            const std::lock_guard lock(mutex);
            broken = true;
            changed.notify_all();
        }
    };

    std::vector<std::thread> drawing;
    TTurntableEnd end;
    try {
        for (int i = 0; i < threads; ++i) drawing.emplace_back(draw);
    } catch (const std::system_error& e) {
        // Fewer threads draw as well, only slower.
        if (drawing.empty()) {
            end.Kind = TTurntableEnd::NoThread;
            end.Reason = e.code().message();
            return end;
        }
    }

    for (int k = 0; k < Frames; ++k) {
        TSlot& slot = slots[static_cast<std::size_t>(k % ring)];
        {
            std::unique_lock lock(mutex);
            changed.wait(lock, [&] { return slot.Ready || broken; });
            if (!slot.Ready) {
                end.Kind = TTurntableEnd::WriteFailed;
                end.Reason = "out of memory";
                break;
            }
        }
        if (slot.Said) {
            Host.Tell(*slot.Said);
            end.Kind = TTurntableEnd::RunStopped;
            end.Frame = k;
            end.AlfaText = slot.AlfaText;
            break;
        }
        std::optional<std::string> failed;
        try {
            failed = Writer.AddFrame(slot.Rows);
        } catch (const std::bad_alloc&) {
            failed = "out of memory";
        }
        if (failed) {
            end.Kind = TTurntableEnd::WriteFailed;
            end.Reason = *failed;
            break;
        }
        {
            const std::lock_guard lock(mutex);
            slot.Ready = false;
            taken = k + 1;
            changed.notify_all();
        }
        if (Progress) Progress(k + 1);
    }
    {
        const std::lock_guard lock(mutex);
        stop = true;
        changed.notify_all();
    }
    for (std::thread& t : drawing) t.join();
    return end;
}
