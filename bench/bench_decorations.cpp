// A 500 x 500 picture with its box, axes, labels and title, each against the
// plain run in the same program (the baseline): the decorations may add at
// most 5 ms. The first run loads the font; the figures are of the runs after.
#include <benchmark/benchmark.h>

#include "Decorated.h"
#include "BenchHost.h"

namespace {

void BM_Picture(benchmark::State& state, bool Exact, bool Box, bool Axes, const char* Title) {
    TRenderSettings settings;
    settings.Depth = Exact ? TDepthMode::Exact : TDepthMode::Painter;
    settings.Decorations.Box = Box;
    settings.Decorations.Axes = Axes;
    settings.Decorations.Title = Title;
    TDraw3D view;
    view.SetViewSize(500, 500);
    BenchHost host;
    const PanelTexts texts = DefaultPanelTexts();
    DrawPicture(view, texts, host, settings);  // the font found and loaded once
    for (auto _ : state) {
        DrawPicture(view, texts, host, settings);
        benchmark::DoNotOptimize(view.ScanLine(250)[500]);
    }
}

BENCHMARK_CAPTURE(BM_Picture, plain, false, false, false, "")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Picture, box, false, true, false, "")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Picture, axes, false, false, true, "")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Picture, box_axes_title, false, true, true, "A torus")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Picture, exact_plain, true, false, false, "")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Picture, exact_box_axes_title, true, true, true, "A torus")->Unit(benchmark::kMillisecond);

}  // namespace
