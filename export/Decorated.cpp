#include "Decorated.h"

#include <algorithm>
#include <cmath>

#include "CairoLibrary.h"
#include "DecorationRaster.h"

namespace {

// Measures nothing: for decorations without text, which then need no font.
class TNoText : public TTextMeasure {
public:
    TTextMetrics Measure(std::string_view, double) const override { return {}; }
};

}  // namespace

TPictureDecorations::TPictureDecorations(const TRenderSettings& Settings, const TColorScale* Scale)
    : Settings(Settings), Scale(Scale) {
    if (Settings.Decorations.HasText()) Text.emplace(Settings.Decorations.Font);
}

std::optional<TColorScale> ColorScaleOf(const TColoring& Coloring, const TBounds& Bounds) {
    if (!Coloring.Mapped()) return std::nullopt;
    TColorScale scale;
    const TColorMap map = Coloring.Map;
    scale.Map = [map](double T) { return MapColor(map, T); };
    scale.Name = ColorValueName(Coloring);
    if (Coloring.AutoRange) {
        scale.Low = Bounds.LowValue;
        scale.High = Bounds.HighValue;
    } else {
        scale.Low = Coloring.Low;
        scale.High = Coloring.High;
    }
    if (scale.Low == scale.High) {
        const double half = std::max(std::fabs(scale.Low), 1.0) / 2;
        scale.Low -= half;
        scale.High += half;
    }
    return scale;
}

namespace {

// The box, and with it the labels in the margins, made to fit the picture.
void FitBox(TDraw3D& View, const TBounds& Bounds, const TRenderSettings& Settings) {
    const TDecorations& decorations = Settings.Decorations;
    if (!decorations.Box && !decorations.Axes) return;
    FitBoxInto(View, DecoratedBox(decorations, Bounds),
               DecorationMargins(decorations, View.ViewWidth(), View.ViewHeight(), Settings.Coloring.Mapped()));
}

// The scale given, or else the colouring's.
const TColorScale* ScaleFor(const TColorScale* Given, std::optional<TColorScale>& Colored,
                            const TRenderSettings& Settings, const TBounds& Bounds) {
    if (Given) return Given;
    Colored = ColorScaleOf(Settings.Coloring, Bounds);
    return Colored ? &*Colored : nullptr;
}

}  // namespace

void TPictureDecorations::Behind(TDraw3D& View, const TBounds& Bounds) {
    FitBox(View, Bounds, Settings);
    const TNoText none;
    Laid = LayOutDecorations(View, Bounds, Settings.Decorations, Text ? static_cast<const TTextMeasure&>(*Text) : none,
                             ScaleFor(Scale, Colored, Settings, Bounds));
    if (!Settings.ExactDepth()) PaintDecorationLines(View, Laid, true, false);
}

void TPictureDecorations::Over(TDraw3D& View, const TBounds&) {
    TPixelRows& rows = View.Pixels();
    PaintColorBar(rows, Laid);
    if (Settings.ExactDepth()) PaintDecorationLines(View, Laid, true, true);
    PaintDecorationLines(View, Laid, false, Settings.ExactDepth());
    if (Text) PaintDecorationTexts(rows, Laid, *Text);
}

TVectorDecorations::TVectorDecorations(TVectorPicture& Picture, const TRenderSettings& Settings,
                                       const TColorScale* Scale)
    : Picture(Picture), Settings(Settings), Scale(Scale), Text(Settings.Decorations.Font) {}

namespace {

void AddLines(TVectorPicture& Picture, const TDecorationLayout& Layout, bool Behind) {
    for (const TDecorationLine& l : Layout.Lines)
        if (l.Behind == Behind) Picture.AddLine(l.A.X, l.A.Y, l.B.X, l.B.Y, Layout.LineColor, Layout.LineWidth);
}

}  // namespace

void TVectorDecorations::Behind(TDraw3D& View, const TBounds& Bounds) {
    FitBox(View, Bounds, Settings);
    Laid = LayOutDecorations(View, Bounds, Settings.Decorations, Text, ScaleFor(Scale, Colored, Settings, Bounds));
    AddLines(Picture, Laid, true);
}

void TVectorDecorations::Over(TDraw3D&, const TBounds&) {
    if (Laid.Bar && Laid.Bar->Scale.Map) {
        // The map in bands a little taller than their share, so that no seam shows between them.
        constexpr int Bands = 256;
        const TPlaneBox& r = Laid.Bar->Rect;
        const double band = (r.Bottom - r.Top) / Bands;
        for (int i = 0; i < Bands; ++i) {
            const double bottom = r.Bottom - i * band;
            Picture.AddRectangle(r.Left, bottom - band - (i + 1 < Bands ? 0.5 : 0), r.Right, bottom,
                                 Laid.Bar->Scale.Map((i + 0.5) / Bands));
        }
    }
    AddLines(Picture, Laid, false);
    for (const TDecorationText& t : Laid.Texts)
        Picture.AddText(t.Text, t.Origin.X, t.Origin.Y, t.Size, Laid.Font, Laid.TextColor);
}

void DrawPicture(TDraw3D& View, const PanelTexts& Texts, RunHost& Host, const TRenderSettings& Settings,
                 std::span<TQuad> Cells) {
    if (!Settings.Decorations.Any()) return Plocha(View, Texts, Host, Settings, Cells);
    TPictureDecorations layer(Settings);
    Plocha(View, Texts, Host, Settings, Cells, &layer);
}

std::optional<std::string> TextUnavailable(const TRenderSettings& Settings) {
    if (!Settings.Decorations.HasText() || CairoLibrary().Failed.empty()) return std::nullopt;
    return "the text needs cairo: " + CairoLibrary().Failed;
}
