// The run's painter against the classic one: the memo of the corners'
// pixels, and whole sequences of cells.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <limits>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "Run.h"

namespace {

std::vector<std::uint8_t> Bytes(const TDraw3D& view) {
    std::vector<std::uint8_t> bytes;
    for (int y = 0; y < view.ViewHeight(); ++y)
        bytes.insert(bytes.end(), view.ScanLine(y), view.ScanLine(y) + 3 * view.ViewWidth());
    return bytes;
}

// ------------------------------------------------- the corners' pixels

TEST(TPixelMemo, GivesEachCornersPixelAsCornerPixelDoes) {
    TDraw3D view;
    view.SetViewSize(500, 500);
    view.SetWindow(-7, 7, -7, 7);
    view.SetProjection(view.Center, 30, 25, 15);
    const TVector c = view.Center, n = view.PlaneNormal;
    const TVector u{view.ProjMatrix[0], view.ProjMatrix[2], view.ProjMatrix[4]};
    std::vector<TVector> corners = {
        c,                                                                      // 0/0... at the eye's height
        {c.x + u.x - 1e-9 * n.x, c.y + u.y - 1e-9 * n.y, c.z + u.z - 1e-9 * n.z},  // beyond 32 bits
        {0, 0, 0}, {-0.0, 0, 0}, {0, -0.0, -0.0}, {1, 0, 0}, {3, -2, 1},
    };
    std::mt19937 random(9);
    std::uniform_real_distribution<double> unit(-20, 20);
    for (int i = 0; i < 5000; ++i) corners.push_back({unit(random), unit(random), unit(random)});
    TPixelMemo memo(1);  // grows many times
    int unmapped = 0;
    for (int pass = 0; pass < 2; ++pass)
        for (const TVector& p : corners) {
            TPixelPoint expected{-7, -7}, got{-7, -7};
            const bool mapped = view.CornerPixel(p, expected);
            ASSERT_EQ(memo.Pixel(view, p, got), mapped);
            EXPECT_EQ(got, expected) << "an unmapped corner leaves the point alone";
            unmapped += !mapped;
            EXPECT_EQ(std::fetestexcept(FaultFlags), 0);
        }
    EXPECT_EQ(unmapped, 4);
}

// A cell whose corners come from a grid shared with its neighbours, some of
// them at the eye's height, painted farthest first by both painters.
TEST(TCellPainter, PaintsWhatPaintCellPaints) {
    std::mt19937 random(21);
    std::uniform_real_distribution<double> wobble(-0.3, 0.3);
    for (const double distance : {15.0, 6.0}) {
        TDraw3D views[2];
        const TLighting lighting{60, 60, 50};
        for (TDraw3D& view : views) {
            view.SetViewSize(300, 200);
            view.ClearView(255, 255, 255);
            view.SetWindow(-7, 7, -7, 7);
            view.SetProjection(view.Center, 30, 25, distance);
            view.SetLightDirection(view.LightDir, 60, 30);
        }
        views[1].PaintMethod = TPaintMethod::Marker;
        // A wavy sheet through the eye's height on a 40 x 30 grid; a few
        // points put exactly at the eye.
        TVector grid[41][31];
        for (int i = 0; i <= 40; ++i)
            for (int j = 0; j <= 30; ++j) {
                const double s = -6 + 0.3 * i, t = -5 + 0.4 * j;
                grid[i][j] = {s, t + wobble(random), 0.8 * std::sin(s) * std::cos(t) + views[0].Center.z * 0.9};
                if ((i * 31 + j) % 97 == 0) grid[i][j] = views[0].Center;
            }
        std::vector<TQuad> cells;
        for (int i = 0; i < 40; ++i)
            for (int j = 0; j < 30; ++j) {
                TQuad q{grid[i][j], grid[i][j + 1], grid[i + 1][j + 1], grid[i + 1][j], 0};
                TVector d;
                VecSub(views[0].Center, q.P0, d);
                q.Depth = VecDot(d, d);
                cells.push_back(q);
            }
        std::stable_sort(cells.begin(), cells.end(), [](const TQuad& a, const TQuad& b) { return a.Depth > b.Depth; });
        TCellPainter spans(views[0], lighting, static_cast<std::int32_t>(cells.size()));
        for (const TQuad& q : cells) {
            spans.Paint(q);
            PaintCell(views[1], q, lighting);
        }
        EXPECT_EQ(Bytes(views[0]), Bytes(views[1]));
        EXPECT_EQ(std::fetestexcept(FaultFlags), 0);
    }
}

}  // namespace
