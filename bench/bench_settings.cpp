// Whole runs with the render settings beside the classic one, each against
// the classic default run in the same program; and the sampling alone at
// growing grids, whose time per cell must stay flat.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "BenchHost.h"
#include "Decorated.h"
#include "Run.h"

namespace {

TRenderSettings Settings(const char* Depth, int Smooth, const char* Grid) {
    TRenderSettings s;
    SetDepth(s, Depth);
    s.Smooth = Smooth;
    SetGrid(s, Grid);
    return s;
}

void BM_Run(benchmark::State& state, TRenderSettings settings, int Size, TDrawMethod Method = TDrawMethod::Bands) {
    TDraw3D view;
    view.SetViewSize(Size, Size);
    view.DrawMethod = Method;
    BenchHost host;
    const PanelTexts texts = DefaultPanelTexts();
    for (auto _ : state) {
        Plocha(view, texts, host, settings);
        benchmark::DoNotOptimize(view.ScanLine(Size / 2)[Size]);
    }
}

// A fresh view each run, as vorlane-render draws: the memory a run takes is
// touched afresh every time.
void BM_FreshRun(benchmark::State& state, TRenderSettings settings, int Size, TDrawMethod Method,
                 bool SecondThread = true) {
    BenchHost host;
    const PanelTexts texts = DefaultPanelTexts();
    TRunWays ways;
    ways.SecondThread = SecondThread;
    for (auto _ : state) {
        TDraw3D view;
        view.SetViewSize(Size, Size);
        view.DrawMethod = Method;
        Plocha(view, texts, host, settings, ways);
        benchmark::DoNotOptimize(view.ScanLine(Size / 2)[Size]);
    }
}
BENCHMARK_CAPTURE(BM_Run, classic, TRenderSettings{}, 500)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Run, exact, Settings("exact", 1, "80x20"), 500)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Run, smooth2, Settings("exact", 2, "80x20"), 500)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Run, smooth3, Settings("exact", 3, "80x20"), 500)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Run, grid320x80_exact, Settings("exact", 1, "320x80"), 500)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Run, grid320x80_painter, Settings("painter", 1, "320x80"), 500)
    ->Unit(benchmark::kMillisecond);
// Colouring, against the classic run: by height through a map (at most
// 1.1 times the classic run's time), by a formula c(r,s), and by height
// unshaded.
TRenderSettings Colored(const char* By, bool Shade = true) {
    TRenderSettings s;
    ColoringKeys()[0].Set(s, By);
    s.Coloring.Shade = Shade;
    return s;
}
BENCHMARK_CAPTURE(BM_Run, color_height, Colored("height"), 500)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Run, color_formula, Colored("sin(r)*cos(s)"), 500)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Run, color_height_unshaded, Colored("height", false), 500)->Unit(benchmark::kMillisecond);
// The surface's look, drawn with its layer as vorlane-render draws it,
// against the classic run: ten mesh lines each way with the painter (at
// most 1.3 times the classic run's time) and with exact depth, the lines
// style, and translucent cells.
TRenderSettings Look(const char* Key, const char* Text, const char* Depth = "painter") {
    TRenderSettings s;
    SetDepth(s, Depth);
    for (const TLookKey& key : LookKeys())
        if (key.Name == Key) key.Set(s, Text);
    return s;
}
void BM_Picture(benchmark::State& state, TRenderSettings settings) {
    TDraw3D view;
    view.SetViewSize(500, 500);
    BenchHost host;
    const PanelTexts texts = DefaultPanelTexts();
    for (auto _ : state) {
        DrawPicture(view, texts, host, settings);
        benchmark::DoNotOptimize(view.ScanLine(250)[500]);
    }
}
BENCHMARK_CAPTURE(BM_Picture, mesh_lines, Look("mesh-lines", "10,10"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Picture, mesh_lines_exact, Look("mesh-lines", "10,10", "exact"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Picture, style_lines, Look("style", "lines"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Picture, opacity, Look("opacity", "0.5"))->Unit(benchmark::kMillisecond);
// Exact depth in bands, and the painter over the compact grid, against the
// baseline (TDrawMethod::Whole: every cell's four corners, the whole
// picture's samples at once), both ways in one program. The bands use a
// second thread: Time is the wall's, CPU every thread's together.
BENCHMARK_CAPTURE(BM_Run, exact/bands, Settings("exact", 1, "80x20"), 500, TDrawMethod::Bands)
    ->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK_CAPTURE(BM_Run, exact/whole, Settings("exact", 1, "80x20"), 500, TDrawMethod::Whole)
    ->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK_CAPTURE(BM_Run, grid320x80_painter/whole, Settings("painter", 1, "320x80"), 500, TDrawMethod::Whole)
    ->Unit(benchmark::kMillisecond);
// Heavy, left out of the quick runs (--benchmark_filter=-Huge), each into a
// fresh 2000 x 2000 picture: a million cells with exact depth and with the
// painter, and 320 x 80 cells smoothed 3 x 3.
void Heavy(benchmark::internal::Benchmark* b) {
    b->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime()->Iterations(2);
}
BENCHMARK_CAPTURE(BM_FreshRun, Huge_grid1000x1000_exact_2000/bands, Settings("exact", 1, "1000x1000"), 2000,
                  TDrawMethod::Bands)->Apply(Heavy);
BENCHMARK_CAPTURE(BM_FreshRun, Huge_grid1000x1000_exact_2000/whole, Settings("exact", 1, "1000x1000"), 2000,
                  TDrawMethod::Whole)->Apply(Heavy);
BENCHMARK_CAPTURE(BM_FreshRun, Huge_grid1000x1000_exact_2000/bands_one_thread, Settings("exact", 1, "1000x1000"),
                  2000, TDrawMethod::Bands, false)->Apply(Heavy);
BENCHMARK_CAPTURE(BM_FreshRun, Huge_grid1000x1000_painter_2000/bands, Settings("painter", 1, "1000x1000"), 2000,
                  TDrawMethod::Bands)->Apply(Heavy);
BENCHMARK_CAPTURE(BM_FreshRun, Huge_grid1000x1000_painter_2000/whole, Settings("painter", 1, "1000x1000"), 2000,
                  TDrawMethod::Whole)->Apply(Heavy);
BENCHMARK_CAPTURE(BM_FreshRun, Huge_grid1000x1000_painter_2000/bands_one_thread, Settings("painter", 1, "1000x1000"),
                  2000, TDrawMethod::Bands, false)->Apply(Heavy);
BENCHMARK_CAPTURE(BM_FreshRun, Huge_grid320x80_smooth3_2000/bands, Settings("exact", 3, "320x80"), 2000,
                  TDrawMethod::Bands)->Apply(Heavy);
BENCHMARK_CAPTURE(BM_FreshRun, Huge_grid320x80_smooth3_2000/whole, Settings("exact", 3, "320x80"), 2000,
                  TDrawMethod::Whole)->Apply(Heavy);

// Sampling alone (compile, sample; no sort, no paint), per cell.
void BM_SamplePerCell(benchmark::State& state) {
    const int columns = static_cast<int>(state.range(0)), cells = static_cast<int>(state.range(1));
    TDraw3D view;
    view.SetViewSize(16, 16);
    TRunParameters params;
    ReadParameters(view, DefaultPanelTexts(), params);
    TRenderSettings settings;
    settings.Columns = columns;
    settings.Cells = cells;
    SetUpView(view, params, settings);
    std::string message;
    const auto x = view.CompileFormula(params.FormulaX, message), y = view.CompileFormula(params.FormulaY, message),
               z = view.CompileFormula(params.FormulaZ, message);
    // The classic stepping may take a column and a cell more.
    std::vector<TQuad> buffer(static_cast<std::size_t>(columns + 1) * (cells + 1));
    std::int32_t count = 0;
    for (auto _ : state) {
        count = SampleSurface(view, TSurfaceFormulas{x, y, z, {}}, GridOf(settings), buffer, TUndefinedPoints::Stop,
                              message);
        benchmark::DoNotOptimize(buffer[0]);
    }
    state.counters["cells"] = count;
    state.counters["per_cell"] =
        benchmark::Counter(static_cast<double>(count), benchmark::Counter::kIsIterationInvariantRate |
                                                           benchmark::Counter::kInvert);
}
BENCHMARK(BM_SamplePerCell)
    ->Args({80, 20})
    ->Args({160, 40})
    ->Args({320, 80})
    ->Args({640, 160})
    ->Args({1000, 1000})
    ->Unit(benchmark::kMillisecond);

}  // namespace
