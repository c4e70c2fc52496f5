#include "DecorationRaster.h"

#include <algorithm>
#include <cmath>

#include "Blend.h"

namespace {

// Where the surface shows in front of a line. A line lying on the surface
// (a box edge along a face of a box-like surface) has the face's depth up
// to the slope of the face across the line's width: it stays in front
// within a hundredth of its depth.
constexpr double DepthBias = 0.01;

// Each pixel near the segment from A to B in rows Band, with its coverage
// by a line Width wide with round ends (0 to 1) and the parameter of the
// nearest point on the segment, to Visit(x, y, coverage, t). A pixel's
// coverage does not depend on the rows asked for.
template <class Visit>
void ForEachLinePixel(const TPixelRows& Rows, TPlanePoint A, TPlanePoint B, double Width, TRowBand Band,
                      Visit&& visit) {
    const double r = Width / 2, reach = r + 1;
    double t0, t1;
    if (!ClipSegment(A, B, {-reach - 1, -reach - 1, Rows.Width() + reach, Rows.Height() + reach}, t0, t1)) return;
    const TPlanePoint a{A.X + (B.X - A.X) * t0, A.Y + (B.Y - A.Y) * t0}, b{A.X + (B.X - A.X) * t1, A.Y + (B.Y - A.Y) * t1};
    const double dx = b.X - a.X, dy = b.Y - a.Y, squared = dx * dx + dy * dy;
    const auto pixel = [&](int x, int y) {
        if (x < 0 || y < Band.First || x >= Rows.Width() || y > Band.Last) return;
        double t = squared > 0 ? ((x - a.X) * dx + (y - a.Y) * dy) / squared : 0;
        t = std::clamp(t, 0.0, 1.0);
        const double distance = std::hypot(x - (a.X + dx * t), y - (a.Y + dy * t));
        const double coverage = std::min(1.0, r + 0.5 - distance);
        if (coverage > 0) visit(x, y, coverage, t0 + (t1 - t0) * t);
    };
    // Along the longer side, across it only as far as the line reaches.
    const bool wide = std::fabs(dx) >= std::fabs(dy);
    const double along = wide ? dx : dy, across = wide ? dy : dx;
    const double from = wide ? a.X : a.Y, to = wide ? b.X : b.Y, start = wide ? a.Y : a.X;
    const double half = along != 0 ? reach * std::sqrt(squared) / std::fabs(along) : reach;
    int first = static_cast<int>(std::floor(std::min(from, to) - reach));
    int last = static_cast<int>(std::ceil(std::max(from, to) + reach));
    // Along the rows, only those of the band; across them, the rows of the
    // band are found pixel by pixel.
    if (!wide) first = std::max(first, Band.First), last = std::min(last, Band.Last);
    for (int i = first; i <= last; ++i) {
        const double u = along != 0 ? std::clamp((i - from) / along, 0.0, 1.0) : 0;
        const double centre = start + across * u;
        int low = static_cast<int>(std::floor(centre - half)), high = static_cast<int>(std::ceil(centre + half));
        if (wide) low = std::max(low, Band.First), high = std::min(high, Band.Last);
        for (int j = low; j <= high; ++j) wide ? pixel(i, j) : pixel(j, i);
    }
}

// The same for the many short lines of a mesh: each pixel's distance from
// the line through A and B by one product with its unit normal, from an
// end's centre beyond the ends; only the pixels within reach of the line
// visited. Its coverage differs from ForEachLinePixel's in the last bits.
// Only the pixels of rows Band, each as it would be without.
template <class Visit>
void ForEachMeshLinePixel(const TPixelRows& Rows, TPlanePoint A, TPlanePoint B, double Width, TRowBand Band,
                          Visit&& visit) {
    const double r = Width / 2, reach = r + 0.5;
    double t0, t1;
    if (!ClipSegment(A, B, {-reach - 1, -reach - 1, Rows.Width() + reach, Rows.Height() + reach}, t0, t1)) return;
    const TPlanePoint a{A.X + (B.X - A.X) * t0, A.Y + (B.Y - A.Y) * t0}, b{A.X + (B.X - A.X) * t1, A.Y + (B.Y - A.Y) * t1};
    const double dx = b.X - a.X, dy = b.Y - a.Y, squared = dx * dx + dy * dy;
    const double length = std::sqrt(squared), inverse = length > 0 ? 1 / length : 0;
    const double nx = -dy * inverse, ny = dx * inverse;  // unit normal; 0 for a point
    const auto pixel = [&](int x, int y) {
        const double px = x - a.X, py = y - a.Y;
        const double along = (px * dx + py * dy) * inverse;  // from a towards b, pixels
        double distance;
        if (along < 0) distance = std::sqrt(px * px + py * py);
        else if (along > length) distance = std::sqrt((x - b.X) * (x - b.X) + (y - b.Y) * (y - b.Y));
        else distance = std::fabs(px * nx + py * ny);
        const double coverage = std::min(1.0, reach - distance);
        if (coverage > 0) visit(x, y, coverage, t0 + (t1 - t0) * std::clamp(along * inverse, 0.0, 1.0));
    };
    // Along the longer side, across it only as far as the line reaches.
    const bool wide = std::fabs(dx) >= std::fabs(dy);
    const double alongD = wide ? dx : dy, acrossD = wide ? dy : dx;
    const double from = wide ? a.X : a.Y, to = wide ? b.X : b.Y, start = wide ? a.Y : a.X;
    const double half = alongD != 0 ? reach * length / std::fabs(alongD) : reach;
    const int limit = wide ? Rows.Height() - 1 : Rows.Width() - 1, extent = wide ? Rows.Width() - 1 : Rows.Height() - 1;
    int first = std::max(0, static_cast<int>(std::floor(std::min(from, to) - reach)));
    int last = std::min(extent, static_cast<int>(std::ceil(std::max(from, to) + reach)));
    if (!wide) first = std::max(first, Band.First), last = std::min(last, Band.Last);
    for (int i = first; i <= last; ++i) {
        const double u = alongD != 0 ? std::clamp((i - from) / alongD, 0.0, 1.0) : 0;
        const double centre = start + acrossD * u;
        // Pixels as far as half from the centre or farther are farther than
        // reach from the line.
        int lo = std::max(0, static_cast<int>(std::floor(centre - half)) + 1);
        int hi = std::min(limit, static_cast<int>(std::ceil(centre + half)) - 1);
        if (wide) lo = std::max(lo, Band.First), hi = std::min(hi, Band.Last);
        for (int j = lo; j <= hi; ++j) wide ? pixel(i, j) : pixel(j, i);
    }
}

// Every row of the picture.
TRowBand AllRows(const TPixelRows& Rows) { return {0, Rows.Height() - 1}; }

// One line in a colour and width, in the rows of a band, hidden behind the
// surface's samples where their depths are given (exact depth).
class TLinePainter {
public:
    TLinePainter(TDraw3D& View, const TSampleDepths* Depths, std::optional<TRowBand> Band)
        : Rows(View.Pixels()), Depths(Depths), K(Depths ? Depths->SamplesPerSide : 1), Near(NearDistance(View)),
          Band(Band.value_or(AllRows(View.Pixels()))) {}

    // Mesh: by ForEachMeshLinePixel.
    void Paint(const TDecorationLine& Line, TColor Color, double Width, bool Mesh = false) {
        // A line whose every pixel lies in rows beyond the band has nothing here.
        const double reach = Width / 2 + 2;
        if (std::max(Line.A.Y, Line.B.Y) + reach < Band.First || std::min(Line.A.Y, Line.B.Y) - reach > Band.Last)
            return;
        const bool tested = Depths && Line.WA > 0 && Line.WB > 0;
        // Near/W, the rasteriser's depth, goes linearly along the line in the picture.
        const double a = tested ? Near / Line.WA : 0, b = tested ? Near / Line.WB : 0;
        int top = Rows.Height(), bottom = -1;
        const auto each = [&](int x, int y, double coverage, double t) {
            if (tested) {
                const double mine = (a + (b - a) * t) * (1 + DepthBias);
                int shown = 0;
                for (int sy = y * K; sy < (y + 1) * K; ++sy)
                    for (int sx = x * K; sx < (x + 1) * K; ++sx) shown += Depths->At(sx, sy) <= mine;
                coverage *= static_cast<double>(shown) / (K * K);
            }
            const int c = static_cast<int>(coverage * 256 + 0.5);  // coverage is not negative
            if (c <= 0) return;
            BlendPixel(Rows, x, y, Color, c);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        };
        if (Mesh)
            ForEachMeshLinePixel(Rows, Line.A, Line.B, Width, Band, each);
        else
            ForEachLinePixel(Rows, Line.A, Line.B, Width, Band, each);
        if (bottom >= 0) Rows.MarkRows(top, bottom);
    }

private:
    TPixelRows& Rows;
    const TSampleDepths* Depths;
    const int K;
    const double Near;
    const TRowBand Band;
};

}  // namespace

void PaintDecorationLines(TDraw3D& View, const TDecorationLayout& Layout, bool Behind, const TSampleDepths* Depths,
                          std::optional<TRowBand> Band) {
    TLinePainter painter(View, Depths, Band);
    for (const TDecorationLine& line : Layout.Lines)
        if (line.Behind == Behind) painter.Paint(line, Layout.LineColor, Layout.LineWidth);
}

void PaintMeshLines(TDraw3D& View, const TMeshLineLayout& Mesh, std::size_t From, std::size_t To,
                    const TSampleDepths* Depths, std::optional<TRowBand> Band) {
    TLinePainter painter(View, Depths, Band);
    for (std::size_t i = From; i < To && i < Mesh.Lines.size(); ++i)
        painter.Paint(Mesh.Lines[i], Mesh.Color, Mesh.Width, true);
}

void PaintColorBar(TPixelRows& Rows, const TDecorationLayout& Layout, std::optional<TRowBand> Band) {
    if (!Layout.Bar || !Layout.Bar->Scale.Map) return;
    const TRowBand band = Band.value_or(AllRows(Rows));
    const TPlaneBox& r = Layout.Bar->Rect;
    const int left = std::max(0, static_cast<int>(std::ceil(r.Left))),
              right = std::min(Rows.Width() - 1, static_cast<int>(std::floor(r.Right)));
    const int top = std::max(band.First, static_cast<int>(std::ceil(r.Top))),
              bottom = std::min(band.Last, static_cast<int>(std::floor(r.Bottom)));
    for (int y = top; y <= bottom; ++y) {
        const TColor c = Layout.Bar->Scale.Map(std::clamp((r.Bottom - y) / (r.Bottom - r.Top), 0.0, 1.0));
        for (int x = left; x <= right; ++x) BlendPixel(Rows, x, y, c, 256);
    }
    if (top <= bottom) Rows.MarkRows(top, bottom);
}

void PaintDecorationTexts(TPixelRows& Rows, const TDecorationLayout& Layout, const TCairoText& Text) {
    for (const TDecorationText& t : Layout.Texts) {
        // The layout's pixel centres lie half a pixel into cairo's pixels.
        const TTextMask mask =
            Text.Render(t.Text, t.Size, t.Origin.X + 0.5, t.Origin.Y + 0.5, Rows.Width(), Rows.Height());
        for (int y = 0; y < mask.Height; ++y)
            for (int x = 0; x < mask.Width; ++x) {
                const int coverage = mask.Coverage[static_cast<std::size_t>(y) * mask.Width + x];
                if (coverage) BlendPixel(Rows, mask.Left + x, mask.Top + y, Layout.TextColor, coverage + (coverage >> 7));
            }
        if (mask.Height > 0) Rows.MarkRows(mask.Top, mask.Top + mask.Height - 1);
    }
}
