// A mesh export against the sampling it starts from: the whole STL export of
// a 1000 x 1000 grid (sampling, welding, winding, writing) beside the
// sampling alone, the export now beside the export before its speed work,
// and the export with a wall to print beside the same export without one,
// in one program so that their ratios are taken in one run.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>

#include <utility>

#include "BenchHost.h"
#include "Exports.h"
#include "Mesh.h"
#include "MeshBefore.h"
#include "MeshFile.h"
#include "MeshSampling.h"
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

// The STL of the panel's torus, open along all four sides (second argument
// 0), or of the closed torus (1), written to /dev/null: as the export was
// before its speed work (one thread sampling, the old builder and writer:
// MeshBefore.h), and as it is now.
void StlExport(benchmark::State& state, bool Before) {
    const TRenderSettings settings = Grid(static_cast<int>(state.range(0)));
    const PanelTexts texts = state.range(1) ? ClosedTorus() : DefaultPanelTexts();
    const int null = ::open("/dev/null", O_WRONLY);
    for (auto _ : state) {
        TDraw3D view;
        view.SetViewSize(16, 16);
        BenchHost host;
        TMeshSink sampled(view, settings, Before);
        if (Before) {
            SampleForExport(view, texts, host, settings, sampled, GridOf(settings, true));
            const TMesh mesh = BuildMeshBefore(std::move(sampled));
            TByteSink sink(null);
            WriteStlBefore(sink, mesh, 1);
            sink.Flush();
        } else {
            SampleMeshGrid(view, texts, host, settings, sampled);
            const TMesh mesh = BuildMesh(std::move(sampled));
            TByteSink sink(null);
            WriteMesh(sink, mesh, TOutputFormat::Stl);
            sink.Flush();
        }
    }
    ::close(null);
}
void BM_StlExportBefore(benchmark::State& state) { StlExport(state, true); }
void BM_StlExportNow(benchmark::State& state) { StlExport(state, false); }

// The whole export as vorlane-render makes it, to /dev/null: the panel's
// torus, open along all four sides, at a grid of Side x Side, as a sheet
// (plain) or with a 1.2 mm wall about it, 60 mm across (thick).
void MeshExport(benchmark::State& state, bool Thick) {
    TRenderSettings settings = Grid(static_cast<int>(state.range(0)));
    settings.Print.Thickness = Thick ? 1.2 : 0;
    TExportOptions options;
    options.MeshSize = 60;
    NullHost host;
    for (auto _ : state) {
        const TExportEnd end = Export("/dev/null", TOutputFormat::Stl, options, DefaultPanelTexts(), settings, host);
        if (end.Kind != TExportEnd::Written) state.SkipWithError("not written");
    }
}
void BM_StlExportPlain(benchmark::State& state) { MeshExport(state, false); }
void BM_StlExportThick(benchmark::State& state) { MeshExport(state, true); }

BENCHMARK(BM_Sample)->Arg(80)->Arg(1000)->Unit(benchmark::kMillisecond);
// Threads sample the grid: their ratios are of the time on the clock.
BENCHMARK(BM_StlExportBefore)->ArgsProduct({{80, 1000}, {0, 1}})->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StlExportNow)->ArgsProduct({{80, 1000}, {0, 1}})->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StlExportPlain)->Arg(80)->Arg(1000)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StlExportThick)->Arg(80)->Arg(1000)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
