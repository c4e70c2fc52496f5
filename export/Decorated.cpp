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

// The lines of the cell painted at index Cell of the paint order, from
// Next on: the lines come by descending cell, as the cells are painted.
// The first and one past the last, Next moved past them.
std::pair<std::size_t, std::size_t> LinesOfCell(const TMeshLineLayout& Mesh, std::size_t& Next, std::int32_t Cell) {
    const std::size_t n = Mesh.Cells.size();
    while (Next < n && Mesh.Cells[Next] > Cell) ++Next;
    const std::size_t first = Next;
    while (Next < n && Mesh.Cells[Next] == Cell) ++Next;
    return {first, Next};
}

}  // namespace

void TPictureDecorations::Behind(TDraw3D& View, const TBounds& Bounds) {
    FitBox(View, Bounds, Settings);
    const TNoText none;
    Laid = LayOutDecorations(View, Bounds, Settings.Decorations, Text ? static_cast<const TTextMeasure&>(*Text) : none,
                             ScaleFor(Scale, Colored, Settings, Bounds));
    Mesh = LayOutMeshLines(View, Pieces, Settings.Look);
    Pieces = {};
    NextLine = 0;
    if (!Settings.ExactDepth()) PaintDecorationLines(View, Laid, true);
}

// With exact depth, band by band: the mesh lines, the colour bar, then
// every line hidden where the surface lies in front, each pixel as the
// whole picture would have it.
void TPictureDecorations::OverBand(TDraw3D& View, const TBounds&, const TExactBand& Band) {
    PaintMeshLines(View, Mesh, 0, Mesh.Lines.size(), &Band.Depths, Band.Rows);
    PaintColorBar(View.Pixels(), Laid, Band.Rows);
    PaintDecorationLines(View, Laid, true, &Band.Depths, Band.Rows);
    PaintDecorationLines(View, Laid, false, &Band.Depths, Band.Rows);
}

void TPictureDecorations::AfterCell(TDraw3D& View, std::int32_t Cell) {
    // The lines were cut to the picture when they were laid out: painting
    // them raises no fault flag of the run's.
    const auto [first, last] = LinesOfCell(Mesh, NextLine, Cell);
    if (first < last) PaintMeshLines(View, Mesh, first, last);
}

void TPictureDecorations::Over(TDraw3D& View, const TBounds&) {
    TPixelRows& rows = View.Pixels();
    if (!Settings.ExactDepth()) {
        PaintColorBar(rows, Laid);
        PaintDecorationLines(View, Laid, false);
    }
    if (Text) PaintDecorationTexts(rows, Laid, *Text);
}

TVectorDecorations::TVectorDecorations(TVectorPicture& Picture, const TRenderSettings& Settings,
                                       const TColorScale* Scale)
    : Picture(Picture), Settings(Settings), Scale(Scale) {
    if (Settings.Decorations.HasText()) Text.emplace(Settings.Decorations.Font);
}

namespace {

void AddLines(TVectorPicture& Picture, const TDecorationLayout& Layout, bool Behind) {
    for (const TDecorationLine& l : Layout.Lines)
        if (l.Behind == Behind) Picture.AddLine(l.A.X, l.A.Y, l.B.X, l.B.Y, Layout.LineColor, Layout.LineWidth);
}

}  // namespace

void TVectorDecorations::Behind(TDraw3D& View, const TBounds& Bounds) {
    FitBox(View, Bounds, Settings);
    const TNoText none;
    Laid = LayOutDecorations(View, Bounds, Settings.Decorations, Text ? static_cast<const TTextMeasure&>(*Text) : none,
                             ScaleFor(Scale, Colored, Settings, Bounds));
    Mesh = LayOutMeshLines(View, Pieces, Settings.Look);
    Pieces = {};
    NextLine = 0;
    AddLines(Picture, Laid, true);
}

void TVectorDecorations::AfterCell(TDraw3D&, std::int32_t Cell) {
    const auto [first, last] = LinesOfCell(Mesh, NextLine, Cell);
    for (std::size_t i = first; i < last; ++i) {
        const TDecorationLine& l = Mesh.Lines[i];
        Picture.AddLine(l.A.X, l.A.Y, l.B.X, l.B.Y, Mesh.Color, Mesh.Width);
    }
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
    TRunWays ways;
    ways.Cells = Cells;
    DrawPicture(View, Texts, Host, Settings, ways);
}

void DrawPicture(TDraw3D& View, const PanelTexts& Texts, RunHost& Host, const TRenderSettings& Settings,
                 TRunWays Ways) {
    if (!HasLayer(Settings)) return Plocha(View, Texts, Host, Settings, Ways);
    TPictureDecorations layer(Settings);
    Ways.Layer = &layer;
    Plocha(View, Texts, Host, Settings, Ways);
}

std::optional<std::string> TextUnavailable(const TRenderSettings& Settings) {
    if (!Settings.Decorations.HasText() || CairoLibrary().Failed.empty()) return std::nullopt;
    return "the text needs cairo: " + CairoLibrary().Failed;
}
