// The view window's Axes and Labels submenu: the box and axes switched on
// and off, Title and Labels…, their refusals, and the settings kept in
// setup files. Every picture is compared, byte for byte, with a run of the
// same texts and settings outside the window.
#include <QAction>
#include <QDoubleSpinBox>
#include <QFontComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

#include "ControlPanel.h"
#include "DecorationMenu.h"
#include "PanelFixture.h"
#include "RenderMenus.h"
#include "ViewWindow.h"

// Each test gets a fresh panel from init, released again by cleanup; boxes holds every message box
// the panel would have shown, as "title: text", so a test can check that nothing was refused.
class TestDecorationsWindow : public QObject, PanelFixture {
    Q_OBJECT

    QStringList boxes;

    TRenderMenus& menus() { return view().renderMenus(); }
    QMenu* menu() { return view().decorationMenu().menu(); }
    // Finds a submenu action by its object name, not by its text; it returns null when no action
    // has that name.
    QAction* entry(const char* Name) { return menu()->findChild<QAction*>(Name); }
    // True only when the window's pixels equal, byte for byte, a separate drawing of the same
    // panel texts and render settings at the view's own width and height.
    bool drawnAsARunWould() {
        const TDraw3D& v = view().view();
        return Bytes(v) == Drawn(texts(), menus().settings(), {v.ViewWidth(), v.ViewHeight()});
    }

private slots:
    // Clears boxes first, because the callback given to openPanel appends to it for the whole
    // test.
    void init() {
        boxes.clear();
        QVERIFY(openPanel([this](QWidget*, const QString& Title, const QString& Text) { boxes << Title + ": " + Text; }));
    }
    void cleanup() { panel.reset(); }

    void theSubmenuIsInTheContextMenu() {
        QVERIFY(view().actions().contains(menu()->menuAction()));
        QCOMPARE(menu()->title(), QString("Axes and Labels"));
        QStringList entries;
        // Each separator is written as "-", so the expected list also pins where the separator
        // sits.
        for (const QAction* a : menu()->actions()) entries << (a->isSeparator() ? QString("-") : a->text());
        QCOMPARE(entries, (QStringList{"Box", "Axes", "Colour Bar", "-", "Title and Labels…"}));
        QVERIFY(!menu()->accessibleName().isEmpty());
    }

    // Each switch draws again with it; switched off again, the classic picture is back.
    void boxAndAxesDrawAndUndraw() {
        start();
        // Taken before any entry is triggered, this is the picture with no decorations switched
        // on.
        const QByteArray classic = Bytes(view().view());
        entry("DecorationBox")->trigger();
        // Each trigger starts a run; settings and pixels are read only after waitForRuns, so they
        // show the picture with the switch applied.
        panel->waitForRuns();
        QVERIFY(menus().settings().Decorations.Box);
        QVERIFY(drawnAsARunWould());
        QVERIFY(Bytes(view().view()) != classic);
        entry("DecorationAxes")->trigger();
        panel->waitForRuns();
        QVERIFY(menus().settings().Decorations.Axes);
        QVERIFY(drawnAsARunWould());
        // Emitted by hand so that the menu refreshes its check marks from the settings before
        // isChecked is read.
        emit menu()->aboutToShow();
        QVERIFY(entry("DecorationBox")->isChecked());
        QVERIFY(entry("DecorationAxes")->isChecked());
        entry("DecorationBox")->trigger();
        panel->waitForRuns();
        entry("DecorationAxes")->trigger();
        panel->waitForRuns();
        // Both switches off again must give back exactly the picture from before the first switch.
        QCOMPARE(Bytes(view().view()), classic);
        QCOMPARE(boxes, QStringList());
    }

    void titleAndLabelsComeFromTheDialog() {
        // A stub replaces the dialog and changes only Title and ZLabel, so Axes, switched on by
        // the trigger below, must come through unchanged.
        view().decorationMenu().askTexts = [](QWidget*, const TDecorations& current) {
            TDecorations d = current;
            d.Title = "Torus";
            d.ZLabel = "height";
            return std::optional(d);
        };
        entry("DecorationAxes")->trigger();
        panel->waitForRuns();
        entry("DecorationTexts")->trigger();
        panel->waitForRuns();
        QCOMPARE(menus().settings().Decorations.Title, std::string("Torus"));
        QCOMPARE(menus().settings().Decorations.ZLabel, std::string("height"));
        QVERIFY(menus().settings().Decorations.Axes);
        QVERIFY(drawnAsARunWould());
        // Cancelled: nothing changes and nothing is drawn.
        const QByteArray before = Bytes(view().view());
        // An empty optional is what a cancelled dialog returns.
        view().decorationMenu().askTexts = [](QWidget*, const TDecorations&) { return std::optional<TDecorations>(); };
        entry("DecorationTexts")->trigger();
        panel->waitForRuns();
        QCOMPARE(menus().settings().Decorations.Title, std::string("Torus"));
        QCOMPARE(Bytes(view().view()), before);
    }

    // The dialog reads its entries as a setup file's keys are read, and says
    // what it cannot take.
    void theDialogReadsItsEntriesAndRefusesBadOnes() {
        TDecorations current;
        current.Ticks = 6;
        current.FontSize = 14;
        // The dialog is built from decorations with six ticks and font size 14, so its fields
        // start from values that are not the defaults.
        TDecorationDialog dialog(&view(), current);
        QCOMPARE(dialog.findChild<QSpinBox*>("DecorationTicks")->value(), 6);
        QCOMPARE(dialog.findChild<QFontComboBox*>("DecorationFont")->currentText(), QString("DejaVu Sans"));
        dialog.findChild<QLineEdit*>("DecorationTitle")->setText("Saddle −1…1");
        dialog.findChild<QSpinBox*>("DecorationTicks")->setValue(1);  // auto
        dialog.findChild<QDoubleSpinBox*>("DecorationFontSize")->setValue(0);  // auto
        TDecorations read;
        // read fills read even when it refuses; an empty optional means every entry was accepted.
        QVERIFY(!dialog.read(read));
        QCOMPARE(read.Title, std::string("Saddle −1…1"));
        // Ticks entered as 1 and font size entered as 0 both read back as 0, the auto values.
        QCOMPARE(read.Ticks, 0);
        QCOMPARE(read.FontSize, 0.0);
        dialog.findChild<QLineEdit*>("DecorationXLabel")->setText("a\tb");
        // value_or("") turns an accepted read into an empty string, so an accepted read fails the
        // comparison.
        QCOMPARE(QString::fromStdString(dialog.read(read).value_or("")),
                 QString("The x label must be UTF-8 text without control characters, at most 1000 bytes"));
        dialog.findChild<QLineEdit*>("DecorationXLabel")->setText("x");
        dialog.findChild<QFontComboBox*>("DecorationFont")->setCurrentText("");
        QCOMPARE(QString::fromStdString(dialog.read(read).value_or("")), QString("The font family must not be empty"));
    }

    // Saved with a setup and opened again: the same decorations, checked in the menu.
    void setupFilesKeepThem() {
        // Axes goes on before the save and off again afterwards, so only opening the file can
        // switch it back on.
        entry("DecorationAxes")->trigger();
        panel->waitForRuns();
        QTemporaryDir dir;
        const QString path = dir.filePath("axes.json");
        // An empty string from saveSetup means the setup was saved without a refusal.
        QCOMPARE(panel->saveSetup(path), QString());
        entry("DecorationAxes")->trigger();
        panel->waitForRuns();
        QVERIFY(!menus().settings().Decorations.Axes);
        QVERIFY(panel->openSetup(path));
        // Opening a setup starts a run, which must finish before the settings and the picture are
        // checked.
        panel->waitForRuns();
        QVERIFY(menus().settings().Decorations.Axes);
        emit menu()->aboutToShow();
        QVERIFY(entry("DecorationAxes")->isChecked());
        QVERIFY(drawnAsARunWould());
    }
};

// QTEST_MAIN supplies main for the test class, and the moc file holds the meta-object code that
// its slots need.
QTEST_MAIN(TestDecorationsWindow)
#include "test_decorations_window.moc"
