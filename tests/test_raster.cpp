#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <ostream>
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

PixelSet Sorted(PixelSet set) {
    std::sort(set.begin(), set.end());
    return set;
}

constexpr TColor White{255, 255, 255};
constexpr TColor Paint{10, 20, 30};

class SurfaceTest : public testing::Test {
protected:
    void SetUp() override { Clear(White); }

    void Clear(TColor c) {
        view.SetViewSize(500, 500);
        view.ClearView(c.R, c.G, c.B);
    }

    TColor At(int x, int y) const {
        const std::uint8_t* p = view.ScanLine(y) + 3 * x;
        return {p[2], p[1], p[0]};
    }

    void Set(int x, int y, TColor c) {
        std::uint8_t* p = view.ScanLine(y) + 3 * x;
        p[0] = c.B;
        p[1] = c.G;
        p[2] = c.R;
    }

    static bool Same(TColor a, TColor b) { return a.R == b.R && a.G == b.G && a.B == b.B; }

    // Every pixel of the surface that is not the background, sorted; each of
    // them must have the colour expected.
    PixelSet Painted(TColor background, TColor expected) const {
        PixelSet set;
        for (int y = 0; y < view.ViewHeight(); ++y)
            for (int x = 0; x < view.ViewWidth(); ++x)
                if (!Same(At(x, y), background)) {
                    set.emplace_back(x, y);
                    EXPECT_TRUE(Same(At(x, y), expected)) << "pixel " << x << ", " << y;
                }
        std::sort(set.begin(), set.end());
        return set;
    }

    TDraw3D view;
};

// The band from the first to the last row of Pixels; empty for none.
TRowBand RowsOf(const PixelSet& pixels) {
    TRowBand band;
    for (const auto& [x, y] : pixels) {
        band.First = std::min(band.First, y);
        band.Last = std::max(band.Last, y);
    }
    return band;
}


// ---------------------------------------------------------------- lines

struct LineCase {
    const char* name;
    TPixelPoint p, q;
    PixelSet pixels;
};

PixelSet Diagonal(int n) {
    PixelSet set;
    for (int k = 0; k < n; ++k) set.emplace_back(k, k);
    return set;
}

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

TEST_F(SurfaceTest, LinesSetTheSamePixelsWhicheverEndComesFirst) {
    for (const LineCase& c : LineCases) {
        for (const bool reversed : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.name << (reversed ? ", reversed" : ""));
            Clear(White);
            TPixelPoint p = c.p, q = c.q;
            if (reversed) std::swap(p, q);
            view.DrawLine(p, q, Paint.R, Paint.G, Paint.B);
            EXPECT_EQ(Painted(White, Paint), Sorted(c.pixels));
        }
    }
}

TEST_F(SurfaceTest, LineWithAnEndOffTheSurfaceIsNotDrawnAtAll) {
    const std::pair<TPixelPoint, TPixelPoint> cases[] = {
        {{0, 0}, {500, 0}}, {{0, 0}, {0, 500}}, {{-1, 5}, {5, 5}}, {{5, -1}, {5, 5}},
        {{500, 500}, {499, 499}}, {{10, 10}, {-2147483647 - 1, 2147483647}},
    };
    for (const auto& [p, q] : cases) {
        for (const bool reversed : {false, true}) {
            SCOPED_TRACE(testing::Message() << p.X << "," << p.Y << " to " << q.X << "," << q.Y
                                            << (reversed ? ", reversed" : ""));
            if (reversed)
                view.DrawLine(q, p, Paint.R, Paint.G, Paint.B);
            else
                view.DrawLine(p, q, Paint.R, Paint.G, Paint.B);
            EXPECT_TRUE(Painted(White, Paint).empty());
        }
    }
}

// ------------------------------------------------------------ triangles

// The corners of (1, 1), (8, 3), (3, 8) and each row's first and last column.
const std::array<TPixelPoint, 3> Corners{{{1, 1}, {8, 3}, {3, 8}}};
struct RowSpan { int y, first, last; };
const std::vector<RowSpan> RowSpans{{1, 1, 2}, {2, 1, 6}, {3, 2, 8}, {4, 2, 7}, {5, 2, 6}, {6, 2, 5}, {7, 3, 4}, {8, 3, 3}};

PixelSet FromSpans(const std::vector<RowSpan>& spans) {
    PixelSet set;
    for (const RowSpan& s : spans)
        for (int x = s.first; x <= s.last; ++x) set.emplace_back(x, s.y);
    return Sorted(set);
}

// Calls f with the corners in each of their six orders.
template <class F>
void ForEachOrder(std::array<TPixelPoint, 3> corners, F f) {
    std::array<int, 3> order{0, 1, 2};
    do {
        SCOPED_TRACE(testing::Message() << "order " << order[0] << order[1] << order[2]);
        f(corners[order[0]], corners[order[1]], corners[order[2]]);
    } while (std::next_permutation(order.begin(), order.end()));
}

TEST_F(SurfaceTest, TriangleFillsTheSameRowsInEveryCornerOrder) {
    const PixelSet expected = FromSpans(RowSpans);
    for (const TColor background : {White, TColor{1, 2, 3}}) {
        ForEachOrder(Corners, [&](TPixelPoint a, TPixelPoint b, TPixelPoint c) {
            Clear(background);
            view.FillTriangle(a, b, c, Paint.R, Paint.G, Paint.B);
            EXPECT_EQ(Painted(background, Paint), expected);
        });
    }
}

TEST_F(SurfaceTest, TriangleWhoseBoxLeavesTheSurfaceIsNotPaintedAtAll) {
    const std::array<TPixelPoint, 3> cases[] = {
        {{{0, 0}, {500, 10}, {10, 20}}},    // a corner on column W
        {{{0, 0}, {10, 500}, {20, 10}}},    // a corner on row H
        {{{-1, 5}, {10, 10}, {5, 20}}},     // a negative column
        {{{5, 5}, {10, -1}, {5, 20}}},      // a negative row
    };
    for (const auto& corners : cases) {
        ForEachOrder(corners, [&](TPixelPoint a, TPixelPoint b, TPixelPoint c) {
            view.FillTriangle(a, b, c, Paint.R, Paint.G, Paint.B);
            EXPECT_TRUE(Painted(White, Paint).empty());
        });
    }
}

TEST_F(SurfaceTest, TriangleReachingTheLastColumnAndRowIsPainted) {
    PixelSet expected;
    for (int y = 0; y < 500; ++y)
        for (int x = 0; x + y <= 499; ++x) expected.emplace_back(x, y);
    std::sort(expected.begin(), expected.end());
    ForEachOrder({{{0, 0}, {499, 0}, {0, 499}}}, [&](TPixelPoint a, TPixelPoint b, TPixelPoint c) {
        Clear(White);
        view.FillTriangle(a, b, c, Paint.R, Paint.G, Paint.B);
        EXPECT_EQ(Painted(White, Paint), expected);
    });
}

TEST_F(SurfaceTest, DegenerateTrianglesNeedNoSpecialCase) {
    struct Case {
        const char* name;
        std::array<TPixelPoint, 3> corners;
        PixelSet pixels;
    };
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
        ForEachOrder(c.corners, [&](TPixelPoint a, TPixelPoint b, TPixelPoint d) {
            Clear(White);
            view.FillTriangle(a, b, d, Paint.R, Paint.G, Paint.B);
            EXPECT_EQ(Painted(White, Paint), Sorted(c.pixels));
        });
    }
}

TEST_F(SurfaceTest, MarkerPixelAlreadyInTheBoxCountsAsOutline) {
    std::vector<RowSpan> spans = RowSpans;
    spans[4].last = 8;  // row 5 reaches the marker at column 8
    const PixelSet expected = FromSpans(spans);
    ForEachOrder(Corners, [&](TPixelPoint a, TPixelPoint b, TPixelPoint c) {
        Clear(White);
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
        for (const RowSpan& s : {RowSpans[4], RowSpans[5]}) {
            SCOPED_TRACE(s.y);
            for (int x = 0; x < 10; ++x)
                EXPECT_EQ(Same(At(x, s.y), Paint), x >= s.first && x <= s.last) << "column " << x;
        }
    });
}

TEST_F(SurfaceTest, MarkerOutsideTheBoxIsLeftAlone) {
    Set(9, 5, MarkerColor);  // one column right of the box
    view.FillTriangle(Corners[0], Corners[1], Corners[2], Paint.R, Paint.G, Paint.B);
    EXPECT_TRUE(Same(At(9, 5), MarkerColor));
    EXPECT_TRUE(Same(At(7, 5), White));
    EXPECT_TRUE(Same(At(6, 5), Paint));
}

// ---------------------------------------------------------- written rows

TEST(WrittenRows, SizingAndFillingMarkEveryRowAndTakingEmptiesTheBand) {
    TPixelRows rows;
    rows.SetSize(7, 5);
    EXPECT_EQ(rows.TakeWrittenRows(), (TRowBand{0, 4}));
    EXPECT_TRUE(rows.TakeWrittenRows().Empty());
    rows.Fill(1, 2, 3);
    EXPECT_EQ(rows.TakeWrittenRows(), (TRowBand{0, 4}));
    rows.MarkRows(3, 3);
    rows.MarkRows(1, 2);
    EXPECT_EQ(rows.TakeWrittenRows(), (TRowBand{1, 3})) << "marks add up to one band";
    rows.SetSize(0, 0);
    EXPECT_TRUE(rows.TakeWrittenRows().Empty());
}

// A window repaints only the band, so it must hold every painted row; it
// need hold no more, since the painting marks a line or a box at a time.
TEST_F(SurfaceTest, LinesAndTrianglesMarkTheRowsTheyPaint) {
    auto check = [&](auto paint) {
        Clear(White);
        view.Pixels().TakeWrittenRows();
        paint();
        EXPECT_EQ(view.Pixels().TakeWrittenRows(), RowsOf(Painted(White, Paint)));
    };
    for (const LineCase& c : LineCases) {
        SCOPED_TRACE(c.name);
        check([&] { view.DrawLine(c.p, c.q, Paint.R, Paint.G, Paint.B); });
        check([&] { view.DrawLine(c.q, c.p, Paint.R, Paint.G, Paint.B); });
    }
    check([&] { view.DrawLine({10, 10}, {10, 500}, Paint.R, Paint.G, Paint.B); });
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

}  // namespace
