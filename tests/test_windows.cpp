// The two windows: the panel's controls, start-up, Start, the boxes, SetY2,
// closing, Exit and saving the picture. Boxes and the process halt go
// through the panel's seams, so nothing here waits for a window to appear.
#include <QFontMetrics>
#include <QAccessible>
#include <QAction>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRegularExpression>
#include <QTextBrowser>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QStyle>
#include <QTextDocument>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/resource.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "ControlPanel.h"
#include "PanelControls.h"
#include "PanelFixture.h"
#include "PaintCounter.h"
#include "ViewWindow.h"

namespace {

// One message box caught through the panel's box seam.
struct Box {
    QString Title, Text;
};

// Pixel in red, green, blue order, each from 0 to 255.
struct Pixel {
    int R, G, B;
};

// Surface rows hold blue, green, red for each pixel, so the bytes are read in reverse to give red
// first.
Pixel SurfacePixel(const TDraw3D& View, int x, int y) {
    const std::uint8_t* p = View.ScanLine(y) + 3 * x;  // blue, green, red
    return {p[2], p[1], p[0]};
}

// Whether a pixel is Base lit by the defaults' light term, min(255, k b + 50)
// truncated, for one gain k in (0, 1.2] shared by the three channels.
bool LitFrom(Pixel P, TColor Base) {
    // Each channel narrows the gains k that could produce it. Below 255, v = floor(k b + 50) means
    // (v - 50) / b ≤ k < (v - 49) / b. At 255 the sum was clipped, so only k ≥ 205 / b holds. For
    // b = 200 and v = 150, that gives 0.5 ≤ k < 0.505.
    double lo = 0, hi = 1.2;
    for (auto [v, b] : {std::pair{P.R, Base.R}, {P.G, Base.G}, {P.B, Base.B}}) {
        if (v == 255) {
            lo = std::max(lo, 205.0 / b);
        } else {
            lo = std::max(lo, (v - 50.0) / b);
            hi = std::min(hi, (v - 49.0) / b);
        }
    }
    // The pixel fits when some k lies in all three ranges; the test is strict because the upper
    // bounds are exclusive.
    return lo < hi;
}

enum class Shade { White, Grey, Front, Back, Other };

// Order matters: pure white and the ambient-only grey are taken first, and a pixel that fits both
// colours counts as the front face.
Shade Classify(Pixel P) {
    if (P.R == 255 && P.G == 255 && P.B == 255)
        return Shade::White;
    if (P.R == 50 && P.G == 50 && P.B == 50)
        return Shade::Grey;  // unlit: the ambient term alone
    if (LitFrom(P, FrontColor))
        return Shade::Front;
    if (LitFrom(P, BackColor))
        return Shade::Back;
    return Shade::Other;
}

}  // namespace

// Exercises both windows through the panel that PanelFixture opens, recording every box instead of
// showing it.
class TestWindows : public QObject, PanelFixture {
    Q_OBJECT

    std::vector<Box> boxes;

    // These look up panel widgets by object name; each returns nullptr when no child of that name
    // and type exists.
    QWidget* control(const char* Name) { return panel->findChild<QWidget*>(Name); }
    QWidget* control(const QString& Name) { return panel->findChild<QWidget*>(Name); }
    QLineEdit* edit(const char* Name) { return panel->findChild<QLineEdit*>(Name); }
    using PanelFixture::edit;
    QPushButton* button(const char* Name) { return panel->findChild<QPushButton*>(Name); }

    // Runs Act inside the event loop, where the application decides whether
    // the last window has closed; counts how often it did.
    static int lastWindowClosedCount(const std::function<void()>& Act) {
        QSignalSpy lastClosed(qApp, &QGuiApplication::lastWindowClosed);
        // Queued, so Act runs only once exec below has started the loop; the exit call then ends
        // the loop.
        QMetaObject::invokeMethod(
            qApp,
            [&] {
                Act();
                QCoreApplication::exit(0);
            },
            Qt::QueuedConnection);
        // Blocks until the queued call has run Act and exited.
        QCoreApplication::exec();
        return lastClosed.count();
    }

    // Activates a window and waits until it is reported active. A failing QVERIFY here records the
    // failure but returns only from this helper.
    void activate(QWidget* Window) {
        Window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(Window));
    }

private slots:
    // Each box is stored whole, so tests can check its title and text separately.
    void init() {
        boxes.clear();
        QVERIFY(openPanel([this](QWidget*, const QString& Title, const QString& Text) {
            boxes.push_back({Title, Text});
        }));
    }

    // Drops the panel and its windows after each test.
    void cleanup() { panel.reset(); }

    // Each row's tag is the object name, which controls() uses to find the widget. Geometry is in
    // the panel's coordinates, and fontHeight is the designed pixel size.
    void controls_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QRect>("geometry");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("fontHeight");
        struct Row {
            const char* Name;
            const char* Kind;
            QRect Geometry;
            const char* Text;
            int FontHeight;
        };
        const Row rows[] = {
            {"Start_Button", "QPushButton", {228, 7, 39, 20}, "Start", 10},
            {"StaticText10", "QLabel", {13, 7, 76, 20}, "Perspective", 15},
            {"EditAlfa", "QLineEdit", {124, 33, 39, 21}, "30", 10},
            {"EditBeta", "QLineEdit", {124, 59, 39, 21}, "25", 10},
            {"StaticText14", "QLabel", {271, 33, 39, 20}, "Scale", 15},
            {"StaticText15", "QLabel", {225, 59, 20, 20}, "x =", 15},
            {"StaticText16", "QLabel", {225, 85, 21, 20}, "y =", 15},
            {"EditX1", "QLineEdit", {245, 59, 39, 21}, "-7", 10},
            {"EditX2", "QLineEdit", {290, 59, 40, 21}, "7", 10},
            {"EditY1", "QLineEdit", {245, 85, 39, 21}, "-7", 10},
            {"EditY2", "QLineEdit", {290, 85, 40, 21}, "7", 10},
            {"Exit_Button", "QPushButton", {281, 7, 40, 20}, "Exit", 10},
            {"StaticText1", "QLabel", {225, 111, 111, 20}, "Parameters Limits", 15},
            {"EditR1", "QLineEdit", {245, 137, 39, 21}, "0", 10},
            {"EditR2", "QLineEdit", {290, 137, 40, 21}, "6.28", 10},
            {"EditS1", "QLineEdit", {245, 163, 39, 21}, "3.14", 10},
            {"EditS2", "QLineEdit", {290, 163, 40, 21}, "6.28", 10},
            {"StaticText2", "QLabel", {225, 137, 15, 20}, "r=", 15},
            {"StaticText3", "QLabel", {225, 163, 18, 20}, "s=", 15},
            {"StaticText4", "QLabel", {13, 111, 39, 20}, "x(r,s)=", 15},
            {"EditRovX", "QLineEdit", {59, 111, 150, 21}, "sin(r)*(4+2*cos(s))", 10},
            {"EditRovY", "QLineEdit", {59, 137, 150, 21}, "cos(r)*(4+2*cos(s))", 10},
            {"EditRovZ", "QLineEdit", {59, 163, 150, 21}, "2*sin(s)", 10},
            {"StaticText5", "QLabel", {13, 137, 40, 20}, "y(r,s)=", 15},
            {"StaticText6", "QLabel", {13, 163, 39, 20}, "z(r,s)=", 15},
            {"StaticText7", "QLabel", {13, 33, 93, 20}, "Horizont. angle", 15},
            {"StaticText8", "QLabel", {13, 59, 86, 20}, "Vertical angle", 15},
            {"StaticText9", "QLabel", {13, 85, 69, 20}, "Center Dist", 15},
            {"EditD", "QLineEdit", {124, 85, 39, 21}, "15", 10},
            {"StaticText13", "QLabel", {168, 8, 32, 20}, "Light", 13},
            {"EditAlfaLight", "QLineEdit", {170, 33, 41, 21}, "60", 10},
            {"EditBetaLight", "QLineEdit", {170, 59, 41, 21}, "30", 10},
            {"StaticText23", "QLabel", {349, 57, 32, 20}, "Light", 15},
            {"EditLight", "QLineEdit", {390, 57, 40, 21}, "50", 10},
            {"StaticText24", "QLabel", {350, 83, 38, 20}, "Shine", 15},
            {"EditGloss", "QLineEdit", {390, 83, 40, 21}, "50", 10},
            {"StaticText25", "QLabel", {354, 109, 32, 20}, "Disp", 15},
            {"EditDisp", "QLineEdit", {390, 109, 40, 21}, "50", 10},
        };
        // Captions are UTF-8 in the table.
        for (const Row& r : rows)
            QTest::newRow(r.Name) << r.Kind << r.Geometry << QString::fromUtf8(r.Text) << r.FontHeight;
    }

    void controls() {
        QFETCH(QString, kind);
        QFETCH(QRect, geometry);
        QFETCH(QString, text);
        QFETCH(int, fontHeight);
        // The row's tag doubles as the object name.
        QWidget* w = control(QTest::currentDataTag());
        QVERIFY(w);
        QCOMPARE(w->metaObject()->className(), kind);
        QCOMPARE(w->geometry(), geometry);
        if (kind == "QLabel") {
            // The designed height, or less where a wider stand-in font would
            // clip the caption.
            QVERIFY(w->font().pixelSize() <= fontHeight);
            // A label below its designed size must be there because its caption would not fit at
            // that size.
            QVERIFY(w->font().pixelSize() == fontHeight ||
                    QFontMetrics(w->font()).horizontalAdvance(text) <= geometry.width());
            // The caption fits its width unless the font is down to 6 pixels, where clipping is
            // tolerated.
            QVERIFY(QFontMetrics(w->font()).horizontalAdvance(text) <= geometry.width() || w->font().pixelSize() == 6);
        } else if (kind == "QLineEdit") {
            // At least the form's font; larger where a line of it still fits
            // the field's height (see oneLabelSizeAndOneFieldSize).
            QVERIFY(w->font().pixelSize() >= fontHeight);
        } else {
            // Buttons keep exactly the designed size.
            QCOMPARE(w->font().pixelSize(), fontHeight);
        }
        QVERIFY(!w->font().bold() && !w->font().italic());
        QCOMPARE(w->property("text").toString(), text);
        // Only EditY2 is shown but not editable.
        QCOMPARE(w->isEnabled(), QString(QTest::currentDataTag()) != "EditY2");
    }

    // Every label in one size: the largest at which every caption fits its
    // width, up to the designed heights (13 pixels for the light column's
    // heading). Every field in one size: the largest whose line fits the
    // field's height inside its frame.
    void oneLabelSizeAndOneFieldSize() {
        const QList<QLabel*> labels = panel->findChildren<QLabel*>();
        // These 17 labels, the 19 line edits below and the two buttons make up the 38 controls of
        // controls_data.
        QCOMPARE(labels.size(), 17);
        const int labelSize = labels.front()->font().pixelSize();
        // At 13 pixels the labels are at the cap set by the light column's heading, so no larger
        // size needs to clip.
        bool largerClips = labelSize == 13;
        for (const QLabel* label : labels) {
            QCOMPARE(label->font().pixelSize(), labelSize);
            QVERIFY(QFontMetrics(label->font()).horizontalAdvance(label->text()) <= label->width());
            QFont larger = label->font();
            larger.setPixelSize(labelSize + 1);
            // Some caption must overflow its label at one pixel larger, which shows the chosen
            // size is the largest that fits.
            largerClips = largerClips || QFontMetrics(larger).horizontalAdvance(label->text()) > label->width();
        }
        QVERIFY2(largerClips, "a larger size would fit every caption");

        const QList<QLineEdit*> edits = panel->findChildren<QLineEdit*>();
        QCOMPARE(edits.size(), 19);
        const int fieldSize = edits.front()->font().pixelSize();
        const int frame = edits.front()->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, edits.front());
        // Vertical room for text: the designed field height of 21 pixels, less the style's frame
        // on both sides and two more pixels. A 2-pixel frame leaves 15.
        const int room = 21 - 2 * frame - 2;
        QFont larger = edits.front()->font();
        larger.setPixelSize(fieldSize + 1);
        for (const QLineEdit* e : edits) QCOMPARE(e->font().pixelSize(), fieldSize);
        // Fields must be larger than the form's 10 pixels.
        QVERIFY(fieldSize > 10);
        QVERIFY(QFontMetrics(edits.front()->font()).height() <= room);
        // One pixel more must overflow that room, unless the size is already 15, where growth
        // stops.
        QVERIFY(QFontMetrics(larger).height() > room || fieldSize == 15);
    }

    // A field's tooltip is its whole text, kept up as it is typed.
    void tooltipsShowTheWholeText() {
        QLineEdit* x = edit("EditRovX");
        // 221 characters, long enough that the field cannot show the whole text.
        const QString formula = "sin(r)*(4+2*cos(s))+" + QString("0.001*r*s+").repeated(20) + "r";
        activate(panel.get());
        x->setFocus();
        x->selectAll();
        QTest::keyClicks(x, formula);
        // Line breaks inserted into a long tooltip are removed before comparing it with the text.
        QCOMPARE(QString(x->toolTip()).remove('\n'), formula);
        x->clear();
        QCOMPARE(x->toolTip(), QString());
        // "r+" repeated 5000 times plus "r" is 10001 characters, too long to show, so the tooltip
        // ends with the total count.
        x->setText(QString("r+").repeated(5000) + "r");
        QVERIFY(x->toolTip().endsWith("… (10001 characters in all)"));
        QCOMPARE(edit("EditD")->toolTip(), QString("15"));
        // A text that would pass for markup is shown as typed.
        x->setText("<b>r</b>");
        QTextDocument shown;
        // Read as rich text, the tooltip must show the literal tags, so the field's text is
        // escaped rather than rendered bold.
        shown.setHtml(x->toolTip());
        QCOMPARE(shown.toPlainText(), QString("<b>r</b>"));
    }

    // What a screen reader announces: every control of both windows, the
    // windows and the view window's menus have a name and a description.
    void everyControlHasAnAccessibleNameAndDescription() {
        QList<QWidget*> controls = {panel.get(), &view()};
        controls += panel->findChildren<QWidget*>();
        controls += view().findChildren<QWidget*>();
        // Lower bound: the two windows, the panel's 38 controls, and further widgets of the view
        // window.
        QVERIFY(controls.size() >= 2 + 38 + 2 + 4);
        QStringList missing;
        for (QWidget* w : controls) {
            QAccessibleInterface* announced = QAccessible::queryAccessibleInterface(w);
            QVERIFY(announced);
            // The widget's own description is required as well as what the accessibility interface
            // announces.
            if (announced->text(QAccessible::Name).isEmpty() || w->accessibleDescription().isEmpty() ||
                announced->text(QAccessible::Description).isEmpty())
                missing << w->objectName() + " (" + w->metaObject()->className() + ")";
        }
        QCOMPARE(missing, QStringList());

        const QList<std::pair<const char*, QString>> meanings = {
            {"EditRovX", "x(r,s) formula|Formula for the x coordinate of the surface at the parameters r and s"},
            {"EditAlfa", "Horizontal angle|Horizontal angle of the eye, degrees"},
            {"EditY2", "y top|Top edge of the window shown, model units, derived from the other three edges and the "
                       "picture's proportion"},
            {"Start_Button", "Start|Draws the surface from the fields"},
            {"StaticText9", "Center Dist|Caption of the eye's distance"},
        };
        for (const auto& [name, meaning] : meanings) {
            QAccessibleInterface* announced = QAccessible::queryAccessibleInterface(control(name));
            // Each pair is the name and the description joined by a bar, as written in the list
            // above.
            QCOMPARE(announced->text(QAccessible::Name) + "|" + announced->text(QAccessible::Description), meaning);
        }
        QCOMPARE(view().findChild<QWidget*>("Image")->accessibleName(), QString("Surface picture"));
    }

    void panelHasNoOtherControls() {
        const auto children = panel->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
        // Only direct children count: the 38 controls of controls_data and nothing else.
        QCOMPARE(children.size(), 38);
    }

    void tabOrderFollowsTheTable() {
        // Twenty Tab presses from Start_Button visit every field and button once and wrap back to
        // it; EditY2 is absent because it is disabled.
        const QStringList expected = {
            "Start_Button", "EditAlfa", "EditBeta", "EditX1", "EditX2", "EditY1", "Exit_Button",
            "EditR1", "EditR2", "EditS1", "EditS2", "EditRovX", "EditRovY", "EditRovZ", "EditD",
            "EditAlfaLight", "EditBetaLight", "EditLight", "EditGloss", "EditDisp", "Start_Button",
        };
        activate(panel.get());
        button("Start_Button")->setFocus(Qt::TabFocusReason);
        // The first entry is the button itself, focused as if by Tab.
        QStringList visited = {QApplication::focusWidget()->objectName()};
        for (int i = 1; i < expected.size(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            visited << QApplication::focusWidget()->objectName();
        }
        QCOMPARE(visited, expected);
    }

    // Widened, the panel gives the formula fields the extra width; the
    // columns right of them move with the right edge, the rest stays. It
    // does not get narrower than designed.
    void panelWidensItsFormulaFields() {
        QMap<QString, QRect> designed;
        // Design geometry of each control, taken from the Controls table.
        for (const ControlRow& row : Controls) designed[row.Name] = QRect(row.Left, row.Top, row.Width, row.Height);
        const int width = panel->width();
        // 200 pixels wider, same height.
        panel->resize(width + 200, panel->height());
        for (const ControlRow& row : Controls) {
            const QString name = row.Name;
            // The formula fields, which start at 59, grow by the full 200; other controls whose
            // left edge is at 225 or more move 200 to the right; the rest stay put.
            const QRect expected = name.startsWith("EditRov") ? designed[name].adjusted(0, 0, 200, 0)
                                   : row.Left >= 225           ? designed[name].translated(200, 0)
                                                               : designed[name];
            QVERIFY2(control(name)->geometry() == expected, qPrintable(name));
        }
                // Back at the designed width, every control must return exactly to its designed
                // place.
                panel->resize(width, panel->height());
        for (const ControlRow& row : Controls) QCOMPARE(control(row.Name)->geometry(), designed[row.Name]);
    }

    // A number longer than its field shows its start, the minus sign first,
    // while the field is not typed in: set by the program (the derived top
    // edge) or left after typing.
    void numberFieldsShowTheirLeadingMinus() {
        // Y1 at -20.5, plus the 14 units of the -7..7 x range on a square picture, gives -6.50 as
        // the top edge.
        edit(Field::Y1)->setText("-20.5");
        edit(Field::X1)->setFocus();
        QTest::keyClick(edit(Field::X1), Qt::Key_Tab);  // leaving x left derives y top
        QCOMPARE(edit(Field::Y2)->text(), QString("-6.50"));
        for (const Field f : {Field::Y2, Field::Y1}) {
            QLineEdit* e = edit(f);
            QVERIFY(!e->hasFocus());
            // With the cursor at 0, the start of the text and its minus sign stay in view.
            QCOMPARE(e->cursorPosition(), 0);
        }
        // Typed: the start shows once the field is left.
        edit(Field::R1)->setFocus();
        edit(Field::R1)->selectAll();
        QTest::keyClicks(edit(Field::R1), "-3.14159265");
        // While typing, the cursor sits after the 11th character.
        QCOMPARE(edit(Field::R1)->cursorPosition(), 11);
        QTest::keyClick(edit(Field::R1), Qt::Key_Tab);
        QCOMPARE(edit(Field::R1)->cursorPosition(), 0);
        // The formula fields keep their end in view.
        edit(Field::RovZ)->setText("2*sin(s)+0*sin(s)+0*sin(s)+0*sin(s)");
        // A formula field keeps its cursor past the start, so the end of the text stays in view.
        QVERIFY(edit(Field::RovZ)->cursorPosition() > 0);
    }

    // Help → Formulas and F1 from either window show the reference of the
    // formula language, sqr marked as the square.
    void formulaReferenceIsOneKeyAway_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("menu") << "menu";
        QTest::newRow("F1 in the view") << "view";
        QTest::newRow("F1 in a field") << "field";
    }

    void formulaReferenceIsOneKeyAway() {
        QFETCH(QString, how);
        if (how == "menu") {
            // The first Help entry is Formulas.
            view().findChild<QMenu*>("HelpMenu")->actions().front()->trigger();
        } else if (how == "view") {
            activate(&view());
            QTest::keyClick(&view(), Qt::Key_F1);
        } else {
            activate(panel.get());
            edit(Field::RovZ)->setFocus();
            QTest::keyClick(edit(Field::RovZ), Qt::Key_F1);
            // F1 opens the reference without altering the field's text.
            QCOMPARE(edit(Field::RovZ)->text(), QString("2*sin(s)"));
        }
        auto* reference = view().findChild<QWidget*>("FormulaReference");
        QVERIFY(reference);
        // Polled, because the reference may appear only once events are processed.
        QTRY_VERIFY(reference->isVisible());
        const QString text = reference->findChild<QTextBrowser*>("FormulaText")->toPlainText();
        for (const char* item : {"sqrt(x)", "arcsin(x)", "fa(x)", "k n t x y z", "255", "2^3^2", "r*(-s)"})
            QVERIFY2(text.contains(item), item);
        // A pattern is used because the whitespace between the item and its meaning may vary.
        QVERIFY(text.contains(QRegularExpression("sqr\\(x\\)\\s+the SQUARE x\\*x, not the square root")));
    }

    void startUpPlacesBothWindows() {
        QCOMPARE(panel->objectName(), QString("Control_Panel"));
        QCOMPARE(panel->windowTitle(), QString("Control Panel"));
        // Frame geometry includes the window frame.
        QCOMPARE(panel->frameGeometry(), QRect(63, 1, 448, 218));

        TViewWindow& v = view();
        QVERIFY(v.isWindow() && v.isVisible() && v.parentWidget() == nullptr);
        QCOMPARE(v.objectName(), QString("Draw3D"));
        QCOMPARE(v.windowTitle(), QString("Vorlane - Light and Gloss"));
        // The view window sits below the panel at 500 × 500.
        QCOMPARE(v.pos(), QPoint(50, 220));
        QCOMPARE(v.size(), QSize(500, 500));

        auto* frame = v.findChild<QFrame*>("Panel");
        QVERIFY(frame);
        QCOMPARE(frame->geometry(), QRect(0, 0, 500, 500));
        QCOMPARE(frame->frameShape(), QFrame::Panel);
        QCOMPARE(frame->frameShadow(), QFrame::Raised);
        QCOMPARE(frame->lineWidth(), 1);
        QWidget* image = v.findChild<QWidget*>("Image");
        QVERIFY(image && image->parentWidget() == frame && image->isVisible());
        // Inside the frame's one-pixel line, offset by (1, 1).
        QCOMPARE(image->geometry(), QRect(1, 1, 500, 500));

        // The picture is the surface itself, not a copy of it.
        const TDraw3D& d = v.view();
        QCOMPARE(d.ViewWidth(), 500);
        QCOMPARE(d.ViewHeight(), 500);
        QCOMPARE(v.picture().size(), QSize(500, 500));
        QCOMPARE(v.picture().format(), QImage::Format_BGR888);
        // Same address as the surface's first row, so the picture is no copy.
        QCOMPARE(v.picture().constBits(), d.ScanLine(0));
        QCOMPARE(v.picture().bytesPerLine(), d.BytesPerLine());
    }

    void startWithDefaultsPaintsBothFacesAndRepaints17Times() {
        PaintCounter paints(view().findChild<QWidget*>("Image"));
        button("Start_Button")->click();
        panel->waitForRuns();
        // A run with the default fields repaints the Image widget 17 times.
        QCOMPARE(paints.count, 17);
        QVERIFY(boxes.empty());

        // Counts are indexed by the Shade enumerators in their declared order.
        int counts[5] = {};
        const TDraw3D& d = view().view();
        for (int y = 0; y < 500; ++y)
            for (int x = 0; x < 500; ++x)
                ++counts[static_cast<int>(Classify(SurfacePixel(d, x, y)))];
        QVERIFY(counts[static_cast<int>(Shade::Front)] > 1000);
        QVERIFY(counts[static_cast<int>(Shade::Back)] > 1000);
        // Every pixel is white background, ambient grey, or a lit shade of one of the two face
        // colours.
        QCOMPARE(counts[static_cast<int>(Shade::Other)], 0);

        // On screen: surface pixel (x, y) at window pixel (x + 1, y + 1),
        // unscaled, so the window's last column and row show surface 498.
        const QImage shown = view().grab().toImage();
        QCOMPARE(shown.size(), QSize(500, 500));
        // Every third pixel in each direction is compared, up to surface 498.
        for (int y = 0; y <= 498; y += 3)
            for (int x = 0; x <= 498; x += 3) {
                const Pixel p = SurfacePixel(d, x, y);
                QCOMPARE(shown.pixelColor(x + 1, y + 1), QColor(p.R, p.G, p.B));
            }
        QCOMPARE(shown.pixelColor(499, 499), QColor(SurfacePixel(d, 498, 498).R, SurfacePixel(d, 498, 498).G,
                                                     SurfacePixel(d, 498, 498).B));
    }

    // The shown copy takes every byte of every written row to its place,
    // whatever the width; rows not marked as written stay as they were.
    void shownCopyConvertsEveryWrittenPixel_data() {
        QTest::addColumn<QSize>("size");
        QTest::newRow("500 x 500") << QSize(500, 500);
        QTest::newRow("7 x 3") << QSize(7, 3);
        QTest::newRow("6 x 2") << QSize(6, 2);
        QTest::newRow("1 x 4") << QSize(1, 4);
    }

    void shownCopyConvertsEveryWrittenPixel() {
        QFETCH(QSize, size);
        // The widths cover every padding: 7 × 3 = 21 bytes pads to 24, width 6 gives 18 padded to
        // 20, width 1 gives 3 padded to 4, and width 500 gives 1500 with none.
        view().SetViewSize(size.width(), size.height());
        TDraw3D& d = view().view();
        // A different value for each column, row and channel, so a swapped channel, shifted column
        // or misplaced row shows.
        const auto pattern = [](int x, int y, int k) { return static_cast<std::uint8_t>(x * 7 + y * 31 + k * 101); };
        for (int y = 0; y < d.ViewHeight(); ++y)
            for (int x = 0; x < d.ViewWidth(); ++x)
                for (int k = 0; k < 3; ++k)
                    d.ScanLine(y)[3 * x + k] = pattern(x, y, k);
        const int last = d.ViewHeight() - 1;
        d.Pixels().MarkRows(1, last);  // row 0 written but not marked
        // Converts the marked rows into the shown copy.
        view().repaintPicture();
        const QImage& shown = view().shownPicture();
        QCOMPARE(shown.size(), size);
        // The shown copy is 32-bit RGB, converted from the surface's three-byte pixels.
        QCOMPARE(shown.format(), QImage::Format_RGB32);
        for (int y = 0; y <= last; ++y)
            for (int x = 0; x < d.ViewWidth(); ++x) {
                // Row 0 stays black because it was never marked; the other rows take red from byte
                // 2, green from byte 1 and blue from byte 0.
                const QRgb expected =
                    y == 0 ? qRgb(0, 0, 0) : qRgb(pattern(x, y, 2), pattern(x, y, 1), pattern(x, y, 0));
                if (shown.pixel(x, y) != expected)
                    QFAIL(qPrintable(QString("pixel %1, %2 is %3").arg(x).arg(y).arg(shown.pixel(x, y), 8, 16)));
            }
    }

    void formulaErrorInYShowsOneBoxAndLeavesThePictureWhite() {
        edit("EditRovY")->setText("cos(r");
        // Hidden first, so the run must show the view window again even though it only reports an
        // error.
        view().hide();
        button("Start_Button")->click();
        panel->waitForRuns();
        QCOMPARE(boxes.size(), size_t(1));
        QCOMPARE(boxes[0].Title, QString("Error"));
        // The message text is the panel's own, compared literally.
        QCOMPARE(boxes[0].Text, QString("Chybny vyraz"));
        QVERIFY(view().isVisible());
        const TDraw3D& d = view().view();
        // 1500 bytes is the full row at width 500, three bytes a pixel with no padding; each byte
        // must still be 255.
        for (int y = 0; y < 500; ++y)
            for (int i = 0; i < 1500; ++i)
                if (d.ScanLine(y)[i] != 255)
                    QFAIL(qPrintable(QString("byte %1 of row %2 is not white").arg(i).arg(y)));
    }

    void faultShowsItsTextUnderTheApplicationTitle() {
        edit("EditX2")->setText("-7");  // X1 = X2: the window mapping divides by zero
        button("Start_Button")->click();
        panel->waitForRuns();
        QCOMPARE(boxes.size(), size_t(1));
        // A fault's box carries the application's title, where parse errors use the word Error.
        QCOMPARE(boxes[0].Title, QString("Vorlane"));
        QCOMPARE(boxes[0].Text, QString("Floating point division by zero."));
    }

    void badNumberFocusesItsFieldAfterTheBox() {
        // A number the panel cannot read.
        edit("EditBeta")->setText("2x5");
        activate(panel.get());
        button("Start_Button")->setFocus();
        button("Start_Button")->click();
        panel->waitForRuns();
        QCOMPARE(boxes.size(), size_t(1));
        QCOMPARE(boxes[0].Title, QString("Error"));
        QCOMPARE(boxes[0].Text, QString("Chybne cislo"));
        // After the box, focus is in the faulty field with its text selected for retyping.
        QCOMPARE(QApplication::focusWidget(), edit("EditBeta"));
        QCOMPARE(edit("EditBeta")->selectedText(), QString("2x5"));
    }

    // Each row gives the field left with Tab, the text typed into it, the view's client size and
    // the top edge expected. Y2 = Y1 + (X2 - X1) × height / width, so the defaults give -7 + 14 =
    // 7.00, X2 at 10 gives -7 + 17 = 10.00, and a 600-wide view gives -7 + 14 × 500 / 600 = 4.67.
    void setY2_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");  // empty: leave the field as it is
        QTest::addColumn<QSize>("viewClient");
        QTest::addColumn<QString>("y2");
        QTest::newRow("defaults") << "EditX1" << "" << QSize(500, 500) << "7.00";
        QTest::newRow("X2 typed 10") << "EditX2" << "10" << QSize(500, 500) << "10.00";
        QTest::newRow("Y1 typed -9.5") << "EditY1" << "-9.5" << QSize(500, 500) << "4.50";
        QTest::newRow("view 600x500") << "EditX1" << "" << QSize(600, 500) << "4.67";
        // An x range of 5 gives -7 + 5 = -2.00. An unreadable number, or leaving a field that is
        // not an edge, keeps the unformatted 7.
        QTest::newRow("negative") << "EditX2" << "-2" << QSize(500, 500) << "-2.00";
        QTest::newRow("not a number") << "EditX1" << "abc" << QSize(500, 500) << "7";
        QTest::newRow("R1 left") << "EditR1" << "1" << QSize(500, 500) << "7";
        QTest::newRow("Alfa left") << "EditAlfa" << "45" << QSize(600, 500) << "7";
    }

    void setY2() {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QSize, viewClient);
        QFETCH(QString, y2);
        view().resize(viewClient);
        activate(panel.get());
        QLineEdit* e = edit(qPrintable(field));
        e->setFocus(Qt::MouseFocusReason);
        if (!typed.isEmpty()) {
            e->selectAll();
            QTest::keyClicks(e, typed);
        }
        // Typing alone derives nothing; the top edge changes only when the field is left.
        QCOMPARE(edit("EditY2")->text(), QString("7"));
        QTest::keyClick(e, Qt::Key_Tab);
        QCOMPARE(edit("EditY2")->text(), y2);
    }

    void switchingWindowsDoesNotLeaveTheField() {
        activate(panel.get());
        edit("EditX1")->setFocus(Qt::MouseFocusReason);
        activate(&view());
        // Switching to the other window does not count as leaving the field, so no derivation
        // happens.
        QCOMPARE(edit("EditY2")->text(), QString("7"));
    }

    void startClickedInAFieldLeavesItFirst() {
        activate(panel.get());
        QLineEdit* x1 = edit("EditX1");
        x1->setFocus(Qt::MouseFocusReason);
        x1->selectAll();
        QTest::keyClicks(x1, "-5");
        // Clicking Start takes focus from X1 first, which derives the top edge before the run
        // reads the fields.
        QTest::mouseClick(button("Start_Button"), Qt::LeftButton);
        panel->waitForRuns();
        // An x range of 12 gives -7 + 12 = 5.00.
        QCOMPARE(edit("EditY2")->text(), QString("5.00"));
        QCOMPARE(view().view().Y2, 5.0);  // the run read the new top edge
    }

    void closingThePanelOnlyHidesIt() {
        // Closing the panel hides it without the last-window signal.
        QCOMPARE(lastWindowClosedCount([this] { QVERIFY(panel->close()); }), 0);
        QVERIFY(!panel->isVisible());
        QVERIFY(view().isVisible());
        // The view is then the last visible window, and closing it sends the signal once.
        QCOMPARE(lastWindowClosedCount([this] { QVERIFY(view().close()); }), 1);
        // Neither close asked for a halt.
        QVERIFY(halts.empty());
    }

    void closingTheViewEndsTheApplication() {
        QCOMPARE(lastWindowClosedCount([this] { QVERIFY(view().close()); }), 1);
        QVERIFY(panel->isVisible());
        // The application quits when that signal fires.
        QVERIFY(QGuiApplication::quitOnLastWindowClosed());
    }

    void exitHidesTheViewAndHalts() {
        button("Start_Button")->click();
        panel->waitForRuns();
        button("Exit_Button")->click();
        QVERIFY(!view().isVisible());
        // Exit asks the halt seam once, with code 0.
        QCOMPARE(halts, std::vector<int>{0});
    }

    // A chosen name without a suffix is written as PNG with .png added; an upper-case suffix is
    // kept and still picks its format.
    void savePicture_data() {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("written");
        QTest::addColumn<QByteArray>("format");
        QTest::newRow("png") << "a.png" << "a.png" << QByteArray("png");
        QTest::newRow("bmp") << "b.BMP" << "b.BMP" << QByteArray("bmp");
        QTest::newRow("no suffix") << "c" << "c.png" << QByteArray("png");
    }

    void savePicture() {
        QFETCH(QString, chosen);
        QFETCH(QString, written);
        QFETCH(QByteArray, format);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // A pattern in every pixel, so a swapped channel or row shows.
        TDraw3D& d = view().view();
        // Byte 0 (blue) gets x, byte 1 (green) gets y and byte 2 (red) gets x + 2y, each truncated
        // to 8 bits.
        for (int y = 0; y < 500; ++y)
            for (int x = 0; x < 500; ++x) {
                std::uint8_t* p = d.ScanLine(y) + 3 * x;
                p[0] = static_cast<std::uint8_t>(x);
                p[1] = static_cast<std::uint8_t>(y);
                p[2] = static_cast<std::uint8_t>(x + 2 * y);
            }
        // The path seam answers in place of a file dialog.
        view().askSavePath = [&](QWidget*) { return dir.filePath(chosen); };
        activate(&view());
        // Ctrl+S in the view window saves the picture.
        QTest::keyClick(&view(), Qt::Key_S, Qt::ControlModifier);

        QImageReader reader(dir.filePath(written));
        QCOMPARE(reader.format(), format);
        const QImage saved = reader.read();
        QCOMPARE(saved.size(), QSize(500, 500));
        for (int y = 0; y < 500; ++y)
            for (int x = 0; x < 500; ++x) {
                const Pixel p = SurfacePixel(d, x, y);
                // The file holds red, green, blue, the reverse of the surface's byte order.
                if (saved.pixel(x, y) != qRgb(p.R, p.G, p.B))
                    QFAIL(qPrintable(QString("pixel %1, %2 differs").arg(x).arg(y)));
            }
    }

    // The window's saved picture and vorlane-render's file of the same
    // fields are the same bytes: one set of writers serves both.
    void savedPictureIsWhatTheRendererWrites_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("png") << "picture.png";
        QTest::newRow("bmp") << "picture.bmp";
    }

    void savedPictureIsWhatTheRendererWrites() {
        QFETCH(QString, name);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        edit("EditAlfa")->setText("115");
        edit("EditRovZ")->setText("2*sin(s)+0.1*r");
        button("Start_Button")->click();
        panel->waitForRuns();
        QVERIFY(boxes.empty());
        // A subdirectory lets both files have the same name.
        QDir(dir.path()).mkdir("window");
        const QString saved = dir.filePath("window/" + name), rendered = dir.filePath(name);
        view().askSavePath = [&](QWidget*) { return saved; };
        view().savePictureAs();

        QProcess render;
        // The standalone renderer the build points to, given only the two fields changed above.
        render.start(VORLANE_RENDER, {"--alpha", "115", "--z", "2*sin(s)+0.1*r", "-o", rendered});
        // Waits up to 20 seconds.
        QVERIFY(render.waitForFinished(20000));
        QCOMPARE(render.exitCode(), 0);

        QFile a(saved), b(rendered);
        QVERIFY(a.open(QIODevice::ReadOnly));
        QVERIFY(b.open(QIODevice::ReadOnly));
        const QByteArray savedBytes = a.readAll();
        // A readable 500 × 500 image, so the equality below is not between two empty files.
        QCOMPARE(QImage::fromData(savedBytes).size(), QSize(500, 500));
        // Byte equality, not only pixel equality.
        QVERIFY(savedBytes == b.readAll());
    }

    // Every entry of the view window's context menu, with its key, is in
    // the README's section on the menu and in vorlane(1); so are the
    // entries of its submenus that have a key of their own.
    void everyMenuEntryIsInTheReadmeAndTheManualPage() {
        const auto source = [](const char* Path) {
            QFile f(QString(VORLANE_SOURCE_DIR) + "/" + Path);
            return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
        };
        const QString readme = source("README.md");
        const qsizetype from = readme.indexOf("### The view window's context menu");
        // The section runs from its heading to the next level-two heading.
        const QString section = readme.mid(from, readme.indexOf("\n## ", from) - from);
        QString page = source("data/vorlane.1.in");
        // Removes or translates the troff escapes, so entry texts compare literally.
        page.replace("\\&", "").replace("\\(->", "→").replace("\\-", "-");
        QVERIFY(from >= 0 && !page.isEmpty());
        const auto documented = [&](const QString& Text, const QString& Keys) {
            QVERIFY2(section.contains("**" + Text + "**" + (Keys.isEmpty() ? "" : " (" + Keys + ")")), qPrintable(Text));
            // The manual page writes the ellipsis as three dots.
            QVERIFY2(page.contains(QString(Text).replace("…", "...")), qPrintable(Text));
            if (!Keys.isEmpty()) QVERIFY2(page.contains(" (" + Keys + ")"), qPrintable(Keys));
        };
        QStringList seen;
        for (const QAction* entry : view().actions()) {
            if (entry->isSeparator()) continue;
            documented(entry->text(), entry->shortcut().toString(QKeySequence::PortableText));
            seen << entry->text();
            // Submenu entries that carry their key after a tab, such as "Fit\tF", are checked as
            // the text "Fit" and the key "F".
            if (const QMenu* menu = entry->menu())
                for (const QAction* inner : menu->actions())
                    if (inner->text().contains('\t'))
                        documented(inner->text().section('\t', 0, 0), inner->text().section('\t', 1));
        }
        // Confirms the loop saw the whole top-level menu.
        QVERIFY(seen.contains("Export…"));
    }

    void savePictureIsOfferedInTheContextMenu() {
        const QList<QAction*> actions = view().actions();
        QCOMPARE(view().contextMenuPolicy(), Qt::ActionsContextMenu);
        QStringList entries;  // "text shortcut", "-" for a separator, "text >" for a submenu
        for (const QAction* a : actions)
            entries << (a->isSeparator() ? QString("-")
                        : a->menu()      ? a->text() + " >"
                                         : (a->text() + " " + a->shortcut().toString()).trimmed());
        // Top-level entries carry their shortcut in the action, not in the text.
        QCOMPARE(entries, (QStringList{"Save Picture… Ctrl+S", "Examples >", "View >", "-", "Quality >", "Grid >",
                                       "Undefined Points >", "Colours >", "Lines and Shading >", "Axes and Labels >", "-", "Open Setup… Ctrl+O",
                                       "Save Setup… Ctrl+Shift+S",
                                       "Export… Ctrl+E", "-", "Control Panel Ctrl+P", "Parameters Ctrl+T",
                                       "Help >"}));
        // Submenus show their keys beside the entries.
        QStringList viewEntries, helpEntries;
        for (const QAction* a : view().findChild<QMenu*>("ViewMenu")->actions()) viewEntries << a->text();
        for (const QAction* a : view().findChild<QMenu*>("HelpMenu")->actions()) helpEntries << a->text();
        // Inside submenus the key is written into the text after a tab.
        QCOMPARE(viewEntries, (QStringList{"Fit\tF", "Reset View"}));
        QCOMPARE(helpEntries, QStringList{"Formulas\tF1"});
        QCOMPARE(actions[0]->text(), QString("Save Picture…"));
        QCOMPARE(actions[0]->shortcut(), QKeySequence("Ctrl+S"));
        QCOMPARE(actions[1]->text(), QString("Examples"));  // a submenu, tested with the examples
        QVERIFY(actions[1]->menu());
    }

    void savingWhereNoFileCanBeWrittenIsReported() {
        QStringList reports;
        // A path in a directory that does not exist makes the write fail, and the system's reason
        // is reported.
        view().askSavePath = [](QWidget*) { return QString("/nonexistent-directory/picture.png"); };
        view().reportSaveError = [&](QWidget*, const QString& Text) { reports << Text; };
        view().savePictureAs();
        // The report names the path, then the system's reason.
        QCOMPARE(reports, QStringList{"The picture could not be saved to /nonexistent-directory/picture.png: "
                                      "No such file or directory."});
        view().askSavePath = [](QWidget*) { return QString(); };  // cancelled: nothing happens
        view().savePictureAs();
        // An empty path counts as cancelled, so there is no second report.
        QCOMPARE(reports.size(), 1);
    }

    // A save cut short (here by a file size limit, as a full disk would)
    // reports the system's reason and leaves the old picture whole.
    void aFailedSaveKeepsTheOldPicture() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath("kept.png");
        // Bytes that are not an image, so any overwrite would show.
        const QByteArray old = "an older picture";
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(old);
        }
        QStringList reports;
        view().askSavePath = [&](QWidget*) { return path; };
        view().reportSaveError = [&](QWidget*, const QString& Text) { reports << Text; };
        button("Start_Button")->click();
        // A run comes first, so there is a picture to save.
        panel->waitForRuns();

        rlimit saved{};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
        // Ignoring SIGXFSZ makes a write over the limit fail with EFBIG instead of ending the
        // process.
        const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = saved;
        // 4096 bytes is smaller than the saved picture, so the write stops part way.
        small.rlim_cur = 4096;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        view().savePictureAs();
        // Limit and handler are restored straight after the save, before any check can fail.
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previousHandler);

        QCOMPARE(reports, QStringList{"The picture could not be saved to " + path + ": " + strerror(EFBIG) + "."});
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), old);
        // Hidden files are listed too, and nothing but the old file may remain.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"kept.png"});
    }
};

QTEST_MAIN(TestWindows)
#include "test_windows.moc"
