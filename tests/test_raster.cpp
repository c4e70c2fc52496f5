/*
 * Checks the rasteriser behind TDraw3D and TPixelRows by comparing drawn lines and filled
 * triangles, pixel by pixel, with hand-traced expectations in every end or corner order. The
 * SurfaceTest fixture keeps one 500 x 500 view, clears it to a background and reads its stored
 * bytes back in blue, green, red order. Painted gathers every pixel that differs from the
 * background, so stray writes anywhere on the surface fail a test. The written-row band each
 * drawing call leaves is checked against the rows actually painted. The span fill is compared byte
 * for byte with the marker fill, in which pixels of the marker colour count as outline, and the
 * automatic choice must match the marker fill in every case.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <ostream>
#include <cstdint>
#include <limits>
#include <random>
#include <utility>
#include <vector>

#include "Draw3D.h"

// Found beside TRowBand, in the global namespace, by GoogleTest's messages.
static void PrintTo(const TRowBand& band, std::ostream* out) {
    *out << "rows " << band.First << " to " << band.Last;
}

namespace {

using Pixel = std::pair<int, int>;  // column, row
using PixelSet = std::vector<Pixel>;

// Takes the set by value and returns it sorted, so expected pixels can be listed in any order and
// still compare equal to Painted's sorted result.
PixelSet Sorted(PixelSet set) {
    std::sort(set.begin(), set.end());
    return set;
}

// The default background, set by SetUp; tests with other backgrounds pass them to Clear and
// Painted explicitly.
constexpr TColor White{255, 255, 255};
// Differs from White in every channel and from the marker colour, so painted pixels are told apart
// from the background and never count as outline.
constexpr TColor Paint{10, 20, 30};

class SurfaceTest : public testing::Test {
protected:
    // Every test starts on a white 500 x 500 surface; tests that draw more than once call Clear
    // again between drawings.
    void SetUp() override { Clear(White); }

    void Clear(TColor c) {
        // The size is set on every clear, so each case sees the same 500 x 500 surface whatever
        // ran before it.
        view.SetViewSize(500, 500);
        view.ClearView(c.R, c.G, c.B);
    }

    // Pixel x of row y is three bytes starting at offset 3 * x, stored blue, green, red, so p[2]
    // is red; there is no bounds check, and callers keep x and y on the surface.
    TColor At(int x, int y) const {
        const std::uint8_t* p = view.ScanLine(y) + 3 * x;
        return {p[2], p[1], p[0]};
    }

    // Writes the three bytes in the same blue, green, red order, bypassing the drawing calls; the
    // marker tests use it to plant marker pixels and loose bytes of 254.
    void Set(int x, int y, TColor c) {
        std::uint8_t* p = view.ScanLine(y) + 3 * x;
        p[0] = c.B;
        p[1] = c.G;
        p[2] = c.R;
    }

    // Channel-by-channel equality, since TColor is compared here without relying on an operator of
    // its own.
    static bool Same(TColor a, TColor b) { return a.R == b.R && a.G == b.G && a.B == b.B; }

    // Every pixel of the surface that is not the background, sorted; each of
    // them must have the colour expected.
    PixelSet Painted(TColor background, TColor expected) const {
        PixelSet set;
        // A row-major scan of the whole surface; a pixel that is neither background nor the
        // expected colour is still collected, and it fails the EXPECT below with its position.
        for (int y = 0; y < view.ViewHeight(); ++y)
            for (int x = 0; x < view.ViewWidth(); ++x)
                if (!Same(At(x, y), background)) {
                    set.emplace_back(x, y);
                    EXPECT_TRUE(Same(At(x, y), expected)) << "pixel " << x << ", " << y;
                }
        // The scan visits pixels row by row, while pairs sort by column first, so the set is
        // re-sorted to match Sorted's order.
        std::sort(set.begin(), set.end());
        return set;
    }

    // The view under test; its ScanLine gives the rows At and Set work on directly.
    TDraw3D view;
};

// The band from the first to the last row of Pixels; empty for none.
TRowBand RowsOf(const PixelSet& pixels) {
    // The min and max below only work if a default TRowBand has First above every row and Last
    // below every row; with no pixels that default band is returned unchanged.
    TRowBand band;
    for (const auto& [x, y] : pixels) {
        band.First = std::min(band.First, y);
        band.Last = std::max(band.Last, y);
    }
    return band;
}


// ---------------------------------------------------------------- lines

struct LineCase {
    // Printed by SCOPED_TRACE so a failure names the case.
    const char* name;
    // The two ends, drawn once as p to q and once reversed.
    TPixelPoint p, q;
    // The pixels the line must set, in any order.
    PixelSet pixels;
};

// The pixels (0, 0) to (n - 1, n - 1); Diagonal(3) gives (0, 0), (1, 1) and (2, 2).
PixelSet Diagonal(int n) {
    PixelSet set;
    for (int k = 0; k < n; ++k) set.emplace_back(k, k);
    return set;
}

// Ties decide several rows: for (0, 0) to (4, 2), column 1 lies at row 0.5 and takes row 0, and
// column 3 lies at row 1.5 and takes row 1, the rows nearer the left end; the steep ties at row 1
// take column 0. Because each case is also drawn reversed, a tie must resolve the same way
// whichever end comes first.
const LineCase LineCases[] = {
    {"one point", {3, 3}, {3, 3}, {{3, 3}}},
    {"vertical", {2, 3}, {2, 0}, {{2, 3}, {2, 2}, {2, 1}, {2, 0}}},
    {"horizontal", {7, 1}, {2, 1}, {{2, 1}, {3, 1}, {4, 1}, {5, 1}, {6, 1}, {7, 1}}},
    {"diagonal down", {1, 1}, {4, 4}, {{1, 1}, {2, 2}, {3, 3}, {4, 4}}},
    {"diagonal up", {0, 3}, {3, 0}, {{0, 3}, {1, 2}, {2, 1}, {3, 0}}},
    {"shallow down, two ties", {0, 0}, {4, 2}, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}}},
    {"shallow up, two ties", {0, 2}, {4, 0}, {{0, 2}, {1, 2}, {2, 1}, {3, 1}, {4, 0}}},
    {"shallow down", {0, 0}, {6, 4}, {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 3}, {5, 3}, {6, 4}}},
    {"steep down, tie", {0, 0}, {1, 2}, {{0, 0}, {0, 1}, {1, 2}}},
    {"steep up, tie", {0, 2}, {1, 0}, {{0, 2}, {0, 1}, {1, 0}}},
    {"steep down", {0, 0}, {2, 6}, {{0, 0}, {0, 1}, {1, 2}, {1, 3}, {1, 4}, {2, 5}, {2, 6}}},
    {"steep up", {0, 6}, {2, 0}, {{0, 6}, {0, 5}, {1, 4}, {1, 3}, {1, 2}, {2, 1}, {2, 0}}},
    {"shallow far from the origin", {490, 497}, {499, 499},
     {{490, 497}, {491, 497}, {492, 497}, {493, 498}, {494, 498}, {495, 498}, {496, 498}, {497, 499}, {498, 499},
      {499, 499}}},
    {"main diagonal", {499, 499}, {0, 0}, Diagonal(500)},
};

// The same expected pixels serve both directions, which proves the drawing does not depend on the
// order of the ends.
TEST_F(SurfaceTest, LinesSetTheSamePixelsWhicheverEndComesFirst) {
    for (const LineCase& c : LineCases) {
        for (const bool reversed : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.name << (reversed ? ", reversed" : ""));
            // Cleared per direction, so the reversed drawing cannot pass on pixels the first one
            // left behind.
            Clear(White);
            TPixelPoint p = c.p, q = c.q;
            if (reversed) std::swap(p, q);
            view.DrawLine(p, q, Paint.R, Paint.G, Paint.B);
            EXPECT_EQ(Painted(White, Paint), Sorted(c.pixels));
        }
    }
}

// Column or row 500 is one past the last on this surface, and -1 is one before the first; the last
// case pairs INT_MIN with INT_MAX, whose differences from the other end overflow int. INT_MIN is
// written as -2147483647 - 1 because the literal 2147483648 does not fit an int.
TEST_F(SurfaceTest, LineWithAnEndOffTheSurfaceIsNotDrawnAtAll) {
    const std::pair<TPixelPoint, TPixelPoint> cases[] = {
        {{0, 0}, {500, 0}}, {{0, 0}, {0, 500}}, {{-1, 5}, {5, 5}}, {{5, -1}, {5, 5}},
        {{500, 500}, {499, 499}}, {{10, 10}, {-2147483647 - 1, 2147483647}},
    };
    // The surface is never cleared inside the loop: nothing may ever be painted, so a stray pixel
    // from one case also fails every later one.
    for (const auto& [p, q] : cases) {
        for (const bool reversed : {false, true}) {
            SCOPED_TRACE(testing::Message() << p.X << "," << p.Y << " to " << q.X << "," << q.Y
                                            << (reversed ? ", reversed" : ""));
            if (reversed)
                view.DrawLine(q, p, Paint.R, Paint.G, Paint.B);
            else
                view.DrawLine(p, q, Paint.R, Paint.G, Paint.B);
            // Painted also checks each changed pixel's colour, but here any pixel at all fails the
            // test.
            EXPECT_TRUE(Painted(White, Paint).empty());
        }
    }
}

// ------------------------------------------------------------ triangles

// The corners of (1, 1), (8, 3), (3, 8) and each row's first and last column.
const std::array<TPixelPoint, 3> Corners{{{1, 1}, {8, 3}, {3, 8}}};
// One row of the expected fill: row y from column first to column last, both inclusive.
struct RowSpan { int y, first, last; };
// Traced from the edges: on row 5 the edge from (1, 1) to (3, 8) lies at column 2.14 and the edge
// from (8, 3) to (3, 8) at column 6, giving columns 2 to 6.
const std::vector<RowSpan> RowSpans{{1, 1, 2}, {2, 1, 6}, {3, 2, 8}, {4, 2, 7}, {5, 2, 6}, {6, 2, 5}, {7, 3, 4}, {8, 3, 3}};

// Expands each span into its pixels and sorts them, in the form Painted returns.
PixelSet FromSpans(const std::vector<RowSpan>& spans) {
    PixelSet set;
    for (const RowSpan& s : spans)
        for (int x = s.first; x <= s.last; ++x) set.emplace_back(x, s.y);
    return Sorted(set);
}

// Calls f with the corners in each of their six orders.
template <class F>
void ForEachOrder(std::array<TPixelPoint, 3> corners, F f) {
    // Starting from the sorted order 0, 1, 2, next_permutation visits all six orders and returns
    // false after 2, 1, 0, which ends the loop.
    std::array<int, 3> order{0, 1, 2};
    do {
        // The trace prints the order as digits, such as "order 120", so a failing order can be
        // recognised.
        SCOPED_TRACE(testing::Message() << "order " << order[0] << order[1] << order[2]);
        f(corners[order[0]], corners[order[1]], corners[order[2]]);
    } while (std::next_permutation(order.begin(), order.end()));
}

TEST_F(SurfaceTest, TriangleFillsTheSameRowsInEveryCornerOrder) {
    const PixelSet expected = FromSpans(RowSpans);
    // The second background shows that the fill does not rely on a white surface around the
    // triangle.
    for (const TColor background : {White, TColor{1, 2, 3}}) {
        ForEachOrder(Corners, [&](TPixelPoint a, TPixelPoint b, TPixelPoint c) {
            // Cleared for each order so that each fill is judged on its own.
            Clear(background);
            view.FillTriangle(a, b, c, Paint.R, Paint.G, Paint.B);
            EXPECT_EQ(Painted(background, Paint), expected);
        });
    }
}

// In each case most of the triangle lies on the surface, yet one corner is off it, so its bounding
// box leaves the surface and nothing may be painted.
TEST_F(SurfaceTest, TriangleWhoseBoxLeavesTheSurfaceIsNotPaintedAtAll) {
    const std::array<TPixelPoint, 3> cases[] = {
        {{{0, 0}, {500, 10}, {10, 20}}},    // a corner on column W
        {{{0, 0}, {10, 500}, {20, 10}}},    // a corner on row H
        {{{-1, 5}, {10, 10}, {5, 20}}},     // a negative column
        {{{5, 5}, {10, -1}, {5, 20}}},      // a negative row
    };
    // As with the lines off the surface, no clear is needed: any pixel painted by one case fails
    // every case after it.
    for (const auto& corners : cases) {
        ForEachOrder(corners, [&](TPixelPoint a, TPixelPoint b, TPixelPoint c) {
            view.FillTriangle(a, b, c, Paint.R, Paint.G, Paint.B);
            EXPECT_TRUE(Painted(White, Paint).empty());
        });
    }
}

// The triangle reaches column 499 and row 499, the last ones; its pixels are those with x + y <=
// 499, so row 0 is 500 pixels wide and row 499 holds only column 0.
TEST_F(SurfaceTest, TriangleReachingTheLastColumnAndRowIsPainted) {
    PixelSet expected;
    for (int y = 0; y < 500; ++y)
        for (int x = 0; x + y <= 499; ++x) expected.emplace_back(x, y);
    // Sorted by hand, since the loops emit pixels row by row.
    std::sort(expected.begin(), expected.end());
    ForEachOrder({{{0, 0}, {499, 0}, {0, 499}}}, [&](TPixelPoint a, TPixelPoint b, TPixelPoint c) {
        Clear(White);
        view.FillTriangle(a, b, c, Paint.R, Paint.G, Paint.B);
        EXPECT_EQ(Painted(White, Paint), expected);
    });
}

// Triangles with no area paint their outline only: every corner, and the line between the outer
// corners.
TEST_F(SurfaceTest, DegenerateTrianglesNeedNoSpecialCase) {
    struct Case {
        const char* name;
        std::array<TPixelPoint, 3> corners;
        PixelSet pixels;
    };
    // "two equal corners" gives the same five pixels, ties included, as the line case "shallow
    // down, two ties", since the fill meets the same edge.
    const Case cases[] = {
        {"one row", {{{0, 0}, {5, 0}, {9, 0}}},
         {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {6, 0}, {7, 0}, {8, 0}, {9, 0}}},
        {"one point", {{{4, 4}, {4, 4}, {4, 4}}}, {{4, 4}}},
        {"one column", {{{3, 2}, {3, 6}, {3, 4}}}, {{3, 2}, {3, 3}, {3, 4}, {3, 5}, {3, 6}}},
        {"one diagonal", {{{0, 0}, {2, 2}, {5, 5}}}, Diagonal(6)},
        {"two equal corners", {{{0, 0}, {4, 2}, {0, 0}}}, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The third corner is named d because c already names the case.
        ForEachOrder(c.corners, [&](TPixelPoint a, TPixelPoint b, TPixelPoint d) {
            Clear(White);
            view.FillTriangle(a, b, d, Paint.R, Paint.G, Paint.B);
            EXPECT_EQ(Painted(White, Paint), Sorted(c.pixels));
        });
    }
}

// The marker pixel at (8, 5) lies inside the box, columns 1 to 8, but right of row 5's span; the
// fill treats it as outline, paints columns 7 and 8 as well, and repaints the marker pixel itself
// in Paint.
TEST_F(SurfaceTest, MarkerPixelAlreadyInTheBoxCountsAsOutline) {
    std::vector<RowSpan> spans = RowSpans;
    // RowSpans[4] is row 5; every other row fills as on a clear surface.
    spans[4].last = 8;  // row 5 reaches the marker at column 8
    const PixelSet expected = FromSpans(spans);
    ForEachOrder(Corners, [&](TPixelPoint a, TPixelPoint b, TPixelPoint c) {
        Clear(White);
        // The marker is planted after Clear, since Clear repaints the whole surface.
        Set(8, 5, MarkerColor);
        view.FillTriangle(a, b, c, Paint.R, Paint.G, Paint.B);
        EXPECT_EQ(Painted(White, Paint), expected);
    });
}

TEST_F(SurfaceTest, MarkerBytesThatDoNotMakeAPixelAreNotOutline) {
    // Bytes of 254 that straddle two pixels, or fill only part of one, lie
    // left and right of rows 5 and 6; the rows fill as on a clear surface.
    ForEachOrder(Corners, [&](TPixelPoint a, TPixelPoint b, TPixelPoint c) {
        Clear(White);
        Set(7, 5, TColor{254, 254, 1});  // stored blue 1, green 254, red 254
        Set(8, 5, TColor{1, 1, 254});    // stored blue 254: a triple across the two
        Set(1, 6, TColor{1, 254, 254});  // two bytes of 254 in one pixel
        view.FillTriangle(a, b, c, Paint.R, Paint.G, Paint.B);
        // Only rows 5 and 6, columns 0 to 9, are checked; the planted pixels at columns 7 and 8 of
        // row 5 and column 1 of row 6 lie outside the spans, so they must stay unpainted, and any
        // other column must match the span exactly.
        for (const RowSpan& s : {RowSpans[4], RowSpans[5]}) {
            SCOPED_TRACE(s.y);
            for (int x = 0; x < 10; ++x)
                EXPECT_EQ(Same(At(x, s.y), Paint), x >= s.first && x <= s.last) << "column " << x;
        }
    });
}

TEST_F(SurfaceTest, MarkerOutsideTheBoxIsLeftAlone) {
    // The box ends at column 8, so the marker at column 9 is outside it.
    Set(9, 5, MarkerColor);  // one column right of the box
    view.FillTriangle(Corners[0], Corners[1], Corners[2], Paint.R, Paint.G, Paint.B);
    // The marker pixel is untouched, column 7 stays white, since the marker outside the box is
    // never treated as outline, and column 6 ends the span as usual.
    EXPECT_TRUE(Same(At(9, 5), MarkerColor));
    EXPECT_TRUE(Same(At(7, 5), White));
    EXPECT_TRUE(Same(At(6, 5), Paint));
}

// ---------------------------------------------------------- written rows

TEST(WrittenRows, SizingAndFillingMarkEveryRowAndTakingEmptiesTheBand) {
    // Bands are inclusive: a height of 5 marks rows 0 to 4.
    TPixelRows rows;
    rows.SetSize(7, 5);
    EXPECT_EQ(rows.TakeWrittenRows(), (TRowBand{0, 4}));
    // Taking the band resets it, so a second take right away is empty.
    EXPECT_TRUE(rows.TakeWrittenRows().Empty());
    rows.Fill(1, 2, 3);
    EXPECT_EQ(rows.TakeWrittenRows(), (TRowBand{0, 4}));
    rows.MarkRows(3, 3);
    rows.MarkRows(1, 2);
    // Marks of rows 3 to 3 and 1 to 2 merge into the single band 1 to 3.
    EXPECT_EQ(rows.TakeWrittenRows(), (TRowBand{1, 3})) << "marks add up to one band";
    rows.SetSize(0, 0);
    // A surface of no rows has no band at all.
    EXPECT_TRUE(rows.TakeWrittenRows().Empty());
}

// A window repaints only the band, so it must hold every painted row; it
// need hold no more, since the painting marks a line or a box at a time.
TEST_F(SurfaceTest, LinesAndTrianglesMarkTheRowsTheyPaint) {
    // The band is taken once before painting, so that it holds only the marks of this one call;
    // when nothing is painted, both sides are empty bands.
    auto check = [&](auto paint) {
        Clear(White);
        view.Pixels().TakeWrittenRows();
        paint();
        EXPECT_EQ(view.Pixels().TakeWrittenRows(), RowsOf(Painted(White, Paint)));
    };
    for (const LineCase& c : LineCases) {
        SCOPED_TRACE(c.name);
        // Both directions of every line case, as the band must not depend on the order of the
        // ends.
        check([&] { view.DrawLine(c.p, c.q, Paint.R, Paint.G, Paint.B); });
        check([&] { view.DrawLine(c.q, c.p, Paint.R, Paint.G, Paint.B); });
    }
    // A line ending on row 500, off the surface, paints nothing, so it must mark nothing either.
    check([&] { view.DrawLine({10, 10}, {10, 500}, Paint.R, Paint.G, Paint.B); });
    // The classic triangle, the half-surface triangle, a one-row triangle, a single point and a
    // triangle whose box leaves the surface.
    const std::array<TPixelPoint, 3> triangles[] = {
        Corners,
        {{{0, 0}, {499, 0}, {0, 499}}},
        {{{0, 7}, {5, 7}, {9, 7}}},
        {{{4, 4}, {4, 4}, {4, 4}}},
        {{{0, 0}, {10, 500}, {20, 10}}},  // off the surface: nothing painted, nothing marked
    };
    for (const auto& corners : triangles)
        ForEachOrder(corners, [&](TPixelPoint a, TPixelPoint b, TPixelPoint c) {
            check([&] { view.FillTriangle(a, b, c, Paint.R, Paint.G, Paint.B); });
        });
}

// ------------------------------------ spans against the marker method

// The two ways of filling a triangle, on surfaces of their own.
enum class Method { Marker, Spans, Auto };

// Dispatches to one of the three free fill functions; Auto goes through FillTriangle, which
// chooses between the other two.
void Fill(Method m, TPixelRows& rows, TPixelPoint a, TPixelPoint b, TPixelPoint c, TColor colour) {
    switch (m) {
        case Method::Marker: return FillTriangleMarker(rows, a, b, c, colour.R, colour.G, colour.B);
        case Method::Spans: return FillTriangleSpans(rows, a, b, c, colour.R, colour.G, colour.B);
        case Method::Auto: return FillTriangle(rows, a, b, c, colour.R, colour.G, colour.B);
    }
}

// Every byte of every row, the padding included.
std::vector<std::uint8_t> Bytes(const TPixelRows& rows) {
    std::vector<std::uint8_t> bytes;
    // Stride bytes a row, not 3 * width, so a write into the padding after the last pixel also
    // shows as a difference.
    for (int y = 0; y < rows.Height(); ++y) bytes.insert(bytes.end(), rows.ScanLine(y), rows.ScanLine(y) + rows.Stride());
    return bytes;
}

TPixelRows Surface(int width, int height, TColor background) {
    TPixelRows rows;
    // Sizing comes first, since Fill paints the rows the surface already has.
    rows.SetSize(width, height);
    rows.Fill(background.R, background.G, background.B);
    return rows;
}

using Triangle = std::array<TPixelPoint, 3>;

// A triangle filled by both methods on two equal surfaces gives equal bytes,
// in each of the six corner orders; Before paints the same on both first.
template <class F>
void ExpectBothMethodsAgree(const Triangle& t, int width, int height, TColor background, F before) {
    ForEachOrder(t, [&](TPixelPoint a, TPixelPoint b, TPixelPoint c) {
        // Two fresh surfaces for each order, so that neither fill sees what an earlier order
        // painted.
        TPixelRows marker = Surface(width, height, background), spans = Surface(width, height, background);
        before(marker);
        before(spans);
        // Both methods are compared only where the surface holds no marker colour, since there the
        // marker method has no extra outline to find.
        ASSERT_TRUE(spans.MarkerFree());
        FillTriangleMarker(marker, a, b, c, Paint.R, Paint.G, Paint.B);
        FillTriangleSpans(spans, a, b, c, Paint.R, Paint.G, Paint.B);
        // Whole surfaces, padding included, must match byte for byte.
        ASSERT_EQ(Bytes(spans), Bytes(marker));
    });
}

void ExpectBothMethodsAgree(const Triangle& t, int width = 60, int height = 50) {
    // The third background has two channels of 254 in each pixel but is not the marker colour, so
    // the marker method must not mistake it for outline.
    for (const TColor background : {White, TColor{1, 2, 3}, TColor{254, 254, 1}}) {
        ExpectBothMethodsAgree(t, width, height, background, [](TPixelRows&) {});
        // Over a triangle painted before, in another colour.
        ExpectBothMethodsAgree(t, width, height, background, [&](TPixelRows& rows) {
            // The earlier triangle is placed from the surface's own size, so it overlaps the
            // tested one on surfaces of any size.
            FillTriangleMarker(rows, {2, 3}, {width - 5, height / 2}, {width / 3, height - 2}, 90, 80, 70);
        });
    }
}

TEST(FillMethods, SpansAndMarkerAgreeOnATableOfTriangles) {
    const int W = 60, H = 50;
    // The extremes of int32 test the box and edge arithmetic where differences between corners
    // overflow.
    const std::int32_t Min = std::numeric_limits<std::int32_t>::min(), Max = std::numeric_limits<std::int32_t>::max();
    const struct {
        const char* name;
        Triangle corners;
    } table[] = {
        {"the classic example", {{{1, 1}, {8, 3}, {3, 8}}}},
        {"the whole surface", {{{0, 0}, {W - 1, 0}, {0, H - 1}}}},
        {"the other half", {{{W - 1, H - 1}, {W - 1, 0}, {0, H - 1}}}},
        {"flat top", {{{5, 5}, {40, 5}, {20, 30}}}},
        {"flat bottom", {{{20, 5}, {5, 30}, {40, 30}}}},
        {"every octant from the centre", {{{30, 25}, {59, 0}, {0, 49}}}},
        {"shallow and steep", {{{0, 10}, {59, 20}, {31, 49}}}},
        {"diagonals", {{{10, 10}, {30, 30}, {50, 10}}}},
        {"a diagonal and a vertical", {{{10, 10}, {30, 30}, {10, 30}}}},
        {"ties in every edge", {{{0, 0}, {4, 2}, {2, 6}}}},
        {"one point", {{{4, 4}, {4, 4}, {4, 4}}}},
        {"one row", {{{0, 0}, {5, 0}, {9, 0}}}},
        {"one column", {{{3, 2}, {3, 6}, {3, 4}}}},
        {"one diagonal", {{{0, 0}, {2, 2}, {5, 5}}}},
        {"two equal corners", {{{0, 0}, {4, 2}, {0, 0}}}},
        {"collinear shallow", {{{0, 3}, {20, 10}, {40, 17}}}},
        {"collinear steep", {{{3, 0}, {10, 20}, {17, 40}}}},
        {"nearly collinear", {{{0, 0}, {30, 11}, {59, 21}}}},
        {"thin and shallow", {{{0, 20}, {59, 21}, {30, 20}}}},
        {"thin and steep", {{{20, 0}, {21, 49}, {20, 25}}}},
        {"a sliver across the surface", {{{0, 0}, {59, 49}, {58, 49}}}},
        {"two pixels", {{{7, 7}, {8, 7}, {7, 7}}}},
        {"a pixel and its neighbour below", {{{7, 7}, {7, 8}, {8, 8}}}},
        {"a corner on column W", {{{0, 0}, {W, 10}, {10, 20}}}},
        {"a corner on row H", {{{0, 0}, {10, H}, {20, 10}}}},
        {"a negative column", {{{-1, 5}, {10, 10}, {5, 20}}}},
        {"a negative row", {{{5, 5}, {10, -1}, {5, 20}}}},
        {"far off the surface", {{{Min, Min}, {Max, 3}, {3, Max}}}},
        {"all off the surface", {{{Min, Max}, {Max, Min}, {Max, Max}}}},
    };
    // The trace names the case, and ForEachOrder adds the corner order and background.
    for (const auto& t : table) {
        SCOPED_TRACE(t.name);
        ExpectBothMethodsAgree(t.corners, W, H);
    }
}

// 8 x 8 = 64 points give 64^3 = 262,144 ordered triples, each filled by both methods on a white 6
// x 6 surface.
TEST(FillMethods, SpansAndMarkerAgreeOnEveryTriangleOfASmallGrid) {
    // All ordered triples of the points -1..6 x -1..6 on a 6 x 6 surface:
    // every edge direction and tie that fits, every degenerate triangle and
    // boxes leaving the surface on each side.
    std::vector<TPixelPoint> points;
    for (int y = -1; y <= 6; ++y)
        for (int x = -1; x <= 6; ++x) points.push_back({x, y});
    TPixelRows marker, spans;
    marker.SetSize(6, 6);
    spans.SetSize(6, 6);
    int painted = 0;
    for (const TPixelPoint& a : points)
        for (const TPixelPoint& b : points)
            for (const TPixelPoint& c : points) {
                // Both surfaces are repainted white for every triple, as neither fill may see an
                // earlier one.
                marker.Fill(255, 255, 255);
                spans.Fill(255, 255, 255);
                FillTriangleMarker(marker, a, b, c, Paint.R, Paint.G, Paint.B);
                FillTriangleSpans(spans, a, b, c, Paint.R, Paint.G, Paint.B);
                if (Bytes(spans) != Bytes(marker)) {
                    ADD_FAILURE() << "corners " << a.X << "," << a.Y << " " << b.X << "," << b.Y << " " << c.X << ","
                                  << c.Y;
                    // Stops at the first mismatch, so a fault reports one triple, not thousands.
                    return;
                }
                // Counts the triples whose fill changed the surface.
                painted += Bytes(spans) != Bytes(Surface(6, 6, White));
            }
    // 36 of the 64 points lie on the surface, so 36^3 = 46,656 triples have every corner on it; a
    // corner at -1 or 6 puts the box off the surface, so the count shows that exactly the
    // on-surface triples paint something.
    EXPECT_EQ(painted, 36 * 36 * 36) << "every triple of points on the surface is painted";
}

TEST(FillMethods, SpansOfALineAreItsPixels) {
    // The triangle A B B is the line A B filled row by row; a line has one
    // run of pixels a row, so it paints exactly DrawLine's pixels: every
    // line between two points of a 12 x 12 surface, and longer ones.
    auto expectLines = [](int width, int height, const std::vector<std::pair<TPixelPoint, TPixelPoint>>& lines) {
        TPixelRows drawn, spans;
        drawn.SetSize(width, height);
        spans.SetSize(width, height);
        for (const auto& [p, q] : lines) {
            drawn.Fill(255, 255, 255);
            spans.Fill(255, 255, 255);
            DrawLine(drawn, p, q, Paint.R, Paint.G, Paint.B);
            // The corners p, q, q make a triangle with no area along the line from p to q.
            FillTriangleSpans(spans, p, q, q, Paint.R, Paint.G, Paint.B);
            if (Bytes(spans) != Bytes(drawn)) {
                ADD_FAILURE() << "line " << p.X << "," << p.Y << " to " << q.X << "," << q.Y;
                return;
            }
        }
    };
    std::vector<std::pair<TPixelPoint, TPixelPoint>> lines;
    // All 144 x 144 = 20,736 ordered pairs of points of the 12 x 12 surface, equal pairs included.
    for (int ax = 0; ax < 12; ++ax)
        for (int ay = 0; ay < 12; ++ay)
            for (int bx = 0; bx < 12; ++bx)
                for (int by = 0; by < 12; ++by) lines.push_back({{ax, ay}, {bx, by}});
    expectLines(12, 12, lines);

    // A fixed seed draws the same 1,000 longer lines on every run.
    std::mt19937 random(7);
    std::uniform_int_distribution<int> column(0, 199), row(0, 149);
    lines.clear();
    for (int i = 0; i < 1000; ++i) lines.push_back({{column(random), row(random)}, {column(random), row(random)}});
    expectLines(200, 150, lines);
}

TEST(FillMethods, BoxesTallerThanTheStackBufferAgree) {
    // Boxes up to 1,500 rows tall on a 40 x 1,500 surface, with long steep edges.
    const Triangle cases[] = {
        {{{0, 0}, {39, 1499}, {20, 700}}},
        {{{39, 0}, {0, 1499}, {0, 3}}},
        {{{5, 10}, {6, 1400}, {30, 600}}},
    };
    for (const Triangle& t : cases) ExpectBothMethodsAgree(t, 40, 1500, White, [](TPixelRows&) {});
}

TEST(FillMethods, RunsOfEveryLengthTouchNothingBeyondThem) {
    // Rows of one pixel to a whole row's width from each start column, in
    // a colour and a grey, over bytes that differ from both.
    for (const TColor colour : {Paint, TColor{7, 7, 7}})
        for (int first = 0; first < 4; ++first)
            for (int last = first; last < 64; ++last) {
                SCOPED_TRACE(testing::Message() << "columns " << first << " to " << last);
                // The background's three bytes differ from each other and from both colours, so
                // any byte written beyond the run shows.
                TPixelRows marker = Surface(64, 3, TColor{0xA5, 0x5A, 0xC3}),
                           spans = Surface(64, 3, TColor{0xA5, 0x5A, 0xC3});
                // The corners first, last, first make a one-row triangle on row 1: the run from
                // column first to column last; rows 0 and 2 and the padding must stay untouched.
                FillTriangleMarker(marker, {first, 1}, {last, 1}, {first, 1}, colour.R, colour.G, colour.B);
                FillTriangleSpans(spans, {first, 1}, {last, 1}, {first, 1}, colour.R, colour.G, colour.B);
                ASSERT_EQ(Bytes(spans), Bytes(marker));
            }
}

// A long sequence of triangles of every size, some off the surface, some in
// the marker colour: the automatic choice paints what the marker method
// paints after every triangle, and so does the span method as long as the
// picture holds no marker colour.
TEST(FillMethods, TrianglesInSequenceAgreeAfterEveryOne) {
    // A fixed seed repeats the same 6,000 triangles on every run.
    std::mt19937 random(2024);
    const int W = 96, H = 72;
    for (const bool markerColours : {false, true}) {
        SCOPED_TRACE(markerColours ? "with marker colours" : "without marker colours");
        TPixelRows marker = Surface(W, H, White), spans = Surface(W, H, White), automatic = Surface(W, H, White);
        std::uniform_int_distribution<int> size(0, 3), channel(0, 255), percent(0, 99);
        int markerTriangles = 0;
        for (int i = 0; i < 6000; ++i) {
            // The reach picks the size class; corners may lie up to a quarter of it beyond each
            // side, and the other two lie within the reach of the first.
            const int reach = std::array{3, 12, 40, 120}[size(random)];
            std::uniform_int_distribution<int> cx(-reach / 4, W - 1 + reach / 4), cy(-reach / 4, H - 1 + reach / 4),
                d(-reach, reach);
            const TPixelPoint a{cx(random), cy(random)};
            const TPixelPoint b{a.X + d(random), a.Y + d(random)}, c{a.X + d(random), a.Y + d(random)};
            TColor colour{static_cast<std::uint8_t>(channel(random)), static_cast<std::uint8_t>(channel(random)),
                          static_cast<std::uint8_t>(channel(random))};
            // One triangle in ten is a grey, with all three channels equal.
            if (percent(random) < 10) colour = TColor{colour.R, colour.R, colour.R};  // a grey
            // Without marker colours, a random colour that happens to be the marker colour gets
            // blue 253 instead, keeping the picture free of it; with them, about 3 in 100
            // triangles are in the marker colour, and only these are counted.
            if (IsMarkerColor(colour.R, colour.G, colour.B) || (markerColours && percent(random) < 3)) {
                if (!markerColours) colour.B = 253;
                else colour = MarkerColor;
                markerTriangles += markerColours;
            }
            Fill(Method::Marker, marker, a, b, c, colour);
            Fill(Method::Auto, automatic, a, b, c, colour);
            // Checked after every triangle, so a failure names the first triangle that differs.
            ASSERT_EQ(Bytes(automatic), Bytes(marker)) << "triangle " << i;
            // The span method runs only in the pass without marker colours, where it must match
            // the marker method on its own.
            if (!markerColours) {
                Fill(Method::Spans, spans, a, b, c, colour);
                ASSERT_EQ(Bytes(spans), Bytes(marker)) << "triangle " << i;
            }
        }
        if (markerColours) {
            // About 180 of the 6,000 triangles are expected in the marker colour, so more than 100
            // shows the pass really used it.
            EXPECT_GT(markerTriangles, 100);
            EXPECT_FALSE(automatic.MarkerFree());
        } else {
            EXPECT_TRUE(automatic.MarkerFree()) << "the automatic choice stayed with the spans";
        }
    }
}

// Where the picture does hold the marker colour, spans alone would paint
// something else: the marker pixels count as outline for the classic fill.
TEST(FillMethods, MarkerColourInThePictureTurnsTheChoiceToTheMarkerMethod) {
    const Triangle t{{{1, 1}, {8, 3}, {3, 8}}};
    struct Case {
        const char* name;
        // Each case puts the marker colour into the picture by another route, the last one by
        // writing through a row obtained from ScanLine.
        void (*before)(TPixelRows&);
    };
    const Case cases[] = {
        {"cleared to the marker colour", [](TPixelRows& r) { r.Fill(254, 254, 254); }},
        {"a triangle in the marker colour",
         [](TPixelRows& r) { FillTriangle(r, {8, 0}, {9, 9}, {8, 9}, 254, 254, 254); }},
        {"a line in the marker colour", [](TPixelRows& r) { DrawLine(r, {8, 0}, {8, 9}, 254, 254, 254); }},
        {"a pixel written through a row", [](TPixelRows& r) {
             std::uint8_t* p = r.ScanLine(5) + 3 * 8;
             p[0] = p[1] = p[2] = 254;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TPixelRows marker = Surface(12, 12, White), spans = Surface(12, 12, White), automatic = Surface(12, 12, White);
        for (TPixelRows* r : {&marker, &spans, &automatic}) c.before(*r);
        // Each route must clear MarkerFree before any triangle is filled.
        EXPECT_FALSE(automatic.MarkerFree());
        FillTriangleMarker(marker, t[0], t[1], t[2], Paint.R, Paint.G, Paint.B);
        FillTriangleSpans(spans, t[0], t[1], t[2], Paint.R, Paint.G, Paint.B);
        // The automatic choice must switch to the marker method here, as shown by its matching
        // bytes.
        FillTriangle(automatic, t[0], t[1], t[2], Paint.R, Paint.G, Paint.B);
        EXPECT_EQ(Bytes(automatic), Bytes(marker));
        // The marker colour lies at column 8 on rows 5 and beyond, where the marker method extends
        // the rows and the span method does not.
        EXPECT_NE(Bytes(spans), Bytes(marker)) << "spans alone do not see the marker pixels";
    }
}

TEST(FillMethods, MarkerFreeFollowsEveryWayTheMarkerColourComesIn) {
    TPixelRows rows;
    EXPECT_TRUE(rows.MarkerFree()) << "an empty surface";
    rows.SetSize(20, 20);
    // A sized surface starts with all bytes 0, which is not the marker colour.
    EXPECT_TRUE(rows.MarkerFree()) << "every byte 0";
    rows.Fill(254, 254, 254);
    EXPECT_FALSE(rows.MarkerFree()) << "cleared to the marker colour";
    // A colour one channel away from the marker colour leaves the surface marker-free again.
    rows.Fill(254, 254, 255);
    EXPECT_TRUE(rows.MarkerFree()) << "cleared to another colour";
    rows.Fill(254, 254, 254);
    // Sizing again, even at the same size, gives a fresh surface.
    rows.SetSize(20, 20);
    EXPECT_TRUE(rows.MarkerFree()) << "a fresh surface";

    DrawLine(rows, {0, 0}, {5, 5}, 10, 20, 30);
    EXPECT_TRUE(rows.MarkerFree()) << "a line in another colour";
    DrawLine(rows, {0, 0}, {5, 5}, 254, 254, 254);
    EXPECT_FALSE(rows.MarkerFree()) << "a line in the marker colour";

    for (const Method m : {Method::Marker, Method::Spans, Method::Auto}) {
        rows.Fill(255, 255, 255);
        Fill(m, rows, {0, 0}, {9, 3}, {4, 9}, Paint);
        // Whichever method fills, no marker pixel remains once the triangle is painted.
        EXPECT_TRUE(rows.MarkerFree()) << "the outline is covered";
        Fill(m, rows, {0, 0}, {20, 3}, {4, 9}, MarkerColor);
        // The corner at column 20 is past column 19, the last of the 20-column surface, so nothing
        // is painted and the flag stays set.
        EXPECT_TRUE(rows.MarkerFree()) << "a triangle off the surface paints nothing";
        Fill(m, rows, {0, 0}, {9, 3}, {4, 9}, MarkerColor);
        EXPECT_FALSE(rows.MarkerFree()) << "a triangle in the marker colour";
    }

    rows.Fill(255, 255, 255);
    // A const ScanLine only reads, so the flag stays set.
    EXPECT_EQ(std::as_const(rows).ScanLine(3)[0], 255);
    EXPECT_TRUE(rows.MarkerFree()) << "reading a row";
    // A writable ScanLine clears the flag even if nothing is written, since writes through the
    // pointer cannot be followed.
    rows.ScanLine(3);
    EXPECT_FALSE(rows.MarkerFree()) << "a writable row";
}

TEST_F(SurfaceTest, TheViewsPaintMethodChoosesTheFill) {
    // Marker: the classic method, even on a surface free of the marker
    // colour; the same pixels either way.
    const PixelSet expected = FromSpans(RowSpans);
    // On a surface free of the marker colour both settings must give the classic triangle's
    // pixels.
    for (const TPaintMethod method : {TPaintMethod::Spans, TPaintMethod::Marker}) {
        Clear(White);
        view.PaintMethod = method;
        view.FillTriangle(Corners[0], Corners[1], Corners[2], Paint.R, Paint.G, Paint.B);
        EXPECT_EQ(Painted(White, Paint), expected);
    }
}

}  // namespace
