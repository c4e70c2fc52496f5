#include "MeshSampling.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

namespace {

// Thrown in a part's sink when the sampling is to end early.
struct TStop {};

// A thread's host: what its run says is kept, to be told once every part
// has ended.
class TKeepingHost : public RunHost {
public:
    std::optional<TRunMessage> Said;
    void RepaintView() override {}
    void Tell(const TRunMessage& Message) override {
        if (!Said) Said = Message;
    }
};

// The cells of the columns From to before To. The grid points of those
// columns go straight into the whole grid's sink, those of the column To
// (the next part's first) into Beside, to be put in once every part has
// ended; the cells into the part's own stretch of the grid's cells, from
// Cells on, Kept of them, in the order sampled.
class TPartSink : public TCellSink {
public:
    TPartSink(TMeshSink& Whole, TMeshSink::TCell* Cells, const TDraw3D& View, std::int32_t To, bool Last,
              std::atomic<std::int64_t>& Done, const std::atomic<bool>& Stop)
        : Cells(Cells), Whole(Whole), View(View), To(Last ? Whole.Columns : To), Done(Done), Stop(Stop),
          Beside(static_cast<std::size_t>(Whole.Rows)), BesideSampled(Beside.size(), 0) {}

    std::size_t Capacity() const override { return Whole.Capacity(); }
    TQuad& Next() override { return Scratch; }
    void Keep(TGridPlace Place) override {
        const std::int32_t rows = Whole.Rows;
        const TVector* corners[4] = {&Scratch.P0, &Scratch.P1, &Scratch.P2, &Scratch.P3};
        const std::int32_t columnOf[4] = {Place.Column, Place.Column, Place.Column + 1, Place.Column + 1};
        const std::int32_t rowOf[4] = {Place.Cell, Place.Cell + 1, Place.Cell + 1, Place.Cell};
        for (int i = 0; i < 4; ++i) {
            if (columnOf[i] < To) {
                const std::size_t at = static_cast<std::size_t>(columnOf[i]) * rows + rowOf[i];
                if (!Whole.Sampled[at]) {
                    Whole.Sampled[at] = 1;
                    Whole.Points[at] = *corners[i];
                }
            } else if (!BesideSampled[rowOf[i]]) {
                BesideSampled[rowOf[i]] = 1;
                Beside[rowOf[i]] = *corners[i];
            }
        }
        Cells[Kept] = {Place, !Whole.Facing || CellFacesEye(View, Scratch), Scratch.Value};
        if (++Kept % 4096 == 0) {
            Done.fetch_add(4096, std::memory_order_relaxed);
            if (Stop.load(std::memory_order_relaxed)) throw TStop{};
            if (OnCells) OnCells();
        }
    }

    // Puts the grid points of the column after the part into the whole
    // grid's, where no other part has.
    void PutBeside() {
        if (To >= Whole.Columns) return;
        for (std::int32_t r = 0; r < Whole.Rows; ++r) {
            const std::size_t at = static_cast<std::size_t>(To) * Whole.Rows + r;
            if (BesideSampled[r] && !Whole.Sampled[at]) {
                Whole.Sampled[at] = 1;
                Whole.Points[at] = Beside[r];
            }
        }
    }

    TMeshSink::TCell* Cells;
    std::int64_t Kept = 0;
    std::function<void()> OnCells;  // every few thousand cells, on the part's thread

private:
    TMeshSink& Whole;
    const TDraw3D& View;
    std::int32_t To;
    std::atomic<std::int64_t>& Done;
    const std::atomic<bool>& Stop;
    std::vector<TVector> Beside;
    std::vector<std::uint8_t> BesideSampled;
    TQuad Scratch;
};

// One part of the grid: its run's view, host and sink, and how it ended.
struct TPart {
    TDraw3D View;
    TKeepingHost Host;
    std::optional<TPartSink> Sink;
    bool Sampled = false;
    std::exception_ptr Thrown;
};

}  // namespace

bool SampleMeshGrid(TDraw3D& View, const PanelTexts& Texts, RunHost& Host, const TRenderSettings& Settings,
                    TMeshSink& Sink, const std::function<void(double Done)>& Progress, int Threads, bool Values) {
    const TGrid grid = GridOf(Settings, true);
    const int processors = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    const std::int64_t cells = static_cast<std::int64_t>(grid.Columns) * grid.Cells;
    // Left to choose, a part has some thousands of cells at least.
    const std::int64_t wanted = Threads > 0 ? Threads : std::min<std::int64_t>(std::min(processors, MostThreads), cells / 16384);
    const int parts = static_cast<int>(std::clamp<std::int64_t>(std::min<std::int64_t>(wanted, grid.Columns), 1, MostThreads));

    std::atomic<std::int64_t> done{0};
    std::atomic<bool> stop{false};
    std::vector<TPart> part(static_cast<std::size_t>(parts));
    // Room for every cell of the grid, each part's from its first column's.
    Sink.Cells.resize(static_cast<std::size_t>(cells));
    const auto columnOf = [&](int k) { return static_cast<std::int32_t>(std::int64_t{grid.Columns} * k / parts); };
    const double total = static_cast<double>(std::max<std::int64_t>(cells, 1));
    const auto report = [&] {
        if (Progress) Progress(static_cast<double>(done.load(std::memory_order_relaxed)) / total);
    };
    const auto run = [&](int k, TDraw3D& view, RunHost& host) {
        TGrid mine = grid;
        mine.FromColumn = columnOf(k);
        mine.ToColumn = columnOf(k + 1);
        return SampleForExport(view, Texts, host, Settings, *part[k].Sink, mine, Values);
    };

    // The other parts on threads of their own, each on a view set up anew.
    std::mutex ended;
    std::condition_variable endedOne;
    int running = 0;
    std::vector<std::thread> threads;
    std::vector<int> byCaller{0};  // the parts the calling thread samples
    for (int k = 0; k < parts; ++k) {
        part[k].Sink.emplace(Sink, Sink.Cells.data() + static_cast<std::size_t>(columnOf(k)) * grid.Cells,
                             k == 0 ? View : part[k].View, columnOf(k + 1), k + 1 == parts, done, stop);
        if (k == 0) continue;
        part[k].View.SetViewSize(View.ViewWidth(), View.ViewHeight());
        try {
            std::lock_guard lock(ended);
            threads.emplace_back([&, k] {
                try {
                    part[k].Sampled = run(k, part[k].View, part[k].Host);
                } catch (...) {
                    part[k].Thrown = std::current_exception();
                }
                std::lock_guard lock(ended);
                --running;
                endedOne.notify_all();
            });
            ++running;
        } catch (const std::system_error&) {
            byCaller.push_back(k);
        }
    }
    // Waits for every thread, telling the progress meanwhile unless stopping.
    const auto joinAll = [&](bool reporting) {
        std::unique_lock lock(ended);
        while (running > 0) {
            endedOne.wait_for(lock, std::chrono::milliseconds(50));
            if (reporting && running > 0) {
                lock.unlock();
                report();
                lock.lock();
            }
        }
        lock.unlock();
        for (std::thread& t : threads) t.join();
    };
    try {
        part[0].Sink->OnCells = report;
        for (const int k : byCaller) {
            if (k > 0) part[k].Sink->OnCells = report;
            TKeepingHost& host = part[k].Host;
            part[k].Sampled = k == 0 ? run(0, View, host) : run(k, part[k].View, host);
        }
        joinAll(true);
    } catch (...) {
        stop = true;
        joinAll(false);
        throw;
    }
    for (const TPart& p : part)
        if (p.Thrown) {
            try {
                std::rethrow_exception(p.Thrown);
            } catch (const TStop&) {
            }
        }
    for (TPart& p : part)
        if (p.Thrown) std::rethrow_exception(p.Thrown);

    // What one run would have said: with undefined points stopping it, the
    // first part's message; skipping them, the first fault, else the first
    // part's message where no part kept a cell.
    std::size_t kept = 0;
    for (const TPart& p : part) kept += static_cast<std::size_t>(p.Sink->Kept);
    const bool skipping = Settings.Undefined == TUndefinedPoints::Skip;
    const TRunMessage* said = nullptr;
    for (const TPart& p : part)
        if (p.Host.Said && !said && (!skipping || p.Host.Said->Kind == TRunMessage::Fault)) said = &*p.Host.Said;
    if (!said && skipping && kept == 0)
        for (const TPart& p : part)
            if (p.Host.Said && !said) said = &*p.Host.Said;
    if (said) {
        Sink.Cells.clear();
        Host.Tell(*said);
        return false;
    }
    // The parts' cells closed up where undefined points left some out.
    std::size_t at = 0;
    for (TPart& p : part) {
        const auto n = static_cast<std::size_t>(p.Sink->Kept);
        if (Sink.Cells.data() + at != p.Sink->Cells) std::copy(p.Sink->Cells, p.Sink->Cells + n, Sink.Cells.begin() + at);
        at += n;
        p.Sink->PutBeside();
    }
    Sink.Cells.resize(at);
    return true;
}
