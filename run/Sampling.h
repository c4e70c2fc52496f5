// Sampling the surface on the grid of cells, and ordering the cells by their
// distance from the eye.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "Draw3D.h"
#include "Settings.h"

// One sampled cell: corners P0..P3 walk once around it; Depth is the squared
// distance from the eye to P0 alone, the sort key.
struct TQuad {
    TVector P0, P1, P2, P3;
    double Depth = 0;
};

// The surface's formulas as a run evaluates them: the three compiled
// programs, and the values of the formula letters other than R and S, which
// the sampling sets at each point.
struct TSurfaceFormulas {
    TPostfixProgram X, Y, Z;
    TFormulaLetters Letters;
};

inline constexpr std::int32_t QuadCapacity = 50001;
// Lives for the whole process and is refilled from index 0 by every run.
extern std::array<TQuad, QuadCapacity> QuadBuffer;

// dR and dS: Columns steps of r and Cells steps of s between the limits
// (80 and 20 in the classic grid).
void SetSteps(TDraw3D& View, std::int32_t Columns = 80, std::int32_t Cells = 20);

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
// the first evaluation message (or "Nepřípustné meze parametrů" when the
// steps cannot cover the limits within the sink's capacity) in Message. With
// Undefined = Skip a cell with a corner where a formula is undefined is left
// out and sampling goes on; the first such message comes back only when
// every cell was left out. With an evaluation message, View.R and View.S
// are the parameters where it arose.
std::int32_t SampleSurface(TDraw3D& View, const TSurfaceFormulas& Formulas, TCellSink& Sink, TUndefinedPoints Undefined,
                           std::string& Message);

// Into Buffer, from its start.
std::int32_t SampleSurface(TDraw3D& View, const TSurfaceFormulas& Formulas, std::span<TQuad> Buffer,
                           TUndefinedPoints Undefined, std::string& Message);

// The classic sampling: into QuadBuffer, stopping at the first message, the
// letters other than R and S 0.
inline std::int32_t SampleSurface(TDraw3D& View, const TPostfixProgram& ProgramX, const TPostfixProgram& ProgramY,
                                  const TPostfixProgram& ProgramZ, std::string& Message) {
    return SampleSurface(View, TSurfaceFormulas{ProgramX, ProgramY, ProgramZ, {}}, QuadBuffer, TUndefinedPoints::Stop,
                         Message);
}

// Sorts Cells[Lo..Hi] in place by ascending Depth, by the classic
// quicksort: the same cells come out in the same order in any buffer.
void SortQuads(std::span<TQuad> Cells, std::int32_t Lo, std::int32_t Hi);
// Sorts QuadBuffer[Lo..Hi].
inline void SortQuads(std::int32_t Lo, std::int32_t Hi) { SortQuads(QuadBuffer, Lo, Hi); }
