// How soon a stop is heard and shown in the window program, for runs of a
// 2000 x 2000 grid (on the offscreen platform):
//   BM_CheckGaps   the longest stretch a run goes without asking whether to
//                  go on, by stage: the worst a stop can wait for (Qt-free).
//   BM_StopRun     a stop requested at a moment of the run (sampling, just
//                  sorted, painting) until the run has left the picture.
//   BM_StopWindow  Esc's stop in the window: until the window shows the run
//                  stopped (the strip gone, Start reading Start, the picture
//                  as painted shown).
//   BM_CancelExport an export cancelled while it works until it has ended,
//                  its file removed.
//   BM_ContextMenu the view window's context menu asked for during a run
//                  until it is on screen.
// Each iteration is one run; the time is the manual time of the part named.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>

#include "ControlPanel.h"
#include "Decorated.h"
#include "ExportDialog.h"
#include "RenderMenus.h"
#include "RunWorker.h"
#include "ViewWindow.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration D) { return std::chrono::duration<double>(D).count(); }

TRenderSettings Fine(const char* Quality) {
    TRenderSettings s;
    SetGrid(s, "2000x2000");
    const std::string q = Quality;
    if (q == "exact") s.Depth = TDepthMode::Exact;
    if (q == "smooth2") s.Smooth = 2;
    if (q == "smooth3") s.Smooth = 3;
    return s;
}

// Records the time between the run's checks, by the stage of the check that
// ends the stretch: the first (from the run's start), sampling (below 0.5
// done), the sort's first (which takes the cells' depths from the sampled
// cells), sorting up to 0.6, painting beyond (its first from the end of
// sorting, which includes setting up the painter).
struct TGapHost : NullHost {
    Clock::time_point last = Clock::now();
    double first = -1, sampling = 0, sortStart = -1, sorting = 0, painting = 0;
    bool KeepGoing(double Done) override {
        const Clock::time_point now = Clock::now();
        const double gap = Seconds(now - last);
        last = now;
        double& stage = first < 0       ? first
                        : Done < 0.5    ? sampling
                        : sortStart < 0 ? sortStart
                        : Done <= 0.6   ? sorting
                                        : painting;
        stage = std::max(stage, gap);
        return true;
    }
};

void BM_CheckGaps(benchmark::State& state, const char* Quality) {
    const TRenderSettings settings = Fine(Quality);
    auto view = std::make_unique<TDraw3D>();
    view->SetViewSize(500, 500);
    double first = 0, sampling = 0, sortStart = 0, sorting = 0, painting = 0, tail = 0;
    for (auto _ : state) {
        TGapHost host;
        const Clock::time_point start = Clock::now();
        host.last = start;
        DrawPicture(*view, DefaultPanelTexts(), host, settings);
        const Clock::time_point end = Clock::now();
        if (host.Spoke) state.SkipWithError("the run said something");
        state.SetIterationTime(Seconds(end - start));
        first = std::max(first, host.first);
        sampling = std::max(sampling, host.sampling);
        sortStart = std::max(sortStart, host.sortStart);
        sorting = std::max(sorting, host.sorting);
        painting = std::max(painting, host.painting);
        tail = std::max(tail, Seconds(end - host.last));
    }
    state.counters["first_ms"] = first * 1e3;
    state.counters["sampling_ms"] = sampling * 1e3;
    state.counters["sort_start_ms"] = sortStart * 1e3;
    state.counters["sorting_ms"] = sorting * 1e3;
    state.counters["painting_ms"] = painting * 1e3;
    state.counters["last_ms"] = tail * 1e3;
}
BENCHMARK_CAPTURE(BM_CheckGaps, painter, "painter")->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK_CAPTURE(BM_CheckGaps, exact, "exact")->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK_CAPTURE(BM_CheckGaps, smooth2, "smooth2")->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK_CAPTURE(BM_CheckGaps, smooth3, "smooth3")->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

struct TQuietHost : RunHost {
    void RepaintView() override {}
    void Tell(const TRunMessage&) override { std::abort(); }
};

// Where in the run the stop is asked for, by how much of it is done.
double MomentOf(const std::string& Moment) {
    return Moment == "sampling" ? 0.25 : Moment == "sorted" ? 0.6 : 0.8;
}

// The run on the window's worker, as the window runs it but showing nothing.
void BM_StopRun(benchmark::State& state, const char* Quality, const char* Moment) {
    const TRenderSettings settings = Fine(Quality);
    const double moment = MomentOf(Moment);
    auto view = std::make_unique<TDraw3D>();
    view->SetViewSize(500, 500);
    TQuietHost window;
    TRunWorker worker(window);
    double at = 0;
    for (auto _ : state) {
        worker.start([&](RunHost& Host) { DrawPicture(*view, DefaultPanelTexts(), Host, settings); }, false);
        while (worker.working() && worker.done() < moment) std::this_thread::yield();
        at = worker.done();
        const Clock::time_point asked = Clock::now();
        worker.stop();
        state.SetIterationTime(Seconds(Clock::now() - asked));
        QCoreApplication::processEvents();  // the run's own end, ignored
    }
    state.counters["done_at_stop"] = at;
}
#define STOP_RUN(quality)                                                                                              \
    BENCHMARK_CAPTURE(BM_StopRun, quality##_sampling, #quality, "sampling")                                           \
        ->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);                                               \
    BENCHMARK_CAPTURE(BM_StopRun, quality##_sorted, #quality, "sorted")                                               \
        ->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);                                               \
    BENCHMARK_CAPTURE(BM_StopRun, quality##_painting, #quality, "painting")                                           \
        ->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
STOP_RUN(painter)
STOP_RUN(exact)
STOP_RUN(smooth2)

std::unique_ptr<TControl_Panel> MakePanel(const TRenderSettings& Settings) {
    auto panel = std::make_unique<TControl_Panel>();
    panel->showBox = [](QWidget*, const QString&, const QString&) { std::abort(); };
    QCoreApplication::processEvents();
    panel->viewWindow().renderMenus().setSettings(Settings);
    panel->stopRun();
    panel->waitForRuns();
    return panel;
}

// The strip's share of the run done, as the window shows it; -1 hidden.
double ShownDone(TViewWindow& View) {
    if (View.statusStrip()->isHidden()) return -1;
    const auto* bar = View.statusStrip()->findChild<QProgressBar*>("Progress");
    return bar->value() / 1000.0;
}

// Start in the window; the stop as Esc asks for it, once the strip shows
// the moment.
void BM_StopWindow(benchmark::State& state, const char* Quality, const char* Moment) {
    const auto panel = MakePanel(Fine(Quality));
    TViewWindow& view = panel->viewWindow();
    auto* start = panel->findChild<QPushButton*>("Start_Button");
    const double moment = std::string(Moment) == "shown" ? 0 : MomentOf(Moment);
    double at = 0;
    for (auto _ : state) {
        start->click();
        while (panel->runsWaiting() && ShownDone(view) < moment) QCoreApplication::processEvents();
        at = ShownDone(view);
        const Clock::time_point asked = Clock::now();
        panel->stopRun();
        const Clock::time_point shown = Clock::now();
        if (!view.statusStrip()->isHidden() || start->text() != "Start" || panel->runsWaiting())
            state.SkipWithError("the window does not show the run stopped");
        state.SetIterationTime(Seconds(shown - asked));
    }
    state.counters["shown_done_at_stop"] = at;
}
#define STOP_WINDOW(quality, moment)                                                                                   \
    BENCHMARK_CAPTURE(BM_StopWindow, quality##_##moment, #quality, #moment)                                           \
        ->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
STOP_WINDOW(painter, shown)
STOP_WINDOW(painter, painting)
STOP_WINDOW(exact, painting)
STOP_WINDOW(smooth2, painting)

// Export… of a 2000 x 2000 grid's picture, mesh or a turntable, cancelled
// once its box shows the moment, until the export has ended (its thread's
// file removed and memory given back).
void BM_CancelExport(benchmark::State& state, TOutputFormat Format, const char* Grid, double Moment = 0) {
    TRenderSettings settings;
    SetGrid(settings, Grid);
    const auto panel = MakePanel(settings);
    QTemporaryDir folder;
    TExportRequest request;
    request.Format = Format;
    request.Path = folder.filePath(KindOf(Format) == TOutputKind::Frames ? "frames/" : "x");
    request.Frames = MaxTurntableFrames;
    double at = 0;
    for (auto _ : state) {
        panel->startExport(request);
        const auto* box = panel->viewWindow().findChild<QProgressDialog*>("ExportProgress");
        const Clock::time_point begun = Clock::now();
        // A moment into the work: its first progress (or half a second), or
        // the share of it given.
        while (panel->exportWorking() && (Moment > 0 ? box->value() < Moment * 1000
                                                     : box->value() <= 0 && Clock::now() - begun < std::chrono::milliseconds(500)))
            QCoreApplication::processEvents();
        at = box->value() / 1000.0;
        const Clock::time_point asked = Clock::now();
        panel->cancelExport();
        while (panel->exportWorking()) QCoreApplication::processEvents();
        state.SetIterationTime(Seconds(Clock::now() - asked));
        if (!QDir(folder.path()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
            state.SkipWithError("the cancelled export left a file");
    }
    state.counters["done_at_cancel"] = at;
}
BENCHMARK_CAPTURE(BM_CancelExport, png, TOutputFormat::Png, "2000x2000")
    ->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
// A vector picture's cells take 4.8 kB each: 2000 x 2000 of them would not fit.
BENCHMARK_CAPTURE(BM_CancelExport, svg, TOutputFormat::Svg, "1000x1000")
    ->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK_CAPTURE(BM_CancelExport, stl, TOutputFormat::Stl, "2000x2000")
    ->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
// Sampled, building the mesh (welding its edge).
BENCHMARK_CAPTURE(BM_CancelExport, stl_built, TOutputFormat::Stl, "2000x2000", 0.5)
    ->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK_CAPTURE(BM_CancelExport, gif, TOutputFormat::Gif, "400x100")
    ->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK_CAPTURE(BM_CancelExport, gif_fine, TOutputFormat::Gif, "2000x2000")
    ->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK_CAPTURE(BM_CancelExport, frames, TOutputFormat::Frames, "400x100")
    ->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

// Closes the context menu as soon as it is shown, noting when.
class TMenuWatch : public QObject {
public:
    Clock::time_point shown;
    bool seen = false;

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override {
        if (Event->type() == QEvent::Show && !seen)
            if (auto* menu = qobject_cast<QMenu*>(Watched)) {
                shown = Clock::now();
                seen = true;
                QMetaObject::invokeMethod(menu, &QMenu::close, Qt::QueuedConnection);
            }
        return false;
    }
};

// The right button during Start of a 2000 x 2000 grid, a moment into it.
void BM_ContextMenu(benchmark::State& state, const char* Quality) {
    const auto panel = MakePanel(Fine(Quality));
    TViewWindow& view = panel->viewWindow();
    auto* start = panel->findChild<QPushButton*>("Start_Button");
    TMenuWatch watch;
    qApp->installEventFilter(&watch);
    bool during = true;
    for (auto _ : state) {
        start->click();
        while (panel->runsWaiting() && ShownDone(view) < 0.3) QCoreApplication::processEvents();
        watch.seen = false;
        const QPoint at(250, 250);
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, view.mapToGlobal(at));
        const Clock::time_point asked = Clock::now();
        QApplication::sendEvent(&view, &event);  // returns once the menu closed
        during = during && panel->runsWaiting();
        if (!watch.seen) state.SkipWithError("no menu was shown");
        state.SetIterationTime(Seconds(watch.shown - asked));
        panel->stopRun();
    }
    qApp->removeEventFilter(&watch);
    if (!during) state.SkipWithError("the run ended before the menu closed");
}
BENCHMARK_CAPTURE(BM_ContextMenu, painter, "painter")->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK_CAPTURE(BM_ContextMenu, smooth2, "smooth2")->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
