// Sampling the surface on the grid of cells, and ordering the cells by their
// distance from the eye.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "Draw3D.h"
#include "Settings.h"
#include "ZeroedArray.h"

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
    // The exact stepping may sample the columns from FromColumn up to
    // before ToColumn only (-1: to the last), each as the whole grid has it,
    // so that parts of one grid can be sampled apart.
    std::int32_t FromColumn = 0, ToColumn = -1;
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

// A cell's depth from the eye at C: the squared distance of its P0, each
// difference, square and the sum in extended precision, stored as a double
// (beyond the double range an overflow).
double SquaredDistanceFrom(const TVector& C, const TVector& P);

// --- Compact grids --------------------------------------------------------

// A cell's place in the depth order: its depth's bits (a sum of squares,
// never negative, so the bits order as the numbers do) and its index, which
// breaks ties, so that equal depths always paint alike; and, carried along
// in the key's room, the index of its corner P0 among the grid's points.
struct TDepthKey {
    std::uint64_t Depth;
    std::uint32_t Cell;
    std::uint32_t First;
};

// Asked now and then while a grid is sampled, with the share of its cells
// done; it may throw to stop the sampling.
using TSamplingPoll = std::function<void(double Done)>;

// A grid other than the classic one as a run keeps it: each of its
// (Columns + 1) x (Cells + 1) grid points once, column by column (point
// (i, j) at i (Cells + 1) + j), whether each was found defined, and a cell
// by its index i Cells + j alone: its corners P0..P3 are the grid points
// (i, j), (i, j + 1), (i + 1, j + 1), (i + 1, j). Only where --undefined
// skip left cells out are the kept cells listed. Its tables start as zeroed
// pages (ZeroedArray.h), touched only as the sampling reaches them.
class TSampledGrid {
public:
    // Valued: the cells have values for a colour map. Throws std::bad_alloc.
    TSampledGrid(std::int32_t Columns, std::int32_t Cells, bool Valued);

    std::int32_t Columns() const { return Steps[0]; }
    std::int32_t Cells() const { return Steps[1]; }
    std::size_t PointCount() const { return Points.size(); }
    std::size_t PointIndex(std::int32_t Column, std::int32_t Cell) const {
        return static_cast<std::size_t>(Column) * (static_cast<std::size_t>(Steps[1]) + 1) + Cell;
    }
    const TVector& Point(std::size_t Index) const { return Points[Index]; }
    // Whether the point was evaluated and every formula is defined there;
    // only such points are corners of kept cells.
    bool Defined(std::size_t Index) const { return States[Index] == Known; }

    // The cells kept, in the order of their indices.
    std::int32_t KeptCount() const { return Kept; }
    std::int32_t KeptCell(std::int32_t K) const { return AllKept ? K : KeptList[static_cast<std::size_t>(K)]; }

    // The cell's corners as point indices, P0..P3.
    std::array<std::size_t, 4> Corners(std::int32_t Cell) const {
        return CornersFrom(PointIndex(Cell / Steps[1], Cell % Steps[1]));
    }
    // The same from its P0's index.
    std::array<std::size_t, 4> CornersFrom(std::size_t P0) const {
        const std::size_t next = static_cast<std::size_t>(Steps[1]) + 1;
        return {P0, P0 + 1, P0 + next + 1, P0 + next};
    }
    // The cell as a TQuad: its corners and value (Depth 0).
    TQuad Quad(std::int32_t Cell) const { return Quad(Cell, CornersFrom(PointIndex(Cell / Steps[1], Cell % Steps[1]))[0]); }
    // The cell of its key, without finding its corners again.
    TQuad Quad(const TDepthKey& Key) const { return Quad(static_cast<std::int32_t>(Key.Cell), Key.First); }
    double Value(std::int32_t Cell) const { return Values.size() ? Values[static_cast<std::size_t>(Cell)] : 0; }

    // Where the sampling left the view's R and S, for a run that takes the
    // grid as sampled.
    double EndR = 0, EndS = 0;

private:
    TQuad Quad(std::int32_t Cell, std::size_t P0) const;
    friend class TGridWalk;
    friend std::int32_t SampleGrid(TDraw3D&, const TSurfaceFormulas&, TSampledGrid&, TUndefinedPoints,
                                   std::string&, std::vector<TDepthKey>&, const TSamplingPoll&, bool);
    enum : std::uint8_t { Unknown, Known, Undefined };
    std::int32_t Steps[2];
    TZeroedArray<TVector> Points;
    TZeroedArray<std::uint8_t> States;
    TZeroedArray<double> Values;  // a cell's, where it has one
    std::int32_t Kept = 0;
    bool AllKept = true;
    std::vector<std::int32_t> KeptList;  // once a cell is left out
};

// Samples the settings' grid point by point into Grid, as SampleSurface
// samples it with the exact stepping into cells: the same points evaluated
// in the same order (each once), the same messages with the view's R and
// S where they arose, the same cells kept. Keys gets each kept cell's key,
// its depth from the eye's View.Center to P0, found, as the cells' walk
// finds it, once P0 is known. With Two, the second half of the columns is
// sampled on a second thread at once (where one can be started), and what
// it finds counts as if it came after the first half: its message only
// where the first half has none. Poll is asked on the calling thread.
// Returns the number of cells kept (0 with the message).
std::int32_t SampleGrid(TDraw3D& View, const TSurfaceFormulas& Formulas, TSampledGrid& Grid,
                        TUndefinedPoints Undefined, std::string& Message, std::vector<TDepthKey>& Keys,
                        const TSamplingPoll& Poll = {}, bool Two = false);

// The keys of a grid sampled before, for the view's eye: every cell whose
// P0 is defined has its depth found, in the cells' order, as a fresh
// sampling would find it (a depth beyond the double range is a fault there
// too, the view's R and S at the cell's P0); the kept cells' go to Keys.
void GridKeys(TDraw3D& View, const TSampledGrid& Grid, std::vector<TDepthKey>& Keys, const TSamplingPoll& Poll = {});

// Sorts the keys by ascending depth, and equal depths by ascending cell:
// a radix sort, stable, eleven bits at a time from the lowest, passing over
// the digits every key shares. With Two, each half of the keys is counted
// and moved on a thread of its own at once. Poll is asked on the calling
// thread before each pass with the share of the passes done.
void SortDepthKeys(std::vector<TDepthKey>& Keys, const TSamplingPoll& Poll = {}, bool Two = false);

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
