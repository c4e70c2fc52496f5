#include "VectorFile.h"

#include <algorithm>
#include <cmath>

#include "DecorationLayout.h"

namespace {

// Cut to a little beyond the page: the file's numbers (and cairo's 24.8
// fixed point) are to hold every corner, and a corner may lie far outside
// (the painter's range is 32 bits).
constexpr double PageMargin = 4;

// Sutherland-Hodgman against one side: the part where Inside(p) >= 0, with
// Inside linear along an edge.
template <class Side>
int ClipSide(const TPagePoint* In, int Count, TPagePoint* Out, Side Inside) {
    int n = 0;
    for (int i = 0; i < Count; ++i) {
        const TPagePoint p = In[i], q = In[(i + 1) % Count];
        const double fp = Inside(p), fq = Inside(q);
        if (fp >= 0) Out[n++] = p;
        if ((fp >= 0) != (fq >= 0)) {
            const double t = fp / (fp - fq);
            Out[n++] = {p.X + (q.X - p.X) * t, p.Y + (q.Y - p.Y) * t};
        }
    }
    return n;
}

// Twice the signed area of a triangle.
double Area(const TPaintedPolygon& T) {
    return (T.X[1] - T.X[0]) * (T.Y[2] - T.Y[0]) - (T.X[2] - T.X[0]) * (T.Y[1] - T.Y[0]);
}

}  // namespace

TVectorPicture::TVectorPicture(TOutputFormat Format, int W, int H, double StrokeWidth, TSvgWriter Svg)
    : Width(W), Height(H), Stroke(StrokeWidth), Cells(Format != TOutputFormat::Svg || Svg == TSvgWriter::Direct) {
    if (Format == TOutputFormat::Svg && Svg == TSvgWriter::Direct)
        Canvas = SvgCanvas(W, H);
    else
        Canvas = CairoCanvas(Format == TOutputFormat::Svg ? TCairoPage::Svg : TCairoPage::Pdf, W, H);
}

TVectorPicture::~TVectorPicture() = default;

void TVectorPicture::Add(const TPaintedPolygon& Polygon) {
    if (HeldCount > 0 && (!Cells || Polygon.Cell < 0 || Polygon.Cell != Held[0].Cell || HeldCount == 2)) EndCell();
    Held[HeldCount++] = Polygon;
}

void TVectorPicture::EndCell() {
    if (HeldCount == 0) return;
    Points.clear();
    Counts.clear();
    // Pixel centres lie half a pixel into the page.
    const auto add = [&](const double* X, const double* Y, int Count) {
        TPagePoint polygon[2][12];
        int count = Count;
        for (int i = 0; i < count; ++i) polygon[0][i] = {X[i] + 0.5, Y[i] + 0.5};
        const double left = -PageMargin, top = -PageMargin, right = Width + PageMargin, bottom = Height + PageMargin;
        int current = 0;
        const auto clip = [&](auto Inside) {
            count = ClipSide(polygon[current], count, polygon[1 - current], Inside);
            current = 1 - current;
        };
        clip([&](TPagePoint p) { return p.X - left; });
        if (count >= 3) clip([&](TPagePoint p) { return right - p.X; });
        if (count >= 3) clip([&](TPagePoint p) { return p.Y - top; });
        if (count >= 3) clip([&](TPagePoint p) { return bottom - p.Y; });
        if (count < 3) return;
        Points.insert(Points.end(), polygon[current], polygon[current] + count);
        Counts.push_back(count);
    };
    const TPaintedPolygon &a = Held[0], &b = Held[1];
    const double areaA = Area(a), areaB = HeldCount == 2 ? Area(b) : 0;
    if (HeldCount == 2 && a.Count == 3 && b.Count == 3 && a.X[0] == b.X[2] && a.Y[0] == b.Y[2] &&
        a.X[2] == b.X[0] && a.Y[2] == b.Y[0] && areaA * areaB > 0) {
        // A, B on either side of the diagonal they share: the cell's outline.
        const double x[4] = {a.X[0], a.X[1], a.X[2], b.X[1]}, y[4] = {a.Y[0], a.Y[1], a.Y[2], b.Y[1]};
        add(x, y, 4);
    } else {
        add(a.X, a.Y, a.Count);
        if (HeldCount == 2) {
            if (areaA * areaB < 0 && b.Count == 3) {
                // A cell folded over itself: both triangles turned alike, so
                // that where they overlap the nonzero rule fills.
                const double x[3] = {b.X[2], b.X[1], b.X[0]}, y[3] = {b.Y[2], b.Y[1], b.Y[0]};
                add(x, y, 3);
            } else {
                add(b.X, b.Y, b.Count);
            }
        }
    }
    HeldCount = 0;
    // A translucent fill alone: a stroke would lay the colour twice over the
    // seams, which show through anyway.
    if (!Counts.empty()) Canvas->Fill(Points, Counts, {a.Color, a.Opacity}, a.Opacity < 1 ? 0 : Stroke);
}

void TVectorPicture::AddLine(double X0, double Y0, double X1, double Y1, TColor Color, double LineWidth) {
    EndCell();
    double t0, t1;
    const TPlanePoint a{X0, Y0}, b{X1, Y1};
    if (!ClipSegment(a, b, {-PageMargin, -PageMargin, Width + PageMargin, Height + PageMargin}, t0, t1)) return;
    const TPagePoint ends[2] = {{X0 + (X1 - X0) * t0 + 0.5, Y0 + (Y1 - Y0) * t0 + 0.5},
                                {X0 + (X1 - X0) * t1 + 0.5, Y0 + (Y1 - Y0) * t1 + 0.5}};
    Canvas->Stroke(ends, {Color}, LineWidth);
}

void TVectorPicture::AddRectangle(double Left, double Top, double Right, double Bottom, TColor Color) {
    EndCell();
    const auto x = [&](double v) { return std::clamp(v, -PageMargin, Width + PageMargin) + 0.5; };
    const auto y = [&](double v) { return std::clamp(v, -PageMargin, Height + PageMargin) + 0.5; };
    const TPagePoint corners[4] = {{x(Left), y(Top)}, {x(Right), y(Top)}, {x(Right), y(Bottom)}, {x(Left), y(Bottom)}};
    const int count = 4;
    Canvas->Fill(corners, std::span(&count, 1), {Color}, 0);
}

void TVectorPicture::AddText(const std::string& Text, double X, double Y, double Size, const std::string& Family,
                             TColor Color) {
    EndCell();
    Canvas->Text(Text, {X + 0.5, Y + 0.5}, Size, Family, {Color});
}

std::optional<std::string> TVectorPicture::WriteTo(TByteSink& Sink) {
    EndCell();
    return Canvas->WriteTo(Sink);
}
