// Pictures with their decorations: the layers that draw the box, the axes,
// the labels, the title and the colour bar with a run, into a raster
// picture or a vector one, and the run that draws a picture with them. No Qt.
#pragma once

#include <optional>
#include <span>

#include "CairoText.h"
#include "DecorationLayout.h"
#include "Run.h"
#include "VectorFile.h"

// The decorations of a raster picture: laid out once the cells are
// sampled; with the painter the box's back edges go in before the cells,
// each cell's mesh lines right after the cell and the rest after them all,
// with exact depth everything after the cells, hidden where the surface
// lies in front. Text needs cairo, which is loaded (by
// vorlane-render) only when there is text. Scale: the colour map that
// colours the surface, for the colour bar; none, the settings' colouring's
// (ColorScaleOf), where it has a map.
class TPictureDecorations : public TSurfaceLayer {
public:
    explicit TPictureDecorations(const TRenderSettings& Settings, const TColorScale* Scale = nullptr);
    void TakeMeshLines(std::vector<TMeshSegment> Segments) override { Pieces = std::move(Segments); }
    void Behind(TDraw3D& View, const TBounds& Bounds) override;
    bool DrawsWithCells() const override { return !Settings.ExactDepth() && !Mesh.Lines.empty(); }
    void AfterCell(TDraw3D& View, std::int32_t Cell) override;
    void OverBand(TDraw3D& View, const TBounds& Bounds, const TExactBand& Band) override;
    void Over(TDraw3D& View, const TBounds& Bounds) override;
    const TDecorationLayout& Layout() const { return Laid; }
    const TMeshLineLayout& MeshLines() const { return Mesh; }

private:
    const TRenderSettings& Settings;
    const TColorScale* Scale;
    std::optional<TColorScale> Colored;  // the colouring's, when no Scale is given
    std::optional<TCairoText> Text;
    TDecorationLayout Laid;
    std::vector<TMeshSegment> Pieces;  // until they are laid out
    TMeshLineLayout Mesh;
    std::size_t NextLine = 0;  // the first mesh line the painter has not drawn
};

// The colour bar's scale of a run's colouring: its map, the range of the
// values (Bounds' where the range is auto) and the value's name. Nothing
// for the classic colours. Where every value is the same, the scale
// reaches half the value's size (at least 0.5) either side of it, so that
// the value is the middle, as the cells show it.
std::optional<TColorScale> ColorScaleOf(const TColoring& Coloring, const TBounds& Bounds);

// The same for a vector picture: lines, rectangles and text added before
// and after the triangles, and each cell's mesh lines as stroked paths
// after its triangles, whatever the depth.
class TVectorDecorations : public TSurfaceLayer {
public:
    TVectorDecorations(TVectorPicture& Picture, const TRenderSettings& Settings, const TColorScale* Scale = nullptr);
    void TakeMeshLines(std::vector<TMeshSegment> Segments) override { Pieces = std::move(Segments); }
    void Behind(TDraw3D& View, const TBounds& Bounds) override;
    bool DrawsWithCells() const override { return !Mesh.Lines.empty(); }
    void AfterCell(TDraw3D& View, std::int32_t Cell) override;
    void Over(TDraw3D& View, const TBounds& Bounds) override;

private:
    TVectorPicture& Picture;
    const TRenderSettings& Settings;
    const TColorScale* Scale;
    std::optional<TColorScale> Colored;
    std::optional<TCairoText> Text;  // only for text: an SVG without any needs no cairo
    TDecorationLayout Laid;
    std::vector<TMeshSegment> Pieces;
    TMeshLineLayout Mesh;
    std::size_t NextLine = 0;
};

// Whether the settings draw anything of a layer: decorations or mesh lines.
inline bool HasLayer(const TRenderSettings& Settings) {
    return Settings.Decorations.Any() || Settings.Look.HasLines();
}

// Plocha with the settings' decorations and mesh lines, where there are
// any; exactly Plocha where there are none.
void DrawPicture(TDraw3D& View, const PanelTexts& Texts, RunHost& Host, const TRenderSettings& Settings,
                 std::span<TQuad> Cells = QuadBuffer);
// The same with the run's ways; their layer is the decorations'.
void DrawPicture(TDraw3D& View, const PanelTexts& Texts, RunHost& Host, const TRenderSettings& Settings,
                 TRunWays Ways);

// Why the settings' text cannot be drawn (cairo could not be loaded), or nothing.
std::optional<std::string> TextUnavailable(const TRenderSettings& Settings);
