// Translucent cells for the painter: each triangle's pixels by the top-left
// rule of the exact rasteriser's spans, blended over the picture.
#include <cmath>

#include "DepthRaster.h"
#include "RasterAccess.h"

namespace {

// Blends pixels First..Last of one row, inclusive, three bytes blue, green, red each. Alpha runs
// from 0 (row kept) to 256 (colour), rounded to nearest: under 0, over 255, Alpha 128 gives (32640
// + 128) >> 8 = 128.
void BlendSpan(std::uint8_t* Row, int First, int Last, TColor Color, int Alpha) {
    const auto mix = [Alpha](std::uint8_t Under, std::uint8_t Over) {
        return static_cast<std::uint8_t>((Under * (256 - Alpha) + Over * Alpha + 128) >> 8);
    };
    for (std::uint8_t* p = Row + 3 * static_cast<std::ptrdiff_t>(First); p <= Row + 3 * static_cast<std::ptrdiff_t>(Last);
         p += 3) {
        std::uint8_t b = mix(p[0], Color.B), g = mix(p[1], Color.G), r = mix(p[2], Color.R);
        // A mix that lands on the marker colour is moved one step off it, as BlendPixel does.
        if (IsMarkerColor(r, g, b)) r = g = b = MarkerColor.R - 1;
        p[0] = b;
        p[1] = g;
        p[2] = r;
    }
}

}  // namespace

// Draws the cell as triangles 0-1-2 and 2-3-0, which share the diagonal 0-2. Under the top-left
// rule its samples are blended once, not twice.
void BlendCell(TPixelRows& Rows, const double (&X)[4], const double (&Y)[4], const bool (&Known)[4], TColor Color,
               int Alpha) {
    const int w = Rows.Width(), h = Rows.Height();
    bool on[4];
    TFixedVertex v[4];
    for (int k = 0; k < 4; ++k) {
        // On the picture, so that the fixed-point products stay far inside 64 bits.
        on[k] = Known[k] && X[k] >= -0.5 && X[k] <= w - 0.5 && Y[k] >= -0.5 && Y[k] <= h - 0.5;
        if (on[k])
            v[k] = {static_cast<std::int64_t>(std::lround(X[k] * TFixedVertex::One)),
                    static_cast<std::int64_t>(std::lround(Y[k] * TFixedVertex::One)), 0};
    }
    // Starts empty (top past bottom), so rows are marked only if some span was blended.
    int top = h, bottom = -1;
    // The depth arguments are ignored: the blend is drawn over everything.
    const auto span = [&](int y, int first, int last, double, double) {
        BlendSpan(TRasterAccess::Row(Rows, y), first, last, Color, Alpha);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
    };
    // A triangle is skipped whole if any of its corners is unknown or off the picture.
    if (on[0] && on[1] && on[2]) ForEachSpan(v[0], v[1], v[2], w, h, span);
    if (on[2] && on[3] && on[0]) ForEachSpan(v[2], v[3], v[0], w, h, span);
    if (bottom >= 0) Rows.MarkRows(top, bottom);
}
