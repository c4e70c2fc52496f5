// The decorations' layout drawn into a raster picture: lines antialiased by
// their distance from each pixel's centre, text through cairo's coverage
// masks, the colour bar row by row. No Qt.
#pragma once

#include <optional>

#include "CairoText.h"
#include "DecorationLayout.h"

// The box's back edges (Behind) or every other line, in the rows of Band
// (every row without). With the depths of the samples (exact depth) each
// pixel of a line counts only the samples where nothing nearer than the
// line was painted, so that the surface hides what lies behind it; the
// depths hold at least the band's rows.
void PaintDecorationLines(TDraw3D& View, const TDecorationLayout& Layout, bool Behind,
                          const TSampleDepths* Depths = nullptr, std::optional<TRowBand> Band = std::nullopt);

// The mesh lines From to To - 1, in their colour and width, in the rows of
// Band (every row without): with the depths of the samples (exact depth)
// tested against the depth of each pixel's samples as the lines above are,
// with a bias that keeps a line on the surface in front of it.
void PaintMeshLines(TDraw3D& View, const TMeshLineLayout& Mesh, std::size_t From, std::size_t To,
                    const TSampleDepths* Depths = nullptr, std::optional<TRowBand> Band = std::nullopt);

// The colour bar's colours (in the rows of Band, or all) and every text,
// over everything.
void PaintDecorationTexts(TPixelRows& Rows, const TDecorationLayout& Layout, const TCairoText& Text);
void PaintColorBar(TPixelRows& Rows, const TDecorationLayout& Layout, std::optional<TRowBand> Band = std::nullopt);
