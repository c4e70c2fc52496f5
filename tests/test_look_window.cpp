// The view window's Lines and Shading submenu: each entry draws the
// surface again with its look, exactly as a run outside the window would;
// texts asked for are read as the options read them, a refused one is said
// and offered again; smooth shading without exact depth is refused with
// the reason; the look is kept in setup files.
#include <QAction>
#include <QMenu>
#include <QTemporaryDir>
#include <QtTest>

#include "ControlPanel.h"
#include "LookMenu.h"
#include "Messages.h"
#include "PanelFixture.h"
#include "RenderMenus.h"
#include "ViewWindow.h"

class TestLookWindow : public QObject, PanelFixture {
    Q_OBJECT

    QStringList boxes;
    QStringList answers;  // what the questions are answered, in turn; none left: cancelled
    QStringList asked;    // what they offered

    TRenderMenus& menus() { return view().renderMenus(); }
    QMenu* menu() { return view().lookMenu().menu(); }
    QAction* entry(const char* Name) { return menu()->findChild<QAction*>(Name); }
    const TSurfaceLook& look() { return menus().settings().Look; }
    QByteArray picture() {
        panel->waitForRuns();
        return Bytes(view().view());
    }
    bool drawnAsARunWould() {
        panel->waitForRuns();
        const TDraw3D& v = view().view();
        return Bytes(v) == Drawn(texts(), menus().settings(), {v.ViewWidth(), v.ViewHeight()});
    }
    QStringList entries() {
        emit menu()->aboutToShow();
        QStringList names;
        for (const QAction* a : menu()->actions()) names << (a->isSeparator() ? QString("-") : a->text());
        return names;
    }

private slots:
    void init() {
        boxes.clear();
        answers.clear();
        asked.clear();
        QVERIFY(openPanel([this](QWidget*, const QString& Title, const QString& Text) { boxes << Title + ": " + Text; }));
        view().lookMenu().askText = [this](QWidget*, const QString&, const QString&, const QString& Current) {
            asked << Current;
            return answers.isEmpty() ? std::optional<QString>() : std::optional(answers.takeFirst());
        };
    }
    void cleanup() { panel.reset(); }

    void theSubmenuIsInTheContextMenu() {
        QVERIFY(view().actions().contains(menu()->menuAction()));
        QCOMPARE(menu()->title(), QString("Lines and Shading"));
        QCOMPARE(entries(), (QStringList{"Mesh Lines (None)…", "Mesh Line Colour (#000000)…",
                                         "Mesh Line Width (Auto)…", "-", "Shaded Surface", "Lines Only", "-",
                                         "Flat Shading", "Smooth Shading", "Opacity (1)…"}));
        QVERIFY(entry("StyleSurface")->isChecked());
        QVERIFY(entry("ShadingFlat")->isChecked());
        QVERIFY(!menu()->accessibleDescription().isEmpty());
    }

    // Lines asked for until they are taken; the style draws and undraws.
    void linesAndStyleDrawAsARunWould() {
        start();
        const QByteArray classic = picture();
        answers = {"8", "1001,2", " 8, 4 "};
        entry("MeshLines")->trigger();
        QCOMPARE(boxes, (QStringList{"Error: " + QString::fromStdString(SettingMsg::BadMeshLines) + ", not \"8\"",
                                     "Error: " + QString::fromStdString(SettingMsg::BadMeshLines) +
                                         ", not \"1001,2\""}));
        QCOMPARE(asked, (QStringList{"0,0", "8", "1001,2"}));
        QCOMPARE(look().LinesR, 8);
        QCOMPARE(look().LinesS, 4);
        QVERIFY(drawnAsARunWould());
        QVERIFY(picture() != classic);
        QCOMPARE(entries().first(), QString("Mesh Lines (8 × 4)…"));

        answers = {"tomato"};
        entry("MeshColor")->trigger();
        QCOMPARE(look().LineColor, (TColor{255, 99, 71}));
        answers = {"2.5"};
        entry("MeshWidth")->trigger();
        QCOMPARE(look().LineWidth, 2.5);
        QVERIFY(drawnAsARunWould());
        QCOMPARE(entries()[1], QString("Mesh Line Colour (#FF6347)…"));
        QCOMPARE(entries()[2], QString("Mesh Line Width (2.5 px)…"));

        entry("StyleLines")->trigger();
        QCOMPARE(look().Style, TSurfaceStyle::Lines);
        QVERIFY(drawnAsARunWould());
        emit menu()->aboutToShow();
        QVERIFY(entry("StyleLines")->isChecked());

        // Back to the defaults, the classic picture is back.
        entry("StyleSurface")->trigger();
        answers = {"0,0"};
        entry("MeshLines")->trigger();
        answers = {"auto"};
        entry("MeshWidth")->trigger();
        answers = {"black"};
        entry("MeshColor")->trigger();
        QVERIFY(look() == TSurfaceLook{});
        QCOMPARE(picture(), classic);
        QCOMPARE(boxes.size(), 2);
    }

    // Smooth shading is refused with the reason while the painter draws,
    // nothing changing; with exact depth it is taken, and the painter then
    // cannot come back under it.
    void smoothShadingNeedsExactDepth() {
        entry("ShadingSmooth")->trigger();
        QCOMPARE(boxes, (QStringList{"Error: " + QString::fromStdString(SettingMsg::SmoothNeedsExact)}));
        QCOMPARE(look().Shading, TShading::Flat);
        emit menu()->aboutToShow();
        QVERIFY(entry("ShadingFlat")->isChecked());

        boxes.clear();
        TRenderSettings exact = menus().settings();
        exact.Depth = TDepthMode::Exact;
        menus().setSettings(exact);
        entry("ShadingSmooth")->trigger();
        QCOMPARE(look().Shading, TShading::Smooth);
        // Taken, the run says that it does not draw it yet.
        panel->waitForRuns();
        QCOMPARE(boxes, (QStringList{"Error: " + QString::fromStdString(SettingMsg::SmoothNotYet)}));
        boxes.clear();
        menus().quality()->actions().first()->trigger();  // Classic
        QCOMPARE(boxes, (QStringList{"Error: " + QString::fromStdString(SettingMsg::SmoothNeedsExact)}));
        QCOMPARE(menus().settings().Depth, TDepthMode::Exact);
    }

    void opacityIsAskedForAndDrawn() {
        start();
        answers = {"0", "0.5"};
        entry("Opacity")->trigger();
        QCOMPARE(boxes, (QStringList{"Error: " + QString::fromStdString(SettingMsg::BadOpacity) + ", not \"0\""}));
        QCOMPARE(look().Opacity, 0.5);
        QVERIFY(drawnAsARunWould());
        QCOMPARE(entries().last(), QString("Opacity (0.5)…"));
        // Cancelled: nothing changes.
        const TRenderSettings before = menus().settings();
        entry("Opacity")->trigger();
        QVERIFY(menus().settings() == before);
    }

    void setupFilesKeepIt() {
        answers = {"5,3"};
        entry("MeshLines")->trigger();
        entry("StyleLines")->trigger();
        QTemporaryDir dir;
        const QString path = dir.filePath("look.json");
        QCOMPARE(panel->saveSetup(path), QString());
        entry("StyleSurface")->trigger();
        QVERIFY(panel->openSetup(path));
        QCOMPARE(look().LinesR, 5);
        QCOMPARE(look().Style, TSurfaceStyle::Lines);
        emit menu()->aboutToShow();
        QVERIFY(entry("StyleLines")->isChecked());
        QVERIFY(drawnAsARunWould());
    }
};

QTEST_MAIN(TestLookWindow)
#include "test_look_window.moc"
