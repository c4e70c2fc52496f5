// A mesh export against the sampling it starts from: the whole STL export of
// a 1000 x 1000 grid (sampling, welding, winding, writing) beside the
// sampling alone, in one program so that their ratio is taken in one run.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>

#include <utility>

#include "Mesh.h"
#include "MeshFile.h"
#include "BenchHost.h"
#include "Run.h"

namespace {

// The closed torus, so that the seams are welded too.
PanelTexts ClosedTorus() {
    PanelTexts texts = DefaultPanelTexts();
    texts[Field::R2] = std::string("6.283185307179586");
    texts[Field::S1] = std::string("0");
    texts[Field::S2] = std::string("6.283185307179586");
    return texts;
}

TRenderSettings Grid(int Side) {
    TRenderSettings s;
    s.Columns = s.Cells = Side;
    return s;
}

// The sampling of a run of that grid, into the grid's buffer of cells as a
// picture's run keeps them.
void BM_Sample(benchmark::State& state) {
    TDraw3D view;
    view.SetViewSize(16, 16);
    TRunParameters params;
    ReadParameters(view, ClosedTorus(), params);
    const TRenderSettings settings = Grid(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        SetUpView(view, params, settings);
        std::string message;
        const auto x = view.CompileFormula(params.FormulaX, message), y = view.CompileFormula(params.FormulaY, message),
                   z = view.CompileFormula(params.FormulaZ, message);
        std::vector<TQuad> cells(static_cast<std::size_t>(settings.Columns) * settings.Cells);
        benchmark::DoNotOptimize(
            SampleSurface(view, TSurfaceFormulas{x, y, z, {}}, GridOf(settings), cells, TUndefinedPoints::Stop, message));
    }
}

void BM_StlExport(benchmark::State& state) {
    TDraw3D view;
    view.SetViewSize(16, 16);
    BenchHost host;
    const TRenderSettings settings = Grid(static_cast<int>(state.range(0)));
    const int null = ::open("/dev/null", O_WRONLY);
    for (auto _ : state) {
        TMeshSink sampled(view, settings);
        SampleForExport(view, ClosedTorus(), host, settings, sampled, GridOf(settings, true));
        const TMesh mesh = BuildMesh(std::move(sampled));
        TByteSink sink(null);
        WriteMesh(sink, mesh, TOutputFormat::Stl);
        sink.Flush();
    }
    ::close(null);
}

BENCHMARK(BM_Sample)->Arg(80)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StlExport)->Arg(80)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace
