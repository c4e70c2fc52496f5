// The Python module's pictures against the same runs in C++, in one
// process: a default picture from Surface().render() against Plocha on a
// view drawn again (DefaultRun, as bench_run has it) and on a fresh view
// with cells of its own, as vorlane-render draws; a 2000 x 2000 exact,
// smoothed picture the same ways. The interpreter is embedded, and imports
// the module built beside this program.
#include <benchmark/benchmark.h>
#include <pybind11/embed.h>

#include <cstdlib>
#include <memory>
#include <utility>

#include "RunHost.h"
#include "Run.h"

namespace py = pybind11;

namespace {

TRenderSettings HugeSettings() {
    TRenderSettings settings;
    settings.Width = settings.Height = 2000;
    settings.Depth = TDepthMode::Exact;
    settings.Smooth = 2;
    return settings;
}

// bench_run's DefaultRun: one view, drawn again and again.
void BM_DefaultRun(benchmark::State& state) {
    TDraw3D view;
    view.SetViewSize(500, 500);
    NullHost host;
    const PanelTexts texts = DefaultPanelTexts();
    for (auto _ : state) {
        Plocha(view, texts, host);
        benchmark::DoNotOptimize(std::as_const(view).ScanLine(250)[750]);
    }
}
BENCHMARK(BM_DefaultRun)->Unit(benchmark::kMillisecond);

// As vorlane-render draws before it writes: a fresh view and cells of its own.
void FreshRun(benchmark::State& state, const TRenderSettings& settings) {
    NullHost host;
    const PanelTexts texts = DefaultPanelTexts();
    for (auto _ : state) {
        TDraw3D view;
        view.SetViewSize(settings.Width, settings.Height);
        const std::unique_ptr<TQuad[], decltype(&std::free)> cells(
            static_cast<TQuad*>(std::calloc(QuadCapacity, sizeof(TQuad))), &std::free);
        Plocha(view, texts, host, settings, {cells.get(), QuadCapacity});
        benchmark::DoNotOptimize(std::as_const(view).ScanLine(250)[750]);
    }
}
void BM_FreshRun(benchmark::State& state) { FreshRun(state, {}); }
BENCHMARK(BM_FreshRun)->Unit(benchmark::kMillisecond);
void BM_FreshRunHuge(benchmark::State& state) { FreshRun(state, HugeSettings()); }
BENCHMARK(BM_FreshRunHuge)->Unit(benchmark::kMillisecond);

// Surface(**settings).render() from Python.
void PythonRender(benchmark::State& state, const char* settings) {
    const py::object surface = py::eval(std::string("vorlane.Surface(") + settings + ")", py::globals());
    const py::object render = surface.attr("render");
    render();  // NumPy's array functions are looked up at the first picture
    for (auto _ : state) {
        const py::object pixels = render();
        benchmark::DoNotOptimize(pixels.ptr());
    }
}
void BM_PythonRender(benchmark::State& state) { PythonRender(state, ""); }
BENCHMARK(BM_PythonRender)->Unit(benchmark::kMillisecond);
void BM_PythonRenderHuge(benchmark::State& state) {
    PythonRender(state, "size=(2000, 2000), depth='exact', smooth=2");
}
BENCHMARK(BM_PythonRenderHuge)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    py::scoped_interpreter interpreter;
    py::module_::import("sys").attr("path").attr("insert")(0, VORLANE_PYTHON_PATH);
    py::globals()["vorlane"] = py::module_::import("vorlane");
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
