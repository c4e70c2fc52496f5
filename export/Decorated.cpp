#include "Decorated.h"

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

namespace {

// The box, and with it the labels in the margins, made to fit the picture.
void FitBox(TDraw3D& View, const TBounds& Bounds, const TDecorations& Decorations) {
    if (!Decorations.Box && !Decorations.Axes) return;
    FitBoxInto(View, DecoratedBox(Decorations, Bounds),
               DecorationMargins(Decorations, View.ViewWidth(), View.ViewHeight()));
}

}  // namespace

void TPictureDecorations::Behind(TDraw3D& View, const TBounds& Bounds) {
    FitBox(View, Bounds, Settings.Decorations);
    const TNoText none;
    Laid = LayOutDecorations(View, Bounds, Settings.Decorations, Text ? static_cast<const TTextMeasure&>(*Text) : none,
                             Scale);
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
    FitBox(View, Bounds, Settings.Decorations);
    Laid = LayOutDecorations(View, Bounds, Settings.Decorations, Text, Scale);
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
