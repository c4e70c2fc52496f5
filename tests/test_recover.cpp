// Never stranded, never losing what was typed: the panel comes back, setup
// files are opened, saved and dropped, shortcuts work from either window,
// a picture's name must name a format, pasted texts are not cut, Start
// clicked during a run makes one run at most, and the picture is white
// before the first run.
#include <QAction>
#include <QClipboard>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "ControlPanel.h"
#include "PaintCounter.h"
#include "PanelFixture.h"
#include "RenderMenus.h"
#include "ViewWindow.h"

namespace {

// True only if the file opens for writing and every byte is written.
bool Write(const QString& Path, const QByteArray& Bytes) {
    QFile f(Path);
    return f.open(QIODevice::WriteOnly) && f.write(Bytes) == Bytes.size();
}

// The first of the window's actions with that object name, or nullptr if none has it.
QAction* Named(QWidget* Window, const char* Name) {
    for (QAction* a : Window->actions())
        if (a->objectName() == Name) return a;
    return nullptr;
}

}  // namespace

// QtTest runs each private slot between init and cleanup, so every test has its own temporary
// folder and panel; PanelFixture supplies the panel, the view window and the field and button
// accessors.
class TestRecover : public QObject, PanelFixture {
    Q_OBJECT

    QStringList boxes;  // "title: text | detail"
    // Made anew for each test in init; QTemporaryDir removes the folder and its files when
    // destroyed.
    std::unique_ptr<QTemporaryDir> folder;

    // A name inside this test's own folder.
    QString path(const QString& Name) { return folder->filePath(Name); }
    // Only plain files, so "." and ".." are never listed.
    QStringList files() { return QDir(folder->path()).entryList(QDir::Files); }


    void activate(QWidget* Window) {
        Window->activateWindow();
        // A failed QVERIFY returns from this helper only; QtTest still records the failure for the
        // test.
        QVERIFY(QTest::qWaitForWindowActive(Window));
    }

    QStringList fieldTexts() {
        QStringList t;
        // In AllFields order, so two lists compare equal only if every field kept its text.
        for (const Field f : AllFields) t << edit(f)->text();
        return t;
    }

    // As with a real drag, the drop is sent only when the enter event was accepted; Accepted
    // reports what the target did.
    void dropOn(QWidget* Target, const QList<QUrl>& Urls, bool& Accepted) {
        QMimeData data;
        data.setUrls(Urls);
        const QPoint at = Target->rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(Target, &enter);
        Accepted = enter.isAccepted();
        if (!Accepted) return;
        QDropEvent drop(at, Qt::CopyAction, &data, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(Target, &drop);
        // Lets work queued by the drop handler run before the test looks at the fields.
        QCoreApplication::processEvents();
    }

    void newPanel() {
        // Messages of an earlier panel must not count against the new one.
        boxes.clear();
        // Each message box is recorded as text instead of being shown, so no test waits for a
        // click.
        QVERIFY(openPanel([this](QWidget*, const QString& Title, const QString& Text, const QString& Detail) {
            boxes << Title + ": " + Text + (Detail.isEmpty() ? "" : " | " + Detail);
        }));
    }

private slots:
    void init() {
        folder = std::make_unique<QTemporaryDir>();
        QVERIFY(folder->isValid());
        newPanel();
    }

    // Dropping the panel before the next init opens a fresh one.
    void cleanup() { panel.reset(); }

    void pictureIsWhiteBeforeTheFirstRun() {
        const TDraw3D& d = view().view();
        for (int y = 0; y < d.ViewHeight(); ++y)
            for (int x = 0; x < 3 * d.ViewWidth(); ++x)
                if (d.ScanLine(y)[x] != 255) QFAIL("the surface is not white");
        const QImage screen = view().grab().toImage();
        // Every seventh pixel of the window's inner area, from 1 to 498 on each axis, must show
        // white.
        for (int y = 1; y < 499; y += 7)
            for (int x = 1; x < 499; x += 7)
                if (screen.pixel(x, y) != qRgb(255, 255, 255)) QFAIL("the window does not show white");
    }

    void closedPanelComesBack_data() {
        QTest::addColumn<bool>("byShortcut");
        QTest::newRow("Ctrl+P in the view window") << true;
        QTest::newRow("the context menu's entry") << false;
    }

    void closedPanelComesBack() {
        QFETCH(bool, byShortcut);
        // The text set before closing must be there again after the panel comes back.
        edit(Field::RovZ)->setText("sin(s)");
        QVERIFY(panel->close());
        QVERIFY(!panel->isVisible());
        if (byShortcut) {
            activate(&view());
            QTest::keyClick(&view(), Qt::Key_P, Qt::ControlModifier);
        } else {
            // The context-menu entry is the view window's action named ControlPanel.
            Named(&view(), "ControlPanel")->trigger();
        }
        QVERIFY(panel->isVisible());
        QVERIFY(QTest::qWaitForWindowActive(panel.get()));
        QCOMPARE(edit(Field::RovZ)->text(), QString("sin(s)"));
    }

    void shortcutsWorkFromEitherWindow_data() {
        QTest::addColumn<bool>("fromPanel");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("asked");
        const int ctrl = Qt::ControlModifier, ctrlShift = Qt::ControlModifier | Qt::ShiftModifier;
        for (const bool fromPanel : {true, false}) {
            const char* where = fromPanel ? "panel, " : "view, ";
            QTest::addRow("%sCtrl+S", where) << fromPanel << int(Qt::Key_S) << ctrl << "save picture";
            QTest::addRow("%sCtrl+O", where) << fromPanel << int(Qt::Key_O) << ctrl << "open setup";
            QTest::addRow("%sCtrl+Shift+S", where) << fromPanel << int(Qt::Key_S) << ctrlShift << "save setup";
        }
    }

    // From the panel with the focus in a field, as a user types there.
    void shortcutsWorkFromEitherWindow() {
        QFETCH(bool, fromPanel);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, asked);
        QStringList asks;
        // The comma operator records the request, then returns an empty path.
        view().askSavePath = [&](QWidget*) { return asks << "save picture", QString(); };
        panel->askOpenSetupPath = [&](QWidget*) { return asks << "open setup", QString(); };
        panel->askSaveSetupPath = [&](QWidget*) { return asks << "save setup", QString(); };
        QWidget* target = &view();
        if (fromPanel) {
            activate(panel.get());
            // The key goes to a field with the focus, so the shortcut must reach past it.
            edit(Field::RovX)->setFocus();
            target = edit(Field::RovX);
        } else {
            activate(&view());
        }
        QTest::keyClick(target, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        // Exactly one request, and the one the key stands for.
        QCOMPARE(asks, QStringList{asked});
        // The field still holds its starting text, so the key typed nothing into it.
        QCOMPARE(edit(Field::RovX)->text(), QString("sin(r)*(4+2*cos(s))"));
    }

    // Every field's text and every setting go to the file and come back.
    void setupSavedAndOpened() {
        edit(Field::RovZ)->setText("2*sin(s)+0.2*r");
        edit(Field::Alfa)->setText("115");
        // The custom grid action asks through askGrid; the stub answers 100x30 without a dialog.
        view().renderMenus().askGrid = [](QWidget*, const QString&) { return std::optional<QString>("100x30"); };
        for (QAction* a : view().renderMenus().grid()->actions())
            if (a->text() == "Custom…") a->trigger();
        // The snapshot is taken only after the run the grid change started has finished.
        panel->waitForRuns();
        const QStringList saved = fieldTexts();
        const TRenderSettings settings = view().renderSettings();
        const QByteArray picture = Bytes(view().view());
        const QString setupPath = path("setup");
        panel->askSaveSetupPath = [&](QWidget*) { return setupPath; };
        Named(&view(), "SaveSetup")->trigger();
        QCOMPARE(boxes, QStringList());
        // The path asked for has no suffix, and the setup is written with .json added.
        QFile file(setupPath + ".json");
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray text = file.readAll();
        QVERIFY(text.contains("\"EditRovZ\": \"2*sin(s)+0.2*r\""));
        QVERIFY(text.contains("\"grid\": \"100x30\""));
        QVERIFY(text.contains("\"size\": \"500x500\""));
        // Saving the setup moves the last folder to where the file went.
        QCOMPARE(view().lastFolder(), folder->path());

        // A fresh panel starts from defaults, which differ from the saved texts.
        panel.reset();
        newPanel();
        QVERIFY(fieldTexts() != saved);
        panel->askOpenSetupPath = [&](QWidget*) { return setupPath + ".json"; };
        Named(&view(), "OpenSetup")->trigger();
        panel->waitForRuns();
        QCOMPARE(boxes, QStringList());
        QCOMPARE(fieldTexts(), saved);
        QVERIFY(view().renderSettings() == settings);
        // Opening the setup runs again, and the run must give the same picture bytes.
        QCOMPARE(Bytes(view().view()), picture);  // opening runs
    }

    // A setup file's size is the view window's client area.
    void openingASetupSizesTheViewWindow() {
        const QString file = path("wide.json");
        // The size sets the view window's client area and its surface, and the smooth setting is a
        // number in a string.
        const QByteArray setup = "{\"size\": \"640x400\", \"EditY2\": \"1.75\", \"smooth\": \"2\"}";
        QVERIFY(Write(file, setup));
        QVERIFY(panel->openSetup(file));
        panel->waitForRuns();
        QCOMPARE(view().size(), QSize(640, 400));
        QCOMPARE(view().view().ViewWidth(), 640);
        QCOMPARE(edit(Field::Y2)->text(), QString("1.75"));
        QCOMPARE(view().renderSettings().Smooth, 2);
        QCOMPARE(boxes, QStringList());
    }

    void aSetupThatCannotBeReadChangesNothing_data() {
        // An empty content means no file is written, so the open finds nothing.
        QTest::addColumn<QByteArray>("content");  // empty: no file at all
        QTest::addColumn<QString>("detail");      // after the file's name
        QTest::newRow("missing") << QByteArray() << ": No such file or directory";
        QTest::newRow("not JSON") << QByteArray("{\n  \"EditD\": \"9\",\n") << ":3: syntax error while parsing object key - "
                                                                           "unexpected end of input; expected string literal";
        QTest::newRow("a number") << QByteArray("{\n\"EditD\": 9\n}") << ":2: the value of \"EditD\" is a number, not a string";
        QTest::newRow("unknown key") << QByteArray("{\"EditQ\": \"1\"}") << ":1: unknown key \"EditQ\"";
        QTest::newRow("bad grid") << QByteArray("{\"EditD\": \"9\", \"grid\": \"0x0\"}")
                                  << ":1: The grid must be COLUMNSxCELLS, each from 1 to 2000, not \"0x0\"";
        QTest::newRow("a number beyond doubles") << QByteArray("{\"EditX1\": 1e999}")
                                                 << ":1: number overflow parsing '1e999'";
        // The length 17 is given explicitly, since a QByteArray built from a bare const char*
        // stops at the first NUL.
        QTest::newRow("a NUL byte") << QByteArray("{}\0{\"EditX1\":\"-7\"}", 17)
                                    << ":1: a NUL byte, which a setup file cannot hold";
    }

    void aSetupThatCannotBeReadChangesNothing() {
        QFETCH(QByteArray, content);
        QFETCH(QString, detail);
        const QString file = path("bad.json");
        // A file left by an earlier row would otherwise be opened.
        QFile::remove(file);
        if (!content.isEmpty()) QVERIFY(Write(file, content));
        startButton()->click();
        panel->waitForRuns();
        // A field changed after the run, so a failed open must keep even text typed since.
        edit(Field::D)->setText("16");
        const QStringList before = fieldTexts();
        const QByteArray picture = Bytes(view().view());
        // Counts the picture widget's repaints from here on; a failed open must cause none.
        PaintCounter paints(view().findChild<QWidget*>("Image"));
        QVERIFY(!panel->openSetup(file));
        panel->waitForRuns();
        // One box, with the file's path and the detail appended after it.
        QCOMPARE(boxes, QStringList{"Vorlane: The setup could not be opened. | " + file + detail});
        QCOMPARE(fieldTexts(), before);
        // The settings stay at their defaults, as no setup was ever applied.
        QVERIFY(view().renderSettings() == TRenderSettings());
        QCOMPARE(Bytes(view().view()), picture);
        QCOMPARE(paints.count, 0);
    }

    // Opening a named pipe would wait for a writer that never comes.
    void aNamedPipeIsRefusedWithoutWaiting() {
        const QString file = path("pipe.json");
        QVERIFY(::mkfifo(QFile::encodeName(file).constData(), 0600) == 0);
        const QStringList before = fieldTexts();
        std::atomic<bool> ended = false;
        // If the panel were blocked opening the pipe for reading, this writer would release it
        // after about 5 s; ended lets it stop early once the open has returned.
        std::thread writer([&] {
            for (int i = 0; i < 500 && !ended; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
            // O_NONBLOCK keeps the writer from blocking too: with no reader its open fails, and
            // nothing is closed.
            if (const int fd = ::open(QFile::encodeName(file).constData(), O_WRONLY | O_NONBLOCK); fd >= 0) ::close(fd);
        });
        QElapsedTimer clock;
        clock.start();
        const bool opened = panel->openSetup(file);
        panel->waitForRuns();
        ended = true;
        writer.join();
        QVERIFY(!opened);
        // The limit of 4 s lies below the writer's 5 s, so only an open that never blocked on the
        // pipe passes.
        QVERIFY2(clock.elapsed() < 4000, "the window waited for the pipe");
        QCOMPARE(boxes, QStringList{"Vorlane: The setup could not be opened. | " + file + ": a named pipe, not a setup file"});
        QCOMPARE(fieldTexts(), before);
    }

    void droppedSetupFileIsOpened_data() {
        QTest::addColumn<QString>("target");
        QTest::newRow("the panel") << "Control_Panel";
        QTest::newRow("a formula field") << "EditRovX";
        QTest::newRow("a number field") << "EditD";
        QTest::newRow("the view window") << "Draw3D";
        QTest::newRow("the view window's picture") << "Image";
    }

    void droppedSetupFileIsOpened() {
        QFETCH(QString, target);
        const QString file = path("dropped.json");
        const QByteArray setup = "{\"EditRovZ\": \"sin(s)\", \"EditD\": \"20\"}";
        QVERIFY(Write(file, setup));
        // A field target is found from its object name through FieldNamed.
        QWidget* w = target == "Control_Panel" ? panel.get()
                     : target == "Draw3D"      ? static_cast<QWidget*>(&view())
                     : target == "Image"       ? view().findChild<QWidget*>("Image")
                                               : edit(*FieldNamed(target.toStdString()));
        // Two files at once are no setup.
        bool accepted = true;
        // Two URLs must be refused already at drag-enter, so no drop is sent.
        dropOn(w, {QUrl::fromLocalFile(file), QUrl::fromLocalFile(file)}, accepted);
        QVERIFY(!accepted);
        dropOn(w, {QUrl::fromLocalFile(file)}, accepted);
        QVERIFY(accepted);
        QCOMPARE(edit(Field::RovZ)->text(), QString("sin(s)"));
        QCOMPARE(edit(Field::D)->text(), QString("20"));
        // A field the setup does not name keeps its starting text.
        QCOMPARE(edit(Field::RovX)->text(), QString("sin(r)*(4+2*cos(s))"));
        QCOMPARE(boxes, QStringList());
        QCOMPARE(view().lastFolder(), folder->path());
        // The view window's keys work next, whichever window took the drop.
        QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget*>(&view()));
    }

    // After Open Setup the view window has the focus, so that its keys
    // (Ctrl+E, F) work without a click, even when the panel had it before.
    void openSetupLeavesTheFocusInTheViewWindow() {
        const QString file = path("focus.json");
        QVERIFY(Write(file, "{\"EditD\": \"20\"}"));
        activate(panel.get());
        edit(Field::RovX)->setFocus();
        // The panel is active with the focus in a field when the setup opens.
        QVERIFY(panel->openSetup(file));
        panel->waitForRuns();
        // QTRY_COMPARE waits, since the activation of the other window arrives through the event
        // loop.
        QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget*>(&view()));
        QCOMPARE(boxes, QStringList());
    }

    void pictureNameMustNameAFormat_data() {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("written");  // empty: refused
        QTest::newRow("jpg") << "a.jpg" << "";
        QTest::newRow("svg") << "b.svg" << "";
        // The suffix check ignores case, and the file keeps the name as chosen.
        QTest::newRow("PPM") << "c.PPM" << "c.PPM";
        // A name without a suffix is written as PNG with .png appended.
        QTest::newRow("no suffix") << "d" << "d.png";
    }

    void pictureNameMustNameAFormat() {
        QFETCH(QString, chosen);
        QFETCH(QString, written);
        QStringList reports;
        view().reportSaveError = [&](QWidget*, const QString& Text) { reports << Text; };
        view().askSavePath = [&](QWidget*) { return path(chosen); };
        // savePictureAs asks for the path through askSavePath and reports through reportSaveError,
        // both replaced above.
        view().savePictureAs();
        if (written.isEmpty()) {
            QCOMPARE(reports, QStringList{"The picture could not be saved to " + path(chosen) +
                                          ": a picture's name must end in .png, .bmp or .ppm."});
            // A refused name writes no file at all.
            QCOMPARE(files(), QStringList());
        } else {
            QCOMPARE(reports, QStringList());
            QCOMPARE(files(), QStringList{written});
        }
        // The last folder follows the chosen path even when the name is refused.
        QCOMPARE(view().lastFolder(), folder->path());
    }

    // The formula language takes 255 items at most: a longer formula gets
    // its message, never a silent cut.
    void pastedTextIsNotCut() {
        // 1 + 2 * 20,000 = 40,001 characters, far beyond what the formula language takes.
        const QString formula = "r" + QString("+s").repeated(20000);
        QApplication::clipboard()->setText(formula);
        activate(panel.get());
        QLineEdit* x = edit(Field::RovX);
        x->setFocus();
        x->selectAll();
        QTest::keyClick(x, Qt::Key_V, Qt::ControlModifier);
        // The paste keeps every character in the field.
        QCOMPARE(x->text().size(), formula.size());
        startButton()->click();
        panel->waitForRuns();
        // The run reports one box, the formula error, instead of cutting the text.
        QCOMPARE(boxes.size(), 1);
        QVERIFY2(boxes[0].startsWith("Error: Chybny vyraz"), qPrintable(boxes[0]));
    }

    // Clicks on Start while a run works (the event loop waits meanwhile)
    // leave one further run, not one each.
    void startClickedDuringARunRunsOnceMore() {
        // Counts the picture widget's repaints; a run paints more than once.
        PaintCounter paints(view().findChild<QWidget*>("Image"));
        startButton()->click();
        panel->waitForRuns();
        const int perRun = paints.count;
        QVERIFY(perRun > 1);
        paints.count = 0;
        bool clicked = false;
        // std::exchange returns the old value, so only the first paint of the second run posts the
        // clicks.
        paints.onPaint = [&](const QRect&) {
            if (std::exchange(clicked, true)) return;
            // Ten press and release pairs are posted while the run is painting, so they queue up
            // behind it.
            for (int i = 0; i < 10; ++i) {
                const QPoint at = startButton()->rect().center();
                const QPointF global = startButton()->mapToGlobal(at);
                QCoreApplication::postEvent(startButton(), new QMouseEvent(QEvent::MouseButtonPress, at, global,
                                                                           Qt::LeftButton, Qt::LeftButton, {}));
                QCoreApplication::postEvent(startButton(), new QMouseEvent(QEvent::MouseButtonRelease, at, global,
                                                                           Qt::LeftButton, Qt::NoButton, {}));
            }
        };
        // Starts the second run, during which the queued clicks arrive.
        startButton()->click();
        panel->waitForRuns();
        // The ten clicks add exactly one further run, for 2 * perRun paints in all.
        QTRY_COMPARE(paints.count, 2 * perRun);
        // A short wait shows that no later run follows.
        QTest::qWait(200);
        QCOMPARE(paints.count, 2 * perRun);
        QCOMPARE(boxes, QStringList());
    }
};

// Creates the application QtTest needs and runs every private slot of TestRecover.
QTEST_MAIN(TestRecover)
#include "test_recover.moc"
