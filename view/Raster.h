// The pixel surface and the integer rasterisation straight into its rows.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

struct TPixelPoint {
    std::int32_t X = 0;  // column, 0 at the left
    std::int32_t Y = 0;  // row, 0 at the top
    friend bool operator==(const TPixelPoint&, const TPixelPoint&) = default;
};

// Reserved for the outlines of the triangle fill: red, green, blue all 254,
// one below the white a run clears to.
struct TColor {
    std::uint8_t R, G, B;
    friend bool operator==(const TColor&, const TColor&) = default;
};
inline constexpr TColor MarkerColor{254, 254, 254};
constexpr bool IsMarkerColor(std::uint8_t Red, std::uint8_t Green, std::uint8_t Blue) {
    return Red == MarkerColor.R && Green == MarkerColor.G && Blue == MarkerColor.B;
}

// Writes the pixels from column First to Last of a row (three bytes blue,
// green, red each): a grey is one memset, any other colour goes four pixels
// at a time.
inline void FillPixels(std::uint8_t* Row, std::int32_t First, std::int32_t Last, std::uint8_t Red,
                       std::uint8_t Green, std::uint8_t Blue) {
    std::uint8_t* p = Row + 3 * static_cast<std::ptrdiff_t>(First);
    std::uint8_t* const end = Row + 3 * (static_cast<std::ptrdiff_t>(Last) + 1);
    if (p >= end) return;
    if (Red == Green && Green == Blue) {
        std::memset(p, Blue, static_cast<std::size_t>(end - p));
        return;
    }
    const std::uint8_t four[12] = {Blue, Green, Red, Blue, Green, Red, Blue, Green, Red, Blue, Green, Red};
    for (; end - p >= 12; p += 12) std::memcpy(p, four, 12);
    for (; p < end; p += 3) {
        p[0] = Blue;
        p[1] = Green;
        p[2] = Red;
    }
}

// Rows First to Last of a surface, both included; empty when First > Last.
struct TRowBand {
    std::int32_t First = std::numeric_limits<std::int32_t>::max();
    std::int32_t Last = -1;
    bool Empty() const { return First > Last; }
    friend bool operator==(const TRowBand&, const TRowBand&) = default;
};

// W x H pixels of three bytes blue, green, red, rows from 0 at the top, each
// row padded to a multiple of 4 bytes so that a window can show the rows as
// they lie in memory.
//
// The surface keeps the band of rows written since the band was last taken,
// so that a window showing the rows need only bring those to the screen.
// Fill, DrawLine and FillTriangle mark what they write; whoever writes
// through ScanLine marks with MarkRows.
class TPixelRows {
public:
    // A fresh surface of every byte 0, every row marked; a negative or too
    // wide size throws std::invalid_argument.
    void SetSize(std::int32_t Width, std::int32_t Height);
    std::int32_t Width() const { return W; }
    std::int32_t Height() const { return H; }
    std::int32_t Stride() const { return BytesPerRow; }
    // A writable row. Whatever is written through it may be MarkerColor, so
    // asking for one ends MarkerFree (until the next Fill).
    std::uint8_t* ScanLine(std::int32_t y) {
        NoMarker = false;
        return Row(y);
    }
    const std::uint8_t* ScanLine(std::int32_t y) const {
        return Pixels.data() + static_cast<std::size_t>(y) * BytesPerRow;
    }
    void Fill(std::uint8_t Red, std::uint8_t Green, std::uint8_t Blue);

    // Adds rows First to Last to the written band. Two compares, so the
    // rasteriser marks once a line or triangle, never a pixel.
    void MarkRows(std::int32_t First, std::int32_t Last) {
        Written.First = std::min(Written.First, First);
        Written.Last = std::max(Written.Last, Last);
    }
    // The rows written since the last call, leaving the band empty.
    TRowBand TakeWrittenRows() { return std::exchange(Written, TRowBand{}); }
    // True while no pixel can hold MarkerColor: since SetSize, or Fill in
    // another colour, nothing has been drawn in MarkerColor and no writable
    // ScanLine has been asked for. FillTriangle takes each row's span
    // straight from its outline then, instead of drawing and scanning it.
    bool MarkerFree() const { return NoMarker; }

private:
    friend class TRasterAccess;  // the rasteriser's writes, which keep NoMarker true
    std::uint8_t* Row(std::int32_t y) { return Pixels.data() + static_cast<std::size_t>(y) * BytesPerRow; }

    std::vector<std::uint8_t> Pixels;
    std::int32_t W = 0, H = 0;
    std::int32_t BytesPerRow = 0;
    TRowBand Written;
    bool NoMarker = true;
};

// A one-pixel line from P to Q, both ends included; a line with an end off
// the surface is not drawn at all.
void DrawLine(TPixelRows& Rows, TPixelPoint P, TPixelPoint Q, std::uint8_t Red, std::uint8_t Green,
              std::uint8_t Blue);

// The triangle ABC; only a triangle whose bounding box lies on the surface
// is painted. Each row of the box is filled from the leftmost to the
// rightmost pixel of the triangle's outline (DrawLine A to B, B to C, A to C)
// in that row, and, as the classic method has it, of any pixel in the box
// that already holds MarkerColor.
//
// FillTriangle chooses the method per triangle: FillTriangleSpans while
// Rows.MarkerFree(), FillTriangleMarker otherwise. Both paint the same
// pixels whenever the box holds no MarkerColor pixel.
void FillTriangle(TPixelRows& Rows, TPixelPoint A, TPixelPoint B, TPixelPoint C, std::uint8_t Red,
                  std::uint8_t Green, std::uint8_t Blue);

// The classic method: the outline drawn in MarkerColor, then each row filled
// from its first to its last marker pixel.
void FillTriangleMarker(TPixelRows& Rows, TPixelPoint A, TPixelPoint B, TPixelPoint C, std::uint8_t Red,
                        std::uint8_t Green, std::uint8_t Blue);

// Each row's span taken from the pixels the outline's three lines would set,
// with no outline drawn and no scan; the same pixels as FillTriangleMarker
// only where the box holds no MarkerColor pixel (FillTriangle checks that).
void FillTriangleSpans(TPixelRows& Rows, TPixelPoint A, TPixelPoint B, TPixelPoint C, std::uint8_t Red,
                       std::uint8_t Green, std::uint8_t Blue);

// A cell's two triangles, corners 0 1 2 and 2 3 0 at pixel positions X, Y
// before rounding (pixel centres at whole numbers), blended over the
// picture: Alpha of 256 of the colour over what is there. A pixel belongs
// to a triangle where its centre lies inside it, or on an edge that is a
// top or a left edge, so that the two triangles and the cells beside them
// blend each pixel of an edge they share once. A triangle with a corner
// not Known or outside the picture is left out, as the painter leaves it.
// It never leaves MarkerColor behind.
void BlendCell(TPixelRows& Rows, const double (&X)[4], const double (&Y)[4], const bool (&Known)[4], TColor Color,
               int Alpha);
