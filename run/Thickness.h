// A sampled surface made a solid for printing: two sheets offset from it
// along its normals, joined by a rim along every open edge.
#pragma once

#include <cstdint>
#include <vector>

#include "Coloring.h"
#include "Mesh.h"
#include "PrintSettings.h"

// A region of the grid's cells, columns and rows from First to Last.
struct TCellRegion {
    std::int32_t FirstColumn = 0, LastColumn = 0, FirstRow = 0, LastRow = 0;
    std::int64_t Cells = 0;
};

// Where a sheet crosses itself: its offset there is beyond the surface's
// radius of curvature on that side.
struct TSheetCrossing {
    bool Outer = true;  // the sheet along the normal, or the one against it
    TCellRegion Region;
    double Radius = 0;  // the least radius of curvature there, in the surface's units
};

struct TThickened {
    TMesh Solid;
    double Out = 0, In = 0;  // how far the sheets lie from the surface, in its units
    // The surface turns over across a seam (a Moebius strip, a Klein bottle):
    // the sheet along the normal on one side of the seam is the one against
    // it on the other, so both lie half the thickness away whatever was asked.
    bool OneSided = false;
    std::vector<TSheetCrossing> Crossings;  // by sheet, then by region in grid order
};

// The solid of Thickness (in the surface's units) about the surface: a
// sheet Out along the grid's normals (GridNormals) and one In against them,
// Out + In = Thickness as Side shares it, the sheets' triangles wound as
// the surface's on the outer sheet and the other way on the inner, a rim
// of two triangles along each open edge, and the whole wound outwards.
// Grid is where the surface's triangles lie, as BuildMesh told it. The
// outer sheet and the rims keep the surface's colours; the inner sheet
// takes those of the cells' other side (Coloring's other colour of its
// pair, or a colour map's same colour). Room, where given, holds tables
// already set up for the solid (as large as it needs or larger), which it
// takes.
TThickened Thicken(const TMesh& Surface, const TMeshGrid& Grid, double Thickness, TThicken Side,
                   const TColoring& Coloring = {}, TMesh Room = {});
