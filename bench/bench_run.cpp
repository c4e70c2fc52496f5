// One whole default run without a display, its phases apart, and a whole
// run of the heaviest example surface. The runs and the shading and painting
// go both ways side by side: /spans with the run's painter, /marker with the
// classic one (TPaintMethod).
#include <benchmark/benchmark.h>

#include <utility>

#include "Examples.h"
#include "BenchHost.h"
#include "Run.h"

namespace {

void BM_DefaultRun(benchmark::State& state, TPaintMethod method) {
    TDraw3D view;
    view.SetViewSize(500, 500);
    view.PaintMethod = method;
    BenchHost host;
    const PanelTexts texts = DefaultPanelTexts();
    for (auto _ : state) {
        Plocha(view, texts, host);
        benchmark::DoNotOptimize(std::as_const(view).ScanLine(250)[750]);
    }
}
BENCHMARK_CAPTURE(BM_DefaultRun, spans, TPaintMethod::Spans)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DefaultRun, marker, TPaintMethod::Marker)->Unit(benchmark::kMillisecond);

// A whole run of an example surface, as its menu entry starts it.
void BM_ExampleRun(benchmark::State& state, const char* name, TPaintMethod method) {
    TDraw3D view;
    view.SetViewSize(500, 500);
    view.PaintMethod = method;
    BenchHost host;
    PanelTexts texts = DefaultPanelTexts();
    ApplyExample(*FindExample(name), texts);
    for (auto _ : state) {
        Plocha(view, texts, host);
        benchmark::DoNotOptimize(std::as_const(view).ScanLine(250)[750]);
    }
}
// The Klein bottle has the heaviest formulas: fourteen sines and cosines a
// point against the torus's five.
BENCHMARK_CAPTURE(BM_ExampleRun, klein/spans, "klein", TPaintMethod::Spans)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ExampleRun, klein/marker, "klein", TPaintMethod::Marker)->Unit(benchmark::kMillisecond);

// The run's steps up to sampling, as Plocha takes them.
struct Prepared {
    TDraw3D view;
    TRunParameters params;
    TPostfixProgram x, y, z;
    Prepared() {
        view.SetViewSize(500, 500);
        ReadParameters(view, DefaultPanelTexts(), params);
        SetUpView(view, params);
        std::string message;
        x = view.CompileFormula(params.FormulaX, message);
        y = view.CompileFormula(params.FormulaY, message);
        z = view.CompileFormula(params.FormulaZ, message);
    }
};

void BM_Compile(benchmark::State& state) {
    Prepared p;
    std::string message;
    for (auto _ : state) {
        benchmark::DoNotOptimize(p.view.CompileFormula(p.params.FormulaX, message));
        benchmark::DoNotOptimize(p.view.CompileFormula(p.params.FormulaY, message));
        benchmark::DoNotOptimize(p.view.CompileFormula(p.params.FormulaZ, message));
    }
}
BENCHMARK(BM_Compile)->Unit(benchmark::kMicrosecond);

void BM_Sample(benchmark::State& state) {
    Prepared p;
    std::string message;
    for (auto _ : state) benchmark::DoNotOptimize(SampleSurface(p.view, p.x, p.y, p.z, message));
}
BENCHMARK(BM_Sample)->Unit(benchmark::kMicrosecond);

void BM_Sort(benchmark::State& state) {
    Prepared p;
    std::string message;
    const std::int32_t count = SampleSurface(p.view, p.x, p.y, p.z, message);
    std::vector<TQuad> sampled(QuadBuffer.begin(), QuadBuffer.begin() + count);
    for (auto _ : state) {
        state.PauseTiming();
        std::copy(sampled.begin(), sampled.end(), QuadBuffer.begin());
        state.ResumeTiming();
        SortQuads(0, count - 1);
    }
}
BENCHMARK(BM_Sort)->Unit(benchmark::kMicrosecond);

// As Plocha paints: one painter a run, the cells farthest first.
void BM_ShadeAndPaint(benchmark::State& state, TPaintMethod method) {
    Prepared p;
    p.view.PaintMethod = method;
    std::string message;
    const std::int32_t count = SampleSurface(p.view, p.x, p.y, p.z, message);
    SortQuads(0, count - 1);
    for (auto _ : state) {
        TCellPainter painter(p.view, p.params.Lighting, count);
        for (std::int32_t i = count - 1; i >= 0; --i) painter.Paint(QuadBuffer[i]);
    }
}
BENCHMARK_CAPTURE(BM_ShadeAndPaint, spans, TPaintMethod::Spans)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ShadeAndPaint, marker, TPaintMethod::Marker)->Unit(benchmark::kMicrosecond);

void BM_Clear(benchmark::State& state) {
    Prepared p;
    for (auto _ : state) p.view.ClearView(255, 255, 255);
}
BENCHMARK(BM_Clear)->Unit(benchmark::kMicrosecond);

}  // namespace
