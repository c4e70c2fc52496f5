// The control panel: the run's fields, Start and Exit. Creating it creates
// and places the view window, which is the application's main window.
#pragma once

#include <QWidget>

#include <array>
#include <functional>
#include <memory>

#include "Run.h"
#include "Turning.h"

class QLineEdit;
class TViewWindow;

class TControl_Panel : public QWidget {
    Q_OBJECT

public:
    explicit TControl_Panel(QWidget* parent = nullptr);
    ~TControl_Panel() override;

    TViewWindow& viewWindow() const { return *Draw3D; }
    QLineEdit* field(Field f) const { return fields[IndexOf(f)]; }
    // What a run started from this panel shows its picture and messages through.
    RunHost& runHost() const;

    // Shows a modal box with the error icon and a single OK button. Tests
    // replace it to read the boxes instead of showing them.
    std::function<void(QWidget* Parent, const QString& Title, const QString& Text)> showBox;
    // Ends the process at once. Tests replace it.
    std::function<void(int Status)> halt;

public slots:
    void Plocha();
    void Exit();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    // The view window's drag and wheel: new texts in the angle and distance
    // fields, then the same run as Start.
    void startTurning();
    void turnTo(QPoint Offset);
    void zoom(int Notches);
    void runPending();
    // The view window's Examples: the example's formulas, limits and window
    // in the fields, then the run.
    void showExample(const QString& Name);
    // The view window's picture took a new size: the top edge follows it,
    // and a drawn surface is drawn again at that size.
    void pictureResized();

private:
    class Host;

    void buildControls();
    void SetDraw3D();
    void SetY2();
    void fitOuterSize();
    PanelTexts texts() const;
    // Return in a field: leaving a window edge field first, as clicking Start does.
    void startFromField(Field f);
    // Writes Text into the field; false when it already held it.
    bool replaceText(Field f, const std::string& Text);
    // Runs once the event loop turns, however many changes come before.
    void scheduleRun();
    // One run with the fields' texts, its picture shown as it grows or
    // only once finished.
    enum class RunShown { Growing, Finished };
    void run(RunShown Shown);

    std::unique_ptr<TViewWindow> Draw3D;
    std::array<QLineEdit*, FieldCount> fields{};
    std::unique_ptr<Host> host;
    // The last run drew its surface to the end, without a box.
    bool surfaceDrawn = false;
    bool outerSizeFitted = false;
    TViewAngles anglesAtPress;
    bool runScheduled = false;
};
