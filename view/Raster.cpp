#include "Raster.h"

#include <limits>
#include <stdexcept>
#include <utility>

#include "RasterAccess.h"

namespace {

// A pixel is three bytes: blue, green, red.
inline void Put(std::uint8_t* row, std::int32_t x, std::uint8_t Red, std::uint8_t Green, std::uint8_t Blue) {
    std::uint8_t* p = row + 3 * x;
    p[0] = Blue;
    p[1] = Green;
    p[2] = Red;
}

static_assert(MarkerColor.R == MarkerColor.G && MarkerColor.G == MarkerColor.B,
              "the marker scans look for one byte value");
constexpr int MarkerByte = MarkerColor.R;

inline bool IsMarker(const std::uint8_t* p) { return p[0] == MarkerByte && p[1] == MarkerByte && p[2] == MarkerByte; }

// The first marker pixel of row between columns from and to, or -1. memchr
// finds candidate bytes fast; a candidate counts only at a pixel's first
// byte with the two after it.
std::int32_t FirstMarker(const std::uint8_t* row, std::int32_t from, std::int32_t to) {
    const std::uint8_t* const begin = row + 3 * from;
    const std::uint8_t* const end = row + 3 * (to + 1);
    for (const std::uint8_t* p = begin; p < end; ++p) {
        p = static_cast<const std::uint8_t*>(std::memchr(p, MarkerByte, static_cast<std::size_t>(end - p)));
        if (!p) break;
        if ((p - begin) % 3 == 0 && IsMarker(p)) return from + static_cast<std::int32_t>((p - begin) / 3);
    }
    return -1;
}

// The last marker pixel of row between columns from and to, or -1.
std::int32_t LastMarker(const std::uint8_t* row, std::int32_t from, std::int32_t to) {
    const std::uint8_t* const begin = row + 3 * from;
    for (const std::uint8_t* end = row + 3 * (to + 1); end > begin;) {
        const auto* p = static_cast<const std::uint8_t*>(memrchr(begin, MarkerByte, static_cast<std::size_t>(end - begin)));
        if (!p) break;
        // The candidate may be any of a pixel's three bytes.
        const std::ptrdiff_t pixel = (p - begin) / 3;
        if (IsMarker(begin + 3 * pixel)) return from + static_cast<std::int32_t>(pixel);
        end = p;
    }
    return -1;
}

}  // namespace

void TPixelRows::SetSize(std::int32_t Width, std::int32_t Height) {
    if (Width < 0 || Height < 0) throw std::invalid_argument("view size must not be negative");
    const std::int64_t stride = (3 * static_cast<std::int64_t>(Width) + 3) / 4 * 4;
    if (stride > std::numeric_limits<std::int32_t>::max()) throw std::invalid_argument("view too wide");
    Pixels.assign(static_cast<std::size_t>(stride) * static_cast<std::size_t>(Height), 0);
    W = Width;
    H = Height;
    BytesPerRow = static_cast<std::int32_t>(stride);
    NoMarker = true;
    Written = {};
    MarkRows(0, H - 1);
}

void TPixelRows::Fill(std::uint8_t Red, std::uint8_t Green, std::uint8_t Blue) {
    MarkRows(0, H - 1);
    for (std::int32_t y = 0; y < H; ++y) FillPixels(Row(y), 0, W - 1, Red, Green, Blue);
    NoMarker = !IsMarkerColor(Red, Green, Blue) || W == 0 || H == 0;
}

namespace {

// DrawLine's pixels.
void PutLine(TPixelRows& Rows, TPixelPoint P, TPixelPoint Q, std::uint8_t Red, std::uint8_t Green,
             std::uint8_t Blue) {
    const std::int32_t W = Rows.Width(), H = Rows.Height();
    // No clipping: a line with an end off the surface is not drawn at all.
    if (P.X < 0 || P.X >= W || P.Y < 0 || P.Y >= H || Q.X < 0 || Q.X >= W || Q.Y < 0 || Q.Y >= H) return;
    Rows.MarkRows(std::min(P.Y, Q.Y), std::max(P.Y, Q.Y));
    if (Q.X < P.X) std::swap(P, Q);  // step from left to right; a vertical line keeps its order
    const std::int32_t dx = Q.X - P.X;
    const std::int32_t dy = Q.Y - P.Y;
    std::int32_t x = P.X, y = P.Y;
    std::uint8_t* row = TRasterAccess::Row(Rows, y);
    Put(row, x, Red, Green, Blue);

    if (dx == 0 && dy > 0) {  // vertical, downwards
        while (y < Q.Y) Put(TRasterAccess::Row(Rows, ++y), x, Red, Green, Blue);
    } else if (dx == 0) {  // vertical, upwards (or a single point)
        while (y > Q.Y) Put(TRasterAccess::Row(Rows, --y), x, Red, Green, Blue);
    } else if (dy == 0) {  // horizontal: one row
        while (x < Q.X) Put(row, ++x, Red, Green, Blue);
    } else if (dy == dx) {  // diagonal, downwards
        while (x < Q.X) Put(TRasterAccess::Row(Rows, ++y), ++x, Red, Green, Blue);
    } else if (dy == -dx) {  // diagonal, upwards
        while (x < Q.X) Put(TRasterAccess::Row(Rows, --y), ++x, Red, Green, Blue);
    } else if (dy > dx || -dy > dx) {
        // Steep: one pixel a row; x moves only when e > 0, so a tie keeps the
        // column. 64-bit e: 2·dy may exceed 32 bits on a tall surface.
        const std::int32_t stepY = dy > 0 ? 1 : -1;
        const std::int64_t a = dy > 0 ? dy : -static_cast<std::int64_t>(dy);
        const std::int64_t straight = 2 * static_cast<std::int64_t>(dx), step = 2 * (dx - a);
        std::int64_t e = 2 * static_cast<std::int64_t>(dx) - a;
        while (y != Q.Y) {
            y += stepY;
            if (e > 0) {
                ++x;
                e += step;
            } else {
                e += straight;
            }
            Put(TRasterAccess::Row(Rows, y), x, Red, Green, Blue);
        }
    } else {
        // Shallow: one pixel a column; y moves only when e > 0, so a tie keeps
        // the row, and the row's address is fetched again only then.
        const std::int32_t stepY = dy > 0 ? 1 : -1;
        const std::int64_t a = dy > 0 ? dy : -static_cast<std::int64_t>(dy);
        const std::int64_t straight = 2 * a, step = 2 * (a - dx);
        std::int64_t e = 2 * a - dx;
        while (x < Q.X) {
            ++x;
            if (e > 0) {
                y += stepY;
                row = TRasterAccess::Row(Rows, y);
                e += step;
            } else {
                e += straight;
            }
            Put(row, x, Red, Green, Blue);
        }
    }
}

}  // namespace

void DrawLine(TPixelRows& Rows, TPixelPoint P, TPixelPoint Q, std::uint8_t Red, std::uint8_t Green,
              std::uint8_t Blue) {
    PutLine(Rows, P, Q, Red, Green, Blue);
    if (IsMarkerColor(Red, Green, Blue)) TRasterAccess::MayHoldMarker(Rows);
}

void FillTriangleMarker(TPixelRows& Rows, TPixelPoint A, TPixelPoint B, TPixelPoint C, std::uint8_t Red,
                        std::uint8_t Green, std::uint8_t Blue) {
    TTriangleBox box;
    if (!BoxOnSurface(Rows, A, B, C, box)) return;
    const auto [minX, maxX, minY, maxY] = box;
    Rows.MarkRows(minY, maxY);

    // Outline in the marker colour, then fill each row from its first to its
    // last marker pixel; the fill covers the outline too.
    PutLine(Rows, A, B, MarkerColor.R, MarkerColor.G, MarkerColor.B);
    PutLine(Rows, B, C, MarkerColor.R, MarkerColor.G, MarkerColor.B);
    PutLine(Rows, A, C, MarkerColor.R, MarkerColor.G, MarkerColor.B);

    for (std::int32_t y = minY; y <= maxY; ++y) {
        std::uint8_t* row = TRasterAccess::Row(Rows, y);
        const std::int32_t xl = FirstMarker(row, minX, maxX);
        if (xl < 0) continue;
        const std::int32_t xr = LastMarker(row, xl, maxX);
        FillPixels(row, xl, xr, Red, Green, Blue);
    }
    // The outline is covered; only a fill in the marker colour leaves any.
    if (IsMarkerColor(Red, Green, Blue)) TRasterAccess::MayHoldMarker(Rows);
}

void FillTriangle(TPixelRows& Rows, TPixelPoint A, TPixelPoint B, TPixelPoint C, std::uint8_t Red,
                  std::uint8_t Green, std::uint8_t Blue) {
    if (Rows.MarkerFree())
        FillTriangleSpans(Rows, A, B, C, Red, Green, Blue);
    else
        FillTriangleMarker(Rows, A, B, C, Red, Green, Blue);
}
