// Painting the triangles of a default run: the panel's torus on its 80 x 21
// cells, two triangles a cell, seen from alpha 30, beta 25, distance 15
// through the window -7..7, into a 500 x 500 surface.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "Draw3D.h"

namespace {

struct Triangle {
    TVector a, b, c;
    std::uint8_t red, green, blue;
};

TVector Torus(double r, double s) {
    return {std::sin(r) * (4 + 2 * std::cos(s)), std::cos(r) * (4 + 2 * std::cos(s)), 2 * std::sin(s)};
}

void SetUpView(TDraw3D& view) {
    view.SetViewSize(500, 500);
    view.ClearView(255, 255, 255);
    view.SetWindow(-7, 7, -7, 7);
    view.SetProjection(view.Center, 30, 25, 15);
}

// The cells farthest first, as a run paints them; two shades so that
// neighbouring cells differ.
std::vector<Triangle> DefaultRunTriangles(const TDraw3D& view) {
    constexpr double dR = 0.07849999999998544, S1 = 3.139999999999418, dS = 0.15699999999997089;
    struct Cell { std::array<TVector, 4> p; double depth; int index; };
    std::vector<Cell> cells;
    for (int j = 0; j < 80; ++j)
        for (int k = 0; k < 21; ++k) {
            const double r = j * dR, s = S1 + k * dS;
            Cell cell{{Torus(r, s), Torus(r, s + dS), Torus(r + dR, s + dS), Torus(r + dR, s)}, 0, j * 21 + k};
            TVector d;
            VecSub(view.Center, cell.p[0], d);
            cell.depth = VecDot(d, d);
            cells.push_back(cell);
        }
    std::stable_sort(cells.begin(), cells.end(), [](const Cell& x, const Cell& y) { return x.depth > y.depth; });
    std::vector<Triangle> triangles;
    for (const Cell& c : cells) {
        const std::uint8_t shade = c.index % 2 ? 200 : 160;
        triangles.push_back({c.p[0], c.p[1], c.p[2], shade, 220, 255});
        triangles.push_back({c.p[2], c.p[3], c.p[0], shade, 220, 255});
    }
    return triangles;
}

// Each painter of TPaintMethod on the same triangles: Spans, the run's
// default, against Marker, the classic outline and scans.
void BM_DrawTriangle3D_DefaultRun(benchmark::State& state, TPaintMethod method) {
    TDraw3D view;
    SetUpView(view);
    view.PaintMethod = method;
    const std::vector<Triangle> triangles = DefaultRunTriangles(view);
    for (auto _ : state) {
        for (const Triangle& t : triangles) view.DrawTriangle3D(t.a, t.b, t.c, t.red, t.green, t.blue);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(triangles.size()));
    state.counters["triangles"] = static_cast<double>(triangles.size());
}
BENCHMARK_CAPTURE(BM_DrawTriangle3D_DefaultRun, spans, TPaintMethod::Spans);
BENCHMARK_CAPTURE(BM_DrawTriangle3D_DefaultRun, marker, TPaintMethod::Marker);

// The same triangles already mapped to pixels: the fill alone.
void BM_FillTriangle_DefaultRun(benchmark::State& state, TPaintMethod method) {
    TDraw3D view;
    SetUpView(view);
    view.PaintMethod = method;
    std::vector<std::array<TPixelPoint, 3>> pixels;
    for (const Triangle& t : DefaultRunTriangles(view)) {
        std::array<TPixelPoint, 3> q;
        const TVector corners[3] = {t.a, t.b, t.c};
        for (int i = 0; i < 3; ++i) {
            TVector x;
            double u, v;
            view.ProjectToPlane(corners[i], x);
            view.PlaneCoords(x, u, v);
            q[i] = {view.MapX(u), view.MapY(v)};
        }
        pixels.push_back(q);
    }
    for (auto _ : state) {
        for (const auto& q : pixels) view.FillTriangle(q[0], q[1], q[2], 200, 220, 255);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(pixels.size()));
}
BENCHMARK_CAPTURE(BM_FillTriangle_DefaultRun, spans, TPaintMethod::Spans);
BENCHMARK_CAPTURE(BM_FillTriangle_DefaultRun, marker, TPaintMethod::Marker);

void BM_ClearView(benchmark::State& state) {
    TDraw3D view;
    view.SetViewSize(500, 500);
    for (auto _ : state) {
        view.ClearView(255, 255, 255);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ClearView);

}  // namespace
