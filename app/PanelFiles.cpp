// The panel's setup files: Open Setup…, Save Setup… and files dropped on
// either window. They hold every field's text and the render settings, in
// the format vorlane-render reads and writes.
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMimeData>

#include "ControlPanel.h"
#include "ParametersPanel.h"
#include "RenderMenus.h"
#include "SetupFile.h"
#include "ViewWindow.h"

namespace {

constexpr const char* SetupFilter = "Vorlane setup (*.json);;All files (*)";

// The one local file a drag carries, or nothing.
std::optional<QString> DraggedFile(const QMimeData* Data) {
    if (!Data || !Data->hasUrls() || Data->urls().size() != 1 || !Data->urls().front().isLocalFile())
        return std::nullopt;
    return Data->urls().front().toLocalFile();
}

}  // namespace

void TControl_Panel::useFileDialogs() {
    askOpenSetupPath = [this](QWidget* parent) {
        return QFileDialog::getOpenFileName(parent, "Open Setup", Draw3D->lastFolder(), SetupFilter);
    };
    askSaveSetupPath = [this](QWidget* parent) {
        return QFileDialog::getSaveFileName(parent, "Save Setup", QDir(Draw3D->lastFolder()).filePath("surface.json"),
                                            SetupFilter);
    };
}

bool TControl_Panel::openSetup(const QString& Path) {
    TSetup setup;
    if (const auto failed = ReadSetupFile(QFile::encodeName(Path).toStdString(), setup)) {
        showBox(this, Title::Application, "The setup could not be opened.", QString::fromStdString(*failed));
        return false;
    }
    Draw3D->rememberFolder(Path);
    // The file's settings were checked as it was read.
    TRenderSettings settings = runSettings();
    ApplySetup(setup, settings);
    PanelTexts filled = texts();
    ApplySetup(setup, filled);
    for (const Field f : AllFields)
        replaceText(f, filled[f]);
    // The Parameters window keeps the letters' values, the menus the rest.
    parameters->setParameters(settings.Parameters);
    settings.Parameters = {};
    Draw3D->renderMenus().setSettings(settings);
    // The picture's size is the view window's client area: the window takes
    // the file's, as far as the window manager lets it.
    if (setup.Size) {
        Draw3D->resize(settings.Width, settings.Height);
        Draw3D->fitPictureToWindow();
    }
    // Whatever asked for the file (a dialog, a drag from another program),
    // the view window's keys work next.
    Draw3D->show();
    Draw3D->raise();
    Draw3D->activateWindow();
    Draw3D->setFocus(Qt::OtherFocusReason);
    run(RunShown::Growing);
    return true;
}

QString TControl_Panel::saveSetup(const QString& Path) const {
    const TSetup setup = SetupOf(texts(), runSettings());
    const auto failed = WriteFileSafely(QFile::encodeName(Path).toStdString(),
                                        [&](TByteSink& sink) { return WriteSetup(sink, setup); });
    return failed ? QString::fromStdString(*failed) : QString();
}

void TControl_Panel::openSetupAs() {
    const QString path = askOpenSetupPath(Draw3D.get());
    if (!path.isEmpty())
        openSetup(path);
}

// A name without a suffix becomes a .json file.
void TControl_Panel::saveSetupAs() {
    QString path = askSaveSetupPath(Draw3D.get());
    if (path.isEmpty())
        return;
    Draw3D->rememberFolder(path);
    if (QFileInfo(path).suffix().isEmpty())
        path += ".json";
    const QString failed = saveSetup(path);
    if (!failed.isEmpty())
        showBox(Draw3D.get(), Title::Application, QString("The setup could not be saved to %1: %2.").arg(path, failed));
}

// One local file dragged over the panel, a field or the view window is
// taken as a setup file; anything else (text dragged between fields) goes
// its usual way.
bool TControl_Panel::dropSetup(QEvent* event) {
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* drag = static_cast<QDragMoveEvent*>(event);
        if (!DraggedFile(drag->mimeData()))
            return false;
        drag->acceptProposedAction();
        return true;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        const std::optional<QString> file = DraggedFile(drop->mimeData());
        if (!file)
            return false;
        drop->acceptProposedAction();
        // Opened once the drop is done with, so the dragging program is not
        // kept waiting through the run.
        QMetaObject::invokeMethod(this, [this, path = *file] { openSetup(path); }, Qt::QueuedConnection);
        return true;
    }
    default:
        return false;
    }
}
