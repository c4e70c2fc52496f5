// What one step of a drag costs in the window program: the mouse move, the
// new angle texts, the run and its picture on screen, and one step of a
// parameter's slider beside it, on the offscreen
// platform (painting into the window's backing store, no display). CPU is
// the whole process's: Qt converts large pictures on worker threads, which
// the main thread's time would miss.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>

#include <memory>

#include "ControlPanel.h"
#include "ParametersPanel.h"
#include "ViewWindow.h"

namespace {

void SendMouse(QWidget* Target, QEvent::Type Type, QPoint At, Qt::MouseButtons Held) {
    QMouseEvent event(Type, At, Target->mapToGlobal(At), Type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                      Held, Qt::NoModifier);
    QApplication::sendEvent(Target, &event);
}

std::unique_ptr<TControl_Panel> MakePanel() {
    auto panel = std::make_unique<TControl_Panel>();
    panel->showBox = [](QWidget*, const QString&, const QString&) { std::abort(); };
    QCoreApplication::processEvents();
    return panel;
}

// A move to a new place and the one run it leads to, at the defaults or at
// an example chosen from the view window's menu first.
void BM_DragStep(benchmark::State& state, const char* Example) {
    const auto panel = MakePanel();
    TViewWindow& view = panel->viewWindow();
    if (Example)
        for (QAction* entry : view.findChild<QMenu*>("Examples")->actions())
            if (entry->data().toString() == Example)
                entry->trigger();
    panel->waitForRuns();
    SendMouse(&view, QEvent::MouseButtonPress, {100, 100}, Qt::LeftButton);
    int x = 100;
    for (auto _ : state) {
        x = x == 100 ? 101 : 100;  // each step a different angle
        SendMouse(&view, QEvent::MouseMove, {x, 100}, Qt::LeftButton);
        QCoreApplication::processEvents();
        panel->waitForRuns();  // the run works on its own thread
    }
    SendMouse(&view, QEvent::MouseButtonRelease, {x, 100}, Qt::NoButton);
}
BENCHMARK_CAPTURE(BM_DragStep, defaults, nullptr)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
// The example with the heaviest formulas.
BENCHMARK_CAPTURE(BM_DragStep, klein, "klein")->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// A step of the Parameters window's slider and the one run it leads to: the
// default torus with its height scaled by t, the slider moving between two
// steps (t = 0.99 and 1), against a drag step at the defaults.
void BM_SliderStep(benchmark::State& state) {
    const auto panel = MakePanel();
    panel->field(Field::RovZ)->setText("2*sin(s)*t");
    panel->findChild<QPushButton*>("Start_Button")->click();
    panel->waitForRuns();
    auto* slider = panel->parametersPanel().findChild<QSlider*>("SliderT");
    int position = 100;
    for (auto _ : state) {
        position = position == 100 ? 99 : 100;
        slider->setValue(position);
        QCoreApplication::processEvents();
        panel->waitForRuns();
    }
}
BENCHMARK(BM_SliderStep)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// One repaint after every row was written: what a drag run ends with.
void BM_RepaintPicture(benchmark::State& state) {
    const auto panel = MakePanel();
    panel->findChild<QPushButton*>("Start_Button")->click();
    panel->waitForRuns();
    TViewWindow& view = panel->viewWindow();
    for (auto _ : state) {
        view.view().Pixels().MarkRows(0, view.view().ViewHeight() - 1);
        view.repaintPicture();
    }
}
BENCHMARK(BM_RepaintPicture)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();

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
