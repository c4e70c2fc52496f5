#include "Framing.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "Run.h"
#include "Turning.h"

namespace {

// The bounds of the kept cells' corners on the projection plane, in the
// coordinates of the window: u to the right, v upwards.
class TBoundsSink : public TCellSink {
public:
    TBoundsSink(const TDraw3D& View, const TRenderSettings& Settings)
        : view(View), capacity(static_cast<std::size_t>(Settings.Columns + 2) * static_cast<std::size_t>(Settings.Cells + 2)) {}

    std::size_t Capacity() const override { return capacity; }
    TQuad& Next() override { return cell; }
    void Keep(TGridPlace) override {
        for (const TVector* p : {&cell.P0, &cell.P1, &cell.P2, &cell.P3}) {
            Add(*p);
            Model.Take(*p);
        }
    }

    bool Empty() const { return !(MinU <= MaxU); }
    double MinU = std::numeric_limits<double>::infinity(), MaxU = -MinU, MinV = MinU, MaxV = -MinU;
    TBounds Model;  // the kept corners in model space

    void Add(const TVector& P) {
        // In front of the eye only: a point behind it projects mirrored.
        const double ahead = (view.Center.x - P.x) * view.PlaneNormal.x + (view.Center.y - P.y) * view.PlaneNormal.y +
                             (view.Center.z - P.z) * view.PlaneNormal.z;
        if (!(ahead > view.CenterDist * 1e-3)) return;
        double x, y;
        if (!view.PixelPosition(P, x, y)) return;
        const double u = (x - view.ShiftX) / view.ScaleX, v = (view.ShiftY - y) / view.ScaleY;
        if (!std::isfinite(u) || !std::isfinite(v)) return;
        MinU = std::min(MinU, u);
        MaxU = std::max(MaxU, u);
        MinV = std::min(MinV, v);
        MaxV = std::max(MaxV, v);
    }

private:
    const TDraw3D& view;
    std::size_t capacity;  // as a run's own buffer for the grid holds
    TQuad cell;
};

// The four texts of the window with left edge X1, width Width and bottom
// edge Y1 for a Width x Height picture; nothing where they cannot be formed.
std::optional<TWindowTexts> WindowOf(double X1, double Width, double Y1, int PictureWidth, int PictureHeight) {
    if (!std::isfinite(X1) || !std::isfinite(Y1) || !std::isfinite(Width) || Width == 0) return std::nullopt;
    const double size = std::fabs(Width);  // a mirrored window has a negative width
    TWindowTexts w{EdgeText(X1, size), EdgeText(X1 + Width, size), EdgeText(Y1, size), {}};
    // Edges that rounding makes equal would give a window of no width.
    if (w.X1 == w.X2) return std::nullopt;
    const auto y2 = DeriveY2Text(w.X1, w.X2, w.Y1, PictureWidth, PictureHeight);
    if (!y2) return std::nullopt;
    w.Y2 = *y2;
    return w;
}

struct TEdges {
    double X1, X2, Y1, Y2;
};

std::optional<TEdges> EdgesOf(const PanelTexts& Texts) {
    const auto x1 = FieldValue(Texts[Field::X1]), x2 = FieldValue(Texts[Field::X2]),
               y1 = FieldValue(Texts[Field::Y1]), y2 = FieldValue(Texts[Field::Y2]);
    if (!x1 || !x2 || !y1 || !y2 || *x1 == *x2) return std::nullopt;
    return TEdges{*x1, *x2, *y1, *y2};
}

}  // namespace

std::string EdgeText(double Value, double Width) {
    const int decimals = std::clamp(3 - static_cast<int>(std::floor(std::log10(Width))), 0, 17);
    char buffer[400];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, Value, std::chars_format::fixed, decimals);
    if (ec != std::errc()) return ShortestText(Value);
    std::string text(buffer, end);
    if (text.find('.') != std::string::npos) {
        text.erase(text.find_last_not_of('0') + 1);
        if (text.back() == '.') text.pop_back();
    }
    if (text == "-0") text = "0";
    return text;
}

std::optional<TWindowTexts> FitWindow(const PanelTexts& Texts, const TRenderSettings& Settings) {
    // The window's own fields play no part: any valid window sets up the eye.
    PanelTexts texts = Texts;
    ApplyWindow({"-1", "1", "-1", "1"}, texts);
    TRenderSettings settings = Settings;
    settings.Depth = TDepthMode::Painter;
    settings.Smooth = 1;
    settings.Undefined = TUndefinedPoints::Skip;
    if (settings.Columns > FitMaxColumns || settings.Cells > FitMaxCells) {
        settings.Columns = std::min(settings.Columns, FitMaxColumns);
        settings.Cells = std::min(settings.Cells, FitMaxCells);
    }
    TDraw3D view;
    view.SetViewSize(TRenderSettings::MinSide, TRenderSettings::MinSide);
    TBoundsSink bounds(view, settings);
    NullHost host;  // fitting says nothing: whatever stops it, the run that follows says
    // The cells the picture paints, with its stepping.
    if (!SampleForExport(view, texts, host, settings, bounds, GridOf(settings)) || bounds.Empty()) return std::nullopt;
    // A box around the surface (the axes' reaching to their last ticks) is
    // framed with it; the window is shown in the picture less the labels'
    // margins, so they keep their room.
    const TDecorations& decorations = Settings.Decorations;
    if (decorations.Box || decorations.Axes) {
        const TBounds box = DecoratedBox(decorations, bounds.Model);
        for (int bits = 0; bits < 8; ++bits)
            bounds.Add({bits & 1 ? box.Max.x : box.Min.x, bits & 2 ? box.Max.y : box.Min.y,
                        bits & 4 ? box.Max.z : box.Min.z});
    }

    const double width = bounds.MaxU - bounds.MinU, height = bounds.MaxV - bounds.MinV;
    const double aspect = static_cast<double>(Settings.Height) / Settings.Width;
    double windowWidth = std::max(width, height / aspect) / FitShare;
    if (!(windowWidth > 0)) {
        // A point or a line seen end on: a window as wide as it is far off.
        windowWidth = std::max({std::fabs(bounds.MinU), std::fabs(bounds.MinV), 1.0});
    }
    const double centreU = bounds.MinU + width / 2, centreV = bounds.MinV + height / 2;
    return WindowOf(centreU - windowWidth / 2, windowWidth, centreV - windowWidth * aspect / 2, Settings.Width,
                    Settings.Height);
}

std::optional<TWindowTexts> ZoomWindow(const PanelTexts& Texts, double Px, double Py, int Width, int Height,
                                       int Notches) {
    const std::optional<TEdges> e = EdgesOf(Texts);
    if (!e || Width <= 0 || Height <= 0) return std::nullopt;
    const double u = e->X1 + Px * (e->X2 - e->X1) / Width;
    const double v = e->Y2 - Py * (e->Y2 - e->Y1) / Height;
    const double factor = std::pow(ZoomFactor, -Notches);
    const double width = (e->X2 - e->X1) * factor;
    // Past about a millionth of the edges' own size the texts could no
    // longer tell the edges apart; past 1e30 the window means nothing.
    const double size = std::max({std::fabs(e->X1), std::fabs(e->X2), std::fabs(e->Y1)});
    if (!(std::fabs(width) > size * 1e-9) || !(std::fabs(width) < 1e30)) return std::nullopt;
    return WindowOf(u - (u - e->X1) * factor, width, v - (v - e->Y1) * factor, Width, Height);
}

std::optional<TWindowTexts> ResizedWindow(const PanelTexts& Texts, int OldWidth, int OldHeight, int NewWidth,
                                          int NewHeight) {
    const std::optional<TEdges> e = EdgesOf(Texts);
    if (!e || OldWidth <= 0 || OldHeight <= 0 || NewWidth <= 0 || NewHeight <= 0) return std::nullopt;
    const double width = (e->X2 - e->X1) * NewWidth / OldWidth;
    // The left and bottom edges stay as typed.
    TWindowTexts w{Texts[Field::X1], EdgeText(e->X1 + width, std::fabs(width)), Texts[Field::Y1], {}};
    const auto y2 = DeriveY2Text(w.X1, w.X2, w.Y1, NewWidth, NewHeight);
    if (!y2 || !std::isfinite(width)) return std::nullopt;
    w.Y2 = *y2;
    return w;
}

void ApplyWindow(const TWindowTexts& Window, PanelTexts& Texts) {
    Texts[Field::X1] = Window.X1;
    Texts[Field::X2] = Window.X2;
    Texts[Field::Y1] = Window.Y1;
    Texts[Field::Y2] = Window.Y2;
}
