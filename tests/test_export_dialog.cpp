// Export… in the window: every kind written from the fields and settings,
// a picture at a size of its own, refusals in boxes, cancelling without a
// file, Ctrl+E from either window, and the dialog's choices.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <csignal>
#include <cstring>
#include <memory>
#include <optional>

#include "ControlPanel.h"
#include "EndSignals.h"
#include "ExportDialog.h"
#include "Exports.h"
#include "PanelFixture.h"
#include "RenderMenus.h"
#include "Turntable.h"
#include "ViewWindow.h"

class TestExportDialog : public QObject, PanelFixture {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> folder;
    QStringList boxes;  // "text | detail"

    QString path(const QString& Name) { return folder->filePath(Name); }
    QStringList files() { return QDir(folder->path()).entryList(QDir::Files); }
    // Everything in the folder, hidden files and folders too.
    QStringList entries() {
        return QDir(folder->path()).entryList(QDir::Hidden | QDir::AllEntries | QDir::NoDotAndDotDot);
    }
    static QPushButton* cancelButton(QProgressDialog* Box) {
        const auto buttons = Box ? Box->findChildren<QPushButton*>() : QList<QPushButton*>();
        return buttons.size() == 1 ? buttons.front() : nullptr;
    }
    QAction* exportEntry() { return view().findChild<QAction*>("Export"); }
    // A grid for the exports to come; the run its choice starts is stopped.
    void useGrid(const char* Grid) {
        TRenderSettings settings = view().renderSettings();
        QVERIFY(!SetGrid(settings, Grid));
        view().renderMenus().setSettings(settings);
        panel->stopRun();
        panel->waitForRuns();
    }
    // An export of seconds: a turntable of many frames on a fine grid.
    TExportRequest longTurntable(TOutputFormat Format, const QString& Name) {
        useGrid("400x100");
        TExportRequest request;
        request.Format = Format;
        request.Path = path(Name);
        request.Frames = MaxTurntableFrames;
        return request;
    }

private slots:
    void init() {
        folder = std::make_unique<QTemporaryDir>();
        boxes.clear();
        QVERIFY(openPanel([this](QWidget*, const QString&, const QString& Text, const QString& Detail) {
            boxes << Text + " | " + Detail;
        }));
        panel->exportProgress = [](double) { return true; };
    }
    void cleanup() { panel.reset(); }

    void everyKindIsWritten_data() {
        QTest::addColumn<int>("format");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("begins");  // the file's first bytes
        QTest::newRow("png") << int(TOutputFormat::Png) << "a.png" << QByteArray("\x89PNG");
        QTest::newRow("bmp") << int(TOutputFormat::Bmp) << "a.bmp" << QByteArray("BM");
        QTest::newRow("svg") << int(TOutputFormat::Svg) << "a.svg" << QByteArray("<?xml");
        QTest::newRow("pdf") << int(TOutputFormat::Pdf) << "a.pdf" << QByteArray("%PDF");
        QTest::newRow("stl") << int(TOutputFormat::Stl) << "a.stl" << QByteArray("Vorlane");
        QTest::newRow("obj") << int(TOutputFormat::Obj) << "a.obj" << QByteArray("# Vorlane");
        QTest::newRow("ply") << int(TOutputFormat::Ply) << "a.ply" << QByteArray("ply\n");
        QTest::newRow("gif") << int(TOutputFormat::Gif) << "a.gif" << QByteArray("GIF89a");
        QTest::newRow("webp") << int(TOutputFormat::Webp) << "a.webp" << QByteArray("RIFF");
    }

    void everyKindIsWritten() {
        QFETCH(int, format);
        QFETCH(QString, name);
        QFETCH(QByteArray, begins);
        TExportRequest request;
        request.Format = static_cast<TOutputFormat>(format);
        request.Path = path(name);
        request.Frames = 3;
        int reports = 0;
        panel->exportProgress = [&](double) { return ++reports > 0; };
        QCOMPARE(panel->exportTo(request), QString());
        QCOMPARE(boxes, QStringList());
        QFile file(request.Path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.read(begins.size()) == begins);
        QVERIFY(reports > 0);
        QCOMPARE(files(), QStringList{name});
    }

    // A picture of its own size and smoothing; the window's picture stays as it is.
    void aPictureHasItsOwnSizeInTheWindowsProportion() {
        panel->Plocha();
        panel->waitForRuns();
        const QImage before = panel->viewWindow().picture().copy();
        TExportRequest request;
        request.Path = path("wide.png");
        request.Width = 300;
        request.Height = 150;
        request.Smooth = 2;
        QCOMPARE(panel->exportTo(request), QString());
        const QImage written(request.Path);
        QCOMPARE(written.size(), QSize(300, 150));
        QVERIFY(written.pixel(0, 0) == qRgb(255, 255, 255));
        QCOMPARE(panel->viewWindow().picture(), before);
        QCOMPARE(panel->field(Field::Y2)->text(), QString("7"));  // the field keeps its text
    }

    void refusalsAndCancellingLeaveNoFile() {
        // A run's message: its box, nothing written.
        panel->field(Field::RovZ)->setText("ln(s-10)");
        TExportRequest request;
        request.Format = TOutputFormat::Svg;
        request.Path = path("a.svg");
        QVERIFY(!panel->exportTo(request).isEmpty());
        QCOMPARE(boxes.size(), 1);
        QVERIFY(boxes.front().startsWith(QString::fromStdString(Msg::BadLogArgument)));
        panel->field(Field::RovZ)->setText("2*sin(s)");

        // Cancelled: no box, nothing written.
        boxes.clear();
        request.Format = TOutputFormat::Gif;
        request.Path = path("a.gif");
        request.Frames = 10;
        panel->exportProgress = [](double) { return false; };
        QCOMPARE(panel->exportTo(request), QString("cancelled"));
        QCOMPARE(boxes, QStringList());
        QCOMPARE(files(), QStringList());

        // A folder that is not there: the reason in a box.
        panel->exportProgress = [](double) { return true; };
        request.Format = TOutputFormat::Stl;
        request.Path = path("missing/a.stl");
        QVERIFY(!panel->exportTo(request).isEmpty());
        QCOMPARE(boxes.size(), 1);
        QVERIFY(boxes.front().contains("could not be written"));
        QVERIFY(boxes.front().contains("No such file or directory"));
        // A mesh STL's floats cannot hold: why, in a box.
        boxes.clear();
        request.Path = path("a.stl");
        request.MeshMillimetres = 1e300;
        QVERIFY(!panel->exportTo(request).isEmpty());
        QCOMPARE(boxes.size(), 1);
        QVERIFY2(boxes.front().startsWith("Nothing was exported: the mesh's coordinates reach"), qPrintable(boxes.front()));
        QCOMPARE(files(), QStringList());
    }

    // A signal to end the program during an export cancels it: no file, no
    // box; the program then ends (main).
    void aSignalToEndCancelsTheExport_data() {
        QTest::addColumn<int>("format");
        QTest::addColumn<QString>("name");
        QTest::newRow("png") << int(TOutputFormat::Png) << "a.png";
        QTest::newRow("stl") << int(TOutputFormat::Stl) << "a.stl";
        QTest::newRow("gif") << int(TOutputFormat::Gif) << "a.gif";
    }

    void aSignalToEndCancelsTheExport() {
        QFETCH(int, format);
        QFETCH(QString, name);
        CancelOnEndSignals();
        TExportRequest request;
        request.Format = static_cast<TOutputFormat>(format);
        request.Path = path(name);
        request.Frames = 10;
        panel->exportProgress = [](double) {
            if (!EndSignal()) ::raise(SIGTERM);
            return true;
        };
        const QString failed = panel->exportTo(request);
        const int signal = EndSignal();
        ForgetEndSignal();
        QCOMPARE(signal, SIGTERM);
        QCOMPARE(failed, QString("cancelled"));
        QCOMPARE(boxes, QStringList());
        QCOMPARE(files(), QStringList());
        QCOMPARE(QDir(folder->path()).entryList(QDir::Hidden | QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    }

    // An 8192 x 8192 picture's first report of progress comes only after its
    // rows are cleared and the first cells painted: its box, with Cancel,
    // shows from the start, and its Cancel ends it leaving no file. A small
    // export's box waits for a moment, as ever.
    void aLongExportShowsItsProgressFromTheStart_data() {
        QTest::addColumn<int>("side");
        QTest::addColumn<bool>("atOnce");
        QTest::newRow("8192 x 8192") << 8192 << true;
        QTest::newRow("500 x 500") << 500 << false;
    }

    void aLongExportShowsItsProgressFromTheStart() {
        QFETCH(int, side);
        QFETCH(bool, atOnce);
        TExportRequest request;
        request.Path = path("big.png");
        request.Width = request.Height = side;
        std::optional<bool> visible;
        // At the first turn of the event loop, while the export works.
        QTimer::singleShot(0, panel.get(), [&] {
            auto* box = view().findChild<QProgressDialog*>("ExportProgress");
            visible = box && box->isVisible();
            QVERIFY(panel->exportWorking());
            if (atOnce) cancelButton(box)->click();
        });
        QCOMPARE(panel->exportTo(request), atOnce ? QString("cancelled") : QString());
        QVERIFY(visible.has_value());
        QCOMPARE(*visible, atOnce);
        QCOMPARE(files(), atOnce ? QStringList() : QStringList{"big.png"});
        QCOMPARE(boxes, QStringList());
    }

    // An export works on a thread of its own: meanwhile Start draws the
    // picture it always draws, a second Export… is not offered (its entry
    // is unavailable, Ctrl+E asks nothing), and Esc in the view window, with
    // no run working, cancels the export.
    void theWindowsGoOnWhileAnExportWorks() {
        int asked = 0;
        panel->askExport = [&](QWidget*) -> std::optional<TExportRequest> {
            ++asked;
            return std::nullopt;
        };
        const TExportRequest request = longTurntable(TOutputFormat::Gif, "spin.gif");
        QVERIFY(panel->startExport(request));
        QVERIFY(panel->exportWorking());
        QVERIFY(!exportEntry()->isEnabled());
        QVERIFY(!panel->startExport(request));
        view().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&view()));
        QTest::keyClick(&view(), Qt::Key_E, Qt::ControlModifier);
        QCOMPARE(asked, 0);

        start();
        QVERIFY(panel->exportWorking());
        QCOMPARE(Bytes(view().view()), Drawn(texts(), view().renderSettings(), QSize(500, 500)));

        QTest::keyClick(&view(), Qt::Key_Escape);
        const QPointer<QProgressDialog> box = view().findChild<QProgressDialog*>("ExportProgress");
        QVERIFY(!box || box->isHidden());
        QTRY_VERIFY_WITH_TIMEOUT(!panel->exportWorking(), 10000);
        QVERIFY(exportEntry()->isEnabled());
        QCOMPARE(entries(), QStringList());
        QCOMPARE(boxes, QStringList());
        // The next export is as any.
        TExportRequest small;
        small.Path = path("after.png");
        QCOMPARE(panel->exportTo(small), QString());
        QCOMPARE(files(), QStringList{"after.png"});
    }

    // Each export of seconds, cancelled each way while it works: the box
    // goes at once, the export ends, and nothing is left in the folder.
    void cancellingEndsAnExportLeavingNoFile_data() {
        QTest::addColumn<int>("format");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("grid");  // a vector picture's cells take 4.8 kB each
        QTest::newRow("PNG, Cancel") << int(TOutputFormat::Png) << "a.png" << "cancel" << "2000x2000";
        QTest::newRow("SVG, Esc in the box") << int(TOutputFormat::Svg) << "a.svg" << "box" << "500x500";
        QTest::newRow("STL, Esc in the view window") << int(TOutputFormat::Stl) << "a.stl" << "view" << "2000x2000";
        QTest::newRow("GIF, Esc in the panel") << int(TOutputFormat::Gif) << "a.gif" << "panel" << "";
        QTest::newRow("frames, the box closed") << int(TOutputFormat::Frames) << "frames/" << "close" << "";
    }

    void cancellingEndsAnExportLeavingNoFile() {
        QFETCH(int, format);
        QFETCH(QString, name);
        QFETCH(QString, how);
        QFETCH(QString, grid);
        const auto f = static_cast<TOutputFormat>(format);
        const bool turntable = KindOf(f) == TOutputKind::Animation || KindOf(f) == TOutputKind::Frames;
        TExportRequest request;
        if (turntable) {
            request = longTurntable(f, name);
        } else {
            useGrid(grid.toUtf8().constData());
            request.Format = f;
            request.Path = path(name);
        }
        QVERIFY(panel->startExport(request));
        const QPointer<QProgressDialog> box = view().findChild<QProgressDialog*>("ExportProgress");
        QVERIFY(box);
        QTRY_VERIFY_WITH_TIMEOUT(box->isVisible(), 10000);
        QVERIFY(panel->exportWorking());
        if (how == "cancel") {
            QVERIFY(cancelButton(box));
            cancelButton(box)->click();
        } else if (how == "box") {
            QTest::keyClick(box, Qt::Key_Escape);
        } else if (how == "view") {
            QTest::keyClick(&view(), Qt::Key_Escape);
        } else if (how == "panel") {
            QTest::keyClick(panel.get(), Qt::Key_Escape);
        } else {
            box->close();
        }
        QVERIFY(!box || box->isHidden());
        QTRY_VERIFY_WITH_TIMEOUT(!panel->exportWorking(), 10000);
        QCOMPARE(entries(), QStringList());
        QCOMPARE(boxes, QStringList());
        QVERIFY(exportEntry()->isEnabled());
    }

    // Closing the view window, Exit or the panel going while an export
    // writes its frames ends it, leaving neither the frames nor the hidden
    // folder they go to; Exit waits for that before the process ends.
    void closingDuringAnExportLeavesNoFile_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("the view window closed") << "close";
        QTest::newRow("Exit") << "exit";
        QTest::newRow("the panel destroyed") << "destroy";
    }

    void closingDuringAnExportLeavesNoFile() {
        QFETCH(QString, how);
        QVERIFY(panel->startExport(longTurntable(TOutputFormat::Frames, "frames/")));
        const QDir frames(path("frames"));
        QTRY_VERIFY_WITH_TIMEOUT(!frames.entryList(QDir::Hidden | QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty(),
                                 10000);
        QVERIFY(panel->exportWorking());
        if (how == "close") {
            QVERIFY(view().close());
        } else if (how == "exit") {
            panel->findChild<QPushButton*>("Exit_Button")->click();
            QCOMPARE(halts, std::vector<int>{0});
            QCOMPARE(entries(), QStringList());
        }
        panel.reset();
        QCOMPARE(entries(), QStringList());
        QCOMPARE(boxes, QStringList());
    }

    void ctrlEAsksFromEitherWindow() {
        int asked = 0;
        panel->askExport = [&](QWidget*) -> std::optional<TExportRequest> {
            ++asked;
            return std::nullopt;  // cancelled: nothing happens
        };
        for (QWidget* window : {static_cast<QWidget*>(&panel->viewWindow()), static_cast<QWidget*>(panel.get())}) {
            window->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(window));
            QTest::keyClick(window, Qt::Key_E, Qt::ControlModifier);
        }
        QCOMPARE(asked, 2);
        QCOMPARE(files(), QStringList());
    }

    void theDialogOffersEachKindsFormatsAndFollowsWithTheSuffix() {
        TRenderSettings current;
        current.Width = 640;
        current.Height = 480;
        TExportDialog dialog(nullptr, current, folder->path());
        auto* kind = dialog.findChild<QComboBox*>("ExportKind");
        auto* format = dialog.findChild<QComboBox*>("ExportFormat");
        QCOMPARE(dialog.request().Width, 640);
        QCOMPARE(QFileInfo(dialog.request().Path).fileName(), QString("surface.png"));
        const QStringList expected[] = {{"PNG", "BMP", "PPM"}, {"SVG", "PDF"}, {"STL", "OBJ", "PLY"}, {"GIF", "WebP"}};
        for (int k = 0; k < 4; ++k) {
            kind->setCurrentIndex(k);
            QStringList offered;
            for (int i = 0; i < format->count(); ++i) offered << format->itemText(i);
            QCOMPARE(offered, expected[k]);
        }
        format->setCurrentIndex(1);  // WebP
        QCOMPARE(dialog.request().Format, TOutputFormat::Webp);
        QCOMPARE(QFileInfo(dialog.request().Path).fileName(), QString("surface.webp"));

        TExportRequest request;
        request.Format = TOutputFormat::Ply;
        request.Path = path("shape.ply");
        request.MeshMillimetres = 80;
        dialog.setRequest(request);
        QCOMPARE(dialog.request().Format, TOutputFormat::Ply);
        QCOMPARE(dialog.request().Path, request.Path);
        QCOMPARE(dialog.request().MeshMillimetres, 80.0);
        QVERIFY(!dialog.request().FixedLight);
        request.FixedLight = true;
        dialog.setRequest(request);
        QVERIFY(dialog.findChild<QCheckBox*>("ExportFixedLight")->isChecked());
        QVERIFY(dialog.request().FixedLight);
    }

    // A mesh to print: the dialog's Thickness, Wall and Strict beside its
    // size, starting from the window's settings and set from a request.
    void theMeshPageTakesAThicknessAndStrict() {
        TRenderSettings current;
        current.Print = {1.4, TThicken::Out, true};
        TExportDialog dialog(nullptr, current, folder->path());
        QCOMPARE(dialog.request().Thickness, 1.4);
        QCOMPARE(dialog.request().Thicken, TThicken::Out);
        QVERIFY(dialog.request().Strict);
        auto* thickness = dialog.findChild<QDoubleSpinBox*>("ExportThickness");
        auto* thicken = dialog.findChild<QComboBox*>("ExportThicken");
        auto* strict = dialog.findChild<QCheckBox*>("ExportStrict");
        QVERIFY(thickness && thicken && strict);
        QCOMPARE(thickness->specialValueText(), QString("none"));
        thickness->setValue(0);
        thicken->setCurrentIndex(2);
        strict->setChecked(false);
        QCOMPARE(dialog.request().Thickness, 0.0);
        QCOMPARE(dialog.request().Thicken, TThicken::In);
        QVERIFY(!dialog.request().Strict);
        TExportRequest request;
        request.Format = TOutputFormat::Stl;
        request.Thickness = 1.2;
        request.Strict = true;
        dialog.setRequest(request);
        QCOMPARE(thickness->value(), 1.2);
        QCOMPARE(thicken->currentIndex(), 0);
        QVERIFY(strict->isChecked());
        auto* report = dialog.findChild<QLabel*>("ExportReport");
        QVERIFY(report && report->isHidden());
        dialog.setReport("closed: every edge joins two triangles");
        QVERIFY(!report->isHidden());
        QVERIFY(report->text().contains("closed: every edge joins two triangles"));
    }

    // The default torus is an open sheet: written as asked, its warnings
    // shown without a box to answer; with a wall, a closed solid of the
    // sheets and their rim; strict and open, nothing written and a box
    // with the warnings. The window keeps the wall, and the next dialog
    // shows the last report.
    void aMeshIsThickenedAndReported() {
        QStringList warned;
        panel->showMeshWarnings = [&](QWidget*, const QString& Report) { warned << Report; };
        TExportRequest request;
        request.Format = TOutputFormat::Stl;
        request.Path = path("sheet.stl");
        QCOMPARE(panel->exportTo(request), QString());
        QCOMPARE(warned.size(), 1);
        QVERIFY2(warned.front().startsWith("a sheet without thickness"), qPrintable(warned.front()));
        QVERIFY2(panel->meshReport().contains("open: 200 edges of one triangle, along r = 0, r = 6.28, s = 3.14 and s = 6.28"), qPrintable(panel->meshReport()));

        warned.clear();
        request.Path = path("solid.stl");
        request.Thickness = 1.2;
        request.MeshMillimetres = 60;
        QCOMPARE(panel->exportTo(request), QString());
        QCOMPARE(warned, QStringList());
        QCOMPARE(boxes, QStringList());
        QFile solid(request.Path);
        QVERIFY(solid.open(QIODevice::ReadOnly));
        const QByteArray bytes = solid.readAll();
        quint32 facets = 0;
        std::memcpy(&facets, bytes.constData() + 80, 4);
        QCOMPARE(facets, quint32(2 * 3200 + 2 * 200));  // two sheets, and two triangles a rim's edge
        QVERIFY(panel->meshReport().contains("closed: every edge joins two triangles"));
        QCOMPARE(panel->viewWindow().renderSettings().Print.Thickness, 1.2);

        request.Path = path("strict.stl");
        request.Thickness = 0;
        request.Strict = true;
        QVERIFY(!panel->exportTo(request).isEmpty());
        QCOMPARE(boxes.size(), 1);
        QVERIFY2(boxes.front().startsWith("Nothing was exported: the mesh is strict, and its printability report "
                                          "warns. | a sheet without thickness"),
                 qPrintable(boxes.front()));
        QCOMPARE(files(), (QStringList{"sheet.stl", "solid.stl"}));
        QVERIFY(panel->viewWindow().renderSettings().Print.Strict);
        QCOMPARE(panel->saveSetup(path("wall.json")), QString());
        QFile setup(path("wall.json"));
        QVERIFY(setup.open(QIODevice::ReadOnly));
        QVERIFY(setup.readAll().contains("\"strict\": \"on\""));

        TExportDialog dialog(nullptr, panel->viewWindow().renderSettings(), folder->path());
        dialog.setReport(panel->meshReport());
        QVERIFY(dialog.findChild<QLabel*>("ExportReport")->text().contains("warning: a sheet without thickness"));
        QVERIFY(dialog.request().Strict);
    }

    // A turntable's light turns with the eye unless it is fixed.
    void aTurntablesLightTurnsUnlessFixed() {
        TExportRequest request;
        request.Format = TOutputFormat::Frames;
        request.Frames = 4;
        request.Width = request.Height = 100;
        QByteArray frame2[2];
        for (const bool fixed : {false, true}) {
            request.FixedLight = fixed;
            request.Path = path(fixed ? "fixed/" : "turning/");
            QCOMPARE(panel->exportTo(request), QString());
            QFile f(QDir(request.Path).filePath("frame-0002.png"));
            QVERIFY2(f.open(QIODevice::ReadOnly), qPrintable(f.fileName()));
            frame2[fixed] = f.readAll();
        }
        QVERIFY(frame2[0] != frame2[1]);
    }

    // An animated parameter: its frames are the single pictures at its
    // values; the dialog keeps its choices; ends that are no numbers are
    // refused in a box, writing nothing.
    void anAnimatedParameterIsThePicturesAtItsValues() {
        edit(Field::RovZ)->setText("t*2*sin(s)");
        TExportRequest request;
        request.Format = TOutputFormat::Frames;
        request.Path = path("morph/");
        request.Animate = true;
        request.Letter = 't';
        request.From = "0";
        request.To = "2*1";
        request.AnimationFrames = 3;
        request.Bounce = true;
        QCOMPARE(panel->exportTo(request), QString());
        QCOMPARE(boxes, QStringList());
        QCOMPARE(QDir(request.Path).entryList(QDir::Files),
                 (QStringList{"frame-0001.png", "frame-0002.png", "frame-0003.png", "frame-0004.png"}));
        for (const auto& [frame, value] : {std::pair{"frame-0002.png", "1"}, std::pair{"frame-0004.png", "1"},
                                           std::pair{"frame-0003.png", "2"}}) {
            TRenderSettings settings = view().renderSettings();
            QCOMPARE(SetParameter(settings.Parameters, "t", value), std::nullopt);
            NullHost host;
            const std::string single = path("single.png").toStdString();
            QCOMPARE(Export(single, TOutputFormat::Png, {}, texts(), settings, host).Kind, TExportEnd::Written);
            QFile a(QDir(request.Path).filePath(frame)), b(QString::fromStdString(single));
            QVERIFY(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
            QVERIFY2(a.readAll() == b.readAll(), frame);
        }

        TExportDialog dialog(nullptr, view().renderSettings(), folder->path());
        request.Format = TOutputFormat::Webp;
        request.Path = path("m.webp");
        request.Letter = 'k';
        request.Turn = true;
        dialog.setRequest(request);
        QCOMPARE(dialog.findChild<QComboBox*>("ExportKind")->currentText(), QString("Animated parameter"));
        const TExportRequest back = dialog.request();
        QVERIFY(back.Animate && back.Bounce && back.Turn);
        QCOMPARE(back.Letter, 'k');
        QCOMPARE(back.To, QString("2*1"));
        QCOMPARE(back.AnimationFrames, 3);
        QCOMPARE(back.Format, TOutputFormat::Webp);

        request.From = "x";
        request.Path = path("never.gif");
        request.Format = TOutputFormat::Gif;
        QVERIFY(!panel->exportTo(request).isEmpty());
        QCOMPARE(boxes, QStringList{"Nothing was exported: the animation's first and last values must be numbers or "
                                    "constant formulas such as pi/4. | "});
        QVERIFY(!QFile::exists(request.Path));
    }
};

QTEST_MAIN(TestExportDialog)
#include "test_export_dialog.moc"
