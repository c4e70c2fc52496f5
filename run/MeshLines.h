// The mesh lines over a surface: R lines of constant r and S of constant s,
// evenly over the typed limits with both edges among them, each following
// the grid (evaluated at the grid's steps of the other parameter), a piece
// for each cell it runs along. A point where a formula is undefined breaks
// its line there.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "Sampling.h"

// A piece of a mesh line between two neighbouring steps of the grid: its
// ends in model space and the cells it lies along, one where it crosses a
// column (or row) of cells, two where it runs along the edge they share
// (whichever of them the grid has).
struct TLinePiece {
    TVector A, B;
    TGridPlace Along[2]{};
    int Cells = 1;
};

// The pieces of LinesR lines of constant r and LinesS of constant s
// between View's limits, on a grid of Columns x Cells steps, evaluated with
// the formulas and their letters. Line i of n lies i / (n - 1) of the way
// from the lower limit to the upper (a single line halfway); a line's other
// parameter takes the grid's exact steps. A point where a formula gives a
// message or raises a fault leaves out the pieces that end there; the
// fault flags are left clear.
std::vector<TLinePiece> SampleMeshLines(const TDraw3D& View, const TSurfaceFormulas& Formulas, std::int32_t Columns,
                                        std::int32_t Cells, std::int32_t LinesR, std::int32_t LinesS);

// A piece of a mesh line with the cell it is drawn with: Cell is that
// cell's index in the run's paint order (the painter paints the cells from
// the last index to 0), the later painted of the cells it lies along, so
// that the cells painted after it (nearer) hide it.
struct TMeshSegment {
    TVector A, B;
    std::int32_t Cell = 0;
};

// The pieces drawn with the cells whose places in the grid PlaceOfCell
// gives by paint index; a piece along no cell drawn is left out (the
// surface is not there). Ordered as they are painted: by descending Cell.
std::vector<TMeshSegment> SegmentsByCell(std::span<const TLinePiece> Pieces, std::span<const TGridPlace> PlaceOfCell);
