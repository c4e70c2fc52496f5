// The control panel: the run's fields, Start and Exit. Creating it creates
// and places the view window, which is the application's main window.
#pragma once

#include <QElapsedTimer>
#include <QPointF>
#include <QSize>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

#include "Framing.h"
#include "Run.h"
#include "Turning.h"

class QLineEdit;
class QProgressDialog;
class QPushButton;
class TParametersPanel;
class TRunWorker;
class TViewWindow;
struct TExportEnd;
struct TExportRequest;

// Where the panel shows its boxes: a title, the main text and a second line
// of detail (empty when there is none). Tests put in their own, taking the
// detail or leaving it.
class TBoxSeam {
public:
    TBoxSeam() = default;
    template <class F>
    TBoxSeam(F Show) {
        *this = std::move(Show);
    }
    using Shower = std::function<void(QWidget* Parent, const QString& Title, const QString& Text,
                                      const QString& Detail)>;
    template <class F>
    TBoxSeam& operator=(F Show) {
        if constexpr (std::is_invocable_v<F&, QWidget*, const QString&, const QString&, const QString&>)
            show = std::move(Show);
        else
            show = [Show = std::move(Show)](QWidget* p, const QString& t, const QString& x, const QString&) mutable {
                Show(p, t, x);
            };
        return *this;
    }
    void operator()(QWidget* Parent, const QString& Title, const QString& Text, const QString& Detail = {}) const {
        show(Parent, Title, Text, Detail);
    }

private:
    Shower show;
};

class TControl_Panel : public QWidget {
    Q_OBJECT

public:
    explicit TControl_Panel(QWidget* parent = nullptr);
    ~TControl_Panel() override;

    TViewWindow& viewWindow() const { return *Draw3D; }
    // The Parameters window: the values of the letters the formulas read.
    TParametersPanel& parametersPanel() const { return *parameters; }
    // The view window's render settings with the Parameters window's
    // values: what a run, an export or a setup file takes.
    TRenderSettings runSettings() const;
    QLineEdit* field(Field f) const { return fields[IndexOf(f)]; }
    // What a run started from this panel shows its picture and messages through.
    RunHost& runHost() const;

    // Shows a modal box with the error icon and a single OK button, the
    // detail as its second line. Tests replace it to read the boxes
    // instead of showing them.
    TBoxSeam showBox;
    // Ends the process at once. Tests replace it.
    std::function<void(int Status)> halt;

    // Opens a setup file: its texts in the fields, its settings in the
    // view window's menus (and its picture size as the view window's), then
    // a run. A file that cannot be read changes nothing: a box says why.
    bool openSetup(const QString& Path);
    // Writes every field's text and the render settings to Path, safely.
    // Empty when written, else the reason.
    QString saveSetup(const QString& Path) const;
    // Ask where to open or save a setup file; an empty answer cancels.
    // Tests replace them, the program asks with file dialogs.
    std::function<QString(QWidget* Parent)> askOpenSetupPath;
    std::function<QString(QWidget* Parent)> askSaveSetupPath;

    // Export…: asks what to export (the program with its dialog, nothing when
    // cancelled), then exports it on a thread of its own while the windows
    // go on; one export at a time. A long one shows its progress in a box
    // with Cancel. exportTo starts it and turns the event loop until it
    // ended: "" when the file was written, else why not (a box has said so
    // where there was a reason).
    bool startExport(const TExportRequest& Request);
    QString exportTo(const TExportRequest& Request);
    bool exportWorking() const;
    // Cancels a working export without waiting: it ends at its next check
    // and is over once its thread has removed what it wrote.
    void cancelExport();
    std::function<std::optional<TExportRequest>(QWidget* Parent)> askExport;
    // Asked on the export's thread with each report of its progress (0 to
    // 1): false cancels it. None in the program; tests put in their own.
    std::function<bool(double Done)> exportProgress;
    // Shown the printability report of a mesh written although it warns,
    // a finding a line. The program shows a box that does not wait for
    // an answer; tests replace it.
    std::function<void(QWidget* Parent, const QString& Report)> showMeshWarnings;
    // The report of the last mesh exported (or refused), which the Export
    // dialog shows; empty before the first.
    const QString& meshReport() const { return lastMeshReport; }

    // Whether a run works (on its own thread) or waits to start.
    bool runsWaiting() const { return running || runAfter || scheduled; }
    // Turns the event loop until no run works or waits: for whatever needs
    // the finished picture (an export, the tests).
    void waitForRuns();

public slots:
    void Plocha();
    void Exit();
    // Stop (Esc, or Start while it reads Stop): the working run ends where
    // it is, its picture as painted so far; no run waits after it.
    void stopRun();
    // The context menu's entries that concern the panel.
    void showPanel();
    void resetView();
    void openSetupAs();
    void saveSetupAs();
    void exportAs();
    // View → Fit: the window set so that the surface fills the picture, then
    // a run as Start's.
    void fitView();
    // Help → Formulas: the formula language's reference, beside the windows.
    void showFormulas();
    // Parameters…: the Parameters window, shown and raised.
    void showParameters();

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // A dropped setup file, on the panel, its fields or the view window.
    bool dropSetup(QEvent* event);

private slots:
    // The view window's drag and wheel: new texts in the angle and distance
    // fields, then the same run as Start.
    void startTurning();
    void turnTo(QPoint Offset);
    void zoom(int Notches);
    // The wheel without Shift: the window zoomed about the plane point under
    // the picture's pixel position At.
    void scaleWindow(int Notches, QPointF At);
    void runPending();
    // Start_Button: Start, or Stop while a long run works.
    void startOrStop();
    // The working run's progress, once it has taken a moment.
    void showProgress();
    // The view window's Examples: the example's formulas, limits and window
    // in the fields, then the run.
    void showExample(const QString& Name);
    // The view window's picture took a new size: the window of the plane
    // keeps its scale, and a drawn surface is drawn again at that size.
    void pictureResized(QSize Old);

private:
    class Host;

    void buildControls();
    void addMenuEntries();
    void useFileDialogs();
    void useExportDialogs();
    void SetDraw3D();
    void SetY2();
    void fitOuterSize();
    // The panel is as wide as designed or wider: the formula fields take the
    // extra width, the controls right of them move with the right edge.
    void layoutControls();
    // The surface takes the view window's size where that changed, the
    // window of the plane keeping its scale.
    void takeViewSize();
    void keepScale(QSize Old);
    // Writes the four window edges into their fields.
    void replaceWindow(const TWindowTexts& Window);
    PanelTexts texts() const;
    // Return in a field: leaving a window edge field first, as clicking Start does.
    void startFromField(Field f);
    // Writes Text into the field; false when it already held it.
    bool replaceText(Field f, const std::string& Text);
    // One run with the fields' texts, its picture shown as it grows or
    // only once finished.
    enum class RunShown { Growing, Finished };
    // Runs once the event loop turns, however many changes come before:
    // one run, growing if any of them wanted it so.
    void scheduleRun(RunShown Shown = RunShown::Finished);
    void run(RunShown Shown);
    // The working run ended (Stopped: by a stop); what waits starts.
    void runEnded(bool Stopped);

    std::unique_ptr<TViewWindow> Draw3D;
    std::unique_ptr<TParametersPanel> parameters;
    // The letters the formulas (and a colour formula) read, lower case.
    std::string lettersRead() const;
    std::array<QLineEdit*, FieldCount> fields{};
    std::unique_ptr<Host> host;
    // The last run drew its surface to the end, without a box.
    bool surfaceDrawn = false;
    // A run is working: what starts a run meanwhile leaves one run, of the
    // kind below, for after it.
    bool running = false;
    std::optional<RunShown> runAfter;
    RunShown shown = RunShown::Growing;  // the working run's
    // The working run's picture is not wanted: it ends without being shown.
    bool superseded = false;
    std::optional<RunShown> scheduled;  // a run to start once the event loop turns
    bool outerSizeFitted = false;
    int designedWidth = 0;  // the client width of the designed outer size
    QWidget* formulaReference = nullptr;
    TViewAngles anglesAtPress;
    std::unique_ptr<TExportRequest> lastExport;  // offered again by the next Export…
    QString lastMeshReport;
    std::unique_ptr<QProgressDialog> progressBox;
    // The export's progress box, made (and with AtOnce shown) now.
    void openProgressBox(bool AtOnce);
    void hideProgressBox();
    // The working export ended (Stopped: cancelled at a check); its boxes.
    void exportEnded(bool Stopped);
    class ExportHost;
    std::unique_ptr<ExportHost> exportHost;
    std::shared_ptr<TExportEnd> exportEnd;  // written by the export's thread
    QString exportPath, exportFailed;       // the working export's file; the last one's end
    QTimer exportTicks;
    QPushButton* startButton = nullptr;
    // A run's progress shows once it has worked this long.
    static constexpr int ProgressAfterMs = 300;
    QElapsedTimer runClock;
    QTimer progressTicks;
    // Last, so that they go first: a working run stops before the view
    // goes, a working export before the panel, leaving no file.
    std::unique_ptr<TRunWorker> worker;
    std::unique_ptr<TRunWorker> exportWorker;
};
