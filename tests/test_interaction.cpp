// Turning and zooming the surface from the view window, its Examples menu,
// and Return in the panel's fields. Every case starts from one Start with the defaults: its
// picture and its paint count are what the cases compare against. Turning
// and zooming redraw the same surface off screen: one paint a run.
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QWheelEvent>
#include <QtTest>

#include <algorithm>
#include <array>
#include <cmath>
#include <charconv>
#include <memory>

#include "ControlPanel.h"
#include "Examples.h"
#include "Framing.h"
#include "PanelFixture.h"
#include "PaintCounter.h"
#include "ViewWindow.h"

namespace {

double ReadBack(const QString& Text) {
    const std::string text = Text.toStdString();
    double value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size() ? value : -1;
}

constexpr QPoint PressAt{100, 100};

}  // namespace

class TestInteraction : public QObject, PanelFixture {
    Q_OBJECT

    std::unique_ptr<PaintCounter> paints;
    QStringList boxes;  // "title: text"
    int paintsPerRun = 0;
    QByteArray started;  // the picture of the defaults

    QWidget* image() { return view().findChild<QWidget*>("Image"); }

    QByteArray picture() { return Bytes(view().view()); }

    // Mouse events as the window system delivers them: to the picture
    // control under the mouse, passed up from there.
    void press(Qt::MouseButton Button = Qt::LeftButton) { QTest::mousePress(image(), Button, {}, PressAt); }
    void moveBy(QPoint Offset) { QTest::mouseMove(image(), PressAt + Offset); }
    void release(Qt::MouseButton Button = Qt::LeftButton) { QTest::mouseRelease(image(), Button, {}, PressAt); }
    void wheel(int Eighths, Qt::KeyboardModifiers Keys = Qt::ShiftModifier, QPoint At = PressAt) {
        QWheelEvent event(At, image()->mapToGlobal(At), QPoint(), QPoint(0, Eighths), Qt::NoButton, Keys,
                          Qt::NoScrollPhase, false);
        // As from the window system: only such wheel events travel up to the window.
        QSpontaneKeyEvent::setSpontaneous(&event);
        qApp->notify(image(), &event);
    }
    // The event loop turned, and the run that leaves (on its own thread) done.
    void turnEventLoop() {
        QCoreApplication::processEvents();
        panel->waitForRuns();
    }

    // The first pixel where the window's shown copy differs from the
    // surface, or "" where they agree.
    QString shownDiffers() {
        const TDraw3D& d = view().view();
        const QImage& shown = view().shownPicture();
        if (shown.format() != QImage::Format_RGB32 || shown.size() != QSize(d.ViewWidth(), d.ViewHeight()))
            return "format or size";
        for (int y = 0; y < d.ViewHeight(); ++y)
            for (int x = 0; x < d.ViewWidth(); ++x) {
                const std::uint8_t* p = d.ScanLine(y) + 3 * x;  // blue, green, red
                if (shown.pixel(x, y) != qRgb(p[2], p[1], p[0]))
                    return QString("shown pixel %1, %2").arg(x).arg(y);
            }
        return {};
    }

    // The same for the window on screen, where surface pixel (x, y) lies at
    // (x + 1, y + 1) and the panel clips column and row 499.
    QString screenDiffers() {
        const TDraw3D& d = view().view();
        const QImage screen = view().grab().toImage();
        for (int y = 0; y < 499; ++y)
            for (int x = 0; x < 499; ++x) {
                const std::uint8_t* p = d.ScanLine(y) + 3 * x;
                if (screen.pixel(x + 1, y + 1) != qRgb(p[2], p[1], p[0]))
                    return QString("screen pixel %1, %2").arg(x).arg(y);
            }
        return {};
    }

private slots:
    void init() {
        boxes.clear();
        QVERIFY(openPanel([this](QWidget*, const QString& Title, const QString& Text) { boxes << Title + ": " + Text; }));
        paints = std::make_unique<PaintCounter>(image());
        start();
        QVERIFY(boxes.isEmpty());
        paintsPerRun = paints->count;
        QVERIFY(paintsPerRun > 1);
        paints->count = 0;
        started = picture();
    }

    void cleanup() {
        paints.reset();
        panel.reset();
    }

    void drag_data() {
        QTest::addColumn<Qt::MouseButton>("button");
        QTest::addColumn<QString>("alfa");
        QTest::addColumn<QString>("beta");
        QTest::addColumn<QList<QPoint>>("path");  // offsets from the press, an event loop turn after each
        QTest::addColumn<QString>("alfaAfter");
        QTest::addColumn<QString>("betaAfter");
        QTest::addColumn<int>("runs");
        const auto L = Qt::LeftButton;
        QTest::newRow("right 20") << L << "30" << "25" << QList<QPoint>{{20, 0}} << "20" << "25" << 1;
        QTest::newRow("down 20") << L << "30" << "25" << QList<QPoint>{{0, 20}} << "30" << "35" << 1;
        QTest::newRow("left 3 up 1") << L << "30" << "25" << QList<QPoint>{{-3, -1}} << "31.5" << "24.5" << 1;
        QTest::newRow("there and back") << L << "30" << "25" << QList<QPoint>{{7, 3}, {33, -5}, {20, 0}} << "20"
                                        << "25" << 3;
        QTest::newRow("top clamp") << L << "30" << "25" << QList<QPoint>{{0, 200}} << "30" << "90" << 1;
        QTest::newRow("bottom clamp") << L << "30" << "25" << QList<QPoint>{{0, -300}} << "30" << "-90" << 1;
        QTest::newRow("clamped again") << L << "30" << "25" << QList<QPoint>{{0, 200}, {0, 260}} << "30" << "90"
                                       << 1;
        QTest::newRow("out of range, then in") << L << "30" << "120" << QList<QPoint>{{0, -4}} << "30" << "88" << 1;
        QTest::newRow("comma and blanks") << L << " 30,5 " << "25" << QList<QPoint>{{20, 0}} << "20.5" << "25" << 1;
        // Readable angles: half degrees, the horizontal one within -180..180.
        QTest::newRow("far right wraps") << L << "30" << "25" << QList<QPoint>{{801, 0}} << "-10.5" << "25" << 1;
        QTest::newRow("left past 180") << L << "170" << "25" << QList<QPoint>{{-40, 0}} << "-170" << "25" << 1;
        QTest::newRow("rounded to half degrees") << L << "30.3" << "25.1" << QList<QPoint>{{1, 1}} << "30" << "25.5"
                                                 << 1;
        QTest::newRow("a constant formula") << L << "pi" << "25" << QList<QPoint>{{-2, 0}} << "4" << "25" << 1;
        QTest::newRow("alfa not a number") << L << "3x" << "25" << QList<QPoint>{{20, 0}} << "3x" << "25" << 0;
        QTest::newRow("beta empty") << L << "30" << "" << QList<QPoint>{{20, 20}} << "30" << "" << 0;
        QTest::newRow("right button") << Qt::RightButton << "30" << "25" << QList<QPoint>{{20, 20}} << "30" << "25"
                                      << 0;
    }

    void drag() {
        QFETCH(Qt::MouseButton, button);
        QFETCH(QString, alfa);
        QFETCH(QString, beta);
        QFETCH(QList<QPoint>, path);
        QFETCH(QString, alfaAfter);
        QFETCH(QString, betaAfter);
        QFETCH(int, runs);
        edit(Field::Alfa)->setText(alfa);
        edit(Field::Beta)->setText(beta);
        press(button);
        for (QPoint offset : path) {
            moveBy(offset);
            turnEventLoop();
        }
        release(button);
        turnEventLoop();
        QCOMPARE(edit(Field::Alfa)->text(), alfaAfter);
        QCOMPARE(edit(Field::Beta)->text(), betaAfter);
        QCOMPARE(paints->count, runs);
        QCOMPARE(boxes, QStringList());
        QCOMPARE(picture() != started, runs > 0);
    }

    // Moves that come faster than the runs leave one run, with the last angles.
    void movesBeforeTheLoopTurnsMakeOneRun() {
        press();
        for (QPoint offset : {QPoint(5, 0), QPoint(10, 4), QPoint(20, 10)})
            moveBy(offset);
        QCOMPARE(paints->count, 0);
        turnEventLoop();
        QCOMPARE(paints->count, 1);
        QCOMPARE(edit(Field::Alfa)->text(), QString("20"));
        QCOMPARE(edit(Field::Beta)->text(), QString("30"));
        turnEventLoop();
        QCOMPARE(paints->count, 1);

        const QByteArray turned = picture();
        QVERIFY(turned != started);
        start();
        QVERIFY(picture() == turned);
        release();
    }

    void messageStopsTheDrag_data() {
        QTest::addColumn<int>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("box");
        QTest::newRow("formula") << int(Field::RovY) << "cos(r" << "Error: Chybny vyraz";
        QTest::newRow("number") << int(Field::D) << "1x5" << "Error: Chybne cislo";
        QTest::newRow("fault") << int(Field::X2) << "-7" << "Vorlane: Floating point division by zero.";
    }

    void messageStopsTheDrag() {
        QFETCH(int, field);
        QFETCH(QString, text);
        QFETCH(QString, box);
        edit(static_cast<Field>(field))->setText(text);
        press();
        moveBy({20, 0});
        turnEventLoop();
        QCOMPARE(boxes, QStringList{box});
        moveBy({40, 0});  // ignored until the button is pressed again
        turnEventLoop();
        QCOMPARE(boxes, QStringList{box});
        QCOMPARE(edit(Field::Alfa)->text(), QString("20"));
        release();

        press();
        moveBy({10, 0});
        turnEventLoop();
        QCOMPARE(boxes.size(), 2);
        QCOMPARE(edit(Field::Alfa)->text(), QString("15"));
        release();
    }

    void wheel_data() {
        QTest::addColumn<QString>("d");
        QTest::addColumn<QList<int>>("eighths");  // one event each, an event loop turn after each
        QTest::addColumn<double>("dAfter");       // -1: the text stays as it was
        QTest::addColumn<int>("runs");
        // Shift and the wheel: the distance, three significant digits, each
        // notch from the distance shown.
        QTest::newRow("up") << "15" << QList<int>{120} << 13.6 << 1;
        QTest::newRow("down") << "15" << QList<int>{-120} << 16.5 << 1;
        QTest::newRow("two notches at once") << "15" << QList<int>{240} << 12.4 << 1;
        QTest::newRow("up and down") << "15" << QList<int>{120, -120} << 15.0 << 2;
        QTest::newRow("half notches") << "15" << QList<int>{60, 60} << 13.6 << 1;
        QTest::newRow("fine wheel") << "15" << QList<int>{50, 50, -30, 50} << 13.6 << 1;
        QTest::newRow("many digits typed") << "11.269722013523662" << QList<int>{-120} << 12.4 << 1;
        QTest::newRow("less than a notch") << "15" << QList<int>{100, -40, 50} << -1.0 << 0;
        QTest::newRow("floor") << "0.105" << QList<int>{120} << 0.1 << 1;
        QTest::newRow("at the floor") << "0.1" << QList<int>{120} << -1.0 << 0;
        QTest::newRow("not a number") << "d" << QList<int>{120} << -1.0 << 0;
    }

    void wheel() {
        QFETCH(QString, d);
        QFETCH(QList<int>, eighths);
        QFETCH(double, dAfter);
        QFETCH(int, runs);
        edit(Field::D)->setText(d);
        for (int e : eighths) {
            wheel(e);
            turnEventLoop();
        }
        if (dAfter < 0)
            QCOMPARE(edit(Field::D)->text(), d);
        else
            QVERIFY2(ReadBack(edit(Field::D)->text()) == dAfter, qPrintable(edit(Field::D)->text()));
        QCOMPARE(paints->count, runs);
        QCOMPARE(boxes, QStringList());
    }

    // The wheel alone zooms the window about the point under the mouse: that
    // point stays under it, the scale changes by 1.1 a notch, the distance
    // stays.
    void wheelZoomsAboutTheMouse_data() {
        QTest::addColumn<QPoint>("at");
        QTest::addColumn<int>("eighths");
        QTest::newRow("in, at the centre") << QPoint(250, 250) << 120;
        QTest::newRow("in, near a corner") << QPoint(40, 420) << 120;
        QTest::newRow("out, two notches") << QPoint(300, 100) << -240;
    }

    void wheelZoomsAboutTheMouse() {
        QFETCH(QPoint, at);
        QFETCH(int, eighths);
        const auto edges = [this] {
            return std::array<double, 4>{ReadBack(edit(Field::X1)->text()), ReadBack(edit(Field::X2)->text()),
                                         ReadBack(edit(Field::Y1)->text()), ReadBack(edit(Field::Y2)->text())};
        };
        // The plane point at the centre of the picture's pixel under the mouse
        // (the picture lies one pixel in from the window's corner).
        const auto under = [&](const std::array<double, 4>& e) {
            const double px = at.x() - 1 + 0.5, py = at.y() - 1 + 0.5;
            return QPointF(e[0] + px * (e[1] - e[0]) / 500, e[3] - py * (e[3] - e[2]) / 500);
        };
        const std::array<double, 4> before = edges();
        wheel(eighths, Qt::NoModifier, at);
        turnEventLoop();
        const std::array<double, 4> after = edges();
        QCOMPARE(edit(Field::D)->text(), QString("15"));
        const double scale = (before[1] - before[0]) / (after[1] - after[0]);
        QVERIFY2(std::abs(scale - std::pow(1.1, eighths / 120)) < 1e-3, qPrintable(QString::number(scale)));
        // Four significant digits of the width, and y top's two decimals.
        const QPointF a = under(before), b = under(after);
        QVERIFY2(std::abs(a.x() - b.x()) < 0.01 && std::abs(a.y() - b.y()) < 0.02,
                 qPrintable(QString("%1,%2 -> %3,%4").arg(a.x()).arg(a.y()).arg(b.x()).arg(b.y())));
        QCOMPARE(paints->count, 1);
        QCOMPARE(boxes, QStringList());
        QVERIFY(picture() != started);
        // The picture's tooltip says which wheel does what.
        QVERIFY(image()->toolTip().contains("Wheel: zoom about the mouse"));
        QVERIFY(image()->toolTip().contains("Shift+wheel: bring the eye closer or further"));
    }

    // View → Fit and F in the view window: a unit-sized Möbius strip that
    // the default window shows tiny fills the picture, centred; F typed in
    // a field is a letter.
    void fitFillsThePicture_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("menu") << "menu";
        QTest::newRow("key F") << "key";
    }

    void fitFillsThePicture() {
        QFETCH(QString, how);
        edit(Field::RovX)->setText("(1+s/2*cos(r/2))*cos(r)");
        edit(Field::RovY)->setText("(1+s/2*cos(r/2))*sin(r)");
        edit(Field::RovZ)->setText("s/2*sin(r/2)");
        edit(Field::R1)->setText("0");
        edit(Field::R2)->setText("2*pi");
        edit(Field::S1)->setText("-0.5");
        edit(Field::S2)->setText("0.5");
        PanelTexts typed;
        for (const Field f : AllFields) typed[f] = edit(f)->text().toStdString();
        const std::optional<TWindowTexts> expected = FitWindow(typed, {});
        QVERIFY(expected);

        QTest::keyClick(edit(Field::RovZ), Qt::Key_F);
        QCOMPARE(edit(Field::RovZ)->text(), QString("s/2*sin(r/2)f"));
        edit(Field::RovZ)->setText("s/2*sin(r/2)");
        paints->count = 0;
        if (how == "menu") {
            view().findChild<QMenu*>("ViewMenu")->actions().front()->trigger();
            panel->waitForRuns();
        } else {
            view().activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&view()));
            QTest::keyClick(&view(), Qt::Key_F);
            panel->waitForRuns();
        }
        QCOMPARE(edit(Field::X1)->text(), QString::fromStdString(expected->X1));
        QCOMPARE(edit(Field::X2)->text(), QString::fromStdString(expected->X2));
        QCOMPARE(edit(Field::Y1)->text(), QString::fromStdString(expected->Y1));
        QCOMPARE(edit(Field::Y2)->text(), QString::fromStdString(expected->Y2));
        QCOMPARE(boxes, QStringList());
        QVERIFY(paints->count > 1);  // drawn as Start draws
        // The painted pixels span about 90 % of the picture along one side,
        // centred along both.
        const TDraw3D& d = view().view();
        int left = 500, right = -1, top = 500, bottom = -1;
        for (int y = 0; y < 500; ++y)
            for (int x = 0; x < 500; ++x) {
                const std::uint8_t* p = d.ScanLine(y) + 3 * x;
                if (p[0] == 255 && p[1] == 255 && p[2] == 255) continue;
                left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
            }
        const int span = std::max(right - left + 1, bottom - top + 1);
        QVERIFY2(span >= 430 && span <= 460, qPrintable(QString::number(span)));
        QVERIFY2(std::abs(left + right - 499) <= 6 && std::abs(top + bottom - 499) <= 6,
                 qPrintable(QString("%1..%2, %3..%4").arg(left).arg(right).arg(top).arg(bottom)));
    }

    void examplesMenuListsEveryTitle() {
        auto* menu = view().findChild<QMenu*>("Examples");
        QVERIFY(menu);
        QVERIFY(view().actions().contains(menu->menuAction()));
        QStringList titles, listed;
        for (const TExample& example : Examples())
            titles << QString::fromUtf8(example.Title);
        for (const QAction* action : menu->actions())
            listed << action->text();
        QCOMPARE(listed, titles);
    }

    void choosingAnExampleFillsItsFieldsAndRuns_data() {
        QTest::addColumn<QString>("name");
        for (const TExample& example : Examples())
            QTest::newRow(example.Name) << QString(example.Name);
    }

    void choosingAnExampleFillsItsFieldsAndRuns() {
        QFETCH(QString, name);
        const TExample& example = *FindExample(name.toStdString());
        // Fields the example does not set keep what was typed.
        edit(Field::Alfa)->setText("40");
        edit(Field::D)->setText("16");
        edit(Field::Gloss)->setText("20");
        PanelTexts expected;
        for (const Field f : AllFields)
            expected[f] = edit(f)->text().toStdString();
        ApplyExample(example, expected);
        // Framed for the eye the fields give.
        const std::optional<TWindowTexts> fitted = FitWindow(expected, {});
        QVERIFY(fitted);
        ApplyWindow(*fitted, expected);

        const QList<QAction*> entries = view().findChild<QMenu*>("Examples")->actions();
        const auto entry = std::find_if(entries.begin(), entries.end(), [&](const QAction* action) {
            return action->text() == QString::fromUtf8(example.Title);
        });
        QVERIFY(entry != entries.end());
        (*entry)->trigger();
        panel->waitForRuns();

        for (const Field f : AllFields)
            QCOMPARE(edit(f)->text(), QString::fromStdString(expected[f]));
        QCOMPARE(edit(Field::RovZ)->text(), QString::fromUtf8(example.Z));
        QCOMPARE(edit(Field::D)->text(), QString("16"));
        QCOMPARE(boxes, QStringList());
        QVERIFY(paints->count > 1);  // a new surface: shown growing, as Start shows it
        // The run drew the example: Start with the fields as they are now
        // draws the same picture.
        const QByteArray drawn = picture();
        QVERIFY(drawn != started);
        start();
        QVERIFY(picture() == drawn);
    }

    void returnInAFieldRuns_data() {
        QTest::addColumn<int>("field");
        QTest::addColumn<QString>("typed");  // empty: the field keeps its text
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("y2");
        QTest::newRow("EditAlfa") << int(Field::Alfa) << "" << int(Qt::Key_Return) << "7";
        QTest::newRow("EditRovZ, Enter") << int(Field::RovZ) << "" << int(Qt::Key_Enter) << "7";
        QTest::newRow("EditDisp") << int(Field::Disp) << "" << int(Qt::Key_Return) << "7";
        QTest::newRow("EditX1 typed -5") << int(Field::X1) << "-5" << int(Qt::Key_Return) << "5.00";
        QTest::newRow("EditX2 typed 8") << int(Field::X2) << "8" << int(Qt::Key_Enter) << "8.00";
        QTest::newRow("EditY1 typed -9.5") << int(Field::Y1) << "-9.5" << int(Qt::Key_Return) << "4.50";
        QTest::newRow("EditR1 typed 1") << int(Field::R1) << "1" << int(Qt::Key_Return) << "7";
    }

    void returnInAFieldRuns() {
        QFETCH(int, field);
        QFETCH(QString, typed);
        QFETCH(int, key);
        QFETCH(QString, y2);
        QLineEdit* e = edit(static_cast<Field>(field));
        panel->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(panel.get()));
        e->setFocus(Qt::MouseFocusReason);
        if (!typed.isEmpty()) {
            e->selectAll();
            QTest::keyClicks(e, typed);
        }
        QTest::keyClick(e, static_cast<Qt::Key>(key));
        panel->waitForRuns();
        QCOMPARE(paints->count, paintsPerRun);
        QCOMPARE(boxes, QStringList());
        QCOMPARE(edit(Field::Y2)->text(), y2);
        QVERIFY(view().view().Y2 == ReadBack(y2));  // the run read the new top edge
        QCOMPARE(QApplication::focusWidget(), e);
    }

    // A drag or wheel run paints off screen: its one paint comes when the
    // picture is finished and covers all of it that the panel shows.
    void turningShowsOnlyTheFinishedPicture_data() {
        QTest::addColumn<bool>("drag");
        QTest::newRow("drag") << true;
        QTest::newRow("wheel") << false;
    }

    void turningShowsOnlyTheFinishedPicture() {
        QFETCH(bool, drag);
        QList<QByteArray> seen;  // the surface at each paint
        paints->rects.clear();
        paints->onPaint = [&](const QRect&) { seen << picture(); };
        if (drag) {
            press();
            moveBy({20, 6});
            turnEventLoop();
            release();
        } else {
            wheel(-120);
            turnEventLoop();
        }
        QVERIFY(picture() != started);
        QCOMPARE(paints->rects, QList<QRect>{QRect(0, 0, 499, 499)});
        QCOMPARE(seen, QList<QByteArray>{picture()});
        QCOMPARE(shownDiffers(), QString());
        QCOMPARE(screenDiffers(), QString());
    }

    // Start shows the picture growing, every 100 cells, each repaint over
    // the rows written since the one before, all of them current.
    void startShowsThePictureGrowingOverTheRowsWritten() {
        QList<QByteArray> seen;
        QStringList stale;
        paints->rects.clear();
        paints->onPaint = [&](const QRect& painted) {
            seen << picture();
            const TDraw3D& d = view().view();
            for (int y = painted.top(); y <= painted.bottom(); ++y)
                for (int x = 0; x < d.ViewWidth(); ++x) {
                    const std::uint8_t* p = d.ScanLine(y) + 3 * x;
                    if (view().shownPicture().pixel(x, y) != qRgb(p[2], p[1], p[0]))
                        return void(stale << QString("%1, %2").arg(x).arg(y));
                }
        };
        start();
        QCOMPARE(paints->count, paintsPerRun);
        QCOMPARE(stale, QStringList());
        QCOMPARE(paints->rects.front(), QRect(0, 0, 499, 499));  // the cleared picture, as far as shown
        QVERIFY(std::any_of(paints->rects.begin(), paints->rects.end(),
                            [](const QRect& r) { return r.height() < 400; }));
        for (const QRect& r : paints->rects)
            QVERIFY(r.left() == 0 && r.width() == 499 && r.height() > 0);
        QVERIFY(seen.front() != started);
        QCOMPARE(seen.back(), started);
        QCOMPARE(screenDiffers(), QString());
    }

    // After every kind of run, and behind the box of a run that ends with
    // a message, the window shows exactly what the surface holds.
    void shownPictureIsTheSurfaceAfterEveryRun_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QStringList>("fields");  // "EditName=text"
        QTest::addColumn<QString>("box");
        QTest::addColumn<bool>("changed");  // the picture is no longer the defaults'
        const QStringList badFormula{"EditRovY=cos(r"};
        // The last row of cells overflows while it is painted.
        const QStringList lateFault{"EditRovX=R", "EditRovY=S+EXP(360*S^100)", "EditRovZ=(1+R)*EXP(360*S^100)",
                                    "EditR1=0", "EditR2=1", "EditS1=0", "EditS2=1", "EditAlfa=90",
                                    "EditBeta=45", "EditX1=-2", "EditX2=2", "EditY1=-2", "EditY2=2"};
        QTest::newRow("start") << "start" << QStringList{"EditAlfa=115"} << "" << true;
        QTest::newRow("drag") << "drag" << QStringList{} << "" << true;
        QTest::newRow("wheel") << "wheel" << QStringList{} << "" << true;
        QTest::newRow("example") << "klein" << QStringList{} << "" << true;
        QTest::newRow("start, formula") << "start" << badFormula << "Error: Chybny vyraz" << true;
        QTest::newRow("drag, formula") << "drag" << badFormula << "Error: Chybny vyraz" << true;
        QTest::newRow("wheel, number") << "wheel" << QStringList{"EditS2=6.2.8"} << "Error: Chybne cislo" << false;
        QTest::newRow("start, fault at once") << "start" << QStringList{"EditX2=-7"}
                                              << "Vorlane: Floating point division by zero." << true;
        const QString overflow = "Vorlane: Floating point overflow.";
        QTest::newRow("start, fault while painting") << "start" << lateFault << overflow << true;
        QTest::newRow("drag, fault while painting") << "drag" << lateFault << overflow << true;
    }

    void shownPictureIsTheSurfaceAfterEveryRun() {
        QFETCH(QString, how);
        QFETCH(QStringList, fields);
        QFETCH(QString, box);
        QFETCH(bool, changed);
        for (const QString& change : fields) {
            const auto f = FieldNamed(change.section('=', 0, 0).toStdString());
            QVERIFY(f);
            edit(*f)->setText(change.section('=', 1));
        }
        QStringList behindTheBox;
        panel->showBox = [&](QWidget*, const QString& Title, const QString& Text) {
            boxes << Title + ": " + Text;
            behindTheBox << shownDiffers() << screenDiffers();
        };
        if (how == "start") {
            start();
        } else if (how == "drag") {
            press();
            moveBy({-12, 4});
            turnEventLoop();
            release();
        } else if (how == "wheel") {
            wheel(120);
            turnEventLoop();
        } else {
            for (QAction* entry : view().findChild<QMenu*>("Examples")->actions())
                if (entry->data().toString() == how)
                    entry->trigger();
            panel->waitForRuns();
        }
        QCOMPARE(boxes, box.isEmpty() ? QStringList() : QStringList(box));
        const QStringList agreed = box.isEmpty() ? QStringList() : QStringList{"", ""};
        QCOMPARE(behindTheBox, agreed);
        QCOMPARE(shownDiffers(), QString());
        QCOMPARE(screenDiffers(), QString());
        QCOMPARE(picture() != started, changed);
    }
};

QTEST_MAIN(TestInteraction)
#include "test_interaction.moc"
