// The panel's Export…: a picture at a size of its own, a vector picture, a
// mesh, a turntable or an animated parameter of the surface as the fields and the render settings
// give it, through the same exports as vorlane-render. A long export shows
// its progress and can be cancelled; cancelled, it leaves no file.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProgressDialog>
#include <QWindow>

#include "ControlPanel.h"
#include "ExportDialog.h"
#include "PanelHost.h"
#include "Turning.h"
#include "ViewWindow.h"

void TControl_Panel::useExportDialogs() {
    askExport = [this](QWidget* Parent) -> std::optional<TExportRequest> {
        TExportDialog dialog(Parent, Draw3D->renderSettings(), Draw3D->lastFolder());
        if (lastExport) dialog.setRequest(*lastExport);
        if (dialog.exec() != QDialog::Accepted) return std::nullopt;
        return dialog.request();
    };
    exportProgress = [this](double Done) {
        if (!progressBox)
            openProgressBox(false);
        progressBox->setValue(static_cast<int>(Done * 1000));
        QCoreApplication::processEvents();
        return !progressBox->wasCanceled();
    };
}

// Shown only once an export has taken a moment, or AtOnce; the window is
// modal, so nothing else starts meanwhile.
void TControl_Panel::openProgressBox(bool AtOnce) {
    progressBox = std::make_unique<QProgressDialog>("Exporting…", "Cancel", 0, 1000, Draw3D.get());
    progressBox->setObjectName("ExportProgress");
    progressBox->setWindowTitle(Title::Application);
    progressBox->setWindowModality(Qt::WindowModal);
    progressBox->setMinimumDuration(AtOnce ? 0 : 400);
    if (AtOnce) {
        progressBox->setValue(0);
        progressBox->show();
        // The export turns the event loop only at its first report: the box
        // is painted now, once the window system has mapped it (and the
        // dialog before it has gone from the view window).
        QElapsedTimer waited;
        waited.start();
        while (!(progressBox->windowHandle() && progressBox->windowHandle()->isExposed()) && waited.elapsed() < 500)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QCoreApplication::processEvents();
        progressBox->repaint();
    }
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

void TControl_Panel::exportAs() {
    if (running)
        return;  // the run is working: the menu's entries wait for it
    if (const std::optional<TExportRequest> request = askExport(Draw3D.get()))
        exportTo(*request);
}

QString TControl_Panel::exportTo(const TExportRequest& Request) {
    waitForRuns();  // a run and an export share the classic grid's cells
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
            return "no animation";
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
            return "too many frames";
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
    const std::string path = QFile::encodeName(Request.Path).toStdString();

    // Runs wanted meanwhile wait for the export, as they wait for a run.
    running = true;
    if (MemoryOf(KindOf(Request.Format), settings) >= LongExportBytes)
        openProgressBox(true);
    if (Request.MeshMillimetres > 0)
        options.MeshSize = Request.MeshMillimetres;
    options.Frames = Request.Frames;
    options.FrameMs = Request.FrameMs;
    options.FixedLight = Request.FixedLight;
    const TExportEnd end = Export(path, Request.Format, options, fields, settings, *host, exportProgress);
    progressBox.reset();
    running = false;

    QString failed;
    if (end.Kind == TExportEnd::WriteFailed) {
        failed = QString::fromStdString(end.Reason);
        showBox(Draw3D.get(), Title::Application, QString("The export could not be written to %1.").arg(Request.Path),
                failed);
    } else if ((end.Kind == TExportEnd::RunSaid && !end.Reason.empty()) || end.Kind == TExportEnd::Refused) {
        failed = QString::fromStdString(end.Reason);
        showBox(Draw3D.get(), Title::Application, "Nothing was exported: " + failed + ".");
    } else if (end.Kind == TExportEnd::RunSaid) {
        failed = "the run stopped with a message";  // its box said why
    } else if (end.Kind == TExportEnd::Cancelled) {
        failed = "cancelled";
    }
    if (const std::optional<RunShown> next = std::exchange(runAfter, std::nullopt))
        run(*next);
    return failed;
}
