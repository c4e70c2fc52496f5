// Normals of a sampled grid of points, one a grid point: for thickening a
// mesh along them, and for shading smoothly between a cell's corners.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "Projection.h"

// A sampled grid as one surface: grid point (Column, Row) is point
// Vertex[Column * Rows + Row] of a list of points, or -1 where it was not
// sampled. Grid points that are one point in space (along a seam, at a
// pole) name the same point of the list.
struct TGridPoints {
    std::int32_t Columns = 0, Rows = 0;  // grid points along r (steps of r + 1) and along s
    std::vector<std::int32_t> Vertex;

    std::size_t IndexOf(std::int32_t Column, std::int32_t Row) const {
        return static_cast<std::size_t>(Column) * static_cast<std::size_t>(Rows) + static_cast<std::size_t>(Row);
    }
    // The point there, or -1 outside the grid or where nothing was sampled.
    std::int32_t At(std::int32_t Column, std::int32_t Row) const {
        if (Column < 0 || Row < 0 || Column >= Columns || Row >= Rows) return -1;
        return Vertex[IndexOf(Column, Row)];
    }
};

// The unit normal at every grid point, by Column * Rows + Row ((0, 0, 0)
// where nothing was sampled), on the side a cell's triangle P0 P1 P2 faces
// as sampled (along ds x dr):
// - from the grid point's neighbours: the difference of the points either
//   side of it along r crossed with that along s, one-sided at the grid's
//   edge; neighbours that are the same point (a seam, a pole) differ by 0;
// - at a pole, where the neighbours along one direction are all one point,
//   from the neighbouring row (or column) across it;
// - grid points that are one point share one normal, the mean of theirs,
//   turned over where a seam turns the surface over (a Moebius strip's), so
//   that each faces the side of its own cells: told by the side of an edge
//   along the seam each side's cells lie on, not by the normals' angle,
//   which on a coarse grid may be more than a right angle;
// - never zero: a point whose neighbours span no plane takes a
//   neighbour's normal, and a grid of no area at all (0, 0, 1).
std::vector<TVector> GridNormals(const TGridPoints& Grid, std::span<const TVector> Points);
