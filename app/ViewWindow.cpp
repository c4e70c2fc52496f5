#include "ViewWindow.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QWheelEvent>

#include <bit>
#include <cstring>
#include <utility>

#include "ColoringMenu.h"
#include "DecorationMenu.h"
#include "LookMenu.h"
#include "Examples.h"
#include "PictureFile.h"
#include "RenderMenus.h"
#include "Turning.h"

namespace {

// Rows First to Last of the surface (blue, green, red) into the shown copy
// (0xffRRGGBB each), which the raster paint engine copies to the screen
// without converting. In memory both keep blue, green, red in that order, the
// copy adding an alpha byte of 255: four pixels are three 32-bit words spread
// over four, twice as fast as a pixel at a time.
void ConvertRows(const TPixelRows& Rows, TRowBand Band, QImage& Shown) {
    static_assert(std::endian::native == std::endian::little, "a QRgb's bytes in memory are blue, green, red, alpha");
    constexpr QRgb Opaque = 0xff000000u;
    const std::int32_t width = Rows.Width();
    for (std::int32_t y = Band.First; y <= Band.Last; ++y) {
        const std::uint8_t* p = Rows.ScanLine(y);
        auto* q = reinterpret_cast<QRgb*>(Shown.scanLine(y));
        std::int32_t x = 0;
        for (; x + 4 <= width; x += 4, p += 12) {
            std::uint32_t w[3];
            std::memcpy(w, p, sizeof w);
            q[x] = Opaque | w[0];
            q[x + 1] = Opaque | w[0] >> 24 | w[1] << 8;
            q[x + 2] = Opaque | w[1] >> 16 | w[2] << 16;
            q[x + 3] = Opaque | w[2] >> 8;
        }
        for (; x < width; ++x, p += 3)
            q[x] = Opaque | static_cast<QRgb>(p[2]) << 16 | static_cast<QRgb>(p[1]) << 8 | p[0];
    }
}

}  // namespace

// The picture control: paints the surface at its own top-left corner,
// unscaled. Its parent panel clips what lies beyond the panel.
class TImageControl : public QWidget {
public:
    TImageControl(const TViewWindow& Window, QWidget* Parent) : QWidget(Parent), window(Window) {
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        QPainter painter(this);
        const QRect rect = event->rect();
        painter.drawImage(rect.topLeft(), window.shownPicture(), rect);
    }

private:
    const TViewWindow& window;
};

TViewWindow::TViewWindow(QWidget* parent) : QWidget(parent) {
    // Start-up sizes, places and names the window before it is first shown.
    setObjectName("Draw3D");
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
    setAutoFillBackground(true);

    setAccessibleName("Surface view");
    setAccessibleDescription("The picture of the surface: drag with the left button to turn it, turn the wheel to "
                             "zoom about the mouse, Shift and the wheel to bring the eye closer or further, F to "
                             "fit the surface into the picture; the right button opens the menu");

    panel = new QFrame(this);
    panel->setObjectName("Panel");
    panel->setAccessibleName("Picture frame");
    panel->setAccessibleDescription("The raised frame around the picture");
    panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    panel->setLineWidth(1);
    panel->setGeometry(0, 0, 500, 500);

    imageControl = new TImageControl(*this, panel);
    imageControl->setObjectName("Image");
    imageControl->setAccessibleName("Surface picture");
    imageControl->setAccessibleDescription("The surface drawn: light blue where a cell faces the eye, light orange "
                                           "where the eye sees its other side, grey where the light does not reach");
    imageControl->setGeometry(1, 1, 498, 498);
    imageControl->setToolTip("Drag to turn the surface\nWheel: zoom about the mouse\nShift+wheel: bring the eye "
                             "closer or further\nF: fit the surface into the picture\nRight button: the menu");

    folder = QDir::currentPath();
    askSavePath = [this](QWidget* parent) {
        return QFileDialog::getSaveFileName(parent, "Save Picture", QDir(folder).filePath("surface.png"),
                                            "PNG image (*.png);;BMP image (*.bmp);;PPM image (*.ppm)");
    };
    reportSaveError = [](QWidget* parent, const QString& text) {
        QMessageBox::critical(parent, Title::Application, text);
    };

    status = new QWidget(this);
    status->setObjectName("Status");
    status->setAccessibleName("Status");
    status->setAccessibleDescription("A long drawing's progress, and how to stop it");
    status->setAutoFillBackground(true);
    auto* strip = new QHBoxLayout(status);
    strip->setContentsMargins(4, 2, 4, 2);
    progress = new QProgressBar(status);
    progress->setObjectName("Progress");
    progress->setAccessibleName("Drawing progress");
    progress->setAccessibleDescription("How much of the surface is drawn");
    progress->setRange(0, 1000);
    progress->setTextVisible(false);
    strip->addWidget(progress, 1);
    auto* stopHint = new QLabel("Esc: Stop", status);
    stopHint->setObjectName("StopHint");
    stopHint->setAccessibleName("Esc: Stop");
    stopHint->setAccessibleDescription("Esc, or Start (reading Stop meanwhile), stops the drawing");
    strip->addWidget(stopHint);
    status->hide();

    auto* save = new QAction("Save Picture…", this);
    save->setObjectName("SavePicture");
    save->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    save->setShortcutContext(Qt::ApplicationShortcut);  // from the panel too
    connect(save, &QAction::triggered, this, &TViewWindow::savePictureAs);
    addAction(save);
    saveAction = save;

    auto* examples = new QMenu("Examples", this);
    examples->setObjectName("Examples");
    examples->setAccessibleName("Examples");
    examples->setAccessibleDescription("Classic surfaces to fill in and draw");
    for (const TExample& example : Examples())
        examples->addAction(QString::fromUtf8(example.Title))->setData(QString::fromUtf8(example.Name));
    connect(examples, &QMenu::triggered, this,
            [this](QAction* chosen) { emit exampleChosen(chosen->data().toString()); });
    addAction(examples->menuAction());

    menus = new TRenderMenus(this);
    auto* separator = new QAction(this);
    separator->setSeparator(true);
    addAction(separator);
    decorations = new TDecorationMenu(this, *menus);
    coloring = new TColoringMenu(this, *menus);
    look = new TLookMenu(this, *menus);
    for (QMenu* settings : {menus->quality(), menus->grid(), menus->undefinedPoints(), coloring->menu(), look->menu(),
                            decorations->menu()})
        addAction(settings->menuAction());
    setContextMenuPolicy(Qt::ActionsContextMenu);

    // The picture is the client area's size, from 16 x 16 pixels up; a
    // resized window keeps the classic start-up size and place.
    setMinimumSize(TRenderSettings::MinSide, TRenderSettings::MinSide);
    setMaximumSize(TRenderSettings::MaxSide, TRenderSettings::MaxSide);
    resizePause.setSingleShot(true);
    resizePause.setInterval(ResizePauseMs);
    connect(&resizePause, &QTimer::timeout, this, [this] {
        if (const std::optional<QSize> old = fitPictureToWindow())
            emit pictureResized(*old);
    });
}

TViewWindow::~TViewWindow() = default;

void TViewWindow::SetViewSize(int Width, int Height) {
    if (releasePicture)
        releasePicture();
    panel->resize(Width, Height);
    draw3D.SetViewSize(Width, Height);
    // The image wraps the surface's rows where they are; it stays valid
    // until the surface is sized again, which only happens here. Read-only,
    // so nothing on the window side can write into the surface.
    image = QImage(std::as_const(draw3D).ScanLine(0), draw3D.ViewWidth(), draw3D.ViewHeight(), draw3D.BytesPerLine(),
                   QImage::Format_BGR888);
    shown = QImage(Width, Height, QImage::Format_RGB32);
    ConvertRows(draw3D.Pixels(), draw3D.Pixels().TakeWrittenRows(), shown);
    imageControl->resize(Width, Height);
    imageControl->show();
    menus->setPictureSize(Width, Height);
}

std::optional<QSize> TViewWindow::fitPictureToWindow() {
    const QSize old(draw3D.ViewWidth(), draw3D.ViewHeight());
    if (size() == old)
        return std::nullopt;
    SetViewSize(width(), height());
    return old;
}

const TRenderSettings& TViewWindow::renderSettings() const { return menus->settings(); }

// The raised panel follows the client area as it changes; the picture
// waits for resizing to pause.
void TViewWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    panel->setGeometry(rect());
    placeStatus();
    if (size() != QSize(draw3D.ViewWidth(), draw3D.ViewHeight()))
        resizePause.start();
}

void TViewWindow::setDrawing(bool On) { saveAction->setEnabled(!On); }

void TViewWindow::placeStatus() {
    const int height = status->sizeHint().height();
    status->setGeometry(0, this->height() - height, width(), height);
}

void TViewWindow::showProgress(double Done) {
    progress->setValue(static_cast<int>(Done * 1000));
    if (status->isHidden()) {
        placeStatus();
        status->show();
        status->raise();
    }
}

void TViewWindow::hideProgress() { status->hide(); }

void TViewWindow::repaintPicture() {
    const TRowBand band = draw3D.Pixels().TakeWrittenRows();
    if (band.Empty())
        return;
    ConvertRows(draw3D.Pixels(), band, shown);
    imageControl->repaint(0, band.First, shown.width(), band.Last - band.First + 1);
}

QString TViewWindow::savePicture(const QString& Path) const {
    // The name as the file system's bytes, as vorlane-render takes it.
    const std::string path = QFile::encodeName(Path).toStdString();
    const TOutputFormat format = PictureFormatOfName(path).value_or(TOutputFormat::Png);
    const std::optional<std::string> failed = WritePictureFile(path, draw3D.Pixels(), format);
    return failed ? QString::fromStdString(*failed) : QString();
}

void TViewWindow::rememberFolder(const QString& FilePath) { folder = QFileInfo(FilePath).absolutePath(); }

// A name without a suffix becomes a PNG; a suffix the writers do not know
// (".jpg") is refused rather than given another format's bytes.
void TViewWindow::savePictureAs() {
    QString path = askSavePath(this);
    if (path.isEmpty())
        return;
    rememberFolder(path);
    const QString suffix = QFileInfo(path).suffix();
    if (suffix.isEmpty())
        path += ".png";
    else if (!PictureFormatOfName(QFile::encodeName(path).toStdString()))
        return reportSaveError(this, QString("The picture could not be saved to %1: a picture's name must end in %2.")
                                         .arg(path, QString::fromUtf8(PictureSuffixes())));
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
// Some window systems turn a wheel with Shift held into a sideways one.
void TViewWindow::wheelEvent(QWheelEvent* event) {
    const bool shifted = event->modifiers() & Qt::ShiftModifier;
    if (shifted != wheelShifted)
        wheelEighths = 0;
    wheelShifted = shifted;
    const QPoint delta = event->angleDelta();
    const long long eighths = static_cast<long long>(wheelEighths) + (shifted && delta.y() == 0 ? delta.x() : delta.y());
    const int notches = static_cast<int>(eighths / EighthsPerNotch);
    wheelEighths = static_cast<int>(eighths % EighthsPerNotch);
    if (notches == 0)
        return;
    if (shifted)
        return emit zoomed(notches);
    // The pixel under the mouse, at its centre.
    emit scaled(notches, event->position() - QPointF(imageControl->mapTo(this, QPoint(0, 0))) + QPointF(0.5, 0.5));
}
