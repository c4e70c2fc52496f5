// One whole default run without a display, and its phases apart.
#include <benchmark/benchmark.h>

#include "Surface.h"

namespace {

struct NullHost : RunHost {
    void ShowView() override {}
    void RepaintView() override {}
    void ShowError(const std::string&, std::optional<Field>) override { std::abort(); }
    void ShowFault(const std::string&) override { std::abort(); }
};

void BM_DefaultRun(benchmark::State& state) {
    TDraw3D view;
    view.SetViewSize(500, 500);
    NullHost host;
    const PanelTexts texts = DefaultPanelTexts();
    for (auto _ : state) {
        Plocha(view, texts, host);
        benchmark::DoNotOptimize(view.ScanLine(250)[750]);
    }
}
BENCHMARK(BM_DefaultRun)->Unit(benchmark::kMillisecond);

// The run's steps up to sampling, as Plocha takes them.
struct Prepared {
    TDraw3D view;
    TRunParameters params;
    TPostfixProgram x, y, z;
    Prepared() {
        view.SetViewSize(500, 500);
        ReadParameters(view, DefaultPanelTexts(), params);
        view.ClearView(255, 255, 255);
        view.SetWindow(view.X1, view.X2, view.Y1, view.Y2);
        view.SetProjection(view.Center, params.Alfa, params.Beta, view.CenterDist);
        view.SetLightDirection(view.LightDir, view.AlfaLight, view.BetaLight);
        SetSteps(view);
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

void BM_ShadeAndPaint(benchmark::State& state) {
    Prepared p;
    std::string message;
    const std::int32_t count = SampleSurface(p.view, p.x, p.y, p.z, message);
    SortQuads(0, count - 1);
    for (auto _ : state) {
        for (std::int32_t i = count - 1; i >= 0; --i) PaintCell(p.view, QuadBuffer[i], p.params.Lighting);
    }
}
BENCHMARK(BM_ShadeAndPaint)->Unit(benchmark::kMicrosecond);

void BM_Clear(benchmark::State& state) {
    Prepared p;
    for (auto _ : state) p.view.ClearView(255, 255, 255);
}
BENCHMARK(BM_Clear)->Unit(benchmark::kMicrosecond);

}  // namespace
