#include "ControlPanel.h"

#include <QAction>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QStyle>
#include <QTextDocument>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <limits>
#include <string_view>

#include "Examples.h"
#include "RenderMenus.h"
#include "ViewWindow.h"

namespace {

constexpr QPoint PanelPlace{63, 1};
constexpr QSize PanelOuterSize{448, 218};
constexpr QPoint ViewPlace{50, 220};
constexpr QSize ViewClientSize{500, 500};
// At most this long is spent after a run on the input that came during it.
constexpr int QueuedInputMs = 100;

enum class Kind { Button, Label, Edit };

struct ControlRow {
    const char* Name;
    Kind kind;
    int Left, Top, Width, Height;  // pixels, within the panel's client area
    const char* Caption;           // edit fields take their default text instead
    int FontHeight;                // character height in pixels; 0: the form's font
    // What a screen reader announces: the control's name and its meaning.
    const char* AccessibleName;
    const char* Description;
};

// Every control, in tab order.
constexpr ControlRow Controls[] = {
    {"Start_Button", Kind::Button, 228, 7, 39, 20, "Start", 0,
     "Start", "Draws the surface from the fields"},
    {"StaticText10", Kind::Label, 13, 7, 76, 20, "Perspective", 15,
     "Perspective", "Heading of the eye's angles and distance"},
    {"EditAlfa", Kind::Edit, 124, 33, 39, 21, nullptr, 0,
     "Horizontal angle", "Horizontal angle of the eye, degrees"},
    {"EditBeta", Kind::Edit, 124, 59, 39, 21, nullptr, 0,
     "Vertical angle", "Vertical angle of the eye, degrees, from -90 to 90"},
    {"StaticText14", Kind::Label, 271, 33, 39, 20, "Scale", 15,
     "Scale", "Heading of the window of the picture plane that is shown"},
    {"StaticText15", Kind::Label, 225, 59, 20, 20, "x =", 15,
     "x =", "Caption of the window's left and right edges"},
    {"StaticText16", Kind::Label, 225, 85, 21, 20, "y =", 15,
     "y =", "Caption of the window's bottom and top edges"},
    {"EditX1", Kind::Edit, 245, 59, 39, 21, nullptr, 0,
     "x left", "Left edge of the window shown, model units"},
    {"EditX2", Kind::Edit, 290, 59, 40, 21, nullptr, 0,
     "x right", "Right edge of the window shown, model units"},
    {"EditY1", Kind::Edit, 245, 85, 39, 21, nullptr, 0,
     "y bottom", "Bottom edge of the window shown, model units"},
    {"EditY2", Kind::Edit, 290, 85, 40, 21, nullptr, 0,
     "y top", "Top edge of the window shown, model units, derived from the other three edges and the picture's "
              "proportion"},
    {"Exit_Button", Kind::Button, 281, 7, 40, 20, "Exit", 0,
     "Exit", "Ends Vorlane at once"},
    {"StaticText1", Kind::Label, 225, 111, 111, 20, "Parameters Limits", 15,
     "Parameters Limits", "Heading of the limits of the parameters r and s"},
    {"EditR1", Kind::Edit, 245, 137, 39, 21, nullptr, 0,
     "r from", "Lower limit of the parameter r"},
    {"EditR2", Kind::Edit, 290, 137, 40, 21, nullptr, 0,
     "r to", "Upper limit of the parameter r"},
    {"EditS1", Kind::Edit, 245, 163, 39, 21, nullptr, 0,
     "s from", "Lower limit of the parameter s"},
    {"EditS2", Kind::Edit, 290, 163, 40, 21, nullptr, 0,
     "s to", "Upper limit of the parameter s"},
    {"StaticText2", Kind::Label, 225, 137, 15, 20, "r=", 15,
     "r=", "Caption of the limits of r"},
    {"StaticText3", Kind::Label, 225, 163, 18, 20, "s=", 15,
     "s=", "Caption of the limits of s"},
    {"StaticText4", Kind::Label, 13, 111, 39, 20, "x(r,s)=", 15,
     "x(r,s)=", "Caption of the x(r,s) formula"},
    {"EditRovX", Kind::Edit, 59, 111, 150, 21, nullptr, 0,
     "x(r,s) formula", "Formula for the x coordinate of the surface at the parameters r and s"},
    {"EditRovY", Kind::Edit, 59, 137, 150, 21, nullptr, 0,
     "y(r,s) formula", "Formula for the y coordinate of the surface at the parameters r and s"},
    {"EditRovZ", Kind::Edit, 59, 163, 150, 21, nullptr, 0,
     "z(r,s) formula", "Formula for the z coordinate of the surface at the parameters r and s"},
    {"StaticText5", Kind::Label, 13, 137, 40, 20, "y(r,s)=", 15,
     "y(r,s)=", "Caption of the y(r,s) formula"},
    {"StaticText6", Kind::Label, 13, 163, 39, 20, "z(r,s)=", 15,
     "z(r,s)=", "Caption of the z(r,s) formula"},
    {"StaticText7", Kind::Label, 13, 33, 93, 20, "Horizont. angle", 15,
     "Horizont. angle", "Caption of the horizontal angles of the eye and of the light"},
    {"StaticText8", Kind::Label, 13, 59, 86, 20, "Vertical angle", 15,
     "Vertical angle", "Caption of the vertical angles of the eye and of the light"},
    {"StaticText9", Kind::Label, 13, 85, 69, 20, "Center Dist", 15,
     "Center Dist", "Caption of the eye's distance"},
    {"EditD", Kind::Edit, 124, 85, 39, 21, nullptr, 0,
     "Center distance", "Distance of the eye from the origin, model units"},
    {"StaticText13", Kind::Label, 168, 8, 32, 20, "Light", 13,
     "Light", "Heading of the light's angles"},
    {"EditAlfaLight", Kind::Edit, 170, 33, 41, 21, nullptr, 0,
     "Light horizontal angle", "Horizontal angle of the light, degrees"},
    {"EditBetaLight", Kind::Edit, 170, 59, 41, 21, nullptr, 0,
     "Light vertical angle", "Vertical angle of the light, degrees"},
    {"StaticText23", Kind::Label, 349, 57, 32, 20, "Light", 15,
     "Light", "Caption of the strength of the light"},
    {"EditLight", Kind::Edit, 390, 57, 40, 21, nullptr, 0,
     "Light", "Strength of the light, 0 dim to 100 bright"},
    {"StaticText24", Kind::Label, 350, 83, 38, 20, "Shine", 15,
     "Shine", "Caption of how sharply the light falls off"},
    {"EditGloss", Kind::Edit, 390, 83, 40, 21, nullptr, 0,
     "Shine", "How sharply the light falls off away from the cells facing it, 0 matte to 200 sharp"},
    {"StaticText25", Kind::Label, 354, 109, 32, 20, "Disp", 15,
     "Disp", "Caption of the ambient grey"},
    {"EditDisp", Kind::Edit, 390, 109, 40, 21, nullptr, 0,
     "Disp", "Ambient grey of the cells the light does not reach, added to the lit ones, 0 to 255"},
};
constexpr int FormFontHeight = 10;
constexpr int MinPixelSize = 6;
constexpr int MaxFieldPixelSize = 15;
constexpr int LineEditMargin = 1;  // QLineEdit's own space above and below the text

// The panel was drawn in "MS Sans Serif"; where that is missing, the
// desktop's sans-serif at the same pixel height stands in.
QFont PanelFont(int PixelHeight) {
    static const bool designed = QFontDatabase::hasFamily("MS Sans Serif");
    QFont font = designed ? QFont("MS Sans Serif") : QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(PixelHeight);  // pixels, not points: not scaled with the screen's resolution
    font.setWeight(QFont::Normal);
    font.setItalic(false);
    return font;
}

// The label widths were laid out for "MS Sans Serif"; a wider stand-in font
// would clip the captions. One size serves every label, so that they look
// alike: the largest, up to each one's designed height, at which every
// caption fits its width.
int LabelPixelSize() {
    int size = std::numeric_limits<int>::max();
    for (const ControlRow& row : Controls) {
        if (row.kind != Kind::Label)
            continue;
        QFont font = PanelFont(std::min(size, row.FontHeight));
        while (font.pixelSize() > MinPixelSize && QFontMetrics(font).horizontalAdvance(row.Caption) > row.Width)
            font.setPixelSize(font.pixelSize() - 1);
        size = font.pixelSize();
    }
    return size;
}

// The fields' text as large as the stand-in font allows while a line of it
// fits the field's height inside its frame, and never below the form's.
int FieldPixelSize(const QLineEdit& Field) {
    const int frame = Field.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, &Field);
    const int room = Field.height() - 2 * frame - 2 * LineEditMargin;
    int size = FormFontHeight;
    while (size < MaxFieldPixelSize && QFontMetrics(PanelFont(size + 1)).height() <= room)
        ++size;
    return size;
}

// The whole text, in lines short enough for a tooltip; beyond a length no
// tooltip can show usefully, the start and the count.
QString FieldToolTip(const QString& Text) {
    constexpr qsizetype Line = 80, Most = 2000;
    const QString shown = Text.left(Most);
    QString lines;
    for (qsizetype at = 0; at < shown.size();) {
        // A line ends after an operator where one is near its end.
        qsizetype end = std::min(at + Line, shown.size());
        if (end < shown.size()) {
            const qsizetype cut = shown.left(end).lastIndexOf(QRegularExpression("[-+*/^]"));
            if (cut > at + Line / 2)
                end = cut + 1;
        }
        lines += (at ? "\n" : "") + shown.mid(at, end - at);
        at = end;
    }
    if (Text.size() > Most)
        lines += QString("\n… (%1 characters in all)").arg(Text.size());
    // Plain text keeps these lines as they are; a text that would pass for
    // markup is escaped instead.
    return Qt::mightBeRichText(lines) ? Qt::convertFromPlainText(lines, Qt::WhiteSpaceNoWrap) : lines;
}

void ShowErrorBox(QWidget* Parent, const QString& Title, const QString& Text, const QString& Detail) {
    QMessageBox box(QMessageBox::Critical, Title, Text, QMessageBox::Ok, Parent);
    box.setInformativeText(Detail);
    box.exec();
}

}  // namespace

// The run's view of the windows.
class TControl_Panel::Host : public RunHost {
public:
    explicit Host(TControl_Panel& Panel) : panel(Panel) {}

    // Whether the run shows its picture as it grows or only once it ends.
    bool progressive = true;
    // Whether the run showed a box.
    bool said = false;

    void ShowView() override { panel.Draw3D->show(); }
    void RepaintView() override {
        if (progressive)
            panel.Draw3D->repaintPicture();
    }

    // Behind a box the window shows what the picture holds when the run stops.
    void ShowError(const std::string& Message, std::optional<Field> BadField) override {
        const QString detail =
            BadField ? Sentence(FieldCaption(*BadField)) + " holds no number: a number such as 6.28 or a constant "
                                                         "formula such as 2*pi is needed."
                     : QString();
        box(Title::ErrorBox, Message, detail);
        if (BadField)
            focus(*BadField)->selectAll();
    }

    void ShowFault(const std::string& Text) override { ShowFaultCause(Text, {}); }

    // The message stays the box's text; which formula, and where in it,
    // is its second line. The field shows the offending part selected.
    void ShowFormulaError(const std::string& Message, const TFormulaPlace& Place) override {
        const QString where = QString("In %1, ").arg(QString::fromUtf8(FieldCaption(Place.Formula)));
        const QByteArray text = QByteArray::fromStdString(Place.Text);
        if (Place.R && Place.S) {
            box(Title::ErrorBox, Message,
                where + QString("at r = %1, s = %2.")
                            .arg(QString::fromStdString(RoundedText(*Place.R, 6)),
                                 QString::fromStdString(RoundedText(*Place.S, 6))));
            return focus(Place.Formula)->selectAll();
        }
        const TFormulaSpot spot = Place.Spot.value_or(TFormulaSpot{0, Place.Text.size()});
        const auto offset = static_cast<qsizetype>(spot.Offset);
        const qsizetype first = QString::fromUtf8(text.left(offset)).size();
        const qsizetype length = QString::fromUtf8(text.mid(offset, static_cast<qsizetype>(spot.Length))).size();
        const QString at = text.isEmpty()           ? "which is empty."
                           : offset >= text.size() ? "at its end."
                                                   : QString("at character %1.").arg(first + 1);
        box(Title::ErrorBox, Message, where + at);
        QLineEdit* edit = focus(Place.Formula);
        if (length > 0)
            edit->setSelection(first, length);
        else
            edit->setCursorPosition(first);
    }

    void ShowFaultCause(const std::string& Text, const TFaultCause& Cause) override {
        box(Title::Application, Text, QString::fromStdString(Cause.Hint));
        if (Cause.BadField)
            focus(*Cause.BadField)->selectAll();
    }

private:
    static QString Sentence(std::string_view Text) {
        QString sentence = QString::fromUtf8(Text.data(), static_cast<qsizetype>(Text.size()));
        if (!sentence.isEmpty())
            sentence[0] = sentence[0].toUpper();
        return sentence;
    }

    void box(const char* Title, const std::string& Text, const QString& Detail) {
        said = true;
        panel.Draw3D->repaintPicture();
        panel.Draw3D->stopTurning();
        panel.showBox(&panel, Title, QString::fromStdString(Text), Detail);
    }

    // The field to correct, with the focus; the panel shown if it was closed.
    QLineEdit* focus(Field f) {
        if (!panel.isVisible())
            panel.showPanel();
        QLineEdit* edit = panel.field(f);
        edit->setFocus(Qt::OtherFocusReason);
        return edit;
    }

    TControl_Panel& panel;
};

TControl_Panel::TControl_Panel(QWidget* parent)
    : QWidget(parent), showBox(ShowErrorBox), halt([](int Status) {
          std::fflush(nullptr);
          std::_Exit(Status);
      }),
      host(std::make_unique<Host>(*this)) {
    setObjectName("Control_Panel");
    setWindowTitle(Title::Panel);
    setAccessibleName(Title::Panel);
    setAccessibleDescription("The formulas, limits, view and light of the surface, with Start and Exit");
    setFont(PanelFont(FormFontHeight));
    // Closing the panel only hides it; the view window is the one whose
    // closing ends the application.
    setAttribute(Qt::WA_QuitOnClose, false);
    buildControls();

    SetDraw3D();
    useFileDialogs();
    installEventFilter(this);  // dropped setup files

    move(PanelPlace);
    resize(PanelOuterSize);
    show();
    windowHandle()->installEventFilter(this);
}

TControl_Panel::~TControl_Panel() = default;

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
            connect(edit, &QLineEdit::textChanged, edit,
                    [edit](const QString& text) { edit->setToolTip(FieldToolTip(text)); });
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
    connect(findChild<QPushButton*>("Start_Button"), &QPushButton::clicked, this, &TControl_Panel::Plocha);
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
    connect(Draw3D.get(), &TViewWindow::exampleChosen, this, &TControl_Panel::showExample);
    connect(Draw3D.get(), &TViewWindow::pictureResized, this, &TControl_Panel::pictureResized);
    // Other settings draw the surface again, as Start does; a refused one
    // is explained and changes nothing.
    connect(&Draw3D->renderMenus(), &TRenderMenus::changed, this, &TControl_Panel::Plocha);
    connect(&Draw3D->renderMenus(), &TRenderMenus::refused, this,
            [this](const QString& Message) { showBox(Draw3D.get(), Title::ErrorBox, Message); });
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
    // Beside Examples, the other way to a known view.
    auto* reset = new QAction("Reset View", Draw3D.get());
    reset->setObjectName("ResetView");
    connect(reset, &QAction::triggered, this, &TControl_Panel::resetView);
    Draw3D->insertAction(Draw3D->actions().value(2), reset);
    separator();
    entry("OpenSetup", "Open Setup…", QKeySequence(Qt::CTRL | Qt::Key_O), &TControl_Panel::openSetupAs);
    entry("SaveSetup", "Save Setup…", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S), &TControl_Panel::saveSetupAs);
    separator();
    entry("ControlPanel", "Control Panel", QKeySequence(Qt::CTRL | Qt::Key_P), &TControl_Panel::showPanel);
}

// The panel's own angles and distance, then the surface drawn again.
void TControl_Panel::resetView() {
    for (const Field f : {Field::Alfa, Field::Beta, Field::D})
        replaceText(f, std::string(FieldDefault(f)));
    run(RunShown::Finished);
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
// ones. The former way (bench_drag's baseline) showed every run growing.
void TControl_Panel::run(RunShown Shown) {
    if (running) {
        runAfter = runAfter == RunShown::Growing ? RunShown::Growing : Shown;
        return;
    }
    running = true;
    // A run started before resizing paused draws at the new size already.
    if (Draw3D->fitPictureToWindow())
        SetY2();
    const bool former = Draw3D->wholeRepaints();
    host->progressive = Shown == RunShown::Growing || former;
    host->said = false;
    ::Plocha(Draw3D->view(), texts(), *host, Draw3D->renderSettings());
    surfaceDrawn = !host->said;
    if (!former)
        Draw3D->repaintPicture();
    // The run held the event loop: clicks and keys made meanwhile wait in
    // the window system's queue. Taken now, while the run still counts as
    // working, all the Starts among them leave one run behind.
    QCoreApplication::processEvents(QEventLoop::AllEvents, QueuedInputMs);
    running = false;
    if (const std::optional<RunShown> next = std::exchange(runAfter, std::nullopt)) {
        if (*next == RunShown::Growing)
            QMetaObject::invokeMethod(this, &TControl_Panel::Plocha, Qt::QueuedConnection);
        else
            scheduleRun();
    }
}

void TControl_Panel::pictureResized() {
    SetY2();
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

// The run is synchronous: mouse events that arrive during one wait for it,
// and all of them together leave one run behind, with the latest texts.
void TControl_Panel::scheduleRun() {
    if (runScheduled)
        return;
    runScheduled = true;
    QMetaObject::invokeMethod(this, &TControl_Panel::runPending, Qt::QueuedConnection);
}

void TControl_Panel::runPending() {
    runScheduled = false;
    run(RunShown::Finished);
}

void TControl_Panel::showExample(const QString& Name) {
    const TExample* example = FindExample(Name.toStdString());
    if (!example)
        return;
    PanelTexts filled = texts();
    ApplyExample(*example, filled);
    for (const Field f : AllFields)
        replaceText(f, filled[f]);
    // A new surface, drawn as Start draws it.
    run(RunShown::Growing);
}

void TControl_Panel::Exit() {
    Draw3D->hide();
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
}

bool TControl_Panel::eventFilter(QObject* watched, QEvent* event) {
    if (dropSetup(event))
        return true;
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
