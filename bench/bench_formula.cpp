// Evaluation of the three default formulas at every corner of the default
// grid, as one run samples them: 80 columns x 21 cells x 4 corners x 3
// formulas = 20,160 evaluations per iteration. Beside it the same
// expressions written directly in C++ with long double, the limit for this
// work in extended precision. The counter time_per_eval is the time of one
// evaluation.
//
// The evaluator remembers sine, cosine and the other transcendental results
// by argument, which the grid's repeated parameters hit all the time; the
// *Distinct variants move every corner by its own tiny offset, so that no
// argument repeats and every function is computed afresh.
#include <benchmark/benchmark.h>

#include <string>
#include <utility>
#include <vector>

#include "Draw3D.h"
#include "Extended.h"
#include "Formula.h"

namespace {

constexpr int Columns = 80, CellsPerColumn = 21;
constexpr double R1 = 0, S1 = 3.139999999999418;
constexpr double dR = 0.07849999999998544, dS = 0.15699999999997089;

// Parameters move by stored extended sums, as the sampling moves them.
double Moved(double x, double step) { return static_cast<double>(Extended(x) + step); }

std::vector<std::pair<double, double>> GridCorners() {
    std::vector<std::pair<double, double>> corners;
    double r = R1;
    for (int column = 0; column < Columns; ++column) {
        double s = S1;
        for (int cell = 0; cell < CellsPerColumn; ++cell) {
            corners.emplace_back(r, s);
            s = Moved(s, dS);
            corners.emplace_back(r, s);
            r = Moved(r, dR);
            corners.emplace_back(r, s);
            s = Moved(s, -dS);
            corners.emplace_back(r, s);
            r = Moved(r, -dR);
            s = Moved(s, dS);
        }
        r = Moved(r, dR);
    }
    return corners;
}

// The grid's corners, each moved off the grid by an offset of its own.
std::vector<std::pair<double, double>> DistinctCorners() {
    auto corners = GridCorners();
    for (std::size_t i = 0; i < corners.size(); ++i) {
        corners[i].first += 1e-9 * static_cast<double>(i + 1);
        corners[i].second += 1e-9 * static_cast<double>(i + 1);
    }
    return corners;
}

void ReportPerEvaluation(benchmark::State& state, std::size_t corners) {
    const double evaluations = 3.0 * static_cast<double>(corners);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * evaluations));
    state.counters["time_per_eval"] =
        benchmark::Counter(evaluations, benchmark::Counter::kIsIterationInvariantRate |
                                                   benchmark::Counter::kInvert);
}

template <std::vector<std::pair<double, double>> (*Corners)()>
void BM_EvaluateDefaultFormulas(benchmark::State& state) {
    std::string message;
    const TPostfixProgram x = CompileFormula("sin(r)*(4+2*cos(s))", message);
    const TPostfixProgram y = CompileFormula("cos(r)*(4+2*cos(s))", message);
    const TPostfixProgram z = CompileFormula("2*sin(s)", message);
    const auto corners = Corners();
    // A sampling's memo: the function values of the iterations before are
    // remembered, as those of the cells before are in a run.
    TFunctionMemo memo;
    TFormulaLetters letters;
    ClearFaults();
    for (auto _ : state) {
        for (const auto& [r, s] : corners) {
            letters.R = r;
            letters.S = s;
            benchmark::DoNotOptimize(EvaluateProgram(x, letters, memo, message));
            benchmark::DoNotOptimize(EvaluateProgram(y, letters, memo, message));
            benchmark::DoNotOptimize(EvaluateProgram(z, letters, memo, message));
        }
    }
    if (!message.empty()) state.SkipWithError("evaluation failed");
    ReportPerEvaluation(state, corners.size());
}
BENCHMARK(BM_EvaluateDefaultFormulas<GridCorners>)->Name("BM_EvaluateDefaultFormulas");
BENCHMARK(BM_EvaluateDefaultFormulas<DistinctCorners>)->Name("BM_EvaluateDefaultFormulasDistinct");

// One function per formula, so that each keeps its own sine and cosine.
[[gnu::noinline]] double DirectX(Extended r, Extended s) {
    return static_cast<double>(SinX(r) * (4 + 2 * CosX(s)));
}
[[gnu::noinline]] double DirectY(Extended r, Extended s) {
    return static_cast<double>(CosX(r) * (4 + 2 * CosX(s)));
}
[[gnu::noinline]] double DirectZ(Extended, Extended s) { return static_cast<double>(2 * SinX(s)); }

template <std::vector<std::pair<double, double>> (*Corners)()>
void BM_DirectLongDouble(benchmark::State& state) {
    const auto corners = Corners();
    for (auto _ : state) {
        for (const auto& [r, s] : corners) {
            benchmark::DoNotOptimize(DirectX(r, s));
            benchmark::DoNotOptimize(DirectY(r, s));
            benchmark::DoNotOptimize(DirectZ(r, s));
        }
    }
    ReportPerEvaluation(state, corners.size());
}
BENCHMARK(BM_DirectLongDouble<GridCorners>)->Name("BM_DirectLongDouble");
BENCHMARK(BM_DirectLongDouble<DistinctCorners>)->Name("BM_DirectLongDoubleDistinct");

}  // namespace
