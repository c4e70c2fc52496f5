#include "Sampling.h"

#include <utility>

#include "CornerMemo.h"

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

// Evaluates x, y, z at the view's current R and S into P, or takes the point
// the memo holds for them; false with the message when an evaluation fails.
bool EvaluateCorner(const TDraw3D& View, const TSurfaceFormulas& F, TFunctionMemo& Functions, TCornerMemo& Corners,
                    TVector& P, std::string& Message) {
    if (const TVector* known = Corners.Find(View.R, View.S)) {
        P = *known;
        return true;
    }
    TFormulaLetters letters = F.Letters;
    letters.R = View.R;
    letters.S = View.S;
    P.x = EvaluateProgram(F.X, letters, Functions, Message);
    if (!Message.empty()) return false;
    P.y = EvaluateProgram(F.Y, letters, Functions, Message);
    if (!Message.empty()) return false;
    P.z = EvaluateProgram(F.Z, letters, Functions, Message);
    if (!Message.empty()) return false;
    Corners.Insert(View.R, View.S, P);
    return true;
}

// Parameter moves: the sum in extended precision, stored back as a double.
// Parameters and corners are finite doubles: no difference, square or sum of
// them leaves the extended range, so only the stores can overflow.
void Move(double& Parameter, double Step) { Parameter = StoreFinite(static_cast<Extended>(Parameter) + Step); }
void MoveBack(double& Parameter, double Step) { Parameter = StoreFinite(static_cast<Extended>(Parameter) - Step); }

double SquaredDistance(const TVector& C, const TVector& P) {
    const Extended dx = static_cast<Extended>(C.x) - P.x;
    const Extended dy = static_cast<Extended>(C.y) - P.y;
    const Extended dz = static_cast<Extended>(C.z) - P.z;
    return StoreFinite(dx * dx + dy * dy + dz * dz);
}

}  // namespace

std::int32_t SampleSurface(TDraw3D& View, const TSurfaceFormulas& Formulas, std::span<TQuad> Buffer,
                           TUndefinedPoints Undefined, std::string& Message) {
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
    return SampleSurface(View, Formulas, sink, Undefined, Message);
}

std::int32_t SampleSurface(TDraw3D& View, const TSurfaceFormulas& Formulas, TCellSink& Sink, TUndefinedPoints Undefined,
                           std::string& Message) {
    Message.clear();
    // A zero step never moves its parameter past the upper limit.
    if (View.dR == 0 || View.dS == 0) {
        Message = Msg::BadLimits;
        return 0;
    }
    const bool skip = Undefined == TUndefinedPoints::Skip;
    TCornerMemo corners(2 * (CellsPerColumn(View) + 2));
    TFunctionMemo functions;
    // A cell is defined while every corner evaluated so far is; once one is
    // not, the cell's other corners are not evaluated, but the parameters
    // still take every step, so the cells after it lie where they always do.
    bool defined = true;
    std::string said, firstSaid;
    double firstR = 0, firstS = 0;  // where firstSaid arose
    const auto corner = [&](TVector& P) {
        if (!defined) return;
        said.clear();
        if (EvaluateCorner(View, Formulas, functions, corners, P, said)) return;
        defined = false;
        if (firstSaid.empty()) {
            firstSaid = said;
            firstR = View.R;
            firstS = View.S;
        }
    };
    const auto stopped = [&] {
        if (defined || skip) return false;
        Message = said;
        return true;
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
            defined = true;
            corner(cell.P0);
            if (stopped()) return 0;
            if (defined) cell.Depth = SquaredDistance(View.Center, cell.P0);
            Move(View.S, View.dS);
            corner(cell.P1);
            if (stopped()) return 0;
            Move(View.R, View.dR);
            corner(cell.P2);
            if (stopped()) return 0;
            MoveBack(View.S, View.dS);
            corner(cell.P3);
            if (stopped()) return 0;
            if (defined) {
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
    if (count == 0 && !firstSaid.empty()) {
        Message = firstSaid;
        View.R = firstR;
        View.S = firstS;
    }
    return count;
}
void SortQuads(std::span<TQuad> Cells, std::int32_t Lo, std::int32_t Hi) {
    // The two halves of a partition are disjoint, so sorting the smaller one
    // first and looping on the larger leaves the same order as sorting them
    // left then right, with a recursion depth of at most log2 of the count.
    while (Lo < Hi) {
        std::int32_t i = Lo, j = Hi;
        const double pivot = Cells[Lo + (Hi - Lo) / 2].Depth;
        do {
            while (Cells[i].Depth < pivot) ++i;
            while (Cells[j].Depth > pivot) --j;
            if (i <= j) {
                std::swap(Cells[i], Cells[j]);
                ++i;
                --j;
            }
        } while (i <= j);
        if (j - Lo < Hi - i) {
            if (Lo < j) SortQuads(Cells, Lo, j);
            Lo = i;
        } else {
            if (i < Hi) SortQuads(Cells, i, Hi);
            Hi = j;
        }
    }
}
