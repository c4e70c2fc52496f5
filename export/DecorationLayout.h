// The decorations of a picture laid out in its pixels: the box's edges and
// the axes' ticks as lines, every text with its box, the colour bar's
// rectangle. Laid out once the surface's bounds are known and before
// anything is drawn, so that raster and vector pictures draw the same. No Qt.
#pragma once

#include <algorithm>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "CairoText.h"
#include "Decorations.h"
#include "Run.h"

// A point and a rectangle of the picture, in pixel coordinates with pixel
// centres at whole numbers: the picture reaches from -0.5 to Width - 0.5.
struct TPlanePoint {
    double X = 0, Y = 0;
};
struct TPlaneBox {
    double Left = 0, Top = 0, Right = 0, Bottom = 0;
    bool Overlaps(const TPlaneBox& o) const { return Left < o.Right && o.Left < Right && Top < o.Bottom && o.Top < Bottom; }
    TPlaneBox Grown(double d) const { return {Left - d, Top - d, Right + d, Bottom + d}; }
};

// The part of the segment from A to B inside the rectangle (Liang-Barsky):
// the parameters T0 <= T1 of its ends along the segment, or false when no
// part is inside.
inline bool ClipSegment(TPlanePoint A, TPlanePoint B, const TPlaneBox& Box, double& T0, double& T1) {
    T0 = 0;
    T1 = 1;
    const double dx = B.X - A.X, dy = B.Y - A.Y;
    const double p[4] = {-dx, dx, -dy, dy}, q[4] = {A.X - Box.Left, Box.Right - A.X, A.Y - Box.Top, Box.Bottom - A.Y};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0) {
            if (q[i] < 0) return false;
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0) T0 = std::max(T0, t);
        else T1 = std::min(T1, t);
    }
    return T0 <= T1;
}

struct TDecorationLine {
    TPlanePoint A, B;
    // The ends' distances in front of the eye (W), for hiding the line
    // behind the surface; 0 for a line over everything (the colour bar's).
    double WA = 0, WB = 0;
    // An edge at the back of the box: the painter draws it before the
    // cells, so that the surface covers it where it lies in front.
    bool Behind = false;
};

struct TDecorationText {
    enum TRole { Title, AxisLabel, TickLabel, BarLabel };
    std::string Text;
    double Size = 0;          // pixels
    TPlanePoint Origin;       // the start of the baseline
    TPlaneBox Box;            // its advance and the font's ascent and descent
    TRole Role = TickLabel;
    int Axis = -1;            // 0, 1, 2 for x, y, z where it belongs to one
};

struct TColorBarLayout {
    TPlaneBox Rect;           // the map from High at the top to Low at the bottom
    TColorScale Scale;
};

struct TDecorationLayout {
    std::vector<TDecorationLine> Lines;
    std::vector<TDecorationText> Texts;
    std::optional<TColorBarLayout> Bar;
    double LineWidth = 1;     // pixels
    TColor LineColor{60, 60, 60}, TextColor{0, 0, 0};
    std::string Font;
};

// The mesh lines as the picture shows them: each piece projected (cut at
// the exact rasteriser's near plane, left out where nothing of it is in
// front of the eye), with the paint index of the cell it is drawn with.
struct TMeshLineLayout {
    std::vector<TDecorationLine> Lines;
    std::vector<std::int32_t> Cells;  // by line, descending as the pieces came
    TColor Color{0, 0, 0};
    double Width = 1;  // pixels
};
TMeshLineLayout LayOutMeshLines(const TDraw3D& View, std::span<const TMeshSegment> Segments, const TSurfaceLook& Look);

// The layout for a picture of the view's size, the view set up by the run
// (its window fitted into the margins) and Bounds the surface's. Texts are
// measured with Measure; Scale, where a colour map colours the surface,
// gives the colour bar. With the axes, the box reaches out to the first and
// last ticks. Tick labels that would overlap are thinned out, and no two
// texts overlap.
TDecorationLayout LayOutDecorations(const TDraw3D& View, const TBounds& Bounds, const TDecorations& Decorations,
                                    const TTextMeasure& Measure, const TColorScale* Scale = nullptr);
