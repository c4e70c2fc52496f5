// The triangle fill by spans: each row's span straight from the pixels the
// outline's three lines would set, with no outline drawn and no row scanned.
#include <emmintrin.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

#include "RasterAccess.h"

namespace {

// The first and last column of the outline's pixels in each row of the box,
// indexed by the row's distance from the box's top.
struct TRowSpans {
    std::int32_t* Left;
    std::int32_t* Right;
};

inline void Widen(const TRowSpans& Spans, std::int32_t y, std::int32_t First, std::int32_t Last) {
    Spans.Left[y] = std::min(Spans.Left[y], First);
    Spans.Right[y] = std::max(Spans.Right[y], Last);
}

// The pixels PutLine sets from P to Q, taken into Spans instead of drawn,
// row by row and without a branch on the data inside a line. Both ends lie
// in the box, rows counted from its top.
//
// PutLine's octant cases step along the longer axis and move the shorter
// one when its decision variable e > 0. With a = |dy| and i steps taken of
// which m moved, e = 2a(i + 1) - dx - 2dx·m before step i + 1 (shallow), so
// the step moves exactly when m < (2a(i + 1) - dx) / 2dx: after i steps
// m = ceil((2a·i - dx) / 2dx), a·i/dx rounded with halves kept down. Row m
// of a shallow line (counted from P) therefore holds the columns i with
// dx(2m - 1) < 2a·i <= dx(2m + 1): it ends at column floor(dx(2m + 1) / 2a),
// which grows by 2dx / 2a a row, and the next row starts one column on. A
// steep line moves x the same way along its rows, one pixel a row, so its
// decision variable is stepped as PutLine steps it, with a select instead
// of a branch. The vertical, horizontal and diagonal cases are the rows
// they are.
void SpanLine(TPixelPoint P, TPixelPoint Q, const TRowSpans& Spans) {
    if (Q.X < P.X) std::swap(P, Q);  // left to right; a vertical line keeps its order
    const std::int32_t dx = Q.X - P.X;
    const std::int32_t dy = Q.Y - P.Y;
    const std::int32_t stepY = dy > 0 ? 1 : -1;
    const std::int32_t a = dy > 0 ? dy : -dy;  // both ends in the box: no overflow
    std::int32_t x = P.X, y = P.Y;

    if (dy == 0) {  // horizontal (or a single point): one row
        Widen(Spans, y, P.X, Q.X);
    } else if (a >= dx) {
        // Steep, diagonal or vertical: one pixel a row. For the diagonal e
        // stays 0 < e and for the vertical e <= 0, as their own cases go.
        const std::int64_t straight = 2 * static_cast<std::int64_t>(dx), step = 2 * (static_cast<std::int64_t>(dx) - a);
        std::int64_t e = 2 * static_cast<std::int64_t>(dx) - a;
        Widen(Spans, y, x, x);
        for (std::int32_t j = 0; j < a; ++j) {
            y += stepY;
            const bool moves = e > 0;
            x += moves;
            e += moves ? step : straight;
            Widen(Spans, y, x, x);
        }
    } else {
        // Shallow: rows of runs. end = floor(dx(2m + 1) / 2a) for row m, kept
        // as a quotient and a remainder of 2a.
        const std::int64_t twoA = 2 * static_cast<std::int64_t>(a);
        std::int64_t end = dx / twoA, rest = dx % twoA;   // row 0: dx / 2a
        std::int64_t grow = 2 * end, growRest = 2 * rest;  // 2dx / 2a
        if (growRest >= twoA) {
            ++grow;
            growRest -= twoA;
        }
        std::int32_t first = x;
        for (std::int32_t m = 0; m < a; ++m) {
            const std::int32_t last = P.X + static_cast<std::int32_t>(end);
            Widen(Spans, y, first, last);
            first = last + 1;
            y += stepY;
            end += grow;
            rest += growRest;
            const std::int64_t carry = rest >= twoA;
            end += carry;
            rest -= -carry & twoA;
        }
        Widen(Spans, y, first, Q.X);
    }
}

// One colour's bytes, blue, green, red over and over, for writing a run of
// pixels with a few wide stores that may overlap: a store at a byte offset o
// within the run takes the pattern from its byte o mod 3. Word[k] holds the
// eight bytes from pattern byte k; they are formed in registers, so no store
// waits on bytes written just before.
static_assert(std::endian::native == std::endian::little, "a word's first byte is its lowest");
struct TSpanColour {
    std::uint64_t Word[3];
    __m128i Head, Tail;  // 16 bytes from pattern byte 0, and from byte 2
    TSpanColour(std::uint8_t Red, std::uint8_t Green, std::uint8_t Blue) {
        const std::uint64_t b = Blue, g = Green, r = Red;
        const std::uint64_t pixel[3] = {b | g << 8 | r << 16, g | r << 8 | b << 16, r | b << 8 | g << 16};
        for (int k = 0; k < 3; ++k) Word[k] = pixel[k] | pixel[k] << 24 | pixel[k] << 48;
        // Byte 8 of the pattern is byte 2 of a pixel, byte 10 byte 1.
        Head = _mm_set_epi64x(static_cast<long long>(Word[2]), static_cast<long long>(Word[0]));
        Tail = _mm_set_epi64x(static_cast<long long>(Word[1]), static_cast<long long>(Word[2]));
    }
};

// Pixels First..Last of Row (First <= Last) in the colour: n = 3 (Last -
// First + 1) bytes, written by two stores of the largest power of two not
// above n, one at each end (n < 18), or by 16-byte stores 15 bytes apart
// and one more ending at the run's end. Nothing outside the run is touched.
inline void WriteSpan(std::uint8_t* Row, std::int32_t First, std::int32_t Last, const TSpanColour& Colour) {
    std::uint8_t* const p = Row + 3 * static_cast<std::ptrdiff_t>(First);
    const std::size_t n = 3 * static_cast<std::size_t>(Last - First + 1);
    if (n >= 18) {
        std::uint8_t* const tail = p + n - 16;  // at byte offset n - 16, 2 mod 3
        for (std::uint8_t* q = p; q < tail; q += 15) _mm_storeu_si128(reinterpret_cast<__m128i*>(q), Colour.Head);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(tail), Colour.Tail);
    } else if (n >= 9) {  // 9, 12, 15: the second store at offset n - 8, 1 mod 3
        std::memcpy(p, &Colour.Word[0], 8);
        std::memcpy(p + n - 8, &Colour.Word[1], 8);
    } else if (n == 6) {
        const auto head = static_cast<std::uint32_t>(Colour.Word[0]), tail = static_cast<std::uint32_t>(Colour.Word[2]);
        std::memcpy(p, &head, 4);
        std::memcpy(p + 2, &tail, 4);
    } else {  // one pixel
        const auto head = static_cast<std::uint16_t>(Colour.Word[0]), tail = static_cast<std::uint16_t>(Colour.Word[1]);
        std::memcpy(p, &head, 2);
        std::memcpy(p + 1, &tail, 2);
    }
}

// Boxes up to this many rows keep their spans on the stack.
constexpr std::int32_t StackRows = 512;

}  // namespace

void FillTriangleSpans(TPixelRows& Rows, TPixelPoint A, TPixelPoint B, TPixelPoint C, std::uint8_t Red,
                       std::uint8_t Green, std::uint8_t Blue) {
    TTriangleBox box;
    if (!BoxOnSurface(Rows, A, B, C, box)) return;
    Rows.MarkRows(box.minY, box.maxY);
    const std::int32_t top = box.minY, rows = box.maxY - box.minY + 1;

    std::int32_t onStack[2 * StackRows];
    std::vector<std::int32_t> onHeap;
    std::int32_t* left = onStack;
    if (rows > StackRows) {
        onHeap.resize(2 * static_cast<std::size_t>(rows));
        left = onHeap.data();
    }
    std::int32_t* const right = left + rows;
    for (std::int32_t i = 0; i < rows; ++i) {
        left[i] = std::numeric_limits<std::int32_t>::max();
        right[i] = std::numeric_limits<std::int32_t>::min();
    }

    // The outline's three lines, rows counted from the box's top: a line's
    // pixels move with its ends.
    const TPixelPoint a{A.X, A.Y - top}, b{B.X, B.Y - top}, c{C.X, C.Y - top};
    const TRowSpans spans{left, right};
    SpanLine(a, b, spans);
    SpanLine(b, c, spans);
    SpanLine(a, c, spans);

    // The edge from the highest corner to the lowest passes through every
    // row of the box, so every row has a span.
    const TSpanColour colour(Red, Green, Blue);
    for (std::int32_t i = 0; i < rows; ++i)
        if (left[i] <= right[i]) WriteSpan(TRasterAccess::Row(Rows, top + i), left[i], right[i], colour);
    if (IsMarkerColor(Red, Green, Blue)) TRasterAccess::MayHoldMarker(Rows);
}
