// The view window's Colours submenu: each entry draws the surface again
// with its colouring, exactly as a run outside the window would; texts
// asked for are read as the options read them, a refused one is said and
// offered again; the colouring is kept in setup files.
#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

#include "ColoringMenu.h"
#include "ControlPanel.h"
#include "PanelFixture.h"
#include "RenderMenus.h"
#include "ViewWindow.h"

class TestColoringWindow : public QObject, PanelFixture {
    Q_OBJECT

    QStringList boxes;
    QStringList answers;  // what the questions are answered, in turn; none left: cancelled
    QStringList asked;    // what they offered

    TRenderMenus& menus() { return view().renderMenus(); }
    QMenu* menu() { return view().coloringMenu().menu(); }
    QAction* entry(const char* Name) { return menu()->findChild<QAction*>(Name); }
    const TColoring& coloring() { return menus().settings().Coloring; }
    // The picture once the runs the last choice started (on their own thread) are done.
    QByteArray picture() {
        panel->waitForRuns();
        return Bytes(view().view());
    }
    bool drawnAsARunWould() {
        panel->waitForRuns();
        const TDraw3D& v = view().view();
        return Bytes(v) == Drawn(texts(), menus().settings(), {v.ViewWidth(), v.ViewHeight()});
    }
    QAction* mapEntry(const char* Name) {
        for (QAction* a : menu()->findChild<QMenu*>("ColorMap")->actions())
            if (a->text() == Name) return a;
        return nullptr;
    }

private slots:
    void init() {
        boxes.clear();
        answers.clear();
        asked.clear();
        QVERIFY(openPanel([this](QWidget*, const QString& Title, const QString& Text) { boxes << Title + ": " + Text; }));
        view().coloringMenu().askText = [this](QWidget*, const QString&, const QString&, const QString& Current) {
            asked << Current;
            return answers.isEmpty() ? std::optional<QString>() : std::optional(answers.takeFirst());
        };
    }
    void cleanup() { panel.reset(); }

    void theSubmenuIsInTheContextMenu() {
        QVERIFY(view().actions().contains(menu()->menuAction()));
        QCOMPARE(menu()->title(), QString("Colours"));
        QStringList entries;
        for (const QAction* a : menu()->actions()) entries << (a->isSeparator() ? QString("-") : a->text());
        QCOMPARE(entries, (QStringList{"Classic (Front and Back)", "Height (z)", "Parameter r", "Parameter s",
                                       "Formula c(r,s)…", "-", "Colour Map", "Colour Range (Auto)…",
                                       "Shaded by the Light", "-", "Front Colour…", "Back Colour…"}));
        QStringList maps;
        for (const QAction* a : menu()->findChild<QMenu*>("ColorMap")->actions()) maps << a->text();
        QCOMPARE(maps, (QStringList{"viridis", "cividis", "magma", "plasma", "inferno", "gray", "coolwarm"}));
        emit menu()->aboutToShow();
        QVERIFY(entry("ColorByClassic")->isChecked());
        QVERIFY(entry("ColorShade")->isChecked());
    }

    // Each choice draws again; back to classic, the classic picture is back.
    void valuesMapsAndShadeDrawAndUndraw() {
        start();
        const QByteArray classic = picture();
        entry("ColorByHeight")->trigger();
        QCOMPARE(coloring().By, TColorBy::Height);
        QVERIFY(drawnAsARunWould());
        QVERIFY(picture() != classic);
        mapEntry("magma")->trigger();
        QCOMPARE(coloring().Map, TColorMap::Magma);
        QVERIFY(drawnAsARunWould());
        entry("ColorShade")->trigger();
        QVERIFY(!coloring().Shade);
        QVERIFY(drawnAsARunWould());
        emit menu()->aboutToShow();
        QVERIFY(entry("ColorByHeight")->isChecked());
        QVERIFY(mapEntry("magma")->isChecked());
        QVERIFY(!entry("ColorShade")->isChecked());
        entry("ColorShade")->trigger();
        entry("ColorByClassic")->trigger();
        QCOMPARE(picture(), classic);
        // A map chosen with the classic colours colours by height.
        mapEntry("cividis")->trigger();
        QCOMPARE(coloring().By, TColorBy::Height);
        QCOMPARE(coloring().Map, TColorMap::Cividis);
        QCOMPARE(boxes, QStringList());
    }

    // Texts: a refused one is said and offered again until taken or cancelled.
    void askedTextsAreReadAsTheOptionsReadThem() {
        start();
        answers = {"3,1", " -1, 2 ", "-1,2"};
        entry("ColorRange")->trigger();
        QCOMPARE(boxes, (QStringList{"Error: The colour range must be auto or LO,HI with LO below HI, not \"3,1\"",
                                     "Error: The colour range must be auto or LO,HI with LO below HI, not \"-1, 2\""}));
        QCOMPARE(asked, (QStringList{"auto", "3,1", " -1, 2 "}));
        QVERIFY(!coloring().AutoRange);
        QCOMPARE(coloring().Low, -1.0);
        QCOMPARE(coloring().High, 2.0);
        emit menu()->aboutToShow();
        QCOMPARE(entry("ColorRange")->text(), QString("Colour Range (-1,2)…"));

        boxes.clear();
        answers = {"sin(r)*s"};
        entry("ColorByFormula")->trigger();
        QCOMPARE(coloring().By, TColorBy::Formula);
        QCOMPARE(coloring().Formula, std::string("sin(r)*s"));
        QVERIFY(drawnAsARunWould());
        emit menu()->aboutToShow();
        QVERIFY(entry("ColorByFormula")->isChecked());
        QCOMPARE(entry("ColorByFormula")->text(), QString("Formula c(r,s) = sin(r)*s…"));

        // A front colour goes back to the classic pair; cancelled, nothing changes.
        answers = {"bluish", "tomato"};
        entry("ColorFront")->trigger();
        QCOMPARE(boxes, (QStringList{"Error: The front colour must be #RRGGBB or a CSS colour name, not \"bluish\""}));
        QCOMPARE(coloring().By, TColorBy::Classic);
        QCOMPARE(coloring().Front, (TColor{255, 99, 71}));
        QVERIFY(drawnAsARunWould());
        const TRenderSettings before = menus().settings();
        entry("ColorBack")->trigger();
        QCOMPARE(asked.last(), QString("#FFBC70"));
        QVERIFY(menus().settings() == before);
    }

    // A formula that does not compile is the run's message, naming c(r,s).
    void aFormulasMessageNamesIt() {
        QStringList details;
        panel->showBox = [&](QWidget*, const QString& Title, const QString& Text, const QString& Detail) {
            boxes << Title + ": " + Text;
            details << Detail;
        };
        answers = {"sin("};
        entry("ColorByFormula")->trigger();
        panel->waitForRuns();  // the message is said once the run has ended
        QCOMPARE(boxes, (QStringList{"Error: Chybny vyraz"}));
        QCOMPARE(details.size(), 1);
        QVERIFY2(details[0].contains("in c(r,s) at character 4."), qPrintable(details[0]));
        QCOMPARE(panel->field(Field::RovX)->hasFocus(), false);
    }

    void setupFilesKeepIt() {
        entry("ColorByHeight")->trigger();
        mapEntry("plasma")->trigger();
        QTemporaryDir dir;
        const QString path = dir.filePath("colours.json");
        QCOMPARE(panel->saveSetup(path), QString());
        entry("ColorByClassic")->trigger();
        QVERIFY(panel->openSetup(path));
        QCOMPARE(coloring().By, TColorBy::Height);
        QCOMPARE(coloring().Map, TColorMap::Plasma);
        emit menu()->aboutToShow();
        QVERIFY(entry("ColorByHeight")->isChecked());
        QVERIFY(drawnAsARunWould());
    }
};

QTEST_MAIN(TestColoringWindow)
#include "test_coloring_window.moc"
