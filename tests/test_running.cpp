// Runs on their own thread: the window stays live, a long run shows its
// progress and stops at Esc or at Start reading Stop keeping what it
// painted, closing the window ends a run cleanly, Starts during a run leave
// one run after it, and the growing picture is at every repaint what the
// same run on one thread shows.
#include <QAction>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QTimer>
#include <QProgressBar>
#include <QPushButton>
#include <QWheelEvent>
#include <QtTest>

#include <functional>
#include <memory>

#include "ControlPanel.h"
#include "PaintCounter.h"
#include "RenderMenus.h"
#include "ViewWindow.h"

namespace {

QByteArray Bytes(const TDraw3D& View) {
    return QByteArray(reinterpret_cast<const char*>(View.ScanLine(0)), View.BytesPerLine() * View.ViewHeight());
}

// The shown copy (0xffRRGGBB) as the surface's bytes (blue, green, red).
QByteArray ShownBytes(const QImage& Shown) {
    QByteArray bytes;
    bytes.reserve(Shown.width() * Shown.height() * 3);
    for (int y = 0; y < Shown.height(); ++y)
        for (int x = 0; x < Shown.width(); ++x) {
            const QRgb p = Shown.pixel(x, y);
            bytes += char(qBlue(p));
            bytes += char(qGreen(p));
            bytes += char(qRed(p));
        }
    return bytes;
}

// The same run on the caller's thread: the picture at each repaint.
struct SnapshotHost : RunHost {
    TDraw3D& View;
    QList<QByteArray> Seen;
    explicit SnapshotHost(TDraw3D& view) : View(view) {}
    void RepaintView() override { Seen << Bytes(View); }
    void Tell(const TRunMessage&) override { Seen << "told"; }
};

// Calls Shown with each menu as it is first shown.
class MenuWatch : public QObject {
public:
    explicit MenuWatch(std::function<void(QMenu*)> Shown) : shown(std::move(Shown)) { qApp->installEventFilter(this); }
    ~MenuWatch() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override {
        if (Event->type() == QEvent::Show)
            if (auto* menu = qobject_cast<QMenu*>(Watched)) shown(menu);
        return false;
    }

private:
    std::function<void(QMenu*)> shown;
};

// A grid long enough to stop while it is painted, short enough for a test.
constexpr const char* LongGrid = "1400x1400";

}  // namespace

class TestRunning : public QObject {
    Q_OBJECT

    std::unique_ptr<TControl_Panel> panel;
    std::unique_ptr<PaintCounter> paints;
    QStringList boxes;

    TViewWindow& view() { return panel->viewWindow(); }
    QWidget* image() { return view().findChild<QWidget*>("Image"); }
    QPushButton* startButton() { return panel->findChild<QPushButton*>("Start_Button"); }
    QWidget* status() { return view().statusStrip(); }

    void useGrid(const char* Grid) {
        TRenderSettings settings = view().renderSettings();
        QVERIFY(!SetGrid(settings, Grid));
        view().renderMenus().setSettings(settings);
        panel->waitForRuns();
    }
    bool allWhite() { return Bytes(view().view()) == QByteArray(500 * 500 * 3, char(255)); }

private slots:
    void init() {
        panel = std::make_unique<TControl_Panel>();
        boxes.clear();
        panel->showBox = [this](QWidget*, const QString& Title, const QString& Text) { boxes << Title + ": " + Text; };
        panel->halt = [](int) {};
        QVERIFY(QTest::qWaitForWindowExposed(&view()));
        paints = std::make_unique<PaintCounter>(image());
    }

    void cleanup() {
        paints.reset();
        panel.reset();
    }

    // A long run shows its progress and reads Stop on Start; each way of
    // stopping ends it at once (the thread is done when the key or click
    // returns), the picture as painted, shown, and no run after it.
    void stopEndsALongRunKeepingItsPicture_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("Esc in the view window") << "view";
        QTest::newRow("Esc in the panel") << "panel";
        QTest::newRow("Start reading Stop") << "button";
    }

    void stopEndsALongRunKeepingItsPicture() {
        QFETCH(QString, how);
        useGrid(LongGrid);
        paints->count = 0;
        startButton()->click();
        QVERIFY(panel->runsWaiting());
        // Stopped while painting, once the progress shows.
        QTRY_VERIFY_WITH_TIMEOUT(paints->count >= 3 && status()->isVisible(), 15000);
        QCOMPARE(startButton()->text(), QString("Stop"));
        QProgressBar* bar = status()->findChild<QProgressBar*>("Progress");
        QVERIFY(bar && bar->value() > 0 && bar->value() < bar->maximum());
        if (how == "view")
            QTest::keyClick(&view(), Qt::Key_Escape);
        else if (how == "panel")
            QTest::keyClick(panel.get(), Qt::Key_Escape);
        else
            startButton()->click();
        QVERIFY(!panel->runsWaiting());
        QCOMPARE(startButton()->text(), QString("Start"));
        QVERIFY(status()->isHidden());
        QVERIFY(!allWhite());
        const QByteArray stopped = Bytes(view().view());
        QCOMPARE(ShownBytes(view().shownPicture()), stopped);
        QTest::qWait(100);
        QCOMPARE(Bytes(view().view()), stopped);  // nothing paints on
        QCOMPARE(boxes, QStringList());
    }

    // A short run never shows the strip; Start is Start throughout.
    void aShortRunShowsNoProgress() {
        QStringList labels;
        paints->onPaint = [&](const QRect&) { labels << startButton()->text(); };
        startButton()->click();
        panel->waitForRuns();
        QVERIFY(status()->isHidden());
        QVERIFY(labels.size() > 1);
        QCOMPARE(labels, QStringList(labels.size(), "Start"));
    }

    // Closing the view window, or the panel going, during a run ends it:
    // no crash, the thread joined.
    void closingDuringARunEndsItCleanly_data() {
        QTest::addColumn<bool>("close");
        QTest::newRow("the view window closed") << true;
        QTest::newRow("the panel destroyed") << false;
    }

    void closingDuringARunEndsItCleanly() {
        QFETCH(bool, close);
        useGrid(LongGrid);
        paints->count = 0;
        startButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(paints->count >= 2, 15000);
        QVERIFY(panel->runsWaiting());
        if (close) {
            QVERIFY(view().close());
            QVERIFY(!panel->runsWaiting());
        }
        paints.reset();
        panel.reset();
        QCOMPARE(boxes, QStringList());
    }

    // Every way of drawing works off the window's thread: once the event
    // that starts it is handled (and the loop turned once, for those that
    // gather their events first), the run still works while the event loop
    // goes on turning.
    void everyWayOfDrawingWorksOffTheWindowsThread_data() {
        QTest::addColumn<QString>("how");
        for (const char* how : {"Start", "Return in a field", "a drag", "a wheel notch", "Shift+wheel", "an example",
                                "View → Fit", "Reset View", "a setting"})
            QTest::newRow(how) << how;
    }

    void everyWayOfDrawingWorksOffTheWindowsThread() {
        QFETCH(QString, how);
        useGrid(LongGrid);
        const QPoint at(100, 100);
        const auto wheel = [&](Qt::KeyboardModifiers Keys) {
            QWheelEvent event(at, image()->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Keys,
                              Qt::NoScrollPhase, false);
            QSpontaneKeyEvent::setSpontaneous(&event);
            qApp->notify(image(), &event);
        };
        if (how == "Start") {
            startButton()->click();
        } else if (how == "Return in a field") {
            QTest::keyClick(panel->field(Field::D), Qt::Key_Return);
        } else if (how == "a drag") {
            QTest::mousePress(image(), Qt::LeftButton, {}, at);
            QTest::mouseMove(image(), at + QPoint(10, 0));
        } else if (how == "a wheel notch") {
            wheel(Qt::NoModifier);
        } else if (how == "Shift+wheel") {
            wheel(Qt::ShiftModifier);
        } else if (how == "an example") {
            view().findChild<QMenu*>("Examples")->actions().front()->trigger();
        } else if (how == "View → Fit") {
            view().findChild<QAction*>("Fit")->trigger();
        } else if (how == "Reset View") {
            panel->field(Field::Alfa)->setText("40");
            view().findChild<QAction*>("ResetView")->trigger();
        } else {
            // Quality → Exact Depth, as chosen from the menu.
            view().findChild<QMenu*>("Quality")->actions().at(1)->trigger();
        }
        QCoreApplication::processEvents();
        QVERIFY(panel->runsWaiting());
        bool turned = false;
        QTimer::singleShot(0, panel.get(), [&] { turned = panel->runsWaiting(); });
        QTRY_VERIFY_WITH_TIMEOUT(turned, 15000);
        if (how == "a drag") QTest::mouseRelease(image(), Qt::LeftButton, {}, at + QPoint(10, 0));
        panel->stopRun();
        panel->waitForRuns();
        QCOMPARE(boxes, QStringList());
    }

    // The view window's context menu opens while a long run works, and the
    // picture goes on growing on screen while the menu is open.
    void theMenuOpensAndThePictureGrowsDuringARun() {
        useGrid(LongGrid);
        paints->count = 0;
        startButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(paints->count >= 2, 15000);
        bool shownDuringTheRun = false, grewMeanwhile = false;
        QStringList entries;
        MenuWatch watch([&](QMenu* Menu) {
            shownDuringTheRun = panel->runsWaiting();
            for (const QAction* a : Menu->actions()) entries << a->objectName();
            const int before = paints->count;
            // The menu closes once the picture was painted again, or the run ended.
            auto* poll = new QTimer(Menu);
            connect(poll, &QTimer::timeout, Menu, [&, Menu, before] {
                grewMeanwhile = paints->count > before;
                if (grewMeanwhile || !panel->runsWaiting()) Menu->close();
            });
            poll->start(10);
        });
        const QPoint at(250, 250);
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, view().mapToGlobal(at));
        QApplication::sendEvent(&view(), &event);  // returns once the menu closed
        QVERIFY(shownDuringTheRun);
        QVERIFY(grewMeanwhile);
        QVERIFY(entries.contains("SavePicture"));
        QVERIFY(entries.contains("Export"));
        panel->stopRun();
        QCOMPARE(boxes, QStringList());
    }

    // Starts while a run works leave one run after it; the wheel during a
    // run that shows only its finished picture draws only the latest.
    void startsDuringARunLeaveOneRun() {
        startButton()->click();
        panel->waitForRuns();
        const int perRun = paints->count;
        QVERIFY(perRun > 1);
        paints->count = 0;
        startButton()->click();
        QVERIFY(panel->runsWaiting());
        panel->Plocha();
        panel->Plocha();
        QTest::keyClick(panel->field(Field::Alfa), Qt::Key_Return);
        panel->waitForRuns();
        QCOMPARE(paints->count, 2 * perRun);
        QCOMPARE(boxes, QStringList());
    }

    void theWheelDuringARunDrawsOnlyTheLatest() {
        useGrid("500x500");
        paints->count = 0;
        for (int notch = 0; notch < 3; ++notch) {
            QWheelEvent event(QPoint(250, 250), image()->mapToGlobal(QPoint(250, 250)), QPoint(), QPoint(0, 120),
                              Qt::NoButton, Qt::ShiftModifier, Qt::NoScrollPhase, false);
            QSpontaneKeyEvent::setSpontaneous(&event);
            qApp->notify(image(), &event);
            QCoreApplication::processEvents();  // a run starts, or the working one is left for the latest
        }
        panel->waitForRuns();
        QCOMPARE(paints->count, 1);
        const QByteArray latest = Bytes(view().view());
        QCOMPARE(ShownBytes(view().shownPicture()), latest);
        startButton()->click();
        panel->waitForRuns();
        QCOMPARE(Bytes(view().view()), latest);
    }

    // Every repaint of Start on its own thread shows the picture the same
    // run on one thread has at the same repaint, the classic one included.
    // Exact depth shows band after band, painted there on two threads,
    // here on one.
    void theGrowingPictureIsTheOneOfARunOnOneThread_data() {
        QTest::addColumn<QString>("grid");
        QTest::addColumn<QString>("alfa");
        QTest::addColumn<int>("smooth");  // 0: the painter
        QTest::newRow("classic") << "80x20" << "30" << 0;
        QTest::newRow("classic, turned") << "80x20" << "115" << 0;
        QTest::newRow("160 x 40") << "160x40" << "30" << 0;
        QTest::newRow("exact depth, 320 x 80") << "320x80" << "30" << 1;
        QTest::newRow("smooth 3x, 320 x 80") << "320x80" << "70" << 3;
    }

    void theGrowingPictureIsTheOneOfARunOnOneThread() {
        QFETCH(QString, grid);
        QFETCH(QString, alfa);
        QFETCH(int, smooth);
        TRenderSettings settings = view().renderSettings();
        QVERIFY(!SetGrid(settings, grid.toUtf8().constData()));
        settings.Depth = smooth ? TDepthMode::Exact : TDepthMode::Painter;
        settings.Smooth = std::max(smooth, 1);
        view().renderMenus().setSettings(settings);
        panel->waitForRuns();
        panel->field(Field::Alfa)->setText(alfa);
        PanelTexts texts;
        for (const Field f : AllFields) texts[f] = panel->field(f)->text().toStdString();
        auto one = std::make_unique<TDraw3D>();
        one->SetViewSize(500, 500);
        SnapshotHost host(*one);
        TRunWays oneThread;
        oneThread.SecondThread = false;
        Plocha(*one, texts, host, view().renderSettings(), oneThread);
        QVERIFY(host.Seen.size() > 2);

        QList<QByteArray> shown;
        paints->onPaint = [&](const QRect&) { shown << ShownBytes(view().shownPicture()); };
        startButton()->click();
        panel->waitForRuns();
        QCOMPARE(shown.size(), host.Seen.size());
        for (int k = 0; k < shown.size(); ++k)
            QVERIFY2(shown[k] == host.Seen[k], qPrintable(QString("repaint %1").arg(k)));
    }
};

QTEST_MAIN(TestRunning)
#include "test_running.moc"
