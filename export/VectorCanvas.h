// What a vector picture is drawn with: filled shapes, stroked lines and
// text, in paint order, on a page of Width x Height points whose top left
// corner is 0, 0. Two canvases: SVG written directly (SvgCanvas) and cairo's
// SVG and PDF surfaces (CairoCanvas). No Qt.
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "AtomicFile.h"
#include "Raster.h"

struct TPagePoint {
    double X = 0, Y = 0;
};

// A colour and how much of it covers what lies below: 1 all, 0 nothing.
struct TVectorPaint {
    TColor Color{};
    double Opacity = 1;
};

class TVectorCanvas {
public:
    virtual ~TVectorCanvas() = default;

    // Closed polygons filled as one shape by the nonzero rule: Counts[i]
    // corners each, one polygon after the other in Points. Seal > 0 strokes
    // the shape's outline that wide in the same paint with round joins, as
    // for a surface's cells, whose shared edges a renderer's antialiasing
    // would otherwise leave partly uncovered. With an opacity below 1 the
    // fill and its seal are laid down as one.
    virtual void Fill(std::span<const TPagePoint> Points, std::span<const int> Counts, TVectorPaint Paint,
                      double Seal) = 0;
    // A line through the points, Width wide, with round ends and joins.
    virtual void Stroke(std::span<const TPagePoint> Points, TVectorPaint Paint, double Width) = 0;
    // A text Size high in the font Family, the start of its baseline at At;
    // UTF-8. It stays text in the file.
    virtual void Text(std::string_view Text, TPagePoint At, double Size, const std::string& Family,
                      TVectorPaint Paint) = 0;
    // Writes the whole picture into the sink, once: nothing when every byte
    // was formed, the reason otherwise.
    virtual std::optional<std::string> WriteTo(TByteSink& Sink) = 0;
};

// SVG written as it is drawn, without cairo.
std::unique_ptr<TVectorCanvas> SvgCanvas(int Width, int Height);
// cairo's SVG or PDF surface, loading cairo where it is not linked.
enum class TCairoPage { Svg, Pdf };
std::unique_ptr<TVectorCanvas> CairoCanvas(TCairoPage Page, int Width, int Height);
