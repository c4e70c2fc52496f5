// What the rasteriser's files share: writing the rows without ending
// MarkerFree, and a triangle's box.
#pragma once

#include <cstdint>

#include "Raster.h"

// The rasteriser keeps track of MarkerColor itself, so its writes go past
// the writable ScanLine.
class TRasterAccess {
public:
    static std::uint8_t* Row(TPixelRows& Rows, std::int32_t y) { return Rows.Row(y); }
    static void MayHoldMarker(TPixelRows& Rows) { Rows.NoMarker = false; }
};

// The smallest and largest column and row of a triangle's corners.
struct TTriangleBox {
    std::int32_t minX, maxX, minY, maxY;
};

// The triangle's box, and whether it lies on the surface: minX and maxX
// start at A.X, minY and maxY at A.Y; B and then C are taken in. Only a
// triangle whose whole box lies on the surface is painted.
inline bool BoxOnSurface(const TPixelRows& Rows, TPixelPoint A, TPixelPoint B, TPixelPoint C, TTriangleBox& Box) {
    std::int32_t minX = A.X, maxX = A.X, minY = A.Y, maxY = A.Y;
    for (const TPixelPoint& p : {B, C}) {
        if (p.X < minX) minX = p.X;
        else if (p.X > maxX) maxX = p.X;
        if (p.Y < minY) minY = p.Y;
        else if (p.Y > maxY) maxY = p.Y;
    }
    Box = {minX, maxX, minY, maxY};
    return minX >= 0 && maxX < Rows.Width() && minY >= 0 && maxY < Rows.Height();
}
