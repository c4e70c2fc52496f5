// What the window explains: a formula message's detail line and the
// offending part selected in its field, a fault's cause, constant formulas
// in number fields, the top edge of small windows, the picture of the
// numbers shown after a drag, Reset View, and the advice given without a
// display.
#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QtTest>

#include <csignal>
#include <memory>

#include "ControlPanel.h"
#include "PanelFixture.h"
#include "ViewWindow.h"

namespace {

// One message box as the panel would have shown it, recorded instead of shown so the tests can
// compare its title, text and second (detail) line.
struct Box {
    QString Title, Text, Detail;
};

}  // namespace

// Each test opens a fresh panel in init and drops it in cleanup, so typed fields, focus and
// recorded boxes never carry over from one test to the next.
class TestExplain : public QObject, PanelFixture {
    Q_OBJECT

    std::vector<Box> boxes;

    // Looks up the panel's line edit by its object name, such as "EditRovY"; the name is
    // dereferenced unchecked, so it must be one FieldNamed knows.
    QLineEdit* edit(const QString& Name) { return panel->field(*FieldNamed(Name.toStdString())); }

    // Focus checks need the panel to be the active window, since QApplication::focusWidget reports
    // focus only in the active window; the wait makes that hold before Start runs.
    void activatePanel() {
        panel->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(panel.get()));
    }

private slots:
    // The callback replaces the message box, so a run that complains records one Box and the test
    // goes on without a modal dialog waiting for a click.
    void init() {
        boxes.clear();
        QVERIFY(openPanel([this](QWidget*, const QString& Title, const QString& Text, const QString& Detail) {
            boxes.push_back({Title, Text, Detail});
        }));
    }

    // Destroying the panel here is what lets the next init open a new one with the default texts.
    void cleanup() { panel.reset(); }

    void formulaMessages_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("formula");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("detail");
        QTest::addColumn<QString>("selected");  // what the field shows selected
        QTest::addColumn<int>("cursor");
        // "cos(r": the unclosed "(" is character 4 counting from 1, so the selection covers index
        // 3 only and the cursor ends after it, at 4.
        QTest::newRow("unclosed") << "EditRovY" << "cos(r" << "Chybny vyraz" << "The formula cannot be read: a \"(\" without its partner, in y(r,s) at character 4. Help → Formulas (F1) or vorlane-render --formulas lists what a formula may hold."
                                  << "(" << 4;
        QTest::newRow("a letter") << "EditRovZ" << "2*sin(s)+e" << "Chybny vyraz"
                                  << "The formula cannot be read: \"e\" is not a letter of the language, in z(r,s) at character 10. Help → Formulas (F1) or vorlane-render --formulas lists what a formula may hold." << "e" << 10;
        // "cosin" begins at character 3 of "2*cosin(s)", index 2; five letters long, its selection
        // ends at index 7, where the cursor stands.
        QTest::newRow("a name") << "EditRovZ" << "2*cosin(s)" << "Chybny vyraz" << "The formula cannot be read: \"cosin\" is not a name of the language (write * between letters: r*s), in z(r,s) at character 3. Help → Formulas (F1) or vorlane-render --formulas lists what a formula may hold."
                                << "cosin" << 7;
        // "1.2.3" starts at character 4 of "r*(1.2.3)", index 3, and its five characters end the
        // selection at 8.
        QTest::newRow("a number") << "EditRovX" << "r*(1.2.3)" << "Chybne cislo" << "A number with more than one decimal point, in x(r,s) at character 4. Write each number with one decimal point at most."
                                  << "1.2.3" << 8;
        // π is one UTF-16 unit in QString, so as character 8 it is selected alone and the cursor
        // stands at 8, the end of the text.
        QTest::newRow("beyond ASCII") << "EditRovY" << "cos(r)*π" << "Chybny vyraz"
                                      << "The formula cannot be read: a character a formula may not hold, in y(r,s) at character 8. Help → Formulas (F1) or vorlane-render --formulas lists what a formula may hold." << "π" << 8;
        QTest::newRow("empty") << "EditRovX" << "" << "Chybny vyraz" << "The formula is empty, in x(r,s). Help → Formulas (F1) or vorlane-render --formulas lists what a formula may hold." << "" << 0;
        QTest::newRow("two values") << "EditRovZ" << "2r" << "Chybný výraz"
                                    << "The formula does not give one value: a value follows another with no operator "
                                       "between them (2r, pi2), or an operator lacks its operand, in z(r,s) at "
                                       "character 2. Write the operator: 2*r, not 2r."
                                    << "r" << 2;
        // An evaluation message has no position in the text, so the whole formula is selected and
        // the cursor is its length, 7.
        QTest::newRow("evaluation") << "EditRovZ" << "ln(s-4)" << "Nepřípustný argument logaritmu"
                                    << "Logarithm of a number that is not above 0, in z(r,s) at r = 0, s = 3.14. Choose limits where the formula is defined, or Undefined Points → Leave Out Their Cells (--undefined skip)." << "ln(s-4)" << 7;
    }

    // The message stays the box's text; the detail is its second line, and
    // the field has the focus with the offending part selected.
    void formulaMessages() {
        QFETCH(QString, field);
        QFETCH(QString, formula);
        QFETCH(QString, text);
        QFETCH(QString, detail);
        QFETCH(QString, selected);
        QFETCH(int, cursor);
        edit(field)->setText(formula);
        activatePanel();
        // Focus is moved away first, so finding it on the field afterwards shows that the message
        // put it there.
        panel->findChild<QPushButton*>("Start_Button")->setFocus();
        start();
        QCOMPARE(boxes.size(), size_t(1));
        QCOMPARE(boxes[0].Title, QString("Error"));
        QCOMPARE(boxes[0].Text, text);
        QCOMPARE(boxes[0].Detail, detail);
        QCOMPARE(QApplication::focusWidget(), edit(field));
        QCOMPARE(edit(field)->selectedText(), selected);
        QCOMPARE(edit(field)->cursorPosition(), cursor);
    }

    // A closed panel comes back to show the field to correct.
    void aMessageBringsBackTheClosedPanel() {
        // The panel is closed with a formula it cannot read, so the box must also bring the panel
        // back for the field to be corrected.
        edit("EditRovY")->setText("cos(r");
        QVERIFY(panel->close());
        start();
        QCOMPARE(boxes.size(), size_t(1));
        QVERIFY(panel->isVisible());
    }

    void faultCauses_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("detail");
        QTest::addColumn<QString>("focused");
        // The default x left is -7, so typing -7 as x right makes the width 0 and the division by
        // it faults.
        QTest::newRow("no width") << "EditX2" << "-7" << "Floating point division by zero."
                                  << "The window has no width: x left equals x right." << "EditX2";
        // 1e400 lies above the largest double, about 1.8e308, which the detail names.
        QTest::newRow("too far") << "EditD" << "1e400" << "Floating point overflow."
                                 << "Center Dist is too large: numbers are taken below about 1.8e308." << "EditD";
        QTest::newRow("in a formula") << "EditRovZ" << "exp(1000*s)" << "Floating point overflow."
                                      << "It arose in z(r,s) at r = 0, s = 3.14." << "EditRovZ";
    }

    // The fault's text stays as it is; its cause is the second line.
    void faultCauses() {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QString, text);
        QFETCH(QString, detail);
        QFETCH(QString, focused);
        edit(field)->setText(typed);
        activatePanel();
        start();
        QCOMPARE(boxes.size(), size_t(1));
        // Faults carry the title "Vorlane", where formula and number messages carry "Error"; the
        // whole text of the focused field is selected, not one part.
        QCOMPARE(boxes[0].Title, QString("Vorlane"));
        QCOMPARE(boxes[0].Text, text);
        QCOMPARE(boxes[0].Detail, detail);
        QCOMPARE(QApplication::focusWidget(), edit(focused));
        QCOMPARE(edit(focused)->selectedText(), edit(focused)->text());
    }

    void aFieldWithoutANumberSaysWhatItTakes() {
        edit("EditBeta")->setText("2x5");
        start();
        QCOMPARE(boxes.size(), size_t(1));
        QCOMPARE(boxes[0].Text, QString("Chybne cislo"));
        QCOMPARE(boxes[0].Detail, QString("Not a number, in Vertical angle. Type a number such as 6.28 or a constant "
                                          "formula such as 2*pi."));
    }

    // One box for the first field that is no number, however the later
    // fields read.
    void readingStopsAtTheFirstFieldThatIsNoNumber() {
        edit("EditX1")->setText("abc");
        // 1e309 is also above the largest double, so Disp could complain too; only one box and
        // focus on x left show that reading stopped at the first bad field.
        edit("EditDisp")->setText("1e309");
        activatePanel();
        start();
        QCOMPARE(boxes.size(), size_t(1));
        QCOMPARE(boxes[0].Text, QString("Chybne cislo"));
        QCOMPARE(QApplication::focusWidget(), edit("EditX1"));
    }

    void constantFormulasInNumberFields_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("box");  // empty: the run draws
        QTest::newRow("r to 2*pi") << "EditR2" << "2*pi" << "";
        QTest::newRow("alfa -pi/2") << "EditAlfa" << "-pi/2" << "";
        QTest::newRow("distance sqrt(200)") << "EditD" << "sqrt(200)" << "";
        // A number field takes only constant formulas, so the letter r, a blank between tokens, or
        // a value with no real result each give the number message.
        QTest::newRow("a formula letter") << "EditR2" << "2*r" << "Chybne cislo";
        QTest::newRow("a blank inside") << "EditR2" << "2 *pi" << "Chybne cislo";
        QTest::newRow("a message") << "EditDisp" << "sqrt(-1)" << "Chybne cislo";
    }

    // The run with a constant formula draws what it draws with its value.
    void constantFormulasInNumberFields() {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QString, box);
        edit(field)->setText(typed);
        start();
        QCOMPARE(boxes.empty() ? QString() : boxes[0].Text, box);
        if (!box.isEmpty()) return;
        // The picture drawn from the formula is compared byte for byte with the one drawn from the
        // shortest text of the same value, which FieldValue computes.
        const QByteArray drawn = Bytes(view().view());
        edit(field)->setText(QString::fromStdString(ShortestText(*FieldValue(typed.toStdString()))));
        start();
        QCOMPARE(Bytes(view().view()), drawn);
    }

    void topEdgeOfSmallWindows_data() {
        QTest::addColumn<QString>("x1");
        QTest::addColumn<QString>("x2");
        QTest::addColumn<QString>("y1");
        QTest::addColumn<QString>("y2");
        QTest::newRow("0 to 0.001") << "0" << "0.001" << "0" << "0.001000";
        QTest::newRow("-0.004 to 0.004") << "-0.004" << "0.004" << "-0.004" << "0.004000";
        QTest::newRow("the classic window") << "-7" << "7" << "-7" << "7.00";
        QTest::newRow("constant formulas") << "-pi" << "pi" << "-pi" << "3.14";
    }

    // Leaving the field derives a top edge that keeps the proportion, and
    // the run draws the window without a fault.
    void topEdgeOfSmallWindows() {
        QFETCH(QString, x1);
        QFETCH(QString, x2);
        QFETCH(QString, y1);
        QFETCH(QString, y2);
        edit("EditX2")->setText(x2);
        edit("EditY1")->setText(y1);
        activatePanel();
        QLineEdit* left = edit("EditX1");
        // Typed keys and Tab stand for a user leaving the field; the top edge is derived when x
        // left loses focus, so setText alone would not set it.
        left->setFocus(Qt::MouseFocusReason);
        left->selectAll();
        QTest::keyClicks(left, x1);
        QTest::keyClick(left, Qt::Key_Tab);
        // With x right, y bottom and the new x left, the top edge keeps the width: -0.004 to 0.004
        // gives 0.004. For -pi to pi the field shows 3.14, and the run still passes the check at
        // 377: (3.14 + 3.14159) / 6.28318 is about 0.99975, off by 2.5e-4, inside 1e-3.
        QCOMPARE(edit("EditY2")->text(), y2);
        start();
        QVERIFY(boxes.empty());
        const TDraw3D& d = view().view();
        QVERIFY(std::abs((d.Y2 - d.Y1) / (d.X2 - d.X1) - 1) < 1e-3);
    }

    // After a drag the fields show readable angles, and the picture is the
    // one Start draws with them.
    void theDraggedPictureIsTheOneOfTheNumbersShown() {
        edit("EditAlfa")->setText("30.3");
        edit("EditBeta")->setText("25.1");
        start();
        QWidget* image = view().findChild<QWidget*>("Image");
        // The drag moves 3 pixels right and 1 up; the fields then show 29 and 24.5, and Start with
        // those texts must draw the very bytes the drag left.
        QTest::mousePress(image, Qt::LeftButton, {}, QPoint(100, 100));
        QTest::mouseMove(image, QPoint(103, 99));
        // Delivers the move, then waits for the run it starts to finish before the release, so the
        // picture read at 394 is the drag's last.
        QCoreApplication::processEvents();
        panel->waitForRuns();
        QTest::mouseRelease(image, Qt::LeftButton, {}, QPoint(103, 99));
        QCOMPARE(edit("EditAlfa")->text(), QString("29"));
        QCOMPARE(edit("EditBeta")->text(), QString("24.5"));
        const QByteArray dragged = Bytes(view().view());
        start();
        QCOMPARE(Bytes(view().view()), dragged);
    }

    void resetViewBringsBackTheAnglesAndTheDistance() {
        start();
        const QByteArray classic = Bytes(view().view());
        edit("EditAlfa")->setText("115");
        edit("EditBeta")->setText("-40");
        edit("EditD")->setText("9");
        // The z formula is no view field, so Reset View leaves it as typed; it is set back to
        // 2*sin(s) before the second reset so that the picture can equal the first run's.
        edit("EditRovZ")->setText("sin(s)");  // not a view field: stays
        start();
        QAction* reset = nullptr;
        for (QAction* a : view().findChild<QMenu*>("ViewMenu")->actions())
            if (a->text() == "Reset View") reset = a;
        QVERIFY(reset);
        reset->trigger();
        panel->waitForRuns();
        // Reset View sets the angles and distance to 30, 25 and 15, the values of the first Start
        // at 400.
        QCOMPARE(edit("EditAlfa")->text(), QString("30"));
        QCOMPARE(edit("EditBeta")->text(), QString("25"));
        QCOMPARE(edit("EditD")->text(), QString("15"));
        QCOMPARE(edit("EditRovZ")->text(), QString("sin(s)"));
        edit("EditRovZ")->setText("2*sin(s)");
        reset->trigger();
        panel->waitForRuns();
        QCOMPARE(Bytes(view().view()), classic);
        QVERIFY(boxes.empty());
    }

    // The program handles the signals that ask it to end (an export in
    // progress is cancelled and cleaned away, test_export_dialog): it must
    // still end, as the signal ends a program.
    void aSignalToEndEndsTheProgram_data() {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGINT") << SIGINT;
        QTest::newRow("SIGTERM") << SIGTERM;
        QTest::newRow("SIGHUP") << SIGHUP;
    }

    void aSignalToEndEndsTheProgram() {
        QFETCH(int, signal);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The offscreen platform lets the program open its windows with no display, so only the
        // signal decides whether it ends.
        env.insert("QT_QPA_PLATFORM", "offscreen");
        QProcess program;
        program.setProcessEnvironment(env);
        program.start(VORLANE_APP, {});
        QVERIFY(program.waitForStarted(20000));
        // Sends the signal only after this wait, and checks at 443 that the program still runs, so
        // the signal is the thing that ends it.
        QTest::qWait(1500);  // its windows up and its event loop running
        QCOMPARE(program.state(), QProcess::Running);
        ::kill(static_cast<pid_t>(program.processId()), signal);
        QVERIFY2(program.waitForFinished(20000), "the program did not end");
        // QProcess reports CrashExit for a process ended by a signal; a normal exit after handling
        // the signal would fail this check.
        QCOMPARE(program.exitStatus(), QProcess::CrashExit);  // ended by the signal, as a shell shows 128 + n
    }

    void withoutADisplayTheProgramAdvises_data() {
        QTest::addColumn<QString>("display");  // empty: none set
        QTest::newRow("no display") << "";
        QTest::newRow("a display that is not there") << ":987";
    }

    void withoutADisplayTheProgramAdvises() {
        QFETCH(QString, display);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // All three variables are removed so that no display and no platform choice is inherited
        // from the environment the tests run in.
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) env.remove(name);
        // Display 987 is taken as one where nothing listens, so connecting fails rather than
        // finding no display at all.
        if (!display.isEmpty()) env.insert("DISPLAY", display);
        QProcess program;
        program.setProcessEnvironment(env);
        program.start(VORLANE_APP, {});
        QVERIFY(program.waitForFinished(20000));
        // The program ends by itself with exit code 1, not by a crash, after writing the advice to
        // standard error.
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 1);
        const QString said = QString::fromUtf8(program.readAllStandardError());
        QVERIFY2(said.contains("vorlane: there is no display to open the windows on.\n"
                               "To draw a picture without windows, use vorlane-render:\n"
                               "    vorlane-render -o torus.png\n"
                               "To run the window program without a screen, give it a virtual one:\n"
                               "    xvfb-run vorlane\n"),
                 qPrintable(said));
    }
};

// Builds main with the QApplication that the panel and the focus checks need, and runs every
// private slot as a test.
QTEST_MAIN(TestExplain)
#include "test_explain.moc"
