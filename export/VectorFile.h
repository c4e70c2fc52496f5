// Vector pictures of a run: SVG written directly, PDF through cairo. The
// page is the picture's size in points, a point to a pixel, white, with the
// painted cells over it in paint order, each cell one shape, and the
// decorations. No Qt.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "AtomicFile.h"
#include "OutputFormat.h"
#include "Run.h"
#include "VectorCanvas.h"

// The stroke around every cell, in pixels. Renderers antialias each shape's
// edges alone, so two cells sharing an edge both leave it partly covered
// and the background shows through as a light seam; a stroke in the cell's
// own colour covers the edge. Measured with rsvg-convert on the default
// torus at 1x and 2x: see the README's Export.
inline constexpr double VectorStrokeWidth = 1.0;

// Who writes an SVG: the program itself, or cairo triangle by triangle as
// it was written before (kept for the benchmark that compares them).
enum class TSvgWriter { Direct, CairoTriangles };

// A vector picture being drawn: cells and decorations are added in paint
// order and kept until the picture is written.
class TVectorPicture {
public:
    // Format: SVG, or PDF for any other.
    TVectorPicture(TOutputFormat Format, int Width, int Height, double StrokeWidth = VectorStrokeWidth,
                   TSvgWriter Svg = TSvgWriter::Direct);
    ~TVectorPicture();
    TVectorPicture(const TVectorPicture&) = delete;
    TVectorPicture& operator=(const TVectorPicture&) = delete;

    // A triangle in the run's pixel coordinates (pixel centres at whole
    // numbers), filled and stroked in its colour, clipped to the picture.
    // Consecutive triangles of one cell (the same Cell, not -1) make one
    // shape: a cell's two triangles that meet along its diagonal are its
    // outline of four corners.
    void Add(const TPaintedPolygon& Polygon);

    // The decorations, in the same coordinates: a line Width pixels wide
    // with round ends; a rectangle filled, not stroked; a text Size pixels
    // high in the font Family, the start of its baseline at X, Y, kept as
    // text (in an SVG a text element, which its renderer draws in the
    // family named). Text is UTF-8.
    void AddLine(double X0, double Y0, double X1, double Y1, TColor Color, double Width);
    void AddRectangle(double Left, double Top, double Right, double Bottom, TColor Color);
    void AddText(const std::string& Text, double X, double Y, double Size, const std::string& Family, TColor Color);

    // Writes the whole picture into the sink, once: nothing when every byte
    // was formed, the reason otherwise.
    std::optional<std::string> WriteTo(TByteSink& Sink);

private:
    // Gives the cell held so far to the canvas.
    void EndCell();

    std::unique_ptr<TVectorCanvas> Canvas;
    int Width, Height;
    double Stroke;
    bool Cells;  // cells made one shape each
    TPaintedPolygon Held[2];
    int HeldCount = 0;
    std::vector<TPagePoint> Points;  // the shape being given to the canvas
    std::vector<int> Counts;
};
