#include "ControlPanel.h"
#include "ExportDialog.h"
#include "Decorated.h"

#include <QAction>
#include <QProgressDialog>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMenu>
#include <QPushButton>
#include <QResizeEvent>
#include <QShortcut>
#include <QWindow>

#include <cstdio>
#include <cstdlib>
#include <limits>

#include "Examples.h"
#include "FormulaDialog.h"
#include "PanelControls.h"
#include "PanelHost.h"
#include "ParametersPanel.h"
#include "RenderMenus.h"
#include "RunWorker.h"
#include "ViewWindow.h"

namespace {

constexpr QPoint PanelPlace{63, 1};
constexpr QSize PanelOuterSize{448, 218};
constexpr QPoint ViewPlace{50, 220};
constexpr QSize ViewClientSize{500, 500};
// How often a long run's progress is brought up to date.
constexpr int ProgressTickMs = 50;

void ShowErrorBox(QWidget* Parent, const QString& Title, const QString& Text, const QString& Detail) {
    QMessageBox box(QMessageBox::Critical, Title, Text, QMessageBox::Ok, Parent);
    box.setInformativeText(Detail);
    box.exec();
}

}  // namespace


TControl_Panel::TControl_Panel(QWidget* parent)
    : QWidget(parent), showBox(ShowErrorBox), halt([](int Status) {
          std::fflush(nullptr);
          std::_Exit(Status);
      }),
      host(std::make_unique<Host>(*this)), worker(std::make_unique<TRunWorker>(*host)) {
    setObjectName("Control_Panel");
    setWindowTitle(Title::Panel);
    setAccessibleName(Title::Panel);
    setAccessibleDescription("The formulas, limits, view and light of the surface, with Start and Exit");
    setFont(PanelFont(FormFontHeight));
    // Closing the panel only hides it; the view window is the one whose
    // closing ends the application.
    setAttribute(Qt::WA_QuitOnClose, false);
    buildControls();
    worker->ended = [this](bool Stopped) { runEnded(Stopped); };
    progressTicks.setInterval(ProgressTickMs);
    connect(&progressTicks, &QTimer::timeout, this, &TControl_Panel::showProgress);

    SetDraw3D();
    parameters = std::make_unique<TParametersPanel>();
    // A slider redraws as a drag does; a typed value as Start.
    connect(parameters.get(), &TParametersPanel::changed, this, [this](bool Sliding) {
        if (Sliding)
            scheduleRun();
        else
            Plocha();
    });
    useFileDialogs();
    useExportDialogs();
    installEventFilter(this);  // dropped setup files

    move(PanelPlace);
    resize(PanelOuterSize);
    designedWidth = width();
    show();
    windowHandle()->installEventFilter(this);
}

TControl_Panel::~TControl_Panel() {
    // A working export is cancelled and its thread joined: no file is left.
    exportWorker.reset();
    worker.reset();  // a working run stops while the view it paints still exists
}

RunHost& TControl_Panel::runHost() const { return *host; }

void TControl_Panel::buildControls() {
    const int labelSize = LabelPixelSize();
    QWidget* previous = nullptr;
    for (const ControlRow& row : Controls) {
        QWidget* control = nullptr;
        switch (row.kind) {
        case Kind::Button:
            control = new QPushButton(row.Caption, this);
            break;
        case Kind::Label: {
            auto* label = new QLabel(row.Caption, this);
            label->setTextFormat(Qt::PlainText);
            label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            control = label;
            break;
        }
        case Kind::Edit: {
            const Field f = *FieldNamed(row.Name);
            auto* edit = new QLineEdit(QString::fromUtf8(FieldDefault(f)), this);
            // A pasted text is never cut: a formula too long for the language
            // gets its own message, a number too long is no number.
            edit->setMaxLength(std::numeric_limits<int>::max());
            edit->installEventFilter(this);  // dropped setup files
            // A long formula shows whole in its tooltip.
            edit->setToolTip(FieldToolTip(edit->text()));
            // A number too long for its field shows its start, sign first,
            // while the field is not being typed in.
            const bool number = f != Field::RovX && f != Field::RovY && f != Field::RovZ;
            connect(edit, &QLineEdit::textChanged, edit, [edit, number](const QString& text) {
                edit->setToolTip(FieldToolTip(text));
                if (number && !edit->hasFocus())
                    edit->home(false);
            });
            if (number)
                edit->home(false);
            fields[IndexOf(f)] = edit;
            control = edit;
            break;
        }
        }
        control->setObjectName(row.Name);
        control->setAccessibleName(row.AccessibleName);
        control->setAccessibleDescription(row.Description);
        control->setGeometry(row.Left, row.Top, row.Width, row.Height);
        if (row.kind == Kind::Label)
            control->setFont(PanelFont(labelSize));
        else if (row.kind == Kind::Edit)
            control->setFont(PanelFont(FieldPixelSize(*static_cast<QLineEdit*>(control))));
        else if (row.FontHeight != 0)
            control->setFont(PanelFont(row.FontHeight));
        if (control->focusPolicy() != Qt::NoFocus) {
            if (previous)
                setTabOrder(previous, control);
            previous = control;
        }
    }

    field(Field::Y2)->setEnabled(false);
    setAcceptDrops(true);
    // Return and Enter in a field press Start; the disabled field takes no keys.
    for (const Field f : AllFields)
        connect(field(f), &QLineEdit::returnPressed, this, [this, f] { startFromField(f); });
    startButton = findChild<QPushButton*>("Start_Button");
    connect(startButton, &QPushButton::clicked, this, &TControl_Panel::startOrStop);
    connect(findChild<QPushButton*>("Exit_Button"), &QPushButton::clicked, this, &TControl_Panel::Exit);
}

// Creates the view window inside the panel's own creation, so it is the
// first window to exist.
void TControl_Panel::SetDraw3D() {
    Draw3D = std::make_unique<TViewWindow>();
    Draw3D->resize(ViewClientSize);
    Draw3D->SetViewSize(ViewClientSize.width(), ViewClientSize.height());
    Draw3D->move(ViewPlace);
    Draw3D->setWindowTitle(Title::View);
    Draw3D->show();
    connect(Draw3D.get(), &TViewWindow::turnStarted, this, &TControl_Panel::startTurning);
    connect(Draw3D.get(), &TViewWindow::turned, this, &TControl_Panel::turnTo);
    connect(Draw3D.get(), &TViewWindow::zoomed, this, &TControl_Panel::zoom);
    connect(Draw3D.get(), &TViewWindow::scaled, this, &TControl_Panel::scaleWindow);
    connect(Draw3D.get(), &TViewWindow::exampleChosen, this, &TControl_Panel::showExample);
    connect(Draw3D.get(), &TViewWindow::pictureResized, this, &TControl_Panel::pictureResized);
    // Other settings draw the surface again, as Start does; a refused one
    // is explained and changes nothing.
    connect(&Draw3D->renderMenus(), &TRenderMenus::changed, this, &TControl_Panel::Plocha);
    connect(&Draw3D->renderMenus(), &TRenderMenus::refused, this,
            [this](const QString& Message) { showBox(Draw3D.get(), Title::ErrorBox, Message); });
    // The surface is sized anew only once a run stopped painting into it; a
    // run that was growing goes on at the new size.
    Draw3D->releasePicture = [this] {
        if (!worker->working())
            return;
        if (!runAfter)
            runAfter = shown;
        superseded = true;
        worker->stop();
    };
    // Esc in either window stops a working run.
    for (QWidget* window : {static_cast<QWidget*>(this), static_cast<QWidget*>(Draw3D.get())})
        connect(new QShortcut(QKeySequence(Qt::Key_Escape), window), &QShortcut::activated, this,
                &TControl_Panel::stopRun);
    // White until the first run draws.
    Draw3D->view().ClearView(255, 255, 255);
    Draw3D->repaintPicture();
    Draw3D->setAcceptDrops(true);
    Draw3D->installEventFilter(this);
    addMenuEntries();
}

// The view window's context menu is the way back to a closed panel and to
// setup files; their shortcuts work from either window.
void TControl_Panel::addMenuEntries() {
    const auto entry = [this](const char* Name, const char* Text, QKeySequence Keys, auto Slot) {
        auto* action = new QAction(Text, Draw3D.get());
        action->setObjectName(Name);
        action->setShortcut(Keys);
        action->setShortcutContext(Qt::ApplicationShortcut);
        connect(action, &QAction::triggered, this, Slot);
        Draw3D->addAction(action);
    };
    const auto separator = [this] {
        auto* line = new QAction(Draw3D.get());
        line->setSeparator(true);
        Draw3D->addAction(line);
    };
    // Beside Examples, the ways to a known view. A plain letter is a key of
    // the view window only: in the panel's fields it is typed. The menus
    // show the keys, which work with the menus closed.
    auto* viewMenu = new QMenu("View", Draw3D.get());
    viewMenu->setObjectName("ViewMenu");
    viewMenu->setAccessibleName("View");
    viewMenu->setAccessibleDescription("Fit the surface into the picture, or go back to the panel's angles");
    auto* fit = viewMenu->addAction("Fit\tF");
    fit->setObjectName("Fit");
    connect(fit, &QAction::triggered, this, &TControl_Panel::fitView);
    connect(new QShortcut(QKeySequence(Qt::Key_F), Draw3D.get()), &QShortcut::activated, this,
            &TControl_Panel::fitView);
    auto* reset = viewMenu->addAction("Reset View");
    reset->setObjectName("ResetView");
    connect(reset, &QAction::triggered, this, &TControl_Panel::resetView);
    Draw3D->insertAction(Draw3D->actions().value(2), viewMenu->menuAction());
    separator();
    entry("OpenSetup", "Open Setup…", QKeySequence(Qt::CTRL | Qt::Key_O), &TControl_Panel::openSetupAs);
    entry("SaveSetup", "Save Setup…", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S), &TControl_Panel::saveSetupAs);
    entry("Export", "Export…", QKeySequence(Qt::CTRL | Qt::Key_E), &TControl_Panel::exportAs);
    separator();
    entry("ControlPanel", "Control Panel", QKeySequence(Qt::CTRL | Qt::Key_P), &TControl_Panel::showPanel);
    entry("ShowParameters", "Parameters", QKeySequence(Qt::CTRL | Qt::Key_T), &TControl_Panel::showParameters);

    auto* help = new QMenu("Help", Draw3D.get());
    help->setObjectName("HelpMenu");
    help->setAccessibleName("Help");
    help->setAccessibleDescription("The formula language");
    auto* formulas = help->addAction("Formulas\tF1");
    formulas->setObjectName("Formulas");
    connect(formulas, &QAction::triggered, this, &TControl_Panel::showFormulas);
    auto* f1 = new QShortcut(QKeySequence(Qt::Key_F1), Draw3D.get());
    f1->setContext(Qt::ApplicationShortcut);
    connect(f1, &QShortcut::activated, this, &TControl_Panel::showFormulas);
    Draw3D->addAction(help->menuAction());
}

// The panel's own angles and distance, then the surface drawn again.
void TControl_Panel::resetView() {
    for (const Field f : {Field::Alfa, Field::Beta, Field::D})
        replaceText(f, std::string(FieldDefault(f)));
    run(RunShown::Finished);
}

void TControl_Panel::fitView() {
    takeViewSize();
    TRenderSettings settings = runSettings();
    settings.Width = Draw3D->view().ViewWidth();
    settings.Height = Draw3D->view().ViewHeight();
    // Where nothing can be fitted (a formula's message, say), the run says why.
    if (const std::optional<TWindowTexts> window = FitWindow(texts(), settings))
        replaceWindow(*window);
    run(RunShown::Growing);
}

void TControl_Panel::showFormulas() {
    if (!formulaReference)
        formulaReference = MakeFormulaDialog(Draw3D.get());
    formulaReference->show();
    formulaReference->raise();
    formulaReference->activateWindow();
}

void TControl_Panel::showParameters() {
    parameters->showLetters(lettersRead());
    parameters->show();
    parameters->raise();
    parameters->activateWindow();
}

std::string TControl_Panel::lettersRead() const {
    const PanelTexts fields = texts();
    std::vector<std::string_view> formulas = {fields[Field::RovX], fields[Field::RovY], fields[Field::RovZ]};
    const TColoring& coloring = Draw3D->renderSettings().Coloring;
    if (coloring.By == TColorBy::Formula) formulas.push_back(coloring.Formula);
    return LettersOf(formulas);
}

TRenderSettings TControl_Panel::runSettings() const {
    TRenderSettings settings = Draw3D->renderSettings();
    settings.Parameters = parameters->parameters();
    return settings;
}

void TControl_Panel::replaceWindow(const TWindowTexts& Window) {
    replaceText(Field::X1, Window.X1);
    replaceText(Field::X2, Window.X2);
    replaceText(Field::Y1, Window.Y1);
    replaceText(Field::Y2, Window.Y2);
}

void TControl_Panel::showPanel() {
    show();
    raise();
    activateWindow();
}

PanelTexts TControl_Panel::texts() const {
    PanelTexts texts;
    for (const Field f : AllFields)
        texts[f] = field(f)->text().toStdString();
    return texts;
}

void TControl_Panel::Plocha() { run(RunShown::Growing); }

// Start shows the picture every 100 cells as it grows. Runs that redraw
// the same surface (dragging, the wheel) paint off screen and show only
// the finished picture, so the window never flickers through half-drawn
// ones. The run works on its own thread; the window stays live meanwhile.
void TControl_Panel::run(RunShown Shown) {
    if (running) {
        runAfter = runAfter == RunShown::Growing ? RunShown::Growing : Shown;
        // A picture that would only show once finished is not wanted now:
        // the latest texts are drawn instead.
        if (shown == RunShown::Finished && worker->working()) {
            superseded = true;
            worker->stop();
        }
        return;
    }
    running = true;
    superseded = false;
    shown = Shown;
    // A run started before resizing paused draws at the new size already.
    takeViewSize();
    host->progressive = Shown == RunShown::Growing;
    host->said = false;
    host->notes.clear();
    parameters->showLetters(lettersRead());
    Draw3D->setDrawing(true);
    runClock.start();
    progressTicks.start();
    worker->start([&view = Draw3D->view(), texts = texts(), settings = runSettings()](
                      RunHost& Host) { DrawPicture(view, texts, Host, settings); },
                  host->progressive);
}

void TControl_Panel::runEnded(bool Stopped) {
    progressTicks.stop();
    Draw3D->hideProgress();
    startButton->setText("Start");
    Draw3D->setDrawing(false);
    surfaceDrawn = !host->said && !Stopped;
    // What was painted shows, a stopped run's too, unless a newer run
    // draws over it; so do its notes.
    if (!superseded) {
        Draw3D->repaintPicture();
        parameters->setNotes(host->notes);
    }
    running = false;
    if (const std::optional<RunShown> next = std::exchange(runAfter, std::nullopt))
        scheduleRun(*next);
}

void TControl_Panel::showProgress() {
    if (!worker->working() || runClock.elapsed() < ProgressAfterMs)
        return;
    Draw3D->showProgress(worker->done());
    startButton->setText("Stop");
}

void TControl_Panel::startOrStop() {
    if (startButton->text() == "Stop")
        return stopRun();
    Plocha();
}

// The window's drawing first; with none working, an export.
void TControl_Panel::stopRun() {
    runAfter.reset();
    if (worker->working())
        return worker->stop();
    cancelExport();
}

void TControl_Panel::waitForRuns() {
    while (runsWaiting())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

void TControl_Panel::takeViewSize() {
    if (const std::optional<QSize> old = Draw3D->fitPictureToWindow())
        keepScale(*old);
}

// A larger picture shows more of the plane, not the same part larger.
void TControl_Panel::keepScale(QSize Old) {
    const TDraw3D& view = Draw3D->view();
    if (const auto window = ResizedWindow(texts(), Old.width(), Old.height(), view.ViewWidth(), view.ViewHeight()))
        replaceWindow(*window);
    else
        SetY2();
}

void TControl_Panel::pictureResized(QSize Old) {
    keepScale(Old);
    if (surfaceDrawn)
        return run(RunShown::Finished);
    Draw3D->view().ClearView(255, 255, 255);
    Draw3D->repaintPicture();
}

void TControl_Panel::startFromField(Field f) {
    if (f == Field::X1 || f == Field::X2 || f == Field::Y1)
        SetY2();
    Plocha();
}

bool TControl_Panel::replaceText(Field f, const std::string& Text) {
    const QString text = QString::fromStdString(Text);
    if (field(f)->text() == text)
        return false;
    field(f)->setText(text);
    return true;
}

// A drag turns from the angles at the press by the whole offset since, so
// no rounding adds up over the moves. Angle fields that do not hold numbers
// leave the drag without effect.
void TControl_Panel::startTurning() {
    const auto alfa = FieldValue(field(Field::Alfa)->text().toStdString());
    const auto beta = FieldValue(field(Field::Beta)->text().toStdString());
    if (!alfa || !beta)
        return Draw3D->stopTurning();
    anglesAtPress = {*alfa, *beta};
}

// The fields show readable angles, and the run draws what they show.
void TControl_Panel::turnTo(QPoint Offset) {
    const TViewAngles angles = ReadableAngles(TurnedAngles(anglesAtPress, Offset.x(), Offset.y()));
    const bool alfaChanged = replaceText(Field::Alfa, ShortestText(angles.Alfa));
    const bool betaChanged = replaceText(Field::Beta, ShortestText(angles.Beta));
    if (alfaChanged || betaChanged)
        scheduleRun();
}

void TControl_Panel::zoom(int Notches) {
    const auto d = FieldValue(field(Field::D)->text().toStdString());
    if (d && replaceText(Field::D, RoundedText(ZoomedDistance(*d, Notches), DistanceDigits)))
        scheduleRun();
}

void TControl_Panel::scaleWindow(int Notches, QPointF At) {
    const TDraw3D& view = Draw3D->view();
    if (const auto window = ZoomWindow(texts(), At.x(), At.y(), view.ViewWidth(), view.ViewHeight(), Notches)) {
        replaceWindow(*window);
        scheduleRun();
    }
}

// Mouse events that come before the event loop turns leave one run behind,
// with the latest texts.
void TControl_Panel::scheduleRun(RunShown Shown) {
    if (scheduled) {
        if (Shown == RunShown::Growing)
            scheduled = Shown;
        return;
    }
    scheduled = Shown;
    QMetaObject::invokeMethod(this, &TControl_Panel::runPending, Qt::QueuedConnection);
}

void TControl_Panel::runPending() {
    if (const std::optional<RunShown> next = std::exchange(scheduled, std::nullopt))
        run(*next);
}

void TControl_Panel::showExample(const QString& Name) {
    const TExample* example = FindExample(Name.toStdString());
    if (!example)
        return;
    PanelTexts filled = texts();
    ApplyExample(*example, filled);
    // Framed for the eye the fields give, which may not be the example's own.
    takeViewSize();
    TRenderSettings settings = runSettings();
    settings.Width = Draw3D->view().ViewWidth();
    settings.Height = Draw3D->view().ViewHeight();
    if (const std::optional<TWindowTexts> window = FitWindow(filled, settings))
        ApplyWindow(*window, filled);
    for (const Field f : AllFields)
        replaceText(f, filled[f]);
    // A new surface, drawn as Start draws it.
    run(RunShown::Growing);
}

void TControl_Panel::Exit() {
    Draw3D->hide();
    // The process ends at once: a working export removes its file first.
    exportWorker->stopAndJoin();
    halt(0);
}

// Keeps the top edge in the proportion of the view window's client area.
void TControl_Panel::SetY2() {
    const auto text = DeriveY2Text(field(Field::X1)->text().toStdString(), field(Field::X2)->text().toStdString(),
                                   field(Field::Y1)->text().toStdString(), Draw3D->width(), Draw3D->height());
    if (text)
        field(Field::Y2)->setText(QString::fromStdString(*text));
}

// The designed size is the outer size: the client area is what the window
// manager's frame leaves of it, known only once the window is on screen.
void TControl_Panel::fitOuterSize() {
    const QMargins frame = windowHandle()->frameMargins();
    if (outerSizeFitted || frame.isNull())
        return;
    outerSizeFitted = true;
    resize(PanelOuterSize.shrunkBy(frame));
    designedWidth = width();
    setMinimumWidth(designedWidth);
}

void TControl_Panel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutControls();
}

void TControl_Panel::layoutControls() {
    const int extra = std::max(0, width() - designedWidth);
    // The formula fields end at 209; the columns from 215 on lie right of them.
    constexpr int RightColumns = 215;
    for (const ControlRow& row : Controls) {
        QWidget* control = findChild<QWidget*>(row.Name, Qt::FindDirectChildrenOnly);
        if (!control)
            continue;
        const std::optional<Field> f = FieldNamed(row.Name);
        const bool formula = f == Field::RovX || f == Field::RovY || f == Field::RovZ;
        control->setGeometry(row.Left + (row.Left >= RightColumns ? extra : 0), row.Top,
                             row.Width + (formula ? extra : 0), row.Height);
    }
}

bool TControl_Panel::eventFilter(QObject* watched, QEvent* event) {
    if (dropSetup(event))
        return true;
    // Closing the view window ends the program: a working run stops first.
    if (watched == Draw3D.get() && event->type() == QEvent::Close) {
        stopRun();
        cancelExport();
    }
    if (event->type() == QEvent::FocusOut) {
        auto* edit = qobject_cast<QLineEdit*>(watched);
        const std::optional<Field> f = edit ? FieldNamed(edit->objectName().toStdString()) : std::nullopt;
        if (f && *f != Field::RovX && *f != Field::RovY && *f != Field::RovZ &&
            static_cast<QFocusEvent*>(event)->reason() != Qt::ActiveWindowFocusReason)
            edit->home(false);
    }
    if (event->type() == QEvent::FocusOut && (watched == field(Field::X1) || watched == field(Field::X2) ||
                                              watched == field(Field::Y1))) {
        // Leaving the field, not switching windows or opening the field's
        // own menu: the focus stays in the field then.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            SetY2();
    } else if (event->type() == QEvent::Expose && watched == windowHandle()) {
        fitOuterSize();
    }
    return QWidget::eventFilter(watched, event);
}
