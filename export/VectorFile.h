// Vector pictures of a run through cairo: SVG and PDF. The page is the
// picture's size in points, a point to a pixel, with the white background
// as a rectangle and the painted triangles over it in paint order. No Qt.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "AtomicFile.h"
#include "OutputFormat.h"
#include "Run.h"

// The stroke around every triangle, in pixels. Renderers antialias each
// triangle's edges alone, so two triangles sharing an edge both leave it
// partly covered and the background shows through as a light seam; a
// stroke in the triangle's own colour covers the edge. Measured with
// rsvg-convert on the default torus at 1x and 2x: see the README's Export.
inline constexpr double VectorStrokeWidth = 1.0;

// A vector picture being drawn: polygons are added in paint order and kept
// by cairo until the picture is written.
class TVectorPicture {
public:
    // Format: SVG, or PDF for any other.
    TVectorPicture(TOutputFormat Format, int Width, int Height, double StrokeWidth = VectorStrokeWidth);
    ~TVectorPicture();
    TVectorPicture(const TVectorPicture&) = delete;
    TVectorPicture& operator=(const TVectorPicture&) = delete;

    // A polygon in the run's pixel coordinates (pixel centres at whole
    // numbers), filled and stroked in its colour, clipped to the picture.
    void Add(const TPaintedPolygon& Polygon);

    // The decorations, in the same coordinates: a line Width pixels wide
    // with round ends; a rectangle filled, not stroked; a text Size pixels
    // high in the font Family, the start of its baseline at X, Y. A PDF
    // keeps the text as text through cairo; an SVG gets a text element,
    // which its renderer draws in the family named. Text is UTF-8.
    void AddLine(double X0, double Y0, double X1, double Y1, TColor Color, double Width);
    void AddRectangle(double Left, double Top, double Right, double Bottom, TColor Color);
    void AddText(const std::string& Text, double X, double Y, double Size, const std::string& Family, TColor Color);

    // Writes the whole picture into the sink, once: nothing when cairo
    // formed every byte, its reason otherwise.
    std::optional<std::string> WriteTo(TByteSink& Sink);

private:
    struct TCairo;
    std::unique_ptr<TCairo> Cairo;
    int Width, Height;
    TOutputFormat Format;
};
