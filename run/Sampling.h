// Sampling the surface on the grid of cells, and ordering the cells by their
// distance from the eye.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "Draw3D.h"
#include "Settings.h"

// One sampled cell: corners P0..P3 walk once around it; Depth is the squared
// distance from the eye to P0 alone, the sort key; Value what a colour map
// colours it by, where one does.
struct TQuad {
    TVector P0, P1, P2, P3;
    double Depth = 0;
    double Value = 0;
};

// The surface's formulas as a run evaluates them: the three compiled
// programs, and the values of the formula letters other than R and S, which
// the sampling sets at each point. Value: what each cell's Value is to
// hold, nothing for the classic colours; C the compiled c(r,s) where it is
// Formula.
struct TSurfaceFormulas {
    TPostfixProgram X, Y, Z;
    TFormulaLetters Letters;
    TColorBy Value = TColorBy::Classic;
    TPostfixProgram C{};
    // Set while c(r,s) is evaluated, and left set when that ends the
    // sampling, so that its message or fault is traced to it.
    mutable bool InColor = false;
};

inline constexpr std::int32_t QuadCapacity = 50001;
// Lives for the whole process and is refilled from index 0 by every run.
extern std::array<TQuad, QuadCapacity> QuadBuffer;

// dR and dS: Columns steps of r and Cells steps of s between the limits
// (80 and 20 in the classic grid).
void SetSteps(TDraw3D& View, std::int32_t Columns = 80, std::int32_t Cells = 20);

// How the parameters step across the grid.
enum class TStepping {
    // The classic grid's: r and s moved by repeated addition of dR and dS,
    // a column and a cell started wherever the moved parameter is not past
    // its upper limit, so the last column and cell may start on the limit
    // and reach a step beyond it, as the stored steps round (80 or 81
    // columns of 20 or 21 cells). Pictures of the 80 x 20 grid keep it, so
    // that the classic pictures stay as they are.
    Classic,
    // Every other grid and every mesh: r_i = R1 + i (R2 - R1) / Columns for
    // i = 0 .. Columns and s_j likewise, each computed from its index (the
    // last exactly R2 and S2): exactly Columns x Cells cells between the
    // limits, whichever of them is the larger.
    Exact,
};

struct TGrid {
    std::int32_t Columns = 80, Cells = 20;  // steps of r, steps of s
    TStepping Stepping = TStepping::Classic;
};

// The grid of the settings: the classic stepping for a picture of the
// classic grid, the exact one for any other grid and for every mesh.
TGrid GridOf(const TRenderSettings& Settings, bool Mesh = false);

// The value of grid line I of Count between the limits A and B, as the
// exact stepping takes it: A at 0, B at Count.
double GridValue(double A, double B, std::int32_t I, std::int32_t Count);

// Where a sampled cell lies in the grid: its column (step of r) and its cell
// within the column (step of s), both from 0. Corner P0 is grid point
// (Column, Cell), P1 (Column, Cell + 1), P2 (Column + 1, Cell + 1), P3
// (Column + 1, Cell).
struct TGridPlace {
    std::int32_t Column, Cell;
};

// Where sampled cells go: each cell is evaluated into the record Next gives,
// and Keep follows once all four corners are defined.
class TCellSink {
public:
    virtual ~TCellSink() = default;
    // How many cells the walk may step over before the steps count as too
    // small for the limits.
    virtual std::size_t Capacity() const = 0;
    virtual TQuad& Next() = 0;
    virtual void Keep(TGridPlace Place) = 0;
};

// Samples the grid into Sink and returns the number of cells kept, or 0 with
// the first evaluation message in Message, or "Nepřípustné meze parametrů"
// where the limits give no grid: equal limits, or (classic stepping) steps
// that cannot cover them within the sink's capacity. With Undefined = Skip
// a cell with a corner where a formula is undefined is left out and
// sampling goes on; the first such message comes back only when every cell
// was left out. With an evaluation message, View.R and View.S are the
// parameters where it arose. Each kept cell's Value is set as
// Formulas.Value asks: the mean of its corners' z, or r, s or c(r,s) at its
// centre, half a step of each parameter on from P0.
std::int32_t SampleSurface(TDraw3D& View, const TSurfaceFormulas& Formulas, const TGrid& Grid, TCellSink& Sink,
                           TUndefinedPoints Undefined, std::string& Message);

// Into Buffer, from its start.
std::int32_t SampleSurface(TDraw3D& View, const TSurfaceFormulas& Formulas, const TGrid& Grid,
                           std::span<TQuad> Buffer, TUndefinedPoints Undefined, std::string& Message);

// The classic sampling: the classic grid into QuadBuffer, stopping at the
// first message, the letters other than R and S 0.
inline std::int32_t SampleSurface(TDraw3D& View, const TPostfixProgram& ProgramX, const TPostfixProgram& ProgramY,
                                  const TPostfixProgram& ProgramZ, std::string& Message) {
    return SampleSurface(View, TSurfaceFormulas{ProgramX, ProgramY, ProgramZ, {}}, TGrid{}, QuadBuffer,
                         TUndefinedPoints::Stop, Message);
}

// Sorts Cells[Lo..Hi] in place by ascending Depth, by the classic
// quicksort: the same cells come out in the same order in any buffer.
void SortQuads(std::span<TQuad> Cells, std::int32_t Lo, std::int32_t Hi);

// The same quicksort with OnSwap(i, j) told of every exchange of records i
// and j, so that something kept beside each cell follows it.
template <class OnSwap>
void SortQuads(std::span<TQuad> Cells, std::int32_t Lo, std::int32_t Hi, OnSwap&& onSwap) {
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
                onSwap(i, j);
                ++i;
                --j;
            }
        } while (i <= j);
        if (j - Lo < Hi - i) {
            if (Lo < j) SortQuads(Cells, Lo, j, onSwap);
            Lo = i;
        } else {
            if (i < Hi) SortQuads(Cells, i, Hi, onSwap);
            Hi = j;
        }
    }
}
// Sorts QuadBuffer[Lo..Hi].
inline void SortQuads(std::int32_t Lo, std::int32_t Hi) { SortQuads(QuadBuffer, Lo, Hi); }
