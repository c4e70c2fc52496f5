// Antialiased drawing over the picture (the decorations' lines and text): a
// colour laid over a pixel by a coverage. It never leaves MarkerColor
// behind, so the span fill may go on taking its spans straight from the
// triangles' outlines.
#pragma once

#include <cstdint>

#include "RasterAccess.h"

// Coverage from 0 (the pixel as it was) to 256 (the colour); x and y on the
// picture. The caller marks the rows it blends into.
inline void BlendPixel(TPixelRows& Rows, std::int32_t x, std::int32_t y, TColor Color, int Coverage) {
    std::uint8_t* p = TRasterAccess::Row(Rows, y) + 3 * static_cast<std::ptrdiff_t>(x);
    const auto mix = [Coverage](std::uint8_t Under, std::uint8_t Over) {
        return static_cast<std::uint8_t>((Under * (256 - Coverage) + Over * Coverage + 128) >> 8);
    };
    std::uint8_t b = mix(p[0], Color.B), g = mix(p[1], Color.G), r = mix(p[2], Color.R);
    if (IsMarkerColor(r, g, b)) r = g = b = MarkerColor.R - 1;
    p[0] = b;
    p[1] = g;
    p[2] = r;
}
