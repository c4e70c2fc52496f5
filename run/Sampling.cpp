#include "Sampling.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "CornerMemo.h"
#include "TwoThreads.h"

std::array<TQuad, QuadCapacity> QuadBuffer;

// The factors are the extended values nearest to 1/Columns and 1/Cells: for
// the classic grid 0.0125 and 0.05.
void SetSteps(TDraw3D& View, std::int32_t Columns, std::int32_t Cells) {
    View.dR = StoreDouble((static_cast<Extended>(View.R2) - View.R1) * (1.0L / Columns));
    View.dS = StoreDouble((static_cast<Extended>(View.S2) - View.S1) * (1.0L / Cells));
}

namespace {

// About how many cells one column of the grid holds, for sizing the corner
// memo; a wrong guess costs evaluations, never a wrong value. The quotient of
// two finite doubles cannot leave the extended range, and dS is not 0.
std::size_t CellsPerColumn(const TDraw3D& View) {
    const Extended cells = (static_cast<Extended>(View.S2) - View.S1) / View.dS;
    constexpr Extended Most = 1 << 20;
    return cells >= 0 ? static_cast<std::size_t>(cells < Most ? cells : Most) + 2 : 2;
}

// Parameter moves: the sum in extended precision, stored back as a double.
// Parameters and corners are finite doubles: no difference, square or sum of
// them leaves the extended range, so only the stores can overflow.
void Move(double& Parameter, double Step) { Parameter = StoreFinite(static_cast<Extended>(Parameter) + Step); }
void MoveBack(double& Parameter, double Step) { Parameter = StoreFinite(static_cast<Extended>(Parameter) - Step); }

}  // namespace

double SquaredDistanceFrom(const TVector& C, const TVector& P) {
    const Extended dx = static_cast<Extended>(C.x) - P.x;
    const Extended dy = static_cast<Extended>(C.y) - P.y;
    const Extended dz = static_cast<Extended>(C.z) - P.z;
    return StoreFinite(dx * dx + dy * dy + dz * dz);
}

TGrid GridOf(const TRenderSettings& Settings, bool Mesh) {
    const bool classic = Settings.ClassicGrid() && !Mesh;
    return {Settings.Columns, Settings.Cells, classic ? TStepping::Classic : TStepping::Exact};
}

double GridValue(double A, double B, std::int32_t I, std::int32_t Count) {
    if (I == 0) return A;
    if (I == Count) return B;
    // Between two finite doubles: neither the extended value nor its store
    // can leave the range.
    return StoreDouble(static_cast<Extended>(A) + (static_cast<Extended>(B) - A) * I / Count);
}

std::int32_t SampleSurface(TDraw3D& View, const TSurfaceFormulas& Formulas, const TGrid& Grid,
                           std::span<TQuad> Buffer, TUndefinedPoints Undefined, std::string& Message) {
    class TBufferSink : public TCellSink {
    public:
        explicit TBufferSink(std::span<TQuad> Cells) : Cells(Cells) {}
        std::size_t Capacity() const override { return Cells.size(); }
        TQuad& Next() override { return Cells[Kept]; }
        void Keep(TGridPlace) override { ++Kept; }

    private:
        std::span<TQuad> Cells;
        std::size_t Kept = 0;
    } sink(Buffer);
    return SampleSurface(View, Formulas, Grid, sink, Undefined, Message);
}

namespace {

// The value a colour map colours Cell by, its corners known; R and S are
// at the cell's centre. False with the message where c(r,s) fails there.
bool CellValue(const TSurfaceFormulas& F, TFunctionMemo& Functions, double R, double S, TQuad& Cell,
               std::string& Message) {
    switch (F.Value) {
    case TColorBy::Classic:
        return true;
    case TColorBy::Height:
        Cell.Value = StoreDouble((static_cast<Extended>(Cell.P0.z) + Cell.P1.z + Cell.P2.z + Cell.P3.z) * 0.25L);
        return true;
    case TColorBy::R:
        Cell.Value = R;
        return true;
    case TColorBy::S:
        Cell.Value = S;
        return true;
    case TColorBy::Formula: {
        TFormulaLetters letters = F.Letters;
        letters.R = R;
        letters.S = S;
        F.InColor = true;
        Cell.Value = EvaluateProgram(F.C, letters, Functions, Message);
        if (!Message.empty()) return false;
        F.InColor = false;
        return true;
    }
    }
    return true;
}

// The middle of two parameter values (finite doubles, so is their sum in
// extended precision).
double Middle(double A, double B) { return StoreDouble((static_cast<Extended>(A) + B) * 0.5L); }

// The corners of the cells as either stepping visits them: each corner
// evaluated at the view's R and S (or found in a memo), a cell defined while
// every corner so far is. Once one is not, the cell's other corners are not
// evaluated, but the walk goes on stepping, so the cells after it lie where
// they always do.
class TCornerWalk {
public:
    // ExpectedValues: how many function values the memo is likely to meet.
    // R and S: the parameters the corners are evaluated at, which the walk
    // moves (the view's, or a part of the walk's own).
    TCornerWalk(double& R, double& S, const TSurfaceFormulas& Formulas, TUndefinedPoints Undefined,
                std::string& Message, std::size_t ExpectedValues = 0)
        : ParamR(R), ParamS(S), Formulas(Formulas), Skip(Undefined == TUndefinedPoints::Skip), Message(Message),
          Functions(ExpectedValues) {}

    void StartCell() { Defined = true; }
    bool Defined = true;

    // Evaluates the corner at the view's R and S into P, unless the cell is
    // undefined already; Known is a point evaluated there before, if any.
    // Returns the point to remember, or nothing.
    const TVector* Corner(TVector& P, const TVector* Known = nullptr) {
        if (!Defined) return nullptr;
        if (Known) {
            P = *Known;
            return nullptr;
        }
        Said.clear();
        TFormulaLetters letters = Formulas.Letters;
        letters.R = ParamR;
        letters.S = ParamS;
        for (const auto& [value, program] : {std::pair{&P.x, &Formulas.X}, std::pair{&P.y, &Formulas.Y},
                                             std::pair{&P.z, &Formulas.Z}}) {
            *value = EvaluateProgram(*program, letters, Functions, Said);
            if (!Said.empty()) {
                Defined = false;
                Undefined();
                return nullptr;
            }
        }
        return &P;
    }

    // The cell's value at its centre (R, S), its corners known, unless it
    // is undefined already or no colour map colours it. Where c(r,s) fails,
    // the view's parameters are left at the centre when the walk stops, as
    // at a corner.
    void Value(TQuad& Cell, double R, double S) {
        if (!Defined || Formulas.Value == TColorBy::Classic) return;
        Said.clear();
        const double cornerR = ParamR, cornerS = ParamS;
        ParamR = R;
        ParamS = S;
        if (CellValue(Formulas, Functions, R, S, Cell, Said)) {
            ParamR = cornerR;
            ParamS = cornerS;
            return;
        }
        Undefined();
        if (!Skip) return;
        ParamR = cornerR;
        ParamS = cornerS;
        Formulas.InColor = false;
    }
    // Whether cells need their centres: r, s or c(r,s) colours them.
    bool Centred() const { return Formulas.Value != TColorBy::Classic && Formulas.Value != TColorBy::Height; }

    // A corner found undefined before: the cell is undefined as it was
    // then, with the same message, which is no longer the first.
    void UndefinedAgain() { Defined = false; }

    // Whether the walk stops here: a corner undefined, and undefined points stop it.
    bool Stopped() {
        if (Defined || Skip) return false;
        Message = Said;
        return true;
    }

    // The first message of a walk that goes on past its undefined points
    // (empty where there was none), where it arose and whether c(r,s) said it.
    struct TFirst {
        std::string Said;
        double R = 0, S = 0;
        bool InColor = false;
    };
    TFirst First() const { return {FirstSaid, FirstR, FirstS, FirstInColor}; }

    // The end of a walk that kept Count cells: with none kept, the first
    // message, and where it arose.
    std::int32_t End(std::int32_t Count) {
        if (Count == 0 && !FirstSaid.empty()) {
            Message = FirstSaid;
            ParamR = FirstR;
            ParamS = FirstS;
            Formulas.InColor = FirstInColor;
        }
        return Count;
    }

private:
    double& ParamR;
    double& ParamS;
    const TSurfaceFormulas& Formulas;
    bool Skip;
    std::string& Message;
    TFunctionMemo Functions;
    std::string Said, FirstSaid;
    double FirstR = 0, FirstS = 0;  // where FirstSaid arose
    bool FirstInColor = false;      // and whether c(r,s) said it

    void Undefined() {
        Defined = false;
        if (FirstSaid.empty()) {
            FirstSaid = Said;
            FirstR = ParamR;
            FirstS = ParamS;
            FirstInColor = Formulas.InColor;
        }
    }
};

// The classic walk: the parameters moved forward and back in place by the
// stored steps, never recomputed; a corner is known by its stored R and S.
std::int32_t SampleClassic(TDraw3D& View, TCornerWalk& Walk, TCellSink& Sink, std::string& Message) {
    // A zero step never moves its parameter past the upper limit.
    if (View.dR == 0 || View.dS == 0) {
        Message = Msg::BadLimits;
        return 0;
    }
    TCornerMemo corners(2 * (CellsPerColumn(View) + 2));
    const auto corner = [&](TVector& P) {
        if (const TVector* point = Walk.Corner(P, Walk.Defined ? corners.Find(View.R, View.S) : nullptr))
            corners.Insert(View.R, View.S, *point);
    };

    const std::size_t capacity = Sink.Capacity();
    std::size_t visited = 0;  // cells stepped over, left out or not: bounds the walk
    std::int32_t count = 0, column = 0;
    View.R = View.R1;
    do {
        View.S = View.S1;
        std::int32_t inColumn = 0;
        do {
            if (visited == capacity) {  // steps too small for the limits
                Message = Msg::BadLimits;
                return 0;
            }
            ++visited;
            TQuad& cell = Sink.Next();
            Walk.StartCell();
            // The centre, half a step on from P0.
            const bool centred = Walk.Centred();
            const double centreR = centred ? StoreDouble(View.R + 0.5L * View.dR) : 0;
            const double centreS = centred ? StoreDouble(View.S + 0.5L * View.dS) : 0;
            corner(cell.P0);
            if (Walk.Stopped()) return 0;
            if (Walk.Defined) cell.Depth = SquaredDistanceFrom(View.Center, cell.P0);
            Move(View.S, View.dS);
            corner(cell.P1);
            if (Walk.Stopped()) return 0;
            Move(View.R, View.dR);
            corner(cell.P2);
            if (Walk.Stopped()) return 0;
            MoveBack(View.S, View.dS);
            corner(cell.P3);
            if (Walk.Stopped()) return 0;
            Walk.Value(cell, centreR, centreS);
            if (Walk.Stopped()) return 0;
            if (Walk.Defined) {
                Sink.Keep({column, inColumn});
                ++count;
            }
            ++inColumn;
            MoveBack(View.R, View.dR);
            Move(View.S, View.dS);
        } while (View.S <= View.S2);
        Move(View.R, View.dR);
        corners.NextColumn();
        ++column;
    } while (View.R <= View.R2);
    return Walk.End(count);
}

// The exact walk: grid line values computed from their indices; a grid
// point is remembered by its place, for the column it belongs to and the
// next one.
std::int32_t SampleExact(TDraw3D& View, TCornerWalk& Walk, const TGrid& Grid, TCellSink& Sink,
                         std::string& Message) {
    const std::int32_t columns = Grid.Columns, cells = Grid.Cells;
    if (View.R1 == View.R2 || View.S1 == View.S2 || columns < 1 || cells < 1 ||
        Sink.Capacity() < static_cast<std::size_t>(columns) * static_cast<std::size_t>(cells)) {
        Message = Msg::BadLimits;
        return 0;
    }
    std::vector<double> s(static_cast<std::size_t>(cells) + 1);
    for (std::int32_t j = 0; j <= cells; ++j) s[j] = GridValue(View.S1, View.S2, j, cells);
    // The points of the column's left and right grid lines, where evaluated.
    struct TPoint {
        TVector P;
        bool Known = false;
    };
    std::vector<TPoint> left(s.size()), right(s.size());
    std::int32_t count = 0;
    const std::int32_t from = std::clamp(Grid.FromColumn, 0, columns);
    const std::int32_t to = Grid.ToColumn < 0 ? columns : std::clamp(Grid.ToColumn, from, columns);
    double r0 = GridValue(View.R1, View.R2, from, columns);
    for (std::int32_t i = from; i < to; ++i) {
        const double r1 = GridValue(View.R1, View.R2, i + 1, columns);
        const auto corner = [&](TVector& P, std::vector<TPoint>& line, double r, std::int32_t j) {
            View.R = r;
            View.S = s[j];
            TPoint& known = line[j];
            if (const TVector* point = Walk.Corner(P, known.Known ? &known.P : nullptr)) known = {*point, true};
        };
        for (std::int32_t j = 0; j < cells; ++j) {
            TQuad& cell = Sink.Next();
            Walk.StartCell();
            corner(cell.P0, left, r0, j);
            if (Walk.Stopped()) return 0;
            if (Walk.Defined) cell.Depth = SquaredDistanceFrom(View.Center, cell.P0);
            corner(cell.P1, left, r0, j + 1);
            if (Walk.Stopped()) return 0;
            corner(cell.P2, right, r1, j + 1);
            if (Walk.Stopped()) return 0;
            corner(cell.P3, right, r1, j);
            if (Walk.Stopped()) return 0;
            if (Walk.Centred()) Walk.Value(cell, Middle(r0, r1), Middle(s[j], s[j + 1]));
            else Walk.Value(cell, 0, 0);
            if (Walk.Stopped()) return 0;
            if (Walk.Defined) {
                Sink.Keep({i, j});
                ++count;
            }
        }
        left.swap(right);
        for (TPoint& p : right) p.Known = false;
        r0 = r1;
    }
    return Walk.End(count);
}

// How many function values a sampling of the grid is likely to meet: most
// arguments are r or s, or a multiple of one, so a few functions of each
// grid line.
std::size_t ExpectedValues(std::int32_t Columns, std::int32_t Cells) {
    return 4 * (static_cast<std::size_t>(Columns) + static_cast<std::size_t>(Cells) + 2);
}

}  // namespace

std::int32_t SampleSurface(TDraw3D& View, const TSurfaceFormulas& Formulas, const TGrid& Grid, TCellSink& Sink,
                           TUndefinedPoints Undefined, std::string& Message) {
    Message.clear();
    TCornerWalk walk(View.R, View.S, Formulas, Undefined, Message, ExpectedValues(Grid.Columns, Grid.Cells));
    return Grid.Stepping == TStepping::Classic ? SampleClassic(View, walk, Sink, Message)
                                               : SampleExact(View, walk, Grid, Sink, Message);
}

// ------------------------------------------------------------ compact grids

TSampledGrid::TSampledGrid(std::int32_t Columns, std::int32_t Cells, bool Valued)
    : Steps{Columns, Cells},
      Points((static_cast<std::size_t>(Columns) + 1) * (static_cast<std::size_t>(Cells) + 1)),
      States(Points.size()),
      Values(Valued ? static_cast<std::size_t>(Columns) * static_cast<std::size_t>(Cells) : 0) {}

TQuad TSampledGrid::Quad(std::int32_t Cell, std::size_t P0) const {
    const auto c = CornersFrom(P0);
    TQuad q;
    q.P0 = Points[c[0]];
    q.P1 = Points[c[1]];
    q.P2 = Points[c[2]];
    q.P3 = Points[c[3]];
    q.Value = Value(Cell);
    return q;
}

// The exact stepping's walk over the cells (SampleExact), with the grid's
// points as its memo: a point is evaluated the first time a defined cell
// asks for it, and kept with what it was found to be. A walk may take
// columns From..To - 1 only, with its parameters and the points of its
// first grid line its own (Line), so that two walks can take the two halves
// of a grid at once.
class TGridWalk {
public:
    struct TPoint {
        TVector P;
        std::uint8_t State = TSampledGrid::Unknown;
    };
    // What a walk of some columns leaves: the cells it kept, their keys and,
    // once it left one out, the list of those kept.
    struct TPart {
        std::int32_t Count = 0;
        std::vector<TDepthKey> Keys;
        bool AllKept = true;
        std::vector<std::int32_t> Kept;
    };

    // What the walk takes from the view, copied: the view's R and S move
    // beside it while another walk reads these.
    struct TLimits {
        double R1, R2, S1, S2;
        TVector Center;
    };

    TGridWalk(const TLimits& View, double& R, double& S, TCornerWalk& Walk, TSampledGrid& Grid, TPart& Part,
              const TSamplingPoll& Poll, std::int32_t From, std::int32_t To, std::vector<TPoint>* Line = nullptr)
        : View(View), ParamR(R), ParamS(S), Walk(Walk), Grid(Grid), Part(Part), Poll(Poll), From(From), To(To),
          Line(Line) {}

    // The columns' cells; false where the walk stopped at a message.
    bool Sample() {
        const std::int32_t columns = Grid.Columns(), cells = Grid.Cells();
        const std::size_t total = static_cast<std::size_t>(To - From) * static_cast<std::size_t>(cells);
        Part.Keys.reserve(total);
        std::vector<double> s(static_cast<std::size_t>(cells) + 1);
        for (std::int32_t j = 0; j <= cells; ++j) s[j] = GridValue(View.S1, View.S2, j, cells);
        std::uint32_t index = static_cast<std::uint32_t>(From) * static_cast<std::uint32_t>(cells);
        std::size_t visited = 0;
        double r0 = GridValue(View.R1, View.R2, From, columns);
        for (std::int32_t i = From; i < To; ++i) {
            const double r1 = GridValue(View.R1, View.R2, i + 1, columns);
            for (std::int32_t j = 0; j < cells; ++j, ++index, ++visited) {
                if (Poll && visited % 256 == 255) Poll(static_cast<double>(visited) / static_cast<double>(total));
                Walk.StartCell();
                const std::size_t p0 = Grid.PointIndex(i, j), p1 = p0 + 1;
                const std::size_t p3 = Grid.PointIndex(i + 1, j), p2 = p3 + 1;
                const TVector& P0 = Corner(p0, r0, s[j]);
                if (Walk.Stopped()) return false;
                double depth = 0;
                if (Walk.Defined) depth = SquaredDistanceFrom(View.Center, P0);
                const TVector& P1 = Corner(p1, r0, s[j + 1]);
                if (Walk.Stopped()) return false;
                const TVector& P2 = Corner(p2, r1, s[j + 1]);
                if (Walk.Stopped()) return false;
                const TVector& P3 = Corner(p3, r1, s[j]);
                if (Walk.Stopped()) return false;
                if (Grid.Values.size() && Walk.Defined) {
                    TQuad cell;
                    cell.P0.z = P0.z, cell.P1.z = P1.z, cell.P2.z = P2.z, cell.P3.z = P3.z;
                    if (Walk.Centred()) Walk.Value(cell, Middle(r0, r1), Middle(s[j], s[j + 1]));
                    else Walk.Value(cell, 0, 0);
                    Grid.Values[index] = cell.Value;
                }
                if (Walk.Stopped()) return false;
                if (Walk.Defined) {
                    Part.Keys.push_back({std::bit_cast<std::uint64_t>(depth), index, static_cast<std::uint32_t>(p0)});
                    ++Part.Count;
                    if (!Part.AllKept) Part.Kept.push_back(static_cast<std::int32_t>(index));
                } else if (Part.AllKept) {
                    // The first cell left out: the cells before it were all kept.
                    Part.AllKept = false;
                    Part.Kept.reserve(total - visited);
                    for (std::uint32_t k = index - static_cast<std::uint32_t>(visited); k < index; ++k)
                        Part.Kept.push_back(static_cast<std::int32_t>(k));
                }
            }
            r0 = r1;
        }
        return true;
    }

private:
    // The corner at grid point P, at parameters (R, S).
    const TVector& Corner(std::size_t P, double R, double S) {
        ParamR = R;
        ParamS = S;
        const bool own = Line && P < Grid.PointIndex(From + 1, 0);
        TVector& point = own ? (*Line)[P - Grid.PointIndex(From, 0)].P : Grid.Points[P];
        std::uint8_t& state = own ? (*Line)[P - Grid.PointIndex(From, 0)].State : Grid.States[P];
        if (!Walk.Defined || state == TSampledGrid::Known) return point;
        if (state == TSampledGrid::Undefined) {
            Walk.UndefinedAgain();
            return point;
        }
        state = Walk.Corner(point) ? TSampledGrid::Known : TSampledGrid::Undefined;
        return point;
    }

    const TLimits View;
    double& ParamR;
    double& ParamS;
    TCornerWalk& Walk;
    TSampledGrid& Grid;
    TPart& Part;
    const TSamplingPoll& Poll;
    std::int32_t From, To;
    std::vector<TPoint>* Line;
};

namespace {

// Thrown into the second half's walk once the first has ended it.
struct TAbandoned {};

}  // namespace

std::int32_t SampleGrid(TDraw3D& View, const TSurfaceFormulas& Formulas, TSampledGrid& Grid,
                        TUndefinedPoints Undefined, std::string& Message, std::vector<TDepthKey>& Keys,
                        const TSamplingPoll& Poll, bool Two) {
    Message.clear();
    Keys.clear();
    const std::int32_t columns = Grid.Columns(), cells = Grid.Cells();
    if (View.R1 == View.R2 || View.S1 == View.S2 || columns < 1 || cells < 1) {
        Message = Msg::BadLimits;
        return 0;
    }
    const std::size_t expected = ExpectedValues(columns, cells);
    const TGridWalk::TLimits limits{View.R1, View.R2, View.S1, View.S2, View.Center};
    TCornerWalk walk(View.R, View.S, Formulas, Undefined, Message, expected);
    using TPart = TGridWalk::TPart;
    TPart first, second;
    // Room for every key: the second half's join the first's in place.
    first.Keys.reserve(static_cast<std::size_t>(columns) * static_cast<std::size_t>(cells));

    // The second half of the columns on a thread of its own, its formulas,
    // parameters, memo and first grid line its own; what it finds counts
    // only where the first half went through without a stop.
    const std::int32_t half = Two && columns >= 2 ? columns / 2 : columns;
    struct TSecond {
        TSurfaceFormulas Formulas;
        double R = 0, S = 0;
        std::string Message;
        std::vector<TGridWalk::TPoint> Line;
        bool Went = false;
        std::exception_ptr Fault;
        std::optional<TCornerWalk::TFirst> First;
    };
    std::unique_ptr<TSecond> other;
    std::atomic<bool> abandon{false};
    // How far the second half is (its share of its columns), and whether
    // it has ended, for the questions asked while the first half waits.
    std::atomic<double> secondDone{0};
    std::mutex ending;
    std::condition_variable ended;
    bool secondEnded = false;
    std::thread thread;
    if (half < columns) {
        other = std::make_unique<TSecond>();
        other->Formulas = Formulas;
        other->Line.resize(static_cast<std::size_t>(cells) + 1);
        try {
            thread = std::thread([&, o = other.get()] {
                ClearFaults();
                const TSamplingPoll stop = [&](double done) {
                    secondDone.store(done, std::memory_order_relaxed);
                    if (abandon.load(std::memory_order_relaxed)) throw TAbandoned{};
                };
                try {
                    TCornerWalk own(o->R, o->S, o->Formulas, Undefined, o->Message, expected);
                    o->Went = TGridWalk(limits, o->R, o->S, own, Grid, second, stop, half, columns, &o->Line).Sample();
                    o->First = own.First();
                } catch (const TAbandoned&) {
                } catch (...) {
                    o->Fault = std::current_exception();
                }
                const std::lock_guard lock(ending);
                secondEnded = true;
                ended.notify_all();
            });
        } catch (const std::system_error&) {
            other.reset();
        }
    }
    const std::int32_t to = other ? half : columns;
    // The share of all the cells done: the first half's and the second's.
    const auto done = [&](double First) {
        return (First * to + secondDone.load(std::memory_order_relaxed) * (columns - to)) / columns;
    };
    bool went;
    try {
        const TSamplingPoll poll = [&](double First) { Poll(done(First)); };
        went = TGridWalk(limits, View.R, View.S, walk, Grid, first, Poll ? poll : TSamplingPoll{}, 0, to).Sample();
        // The first half through, the second is waited for, asking meanwhile.
        if (went && thread.joinable()) {
            std::unique_lock lock(ending);
            while (!ended.wait_for(lock, std::chrono::milliseconds(10), [&] { return secondEnded; }))
                if (Poll) {
                    lock.unlock();
                    Poll(done(1));
                    lock.lock();
                }
        }
    } catch (...) {
        abandon = true;
        if (thread.joinable()) thread.join();
        throw;
    }
    if (!went) {
        abandon = true;
        if (thread.joinable()) thread.join();
        return 0;
    }
    if (thread.joinable()) thread.join();
    if (other) {
        // The first half went through: the walk goes on into the second.
        View.R = other->R;
        View.S = other->S;
        if (other->Fault) {
            Formulas.InColor = other->Formulas.InColor;
            std::rethrow_exception(other->Fault);
        }
        if (!other->Went) {
            Formulas.InColor = other->Formulas.InColor;
            Message = other->Message;
            return 0;
        }
        // The points of the line the halves share, where only the second found them.
        for (std::int32_t j = 0; j <= cells; ++j) {
            const std::size_t p = Grid.PointIndex(half, j);
            if (Grid.States[p] != TSampledGrid::Unknown) continue;
            Grid.Points[p] = other->Line[static_cast<std::size_t>(j)].P;
            Grid.States[p] = other->Line[static_cast<std::size_t>(j)].State;
        }
    }
    const std::int32_t count = first.Count + second.Count;
    Grid.Kept = count;
    Grid.AllKept = first.AllKept && second.AllKept;
    if (!Grid.AllKept) {
        const auto listed = [&](TPart& part, std::int32_t fromColumn, std::int32_t toColumn) {
            if (!part.AllKept) return std::move(part.Kept);
            std::vector<std::int32_t> all(static_cast<std::size_t>(toColumn - fromColumn) * cells);
            for (std::size_t k = 0; k < all.size(); ++k) all[k] = static_cast<std::int32_t>(fromColumn * cells + k);
            return all;
        };
        Grid.KeptList = listed(first, 0, to);
        if (other) {
            const std::vector<std::int32_t> rest = listed(second, half, columns);
            Grid.KeptList.insert(Grid.KeptList.end(), rest.begin(), rest.end());
        }
    }
    Keys = std::move(first.Keys);
    Keys.insert(Keys.end(), second.Keys.begin(), second.Keys.end());
    Grid.EndR = View.R;
    Grid.EndS = View.S;
    if (count == 0 && other && walk.First().Said.empty() && other->First && !other->First->Said.empty()) {
        // Every cell left out, the first message in the second half.
        Message = other->First->Said;
        View.R = other->First->R;
        View.S = other->First->S;
        Formulas.InColor = other->First->InColor;
        return 0;
    }
    return walk.End(count);
}

void GridKeys(TDraw3D& View, const TSampledGrid& Grid, std::vector<TDepthKey>& Keys, const TSamplingPoll& Poll) {
    const std::int32_t columns = Grid.Columns(), cells = Grid.Cells();
    const std::size_t total = static_cast<std::size_t>(columns) * static_cast<std::size_t>(cells);
    Keys.clear();
    Keys.reserve(static_cast<std::size_t>(Grid.KeptCount()));
    std::int32_t next = 0;  // the next kept cell, by its place among them
    std::uint32_t index = 0;
    for (std::int32_t i = 0; i < columns; ++i)
        for (std::int32_t j = 0; j < cells; ++j, ++index) {
            if (Poll && index % 1024 == 1023) Poll(static_cast<double>(index) / static_cast<double>(total));
            const std::size_t p0 = Grid.PointIndex(i, j);
            if (!Grid.Defined(p0)) continue;
            double depth;
            try {
                depth = SquaredDistanceFrom(View.Center, Grid.Point(p0));
            } catch (const FloatingPointError&) {
                View.R = GridValue(View.R1, View.R2, i, columns);
                View.S = GridValue(View.S1, View.S2, j, cells);
                throw;
            }
            if (next < Grid.KeptCount() && Grid.KeptCell(next) == static_cast<std::int32_t>(index)) {
                Keys.push_back({std::bit_cast<std::uint64_t>(depth), index, static_cast<std::uint32_t>(p0)});
                ++next;
            }
        }
    View.R = Grid.EndR;
    View.S = Grid.EndS;
}

void SortDepthKeys(std::vector<TDepthKey>& Keys, const TSamplingPoll& Poll, bool Two) {
    constexpr int Bits = 11, Passes = (64 + Bits - 1) / Bits;
    constexpr std::size_t Digits = std::size_t{1} << Bits;
    using TCounts = std::array<std::size_t, Digits>;
    const std::size_t n = Keys.size();
    if (Poll) Poll(0);
    // Every pass's counts in one reading of the keys, which tell the passes
    // whose digit every key shares: they move nothing.
    std::vector<TCounts> all(Passes);
    for (TCounts& c : all) c.fill(0);
    for (const TDepthKey& k : Keys)
        for (int pass = 0; pass < Passes; ++pass) ++all[pass][(k.Depth >> (pass * Bits)) & (Digits - 1)];
    // Room for the keys moved, its pages touched where the keys land.
    std::unique_ptr<TDepthKey[]> moved(new TDepthKey[n]);
    TDepthKey* from = Keys.data();
    TDepthKey* to = moved.get();
    const bool two = Two && n >= 2;
    for (int pass = 0; pass < Passes; ++pass) {
        if (Poll) Poll(static_cast<double>(pass) / Passes);
        if (std::find(all[pass].begin(), all[pass].end(), n) != all[pass].end()) continue;
        const int shift = pass * Bits;
        const auto digit = [shift](const TDepthKey& k) { return (k.Depth >> shift) & (Digits - 1); };
        // With two threads each half of the keys as they lie now is counted
        // apart, and its keys of each digit go after the first half's, so
        // that the order of equal digits stays.
        TCounts first = all[pass], second{};
        bool split = false;
        if (two) {
            first.fill(0);
            InTwo(true, n, [&](std::size_t From, std::size_t To, auto&&) {
                TCounts& c = From == 0 ? first : second;
                for (std::size_t i = From; i < To; ++i) ++c[digit(from[i])];
                if (From > 0) split = true;
            });
            if (!split)  // no second thread: the first half was all of them
                first = all[pass];
        }
        std::size_t sum = 0;
        for (std::size_t d = 0; d < Digits; ++d) {
            const std::size_t a = first[d], b = second[d];
            first[d] = sum;
            second[d] = sum + a;
            sum += a + b;
        }
        InTwo(split, n, [&](std::size_t From, std::size_t To, auto&&) {
            TCounts& start = From == 0 ? first : second;
            for (std::size_t i = From; i < To; ++i) to[start[digit(from[i])]++] = from[i];
        });
        std::swap(from, to);
    }
    if (from != Keys.data()) std::copy(from, from + n, Keys.data());
}

void SortQuads(std::span<TQuad> Cells, std::int32_t Lo, std::int32_t Hi) {
    SortQuads(Cells, Lo, Hi, [](std::int32_t, std::int32_t) {});
}
