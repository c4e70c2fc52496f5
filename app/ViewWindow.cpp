#include "ViewWindow.h"

#include <QAction>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <utility>

#include "Examples.h"
#include "PictureFile.h"
#include "Turning.h"

// The picture control: paints the surface at its own top-left corner,
// unscaled. Its parent panel clips what lies beyond the panel.
class TImageControl : public QWidget {
public:
    TImageControl(const QImage& Image, QWidget* Parent) : QWidget(Parent), image(Image) {
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.drawImage(0, 0, image);
    }

private:
    const QImage& image;
};

TViewWindow::TViewWindow(QWidget* parent) : QWidget(parent) {
    // Start-up sizes, places and names the window before it is first shown.
    setObjectName("Draw3D");
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
    setAutoFillBackground(true);

    panel = new QFrame(this);
    panel->setObjectName("Panel");
    panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    panel->setLineWidth(1);
    panel->setGeometry(0, 0, 500, 500);

    imageControl = new TImageControl(image, panel);
    imageControl->setObjectName("Image");
    imageControl->setGeometry(1, 1, 498, 498);

    askSavePath = [](QWidget* parent) {
        return QFileDialog::getSaveFileName(parent, "Save Picture", "surface.png",
                                            "PNG image (*.png);;BMP image (*.bmp)");
    };
    reportSaveError = [](QWidget* parent, const QString& text) {
        QMessageBox::critical(parent, Title::Application, text);
    };

    auto* save = new QAction("Save Picture…", this);
    save->setObjectName("SavePicture");
    save->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    connect(save, &QAction::triggered, this, &TViewWindow::savePictureAs);
    addAction(save);

    auto* examples = new QMenu("Examples", this);
    examples->setObjectName("Examples");
    for (const TExample& example : Examples())
        examples->addAction(QString::fromUtf8(example.Title))->setData(QString::fromUtf8(example.Name));
    connect(examples, &QMenu::triggered, this,
            [this](QAction* chosen) { emit exampleChosen(chosen->data().toString()); });
    addAction(examples->menuAction());
    setContextMenuPolicy(Qt::ActionsContextMenu);
}

TViewWindow::~TViewWindow() = default;

void TViewWindow::SetViewSize(int Width, int Height) {
    panel->resize(Width, Height);
    draw3D.SetViewSize(Width, Height);
    // The image wraps the surface's rows where they are; it stays valid
    // until the surface is sized again, which only happens here. Read-only,
    // so nothing on the window side can write into the surface.
    image = QImage(std::as_const(draw3D).ScanLine(0), draw3D.ViewWidth(), draw3D.ViewHeight(), draw3D.BytesPerLine(),
                   QImage::Format_BGR888);
    imageControl->resize(Width, Height);
    imageControl->show();
}

void TViewWindow::repaintPicture() { imageControl->repaint(); }

QString TViewWindow::savePicture(const QString& Path) const {
    // The name as the file system's bytes, as vorlane-render takes it.
    const std::string path = QFile::encodeName(Path).toStdString();
    const TPictureFormat format = PictureFormatOfName(path).value_or(TPictureFormat::Png);
    const std::optional<std::string> failed = WritePictureFile(path, draw3D.Pixels(), format);
    return failed ? QString::fromStdString(*failed) : QString();
}

void TViewWindow::savePictureAs() {
    QString path = askSavePath(this);
    if (path.isEmpty())
        return;
    if (QFileInfo(path).suffix().isEmpty())
        path += ".png";
    const QString failed = savePicture(path);
    if (!failed.isEmpty())
        reportSaveError(this, QString("The picture could not be saved to %1: %2.").arg(path, failed));
}

// Mouse events on the picture reach the window: the picture control and its
// panel take none of them.
void TViewWindow::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    turning = true;
    pressPos = event->position().toPoint();
    emit turnStarted();
}

void TViewWindow::mouseMoveEvent(QMouseEvent* event) {
    // A release that went elsewhere (to a box shown meanwhile) ends the drag too.
    if (turning && !(event->buttons() & Qt::LeftButton))
        turning = false;
    if (turning)
        emit turned(event->position().toPoint() - pressPos);
}

void TViewWindow::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        turning = false;
    QWidget::mouseReleaseEvent(event);
}

// High-resolution wheels report parts of a notch; they add up to whole ones.
void TViewWindow::wheelEvent(QWheelEvent* event) {
    const long long eighths = static_cast<long long>(wheelEighths) + event->angleDelta().y();
    const int notches = static_cast<int>(eighths / EighthsPerNotch);
    wheelEighths = static_cast<int>(eighths % EighthsPerNotch);
    if (notches != 0)
        emit zoomed(notches);
}
