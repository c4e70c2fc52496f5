// The exact-depth rasteriser: edge rules, depth order, clipping, smoothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "DepthRaster.h"

void PrintTo(const TColor& c, std::ostream* os) { *os << "(" << +c.R << ", " << +c.G << ", " << +c.B << ")"; }

namespace {

constexpr TColor White{255, 255, 255}, Black{0, 0, 0}, Red{200, 10, 10}, Blue{10, 10, 200};

TColor PixelOf(const TPixelRows& rows, int x, int y) {
    const std::uint8_t* p = rows.ScanLine(y) + 3 * x;
    return {p[2], p[1], p[0]};
}

// A vertex at sample (x, y) with W = w: homogeneous (x w, y w, w).
TClipVertex At(long double x, long double y, long double w = 1) { return {x * w, y * w, w}; }

TEST(ForEachSpan, AMeshCoversEverySampleOnce) {
    // A jittered mesh reaching past every edge of a 40 x 30 grid, each quad
    // split along alternating diagonals; some corners sit exactly on sample
    // centres and on the half, where the edge rules decide.
    constexpr int SW = 40, SH = 30, N = 9;
    std::mt19937 random(7);
    std::uniform_int_distribution<int> jitter(-300, 300);
    std::vector<TFixedVertex> grid;
    for (int j = 0; j <= N; ++j)
        for (int i = 0; i <= N; ++i) {
            std::int64_t x = (-5 + i * (SW + 10) / N) * 256, y = (-5 + j * (SH + 10) / N) * 256;
            const bool border = i == 0 || j == 0 || i == N || j == N;
            if (!border && (i + j) % 3 != 0) x += jitter(random), y += jitter(random);
            if (!border && (i + j) % 3 == 0 && i % 2 == 0) x += 128;  // half a sample
            grid.push_back({x, y, 0});
        }
    std::vector<int> covered(SW * SH, 0);
    const auto count = [&](int y, int first, int last, double, double) {
        for (int x = first; x <= last; ++x) ++covered[y * SW + x];
    };
    for (int j = 0; j < N; ++j)
        for (int i = 0; i < N; ++i) {
            const TFixedVertex a = grid[j * (N + 1) + i], b = grid[j * (N + 1) + i + 1];
            const TFixedVertex c = grid[(j + 1) * (N + 1) + i + 1], d = grid[(j + 1) * (N + 1) + i];
            if ((i + j) % 2) {
                ForEachSpan(a, b, c, SW, SH, count);
                ForEachSpan(c, d, a, SW, SH, count);  // the other winding
            } else {
                ForEachSpan(a, b, d, SW, SH, count);
                ForEachSpan(b, c, d, SW, SH, count);
            }
        }
    for (int y = 0; y < SH; ++y)
        for (int x = 0; x < SW; ++x) ASSERT_EQ(covered[y * SW + x], 1) << "sample " << x << ", " << y;
}

TEST(ForEachSpan, DegenerateAndOffGridTrianglesCoverNothing) {
    struct Case { const char* name; TFixedVertex a, b, c; };
    const Case cases[] = {
        {"a line", {0, 0, 0}, {2560, 2560, 0}, {1280, 1280, 0}},
        {"a point", {512, 512, 0}, {512, 512, 0}, {512, 512, 0}},
        {"left of the grid", {-2560, 0, 0}, {-256, 0, 0}, {-256, 2560, 0}},
        {"below the grid", {0, 10 * 256, 0}, {2560, 10 * 256, 0}, {0, 20 * 256, 0}},
        {"between sample centres", {64, 64, 0}, {192, 64, 0}, {64, 192, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int samples = 0;
        ForEachSpan(c.a, c.b, c.c, 10, 10, [&](int, int first, int last, double, double) { samples += last - first + 1; });
        EXPECT_EQ(samples, 0);
    }
}

class DepthRasterTest : public ::testing::Test {
protected:
    TPixelRows rows;
    TDepthRaster raster;
    void Start(int w, int h, int k = 1) {
        rows.SetSize(w, h);
        raster.Begin(rows, k, White);
    }
};

TEST_F(DepthRasterTest, TheNearestSurfaceShowsWhateverTheOrder) {
    // Two squares crossing along the diagonal x = y: the red one leans from
    // near (left) to far (right), the blue one the other way.
    const auto square = [](long double wLeft, long double wRight, TClipVertex (&out)[4]) {
        out[0] = At(-1, -1, wLeft), out[1] = At(20, -1, wRight), out[2] = At(20, 20, wRight), out[3] = At(-1, 20, wLeft);
    };
    TClipVertex red[4], blue[4];
    square(1, 3, red);
    square(3, 1, blue);
    for (const bool redFirst : {true, false}) {
        SCOPED_TRACE(redFirst ? "red first" : "blue first");
        Start(20, 20);
        const auto paint = [&](TClipVertex (&q)[4], TColor color) {
            raster.DrawTriangle(q[0], q[1], q[2], 0.01L, color);
            raster.DrawTriangle(q[2], q[3], q[0], 0.01L, color);
        };
        if (redFirst) paint(red, Red), paint(blue, Blue);
        else paint(blue, Blue), paint(red, Red);
        raster.Resolve();
        EXPECT_EQ(PixelOf(rows, 2, 10), Red) << "red is nearer on the left";
        EXPECT_EQ(PixelOf(rows, 17, 10), Blue) << "blue is nearer on the right";
    }
}

TEST_F(DepthRasterTest, AHalfOutsideTriangleIsDrawnUpToTheEdge) {
    Start(20, 20);
    raster.DrawTriangle(At(-10, -10), At(30, -10), At(-10, 30), 0.5L, Red);
    raster.Resolve();
    for (const auto& [x, y] : {std::pair{0, 0}, {19, 0}, {0, 19}, {9, 9}}) {
        SCOPED_TRACE(testing::Message() << x << ", " << y);
        EXPECT_EQ(PixelOf(rows, x, y), Red);
    }
    EXPECT_EQ(PixelOf(rows, 19, 19), White);
}

TEST_F(DepthRasterTest, NothingBehindTheNearPlaneIsDrawn) {
    Start(40, 40);
    // a and b lie in front of the eye (W = 2), c behind it (W = -1). The part
    // with W >= 1 is the band from y = 5 up to the crossings at y = -5; the
    // triangle projected without clipping, a b and c's mirror image at
    // (20, 35), would lie below y = 5 instead.
    const TClipVertex a = At(5, 5, 2), b = At(35, 5, 2), c{-20, -35, -1};
    raster.DrawTriangle(a, b, c, 1, Red);
    raster.Resolve();
    EXPECT_EQ(PixelOf(rows, 20, 2), Red);
    EXPECT_EQ(PixelOf(rows, 20, 0), Red);
    for (int y = 6; y < 40; ++y)
        for (int x = 0; x < 40; ++x) ASSERT_EQ(PixelOf(rows, x, y), White) << x << ", " << y;

    // Entirely behind the eye, or in front of it but nearer than the near
    // plane: nothing.
    for (const long double w : {-1.0L, 0.5L}) {
        SCOPED_TRACE(testing::Message() << "W = " << static_cast<double>(w));
        Start(20, 20);
        raster.DrawTriangle(At(1, 1, w), At(15, 1, w), At(1, 15, w), 1, Red);
        raster.Resolve();
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 20; ++x) ASSERT_EQ(PixelOf(rows, x, y), White);
    }
}

// A cell of a surface 1e71 across reaching from behind the eye far in front
// of it (a 70-digit coefficient in a formula): its crossing of the near
// plane keeps none of the corners' digits and lands on W = 0, where the
// quotients have no value. Nothing with no place on the grid is drawn, and
// nothing outside the integers' range is formed on the way (the sanitizers'
// build would stop here).
TEST_F(DepthRasterTest, ACrossingThatLosesItsDigitsIsLeftOut) {
    Start(120, 91, 2);
    const TClipVertex a{0x9.31b5f8eb308c00cp+226L, -0xe.77c53a14041df2ap+216L, -0xc.b0e22a66337252ap+217L};
    const TClipVertex b{0x9.1701128f970ff8p+226L, -0xe.4dbec3eeb547389p+216L, -0xc.8c050769224c089p+217L};
    const TClipVertex c{-0xd.df9051fff2f0c6p+233L, 0xa.ea5938c5c02d971p+224L, 0x9.93277e9c1ed41f1p+225L};
    const long double near = 0xf.5c28f5c28f5c28fp-10L;
    raster.DrawTriangle(a, b, c, near, Red);
    raster.DrawTriangle(c, a, b, near, Red);
    raster.Resolve();
    for (int y = 0; y < raster.SampleHeight(); ++y)
        for (int x = 0; x < raster.SampleWidth(); ++x) {
            const float depth = raster.DepthAt(x, y);
            ASSERT_TRUE(depth == 0 || (depth > 0 && depth <= 1)) << x << ", " << y << ": " << depth;
        }
}

TEST_F(DepthRasterTest, SmoothingAveragesInLinearLight) {
    // K = 2: the left half of every pixel's samples of column 5 painted black.
    Start(10, 4, 2);
    EXPECT_EQ(raster.SampleWidth(), 20);
    // Samples 0..10 (x < 10.5) black: pixels 0..4 fully, pixel 5 half.
    raster.DrawTriangle(At(-1, -1), At(10.5L, -1), At(10.5L, 9), 0.5L, Black);
    raster.DrawTriangle(At(10.5L, 9), At(-1, 9), At(-1, -1), 0.5L, Black);
    raster.Resolve();
    EXPECT_EQ(PixelOf(rows, 4, 1), Black);
    // Half black, half white: linear 0.5 is sRGB 188, not 128.
    const TColor half = PixelOf(rows, 5, 1);
    EXPECT_EQ(half.R, 188);
    EXPECT_EQ(half.G, 188);
    EXPECT_EQ(half.B, 188);
    EXPECT_EQ(PixelOf(rows, 6, 1), White);
}

TEST_F(DepthRasterTest, ResolveMarksThePictureRowsItWrote) {
    for (const int k : {1, 2}) {
        SCOPED_TRACE(testing::Message() << "K = " << k);
        Start(20, 20, k);
        rows.TakeWrittenRows();  // Begin's clearing
        // Rows 5..9 of the picture: samples 5k .. 10k - 1.
        raster.DrawTriangle(At(-1, 5 * k - 0.25L), At(30 * k, 5 * k - 0.25L), At(-1, 10 * k - 0.75L), 0.5L, Red);
        raster.DrawTriangle(At(30 * k, 5 * k - 0.25L), At(30 * k, 10 * k - 0.75L), At(-1, 10 * k - 0.75L), 0.5L, Red);
        raster.Resolve();
        const TRowBand band = rows.TakeWrittenRows();
        EXPECT_EQ(band.First, 5);
        EXPECT_EQ(band.Last, 9);
        EXPECT_EQ(PixelOf(rows, 3, 5), Red);
        EXPECT_EQ(PixelOf(rows, 3, 4), White);
        EXPECT_EQ(PixelOf(rows, 3, 10), White);
    }
}

TEST_F(DepthRasterTest, BeginClearsDepthAndColour) {
    Start(8, 8);
    raster.DrawTriangle(At(-1, -1), At(9, -1), At(-1, 9), 0.5L, Red);
    raster.Resolve();
    EXPECT_EQ(PixelOf(rows, 1, 1), Red);
    EXPECT_GT(raster.DepthAt(1, 1), 0);
    raster.Begin(rows, 1, White);
    EXPECT_EQ(PixelOf(rows, 1, 1), White);
    EXPECT_EQ(raster.DepthAt(1, 1), 0);
    // Far away now still paints: the depth was cleared.
    raster.DrawTriangle(At(-1, -1, 50), At(9, -1, 50), At(-1, 9, 50), 0.5L, Blue);
    raster.Resolve();
    EXPECT_EQ(PixelOf(rows, 1, 1), Blue);
}

// --- Band by band -----------------------------------------------------------

// Triangles of every kind drawn by the whole picture's raster and by bands
// of rows, the bands one after the other: the same pixels, and while each
// band is drawn the same depths. Corners lie on band boundaries and between
// them, at sample centres and off them, inside the picture, beyond its edges
// and behind the eye; bands of one row, of rows not dividing the height, and
// a band taller than the picture.
TEST(DepthBand, BandByBandIsTheWholePicture) {
    std::mt19937 random(21);
    struct Size { int w, h, k; };
    for (const Size size : {Size{37, 29, 1}, Size{40, 32, 2}, Size{23, 31, 3}, Size{18, 17, 4}}) {
        const int sw = size.w * size.k, sh = size.h * size.k;
        // Corners: sample positions in quarters of a sample, some exactly on
        // a band boundary row; W from behind the eye to far away.
        std::uniform_int_distribution<int> x(-4 * 8, 4 * (sw + 8)), y(-4 * 8, 4 * (sh + 8)), wide(0, 9);
        const auto corner = [&](int boundary) {
            const long double w = wide(random) == 0 ? -0.5L : 0.2L + wide(random) * 0.7L;
            const long double cx = x(random) / 4.0L;
            const long double cy = boundary >= 0 ? boundary : y(random) / 4.0L;
            return TClipVertex{cx * w, cy * w, w};
        };
        struct Triangle {
            TClipVertex a, b, c;
            TColor color;
        };
        std::vector<Triangle> triangles;
        for (int t = 0; t < 300; ++t) {
            // Every third triangle has a corner on the row where bands of 4 or 5 rows meet.
            const int boundary = t % 3 == 0 ? (t % 2 ? 4 : 5) * size.k * (1 + t % 4) : -1;
            triangles.push_back({corner(boundary), corner(-1), corner(-1),
                                 {static_cast<std::uint8_t>(t), static_cast<std::uint8_t>(7 * t),
                                  static_cast<std::uint8_t>(255 - t)}});
        }
        constexpr long double Near = 0.1L;
        TPixelRows whole;
        whole.SetSize(size.w, size.h);
        TDepthRaster raster;
        raster.Begin(whole, size.k, White);
        for (const Triangle& t : triangles) raster.DrawTriangle(t.a, t.b, t.c, Near, t.color);
        raster.Resolve();
        const TSampleGeometry& grid = raster.Geometry();
        for (const int rows : {1, 4, 5, 7, size.h + 3}) {
            SCOPED_TRACE(testing::Message() << size.w << "x" << size.h << " K " << size.k << ", bands of " << rows);
            TDepthBand band;
            band.Reserve(grid, size.w, rows);
            for (int first = 0; first < size.h; first += rows) {
                const int last = std::min(size.h, first + rows) - 1;
                band.Begin(first, last, White);
                for (const Triangle& t : triangles)
                    band.DrawTriangle(grid.Prepare(t.a, Near), grid.Prepare(t.b, Near), grid.Prepare(t.c, Near), Near,
                                      t.color);
                band.Resolve();
                const TSampleDepths depths = band.Depths();
                ASSERT_EQ(depths.FirstRow, first * size.k);
                ASSERT_EQ(depths.LastRow, (last + 1) * size.k - 1);
                for (int sy = depths.FirstRow; sy <= depths.LastRow; ++sy)
                    for (int sx = 0; sx < sw; ++sx)
                        ASSERT_EQ(depths.At(sx, sy), raster.DepthAt(sx, sy)) << "sample " << sx << ", " << sy;
                for (int py = first; py <= last; ++py)
                    ASSERT_TRUE(std::equal(band.PixelRow(py), band.PixelRow(py) + 3 * size.w, whole.ScanLine(py)))
                        << "row " << py;
            }
        }
        int painted = 0;
        for (int py = 0; py < size.h; ++py)
            for (int px = 0; px < size.w; ++px) painted += PixelOf(whole, px, py) != White;
        EXPECT_GT(painted, size.w * size.h / 2) << "the triangles cover most of the picture";
    }
}

}  // namespace
