// The panel's Export…: a picture at a size of its own, a vector picture, a
// mesh, a turntable or an animated parameter of the surface as the fields
// and the render settings give it, through the same exports as vorlane-render. The export works on
// a thread of its own, so the windows go on meanwhile (their runs too: an
// export has cells and a picture of its own). A long export shows its
// progress in a box with Cancel; cancelled, it leaves no file.
#include <QAction>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QProgressDialog>
#include <QWindow>

#include "ControlPanel.h"
#include "ExportDialog.h"
#include "PanelHost.h"
#include "RenderMenus.h"
#include "RunWorker.h"
#include "Turning.h"
#include "ViewWindow.h"

namespace {

// How often the progress box is brought up to date.
constexpr int ExportTickMs = 50;

QAction* ExportEntry(QWidget& View) { return View.findChild<QAction*>("Export"); }

}  // namespace

void TControl_Panel::useExportDialogs() {
    askExport = [this](QWidget* Parent) -> std::optional<TExportRequest> {
        TExportDialog dialog(Parent, Draw3D->renderSettings(), Draw3D->lastFolder());
        if (lastExport) dialog.setRequest(*lastExport);
        dialog.setReport(lastMeshReport);
        if (dialog.exec() != QDialog::Accepted) return std::nullopt;
        return dialog.request();
    };
    exportHost = std::make_unique<ExportHost>(*this);
    exportWorker = std::make_unique<TRunWorker>(*exportHost);
    exportWorker->ended = [this](bool Stopped) { exportEnded(Stopped); };
    exportTicks.setInterval(ExportTickMs);
    connect(&exportTicks, &QTimer::timeout, this, [this] {
        if (progressBox && exportWorker->working())
            progressBox->setValue(static_cast<int>(exportWorker->done() * 1000));
    });
    showMeshWarnings = [](QWidget* Parent, const QString& Report) {
        auto* box = new QMessageBox(QMessageBox::Warning, Title::Application,
                                    "The mesh was written, but a slicer may not print it.", QMessageBox::Ok, Parent);
        box->setObjectName("MeshWarnings");
        box->setInformativeText(Report);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setWindowModality(Qt::NonModal);
        box->show();
    };
}

// Shown only once an export has taken a moment, or AtOnce. Not modal: the
// windows go on while the export works. Cancel, Esc in the box or closing
// it cancels the export.
void TControl_Panel::openProgressBox(bool AtOnce) {
    progressBox = std::make_unique<QProgressDialog>(
        QString("Exporting %1…").arg(QFileInfo(exportPath).fileName()), "Cancel", 0, 1000, Draw3D.get());
    progressBox->setObjectName("ExportProgress");
    progressBox->setWindowTitle(Title::Application);
    progressBox->setWindowModality(Qt::NonModal);
    progressBox->setAutoReset(false);
    progressBox->setAutoClose(false);
    progressBox->setMinimumDuration(AtOnce ? 0 : 400);
    connect(progressBox.get(), &QProgressDialog::canceled, this, &TControl_Panel::cancelExport);
    progressBox->setValue(0);
    if (AtOnce)
        progressBox->show();
}

namespace {

// Exports whose first report of progress may be seconds away (an 8192 x
// 8192 picture's rows are cleared first) show their box from the start.
constexpr std::uint64_t LongExportBytes = 64u << 20;

std::uint64_t MemoryOf(TOutputKind Kind, const TRenderSettings& Settings) {
    switch (Kind) {
    case TOutputKind::Vector: return VectorMemory(Settings);
    case TOutputKind::Mesh: return MeshMemory(Settings);
    default: return RunMemory(Settings);
    }
}

}  // namespace

// One export at a time: the entry is unavailable while one works. A run of
// the window may work beside it.
void TControl_Panel::exportAs() {
    if (exportWorking())
        return;
    if (const std::optional<TExportRequest> request = askExport(Draw3D.get()))
        startExport(*request);
}

bool TControl_Panel::exportWorking() const { return exportWorker->working(); }

// The box goes at once; the export ends at its next check, its thread
// removing what it wrote, and is over (exportEnded) once that is done.
void TControl_Panel::cancelExport() {
    if (!exportWorking())
        return;
    exportWorker->requestStop();
    exportTicks.stop();
    if (progressBox) {
        progressBox->cancel();  // nor shown later
        hideProgressBox();
    }
}

// The keys go back to the view window where the box had them.
void TControl_Panel::hideProgressBox() {
    const bool active = progressBox->isActiveWindow();
    progressBox->hide();
    if (active)
        Draw3D->activateWindow();
}

QString TControl_Panel::exportTo(const TExportRequest& Request) {
    if (!startExport(Request))
        return exportFailed;
    while (exportWorking())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    return exportFailed;
}

bool TControl_Panel::startExport(const TExportRequest& Request) {
    if (exportWorking()) {
        exportFailed = "another export is working";
        return false;
    }
    lastExport = std::make_unique<TExportRequest>(Request);
    Draw3D->rememberFolder(Request.Path);
    TRenderSettings settings = runSettings();
    PanelTexts fields = texts();
    TExportOptions options;
    if (Request.Animate) {
        // The ends are read as the Parameters window reads a value.
        const auto from = FieldValue(Request.From.toStdString()), to = FieldValue(Request.To.toStdString());
        if (!from || !to) {
            showBox(Draw3D.get(), Title::Application,
                    "Nothing was exported: the animation's first and last values must be numbers or constant "
                    "formulas such as pi/4.");
            exportFailed = "no animation";
            return false;
        }
        TParameterAnimation& animation = options.Animation.emplace();
        animation.Letter = Request.Letter;
        animation.From = *from;
        animation.To = *to;
        animation.Frames = Request.AnimationFrames;
        animation.Bounce = Request.Bounce;
        if (animation.TotalFrames() > MaxTurntableFrames) {
            showBox(Draw3D.get(), Title::Application,
                    QString("Nothing was exported: going back again doubles the frames beyond %1.")
                        .arg(MaxTurntableFrames));
            exportFailed = "too many frames";
            return false;
        }
        options.Turn = Request.Turn;
    }
    if (KindOf(Request.Format) == TOutputKind::Picture) {
        settings.Width = Request.Width;
        settings.Height = Request.Height;
        settings.Smooth = Request.Smooth;
        // The window of the picture's own proportion, as the panel keeps it.
        if (const auto y2 = DeriveY2Text(fields[Field::X1], fields[Field::X2], fields[Field::Y1], Request.Width,
                                         Request.Height))
            fields[Field::Y2] = *y2;
    }
    if (KindOf(Request.Format) == TOutputKind::Mesh) {
        // The wall chosen stays the window's, for Save Setup and the next export.
        settings.Print = {Request.Thickness, Request.Thicken, Request.Strict};
        TRenderSettings kept = Draw3D->renderSettings();
        kept.Print = settings.Print;
        Draw3D->renderMenus().setSettings(kept);
    }
    if (Request.MeshMillimetres > 0)
        options.MeshSize = Request.MeshMillimetres;
    options.Frames = Request.Frames;
    options.FrameMs = Request.FrameMs;
    options.FixedLight = Request.FixedLight;

    exportPath = Request.Path;
    exportFailed.clear();
    exportEnd = std::make_shared<TExportEnd>();
    openProgressBox(MemoryOf(KindOf(Request.Format), settings) >= LongExportBytes);
    if (QAction* entry = ExportEntry(*Draw3D))
        entry->setEnabled(false);
    exportTicks.start();
    // The run's own checks and the export's reports both ask the worker
    // whether to go on: a cancel is heeded at whichever comes first.
    exportWorker->start(
        [end = exportEnd, path = QFile::encodeName(Request.Path).toStdString(), format = Request.Format, options,
         fields, settings, asked = exportProgress](RunHost& Host) {
            *end = Export(path, format, options, fields, settings, Host, [&Host, &asked](double Done) {
                return Host.KeepGoing(Done) && (!asked || asked(Done));
            });
        },
        false);
    return true;
}

void TControl_Panel::exportEnded(bool Stopped) {
    exportTicks.stop();
    // Possibly from within the box's own Cancel: it goes once that is done,
    // no longer the view window's meanwhile.
    if (progressBox) {
        hideProgressBox();
        // Nor shown by its own timer while a box about the export waits.
        progressBox->reset();
        progressBox->setParent(nullptr);
        progressBox.release()->deleteLater();
    }
    if (QAction* entry = ExportEntry(*Draw3D))
        entry->setEnabled(true);
    // A stopped export's thread may still be unwinding; what it wrote is
    // removed before it gets there.
    TExportEnd end;
    end.Kind = TExportEnd::Cancelled;
    if (!Stopped)
        end = *exportEnd;

    // A mesh's printability report, which the next Export… dialog shows.
    QString report, warnings;
    for (const TPrintFinding& finding : end.Report) {
        report += (report.isEmpty() ? "" : "\n") + QString::fromStdString(LineOf(finding));
        if (finding.Warning) warnings += (warnings.isEmpty() ? "" : "\n") + QString::fromStdString(finding.Text);
    }
    if (!end.Report.empty())
        lastMeshReport = report;

    QString& failed = exportFailed;
    failed.clear();
    if (end.Kind == TExportEnd::WriteFailed) {
        failed = QString::fromStdString(end.Reason);
        showBox(Draw3D.get(), Title::Application, QString("The export could not be written to %1.").arg(exportPath),
                failed);
    } else if ((end.Kind == TExportEnd::RunSaid && !end.Reason.empty()) || end.Kind == TExportEnd::Refused) {
        failed = QString::fromStdString(end.Reason);
        showBox(Draw3D.get(), Title::Application, "Nothing was exported: " + failed + ".");
    } else if (end.Kind == TExportEnd::Unprintable) {
        failed = "the printability report warns";
        showBox(Draw3D.get(), Title::Application, "Nothing was exported: the mesh is strict, and its printability "
                                                  "report warns.", warnings);
    } else if (end.Kind == TExportEnd::RunSaid) {
        failed = "the run stopped with a message";  // its box said why
    } else if (end.Kind == TExportEnd::Cancelled) {
        failed = "cancelled";
    } else if (end.Kind == TExportEnd::Written && !warnings.isEmpty()) {
        showMeshWarnings(Draw3D.get(), warnings);
    }
}
