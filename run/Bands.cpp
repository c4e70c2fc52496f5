#include "Bands.h"

#include "TwoThreads.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

int BandRows(int Width, int K) {
    constexpr std::size_t Budget = 2u << 20;
    const std::size_t perSample = K > 1 ? sizeof(float) + 3 : sizeof(float);
    const std::size_t perRow = static_cast<std::size_t>(std::max(Width, 1)) * (K * K * perSample + 3);
    return static_cast<int>(std::clamp<std::size_t>(Budget / perRow, 8, 64));
}

int BandCount(int Width, int Height, int K) {
    const int rows = BandRows(Width, K);
    return (std::max(Height, 0) + rows - 1) / rows;
}

namespace {

// A point made ready for the bands: its place on the sample grid, where it
// lies inside every clipping plane; a triangle with a corner anywhere else
// is made ready again from its points, the long way, whenever it is drawn.
// Its zero bytes are such a point: a point inside has a depth above 0 (one
// whose depth underflows to 0 takes the long way too, to the same end).
struct TBandPoint {
    std::int32_t X, Y;  // in 1/256 of a sample
    double Z;
    bool Inside() const { return Z != 0; }
    TFixedVertex Fixed() const { return {X, Y, Z}; }
};

// The triangles of cells From..To - 1 listed by band, in paint order: 2 P
// for cell P's first triangle (P0 P1 P2), 2 P + 1 for its second (P2 P3
// P0); and the fault of the cell whose shading faulted, which ends the
// part there.
struct TListed {
    std::int32_t From = 0, To = 0;
    std::vector<std::vector<std::uint32_t>> Lists;
    std::exception_ptr Fault;
};

// Everything the bands share, made ready on the run's thread (and a second
// one) and only read while the bands are painted.
struct TPrepared {
    const TDraw3D& View;
    const TBandCells& Cells;
    TSampleGeometry Grid;
    long double Near = 0;
    int Rows = 64;   // picture rows a band
    int Bands = 0;
    std::array<std::size_t, 4> Steps;   // from a cell's first corner to each
    // Zeroed pages, each written by the thread that makes it ready.
    TZeroedArray<TBandPoint> Points;
    // A cell's first corner and colour, in paint order, side by side: a
    // band's triangles come in paint order, far apart in memory.
    struct TCell {
        std::uint32_t First;
        TColor Color;
    };
    TZeroedArray<TCell> Painted;
    std::vector<TListed> Parts;        // the cells listed, part after part

    TPrepared(const TDraw3D& View, const TBandCells& Cells, int K)
        : View(View), Cells(Cells), Grid(View.ViewWidth(), View.ViewHeight(), K), Near(View.ExactNear()),
          Rows(BandRows(View.ViewWidth(), K)), Bands(BandCount(View.ViewWidth(), View.ViewHeight(), K)),
          Steps(Cells.CornerSteps()) {}

    std::array<std::size_t, 3> Triangle(std::uint32_t Id) const {
        const std::size_t first = Painted[Id / 2].First;
        return Id % 2 == 0 ? std::array{first + Steps[0], first + Steps[1], first + Steps[2]}
                           : std::array{first + Steps[2], first + Steps[3], first + Steps[0]};
    }

    // Visits the triangles on the grid that the triangle's part inside
    // every plane is painted as, exactly as DrawCellExact paints them;
    // true where that took the long way.
    template <class Fill>
    bool ForEachPart(const std::array<std::size_t, 3>& T, Fill&& fill) const {
        const TBandPoint &a = Points[T[0]], &b = Points[T[1]], &c = Points[T[2]];
        if (a.Inside() && b.Inside() && c.Inside()) {
            fill(a.Fixed(), b.Fixed(), c.Fixed());
            return false;
        }
        const TPreparedCorner A = View.ExactCorner(Cells.Point(T[0]), Near, Grid),
                              B = View.ExactCorner(Cells.Point(T[1]), Near, Grid),
                              C = View.ExactCorner(Cells.Point(T[2]), Near, Grid);
        Grid.ForEachPart(A, B, C, Near, fill);
        return true;
    }
};

// Every point a cell uses projected once.
void ProjectPoints(TPrepared& P, TBandRun& Run, bool Two) {
    const std::size_t count = P.Cells.PointCount();
    P.Points = TZeroedArray<TBandPoint>(count);
    InTwo(Two, count, [&](std::size_t From, std::size_t To, auto&& goOn) {
        for (std::size_t i = From; i < To; ++i) {
            if ((i - From) % 4096 == 4095) {
                if (From == 0) Run.Poll(0.1 * static_cast<double>(i) / static_cast<double>(To));
                else if (!goOn()) return;
            }
            if (!P.Cells.Used(i)) continue;
            const TPreparedCorner c = P.View.ExactCorner(P.Cells.Point(i), P.Near, P.Grid);
            if (c.Outside == 0) {
                P.Points[i] = {static_cast<std::int32_t>(c.Fixed.X), static_cast<std::int32_t>(c.Fixed.Y), c.Fixed.Z};
            } else if (RaisedFaults()) [[unlikely]] {
                // A corner far beyond the double range overflows on its way
                // to the rasteriser, which then takes the extended way: the
                // flag it leaves is no fault of the run.
                ClearFaults();
            }
        }
    });
}

// Cells Part.From..Part.To - 1 shaded, in paint order, and their triangles
// listed in the bands of rows they reach, up to a cell whose shading faults.
template <class GoOn>
void ListPart(TPrepared& P, const TShader& Shader, TListed& Part, GoOn&& goOn) {
    Part.Lists.assign(static_cast<std::size_t>(P.Bands), {});
    const int sampleRows = P.Rows * P.Grid.SamplesPerSide(), lastSample = P.Grid.SampleHeight() - 1;
    // The cells are far apart in memory in the paint order: the points of
    // the cell Ahead from now are asked for early.
    constexpr std::int32_t Ahead = 8;
    for (std::int32_t p = Part.From; p < Part.To; ++p) {
        if ((p - Part.From) % 256 == 255 && !goOn(p)) return;
        if (p + Ahead < Part.To && P.Near != 0) {
            const std::size_t ahead = P.Cells.FirstCorner(p + Ahead);
            for (const std::size_t step : {P.Steps[0], P.Steps[3]}) {
                __builtin_prefetch(&P.Cells.Point(ahead + step));
                __builtin_prefetch(&P.Points[ahead + step]);
            }
        }
        TPrepared::TCell& cell = P.Painted[static_cast<std::size_t>(p)];
        cell.First = static_cast<std::uint32_t>(P.Cells.FirstCorner(p));
        try {
            cell.Color = Shader.Color(P.View, P.Cells.Cell(p));
        } catch (const FloatingPointError&) {
            Part.Fault = std::current_exception();
            Part.To = p;
            return;
        }
        // An eye at the origin has no direction to look in: nothing is drawn.
        if (P.Near == 0) continue;
        bool longWay = false;
        for (std::uint32_t id = 2 * static_cast<std::uint32_t>(p); id < 2 * static_cast<std::uint32_t>(p) + 2; ++id) {
            // The sample rows the triangle's parts may reach, as ForEachSpan
            // takes them: from the first whole row at or below its top corner
            // to the last at or above its bottom one (floor by the shift).
            std::int64_t top = lastSample + 1, bottom = -1;
            longWay |= P.ForEachPart(P.Triangle(id), [&](const TFixedVertex& a, const TFixedVertex& b,
                                                         const TFixedVertex& c) {
                if ((b.X - a.X) * (c.Y - a.Y) - (b.Y - a.Y) * (c.X - a.X) == 0) return;  // no area: nothing
                top = std::min(top, (std::min({a.Y, b.Y, c.Y}) + TFixedVertex::One - 1) >> 8);
                bottom = std::max(bottom, std::max({a.Y, b.Y, c.Y}) >> 8);
            });
            top = std::max<std::int64_t>(top, 0);
            bottom = std::min<std::int64_t>(bottom, lastSample);
            for (std::int64_t band = top / sampleRows; band <= bottom / sampleRows && top <= bottom; ++band)
                Part.Lists[static_cast<std::size_t>(band)].push_back(id);
        }
        if (longWay && RaisedFaults()) [[unlikely]]
            ClearFaults();
    }
}
static_assert(TFixedVertex::One == 1 << 8, "the shifts above divide by One");

// Every cell shaded and listed, in two parts where there are many. The
// fault of the first cell whose shading faults, if any: only the cells
// before it are listed.
std::exception_ptr ListTriangles(TPrepared& P, const TShader& Shader, TBandRun& Run, bool Two) {
    const std::int32_t count = P.Cells.Count();
    P.Painted = TZeroedArray<TPrepared::TCell>(static_cast<std::size_t>(count));
    P.Parts.assign(2, {});
    InTwo(Two, static_cast<std::size_t>(count), [&](std::size_t From, std::size_t To, auto&& goOn) {
        TListed& part = P.Parts[From == 0 ? 0 : 1];
        part.From = static_cast<std::int32_t>(From);
        part.To = static_cast<std::int32_t>(To);
        if (From == 0)
            ListPart(P, Shader, part, [&](std::int32_t p) {
                Run.Poll(0.1 + 0.1 * static_cast<double>(p) / part.To);
                return true;
            });
        else
            ListPart(P, Shader, part, [&](std::int32_t) { return goOn(); });
    });
    // A fault in the first part ends the cells there.
    if (P.Parts[0].Fault || P.Parts[1].From == P.Parts[1].To) P.Parts.resize(1);
    for (const TListed& part : P.Parts)
        if (part.Fault) return part.Fault;
    return nullptr;
}

// Paints band B into Band: its triangles in paint order, then its pixels.
// GoOn() is asked every so many triangles: false leaves the band
// unfinished, and so does a throw.
template <class GoOn>
bool PaintBand(const TPrepared& P, int B, TDepthBand& Band, GoOn&& goOn) {
    const int first = B * P.Rows, last = std::min(P.View.ViewHeight(), first + P.Rows) - 1;
    Band.Begin(first, last, {255, 255, 255});
    for (const TListed& part : P.Parts) {
        const std::vector<std::uint32_t>& list = part.Lists[static_cast<std::size_t>(B)];
        for (std::size_t i = 0; i < list.size(); ++i) {
            if (i % 256 == 255 && !goOn()) return false;
            // Asked for early: the cell of the triangle 16 on, and the points
            // of the one 8 on, whose cell was asked for before.
            if (i + 16 < list.size()) __builtin_prefetch(&P.Painted[list[i + 16] / 2]);
            if (i + 8 < list.size()) {
                const std::size_t ahead = P.Painted[list[i + 8] / 2].First;
                __builtin_prefetch(&P.Points[ahead + P.Steps[0]]);
                __builtin_prefetch(&P.Points[ahead + P.Steps[3]]);
            }
            const std::uint32_t id = list[i];
            const TColor color = P.Painted[id / 2].Color;
            P.ForEachPart(P.Triangle(id), [&](const TFixedVertex& a, const TFixedVertex& b, const TFixedVertex& c) {
                Band.FillTriangle(a, b, c, color);
            });
        }
    }
    Band.Resolve();
    return true;
}

// The bands painted by this thread and perhaps one more, taken in the
// order of their rows; every band's buffers from a small pool, and a band
// painted ahead waits in its buffers until the bands above it are handed on.
class TBandWork {
public:
    TBandWork(const TPrepared& P, int Buffers) : P(P), Pool(static_cast<std::size_t>(Buffers)),
                                                 Painted(static_cast<std::size_t>(P.Bands), -1) {
        for (int i = 0; i < Buffers; ++i) {
            Pool[static_cast<std::size_t>(i)].Reserve(P.Grid, P.View.ViewWidth(), P.Rows);
            Free.push_back(i);
        }
    }

    // A second thread, where one can be started.
    void StartHelper() {
        try {
            Helper = std::thread([this] { Help(); });
        } catch (const std::system_error&) {
        }
    }

    // Ends the second thread: at once, if the bands are not all done.
    ~TBandWork() {
        {
            const std::lock_guard lock(Mutex);
            Stop = true;
        }
        Changed.notify_all();
        if (Helper.joinable()) Helper.join();
    }

    // Every band, painted here or by the second thread, handed to Deliver
    // in order; Poll(done) between, and every so many triangles of a band
    // painted here.
    template <class Deliver, class PollFn>
    void Run(Deliver&& deliver, PollFn&& poll) {
        for (int next = 0; next < P.Bands;) {
            const double done = static_cast<double>(next) / P.Bands;
            poll(done);
            std::unique_lock lock(Mutex);
            if (const int buffer = Painted[static_cast<std::size_t>(next)]; buffer >= 0) {
                lock.unlock();
                deliver(Pool[static_cast<std::size_t>(buffer)]);
                lock.lock();
                Free.push_back(buffer);
                ++next;
                lock.unlock();
                Changed.notify_all();
            } else if (const std::optional<std::pair<int, int>> job = Claim()) {
                lock.unlock();
                PaintBand(P, job->first, Pool[static_cast<std::size_t>(job->second)], [&] {
                    poll(done);
                    return true;
                });
                lock.lock();
                Painted[static_cast<std::size_t>(job->first)] = job->second;
            } else {
                // The band wanted is on the second thread: ask the run now and then meanwhile.
                Changed.wait_for(lock, std::chrono::milliseconds(10));
            }
        }
    }

private:
    // The next band to paint and a buffer for it (the lock held).
    std::optional<std::pair<int, int>> Claim() {
        if (Next >= P.Bands || Free.empty()) return std::nullopt;
        const int buffer = Free.back();
        Free.pop_back();
        return std::pair{Next++, buffer};
    }

    void Help() {
        for (;;) {
            std::unique_lock lock(Mutex);
            Changed.wait(lock, [&] { return Stop || Next >= P.Bands || !Free.empty(); });
            const std::optional<std::pair<int, int>> job = Stop ? std::nullopt : Claim();
            if (!job) return;
            lock.unlock();
            const auto goOn = [this] { return !Stop.load(std::memory_order_relaxed); };
            if (!PaintBand(P, job->first, Pool[static_cast<std::size_t>(job->second)], goOn)) return;
            lock.lock();
            Painted[static_cast<std::size_t>(job->first)] = job->second;
            lock.unlock();
            Changed.notify_all();
        }
    }

    const TPrepared& P;
    std::vector<TDepthBand> Pool;
    std::vector<int> Painted;  // a band's buffer once painted, or -1
    std::vector<int> Free;
    int Next = 0;  // the next band to paint
    std::atomic<bool> Stop{false};
    std::mutex Mutex;
    std::condition_variable Changed;
    std::thread Helper;
};

}  // namespace

void PaintBands(TDraw3D& View, int K, const TBandCells& Cells, const TShader& Shader, TBandRun& Run,
                bool SecondThread) {
    TPrepared prepared(View, Cells, K);
    // Two threads where there is much to do and a processor more.
    const bool two = SecondThread && std::thread::hardware_concurrency() > 1;
    constexpr std::int32_t ManyCells = 8192;
    if (prepared.Near != 0) ProjectPoints(prepared, Run, two && Cells.Count() >= ManyCells);
    const std::exception_ptr fault = ListTriangles(prepared, Shader, Run, two && Cells.Count() >= ManyCells);

    // A second thread for the bands where they are worth its start: many
    // cells or many samples.
    const std::int64_t samples = static_cast<std::int64_t>(prepared.Grid.SampleWidth()) * prepared.Grid.SampleHeight();
    const bool second = two && prepared.Bands > 1 && (Cells.Count() >= ManyCells || samples >= (std::int64_t{1} << 21));
    TBandWork work(prepared, second ? 3 : 1);
    if (second) work.StartHelper();
    TPixelRows& picture = View.Pixels();
    const std::size_t rowBytes = 3 * static_cast<std::size_t>(View.ViewWidth());
    work.Run(
        [&](const TDepthBand& band) {
            for (int y = band.FirstRow(); y <= band.LastRow(); ++y)
                std::memcpy(picture.ScanLine(y), band.PixelRow(y), rowBytes);
            picture.MarkRows(band.FirstRow(), band.LastRow());
            if (!fault) Run.Finished({{band.FirstRow(), band.LastRow()}, band.Depths()});
        },
        [&](double Done) { Run.Poll(0.2 + 0.8 * Done); });
    // The cell's fault, now that what lies behind it is painted.
    if (fault) std::rethrow_exception(fault);
}
