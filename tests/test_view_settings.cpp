// The render settings in the window: the Quality, Grid and Undefined Points
// submenus with their refusals, and the picture that follows the view
// window's client area. Every picture drawn is compared, byte for byte, with
// a run of the same texts and settings outside the window.
#include <QAction>
#include <QFrame>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QWheelEvent>
#include <QtTest>

#include <memory>
#include <optional>

#include "ControlPanel.h"
#include "PaintCounter.h"
#include "PanelFixture.h"
#include "RenderMenus.h"
#include "ViewWindow.h"

namespace {

// Finds a menu entry by its text. A text ending in an ellipsis matches any entry that starts with
// the text before it, so "Custom…" also finds the "Custom (" + gridText + ")…" form checked below.
// Returns nullptr when nothing matches.
QAction* Entry(QMenu* Menu, const QString& Text) {
    for (QAction* action : Menu->actions())
        if (action->text() == Text || (Text.endsWith("…") && action->text().startsWith(Text.chopped(1))))
            return action;
    return nullptr;
}

// Texts of the checked entries in menu order, so a submenu with one choice in effect yields
// exactly one.
QStringList Checked(QMenu* Menu) {
    QStringList checked;
    for (const QAction* action : Menu->actions())
        if (action->isChecked()) checked << action->text();
    return checked;
}

// Point inside the Image widget where drags start and where wheel events are aimed.
constexpr QPoint PressAt{100, 100};

}  // namespace

// Drives the view window's render menus through the panel that PanelFixture opens; each slot
// starts from a freshly opened panel and drops it afterwards.
class TestViewSettings : public QObject, PanelFixture {
    Q_OBJECT

    std::unique_ptr<PaintCounter> paints;
    // Every message box the panel shows, as "Title: Text", gathered through openPanel's box
    // callback instead of real dialogs.
    QStringList boxes;

    TRenderMenus& menus() { return view().renderMenus(); }
    QWidget* image() { return view().findChild<QWidget*>("Image"); }

    // Size of the drawing surface itself, which follows the widget only once resizing pauses, so
    // it can differ from the window's size.
    QSize surfaceSize() { return {view().view().ViewWidth(), view().view().ViewHeight()}; }
    // What the window holds is what the same run draws elsewhere.
    bool drawnAsARunWould() { return Bytes(view().view()) == Drawn(texts(), menus().settings(), surfaceSize()); }

private slots:
    // Boxes are cleared before opening, so a test sees only its own; the paint counter is attached
    // to the Image widget once the panel exists.
    void init() {
        boxes.clear();
        QVERIFY(openPanel([this](QWidget*, const QString& Title, const QString& Text) { boxes << Title + ": " + Text; }));
        paints = std::make_unique<PaintCounter>(image());
    }

    // The counter goes first, before the panel whose windows hold the widget it watches.
    void cleanup() {
        paints.reset();
        panel.reset();
    }

    // Each row gives the entry chosen, then the depth mode and smoothing factor it must set.
    // Classic comes last and returns to the painter mode with no smoothing.
    void quality_data() {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<int>("depth");
        QTest::addColumn<int>("smooth");
        QTest::newRow("exact") << "Exact Depth" << int(TDepthMode::Exact) << 1;
        QTest::newRow("smooth 2") << "Smooth 2×" << int(TDepthMode::Exact) << 2;
        QTest::newRow("smooth 3") << "Smooth 3×" << int(TDepthMode::Exact) << 3;
        QTest::newRow("classic again") << "Classic" << int(TDepthMode::Painter) << 1;
    }

    // A choice draws the surface again with it; the classic one after
    // another gives back the classic picture.
    void quality() {
        QFETCH(QString, entry);
        QFETCH(int, depth);
        QFETCH(int, smooth);
        // One run with the starting settings keeps the classic picture for comparison.
        start();
        const QByteArray classic = Bytes(view().view());
        // Moves to Smooth 3× first, so every row's choice starts from the same non-classic state.
        Entry(menus().quality(), "Smooth 3×")->trigger();
        panel->waitForRuns();
        // Counting starts only now, so paints from the Smooth 3× run are not counted.
        paints->count = 0;
        QAction* chosen = Entry(menus().quality(), entry);
        QVERIFY(chosen);
        chosen->trigger();
        panel->waitForRuns();
        QCOMPARE(int(menus().settings().Depth), depth);
        QCOMPARE(menus().settings().Smooth, smooth);
        QCOMPARE(Checked(menus().quality()), QStringList{entry});
        // Choosing Smooth 3× again is no change and must draw nothing; every other entry draws.
        QCOMPARE(paints->count > 0, entry != "Smooth 3×");
        QCOMPARE(boxes, QStringList());
        QVERIFY(drawnAsARunWould());
        // Only the Classic row gives back the bytes drawn at the start.
        QCOMPARE(Bytes(view().view()) == classic, entry == "Classic");
    }

    // Each row gives the entry, the answers typed to the custom-grid question, the current texts
    // the question showed, the grid that must result, and the box expected (empty for none).
    void grid_data() {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QStringList>("typed");  // the answers to the custom question, then it is cancelled
        QTest::addColumn<QStringList>("offered");  // what the question offered each time
        QTest::addColumn<QSize>("grid");
        QTest::addColumn<QString>("box");
        const QSize classic(80, 20);
        const QStringList none;
        // Preset entries take effect without asking, so typed and offered are both empty.
        QTest::newRow("160 x 40") << "160 × 40" << none << none << QSize(160, 40) << "";
        QTest::newRow("320 x 80") << "320 × 80" << none << none << QSize(320, 80) << "";
        QTest::newRow("custom") << "Custom…" << QStringList{"100x30"} << QStringList{"80x20"} << QSize(100, 30) << "";
        QTest::newRow("custom with blanks")
            << "Custom…" << QStringList{" 120 × 7 "} << QStringList{"80x20"} << QSize(120, 7) << "";
        // With nothing typed, the question is cancelled at once after offering the current 80x20;
        // the grid stays and no box appears.
        QTest::newRow("cancelled") << "Custom…" << none << QStringList{"80x20"} << classic << "";
        const QString bad = "Error: The grid must be COLUMNSxCELLS, each from 1 to 2000, not ";
        QTest::newRow("not a grid") << "Custom…" << QStringList{"abc"} << QStringList{"80x20", "abc"} << classic
                                    << bad + "\"abc\"";
        QTest::newRow("zero") << "Custom…" << QStringList{"0x20"} << QStringList{"80x20", "0x20"} << classic
                              << bad + "\"0x20\"";
        QTest::newRow("too large") << "Custom…" << QStringList{"3000x20"} << QStringList{"80x20", "3000x20"}
                                   << classic << bad + "\"3000x20\"";
        // The refused "40x" comes back as the text offered the second time, and "40x10" is
        // accepted then.
        QTest::newRow("refused, then taken") << "Custom…" << QStringList{"40x", "40x10"}
                                             << QStringList{"80x20", "40x"} << QSize(40, 10) << bad + "\"40x\"";
        // Memory is capped at 64 MiB in grid(), so this grid is refused, and the box gives the
        // amount needed and the amount available.
        QTest::newRow("cannot fit") << "Custom…" << QStringList{"2000x2000"} << QStringList{"80x20", "2000x2000"}
                                    << classic
                                    << "Error: Not enough memory for this picture size, smoothing and grid "
                                       "(needs 265 MiB, 64 MiB available)";
    }

    // A refused grid changes nothing, draws nothing and is offered again.
    void grid() {
        QFETCH(QString, entry);
        QFETCH(QStringList, typed);
        QFETCH(QStringList, offered);
        QFETCH(QSize, grid);
        QFETCH(QString, box);
        start();
        const QByteArray before = Bytes(view().view());
        paints->count = 0;
        // 64 << 20 bytes is 67108864, that is 64 MiB, the amount the "cannot fit" row reports as
        // available.
        menus().availableMemory = [] { return std::uint64_t(64) << 20; };
        QStringList asked;
        // Records each text offered and answers call n with typed[n - 1], returning nullopt, a
        // cancel, once typed runs out. With typed {"40x", "40x10"}, the second answer is accepted,
        // so offered holds just two texts.
        menus().askGrid = [&](QWidget*, const QString& current) -> std::optional<QString> {
            asked << current;
            return asked.size() <= typed.size() ? std::optional(typed[asked.size() - 1]) : std::nullopt;
        };
        Entry(menus().grid(), entry)->trigger();
        panel->waitForRuns();

        QCOMPARE(QSize(menus().settings().Columns, menus().settings().Cells), grid);
        QCOMPARE(boxes, box.isEmpty() ? QStringList() : QStringList{box});
        QCOMPARE(asked, offered);
        // A grid that ends at the 80 × 20 default counts as unchanged, whether cancelled or
        // refused, and must neither paint nor alter a byte.
        const bool changed = grid != QSize(80, 20);
        QCOMPARE(paints->count > 0, changed);
        QCOMPARE(Bytes(view().view()) == before, !changed);
        QVERIFY(drawnAsARunWould());
        // The checked entry is the 80 × 20 preset when nothing changed, the custom entry showing
        // the new grid when the grid came from the question, and otherwise the preset chosen.
        const QString checked = !changed ? "80 × 20"
                                : entry == "Custom…" ? "Custom (" + TRenderMenus::gridText(menus().settings()) + ")…"
                                                     : entry;
        QCOMPARE(Checked(menus().grid()), QStringList{checked});
    }

    // The Stop row expects the panel's error box with the given message text.
    void undefinedPoints_data() {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("box");
        QTest::newRow("leave out") << "Leave Out Their Cells" << "";
        QTest::newRow("stop") << "Stop with the Message" << "Error: Nepřípustný argument logaritmu";
    }

    // ln(s - 4) is undefined for the s below 4 of the torus's 3.14..6.28.
    void undefinedPoints() {
        QFETCH(QString, entry);
        QFETCH(QString, box);
        edit(Field::RovZ)->setText("2*sin(s)+ln(s-4)");
        // For the Stop row, Leave Out is chosen first, so choosing Stop afterwards is a change
        // from another setting.
        if (entry.startsWith("Stop")) Entry(menus().undefinedPoints(), "Leave Out Their Cells")->trigger();
        panel->waitForRuns();  // its run, if any
        // Only the boxes and paints from the entry chosen below are counted.
        boxes.clear();
        paints->count = 0;
        Entry(menus().undefinedPoints(), entry)->trigger();
        panel->waitForRuns();
        QCOMPARE(boxes, box.isEmpty() ? QStringList() : QStringList{box});
        QCOMPARE(Checked(menus().undefinedPoints()), QStringList{entry});
        // Both settings repaint, Stop as well as Leave Out.
        QVERIFY(paints->count > 0);
        QVERIFY(drawnAsARunWould());
    }

    // The panel follows the client area at once, the picture once resizing
    // pauses: then the picture shows more (or less) of the plane at the same
    // scale, x left and y bottom staying, and a drawn surface is drawn again,
    // once, at the new size.
    void resizing_data() {
        // x2 and y2 are the texts the right and top edge fields must show. At the default 500 / 14
        // ≈ 35.71 pixels a unit, 800 pixels span 22.4 units, so x2 = -7 + 22.4 = 15.4; 500 pixels
        // span 14 units, so y2 = 7.00. A 300 × 600 client gives 1.4 and 9.80.
        QTest::addColumn<bool>("drawnFirst");
        QTest::addColumn<QSize>("client");
        QTest::addColumn<QString>("x2");
        QTest::addColumn<QString>("y2");
        QTest::newRow("drawn, 800 x 500") << true << QSize(800, 500) << "15.4" << "7.00";
        QTest::newRow("drawn, 300 x 600") << true << QSize(300, 600) << "1.4" << "9.80";
        QTest::newRow("before the first run") << false << QSize(800, 500) << "15.4" << "7.00";
    }

    void resizing() {
        QFETCH(bool, drawnFirst);
        QFETCH(QSize, client);
        QFETCH(QString, x2);
        QFETCH(QString, y2);
        if (drawnFirst) start();
        QList<QSize> paintedAt;  // the surface's size at each paint
        // Logs the surface size at every paint, to show that a paint happened at the new size.
        paints->onPaint = [&](const QRect&) { paintedAt << surfaceSize(); };
        view().resize(client);
        QCOMPARE(view().findChild<QFrame*>("Panel")->geometry(), QRect(QPoint(0, 0), client));
        // Right after resize the surface is still 500 × 500; QTRY_COMPARE then polls until it
        // follows.
        QCOMPARE(surfaceSize(), QSize(500, 500));  // not yet: resizing may go on
        QTRY_COMPARE(surfaceSize(), client);
        panel->waitForRuns();
        QCOMPARE(edit(Field::X1)->text(), QString("-7"));
        QCOMPARE(edit(Field::X2)->text(), x2);
        QCOMPARE(edit(Field::Y1)->text(), QString("-7"));
        QCOMPARE(edit(Field::Y2)->text(), y2);
        // Image sits one pixel in from the frame's edge, at (1, 1), with the client size.
        QCOMPARE(view().findChild<QWidget*>("Image")->geometry(), QRect(QPoint(1, 1), client));
        QCOMPARE(view().picture().size(), client);
        // The picture shares the surface's memory rather than holding a copy.
        QCOMPARE(view().picture().constBits(), view().view().ScanLine(0));
        QVERIFY(paintedAt.count(client) >= 1);
        QCOMPARE(boxes, QStringList());
        if (drawnFirst) {
            QVERIFY(drawnAsARunWould());
        } else {
            // Never drawn, so every pixel byte must be 255: width × 3 bytes a row, padding
            // excluded.
            for (int y = 0; y < client.height(); ++y)
                for (int x = 0; x < client.width() * 3; ++x)
                    if (view().view().ScanLine(y)[x] != 255) QFAIL("the picture is not white");
        }
        const QImage screen = view().grab().toImage();
        QCOMPARE(screen.size(), client);
        // Image is offset by (1, 1) in the window, so window pixel (w/2, h/2) shows picture pixel
        // (w/2 - 1, h/2 - 1).
        QCOMPARE(screen.pixel(client.width() / 2, client.height() / 2),
                 view().shownPicture().pixel(client.width() / 2 - 1, client.height() / 2 - 1));
    }

    // Start pressed before resizing paused draws at the new size at once.
    void startRightAfterResizingDrawsAtTheNewSize() {
        // Start comes before the pause that would resize the surface, yet the run draws at 600 ×
        // 400: 600 / 35.71 = 16.8 units gives x2 = 9.8, and 400 / 35.71 = 11.2 gives y2 = 4.20.
        view().resize(600, 400);
        start();
        QCOMPARE(surfaceSize(), QSize(600, 400));
        QCOMPARE(edit(Field::X2)->text(), QString("9.8"));
        QCOMPARE(edit(Field::Y2)->text(), QString("4.20"));
        QVERIFY(drawnAsARunWould());
    }

    void dragWheelAndExamplesInEveryMode_data() {
        // Each row pairs an interaction with a setting chosen beforehand; an empty menu means the
        // window is resized to 640 × 360 instead.
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("menu");
        QTest::addColumn<QString>("entry");
        QTest::newRow("drag, exact depth") << "drag" << "Quality" << "Exact Depth";
        QTest::newRow("wheel, smooth 2") << "wheel" << "Quality" << "Smooth 2×";
        QTest::newRow("example, 160 x 40") << "klein" << "Grid" << "160 × 40";
        QTest::newRow("drag, leaving out") << "drag" << "UndefinedPoints" << "Leave Out Their Cells";
        QTest::newRow("wheel, resized") << "wheel" << "" << "";
    }

    void dragWheelAndExamplesInEveryMode() {
        QFETCH(QString, how);
        QFETCH(QString, menu);
        QFETCH(QString, entry);
        // Waits for the surface to reach the new size and for the run that follows before the
        // earlier picture is taken.
        if (menu.isEmpty()) {
            view().resize(640, 360);
            QTRY_COMPARE(surfaceSize(), QSize(640, 360));
            panel->waitForRuns();
        } else {
            Entry(view().findChild<QMenu*>(menu), entry)->trigger();
            panel->waitForRuns();
        }
        const QByteArray before = Bytes(view().view());
        const QString x2Before = edit(Field::X2)->text();
        if (how == "drag") {
            // Drags 30 pixels right and 10 down from PressAt; the wait lets the run this starts
            // finish before the release.
            QTest::mousePress(image(), Qt::LeftButton, {}, PressAt);
            QTest::mouseMove(image(), PressAt + QPoint(30, 10));
            QCoreApplication::processEvents();
            panel->waitForRuns();
            QTest::mouseRelease(image(), Qt::LeftButton, {}, PressAt + QPoint(30, 10));
            // The horizontal angle field moves from its default 30 to 15.
            QCOMPARE(edit(Field::Alfa)->text(), QString("15"));
        } else if (how == "wheel") {
            // One notch upward (angle delta 120) aimed at PressAt, marked spontaneous so it is
            // handled as if it came from the window system; it must change the right edge.
            QWheelEvent event(PressAt, image()->mapToGlobal(PressAt), QPoint(), QPoint(0, 120), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QSpontaneKeyEvent::setSpontaneous(&event);
            qApp->notify(image(), &event);
            QCoreApplication::processEvents();
            panel->waitForRuns();
            QVERIFY(edit(Field::X2)->text() != x2Before);
        } else {
            // Example entries are found by the key stored in their data, here "klein".
            for (QAction* example : view().findChild<QMenu*>("Examples")->actions())
                if (example->data().toString() == how) example->trigger();
            panel->waitForRuns();
        }
        QCOMPARE(boxes, QStringList());
        // Each interaction must change the picture and still match a standalone run of the
        // resulting fields and settings.
        QVERIFY(Bytes(view().view()) != before);
        QVERIFY(drawnAsARunWould());
    }
};

QTEST_MAIN(TestViewSettings)
#include "test_view_settings.moc"
