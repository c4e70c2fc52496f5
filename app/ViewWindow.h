// The view window: shows the engine's pixel surface unscaled, one pixel in
// from the corner of a raised one-pixel panel that clips it, through a copy
// in the screen's format that each repaint updates over the rows written.
// The panel follows the window's client area at once; the surface follows
// it once resizing pauses. Dragging with the left button, the wheel, the
// choice of an example and of the render settings are passed on as signals;
// the panel, which owns the fields and the run, decides what they do.
#pragma once

#include <QImage>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <optional>

#include "Draw3D.h"
#include "Settings.h"

class QFrame;
class QProgressBar;
class TImageControl;
class TDecorationMenu;
class TColoringMenu;
class TLookMenu;
class TRenderMenus;

class TViewWindow : public QWidget {
    Q_OBJECT

public:
    explicit TViewWindow(QWidget* parent = nullptr);
    ~TViewWindow() override;

    // All view state and the pixel surface the run paints into.
    TDraw3D& view() { return draw3D; }
    const TDraw3D& view() const { return draw3D; }

    // Sizes the panel, the picture control and the surface to Width x Height.
    void SetViewSize(int Width, int Height);

    // Sizes the surface to the client area when they differ (a new surface:
    // every byte 0). The size it had when it did.
    std::optional<QSize> fitPictureToWindow();

    // The render settings the context menu shows; their picture size is the
    // surface's.
    TRenderMenus& renderMenus() const { return *menus; }
    // The Axes and Labels submenu, whose choices go to the render settings.
    TDecorationMenu& decorationMenu() const { return *decorations; }
    TColoringMenu& coloringMenu() const { return *coloring; }
    TLookMenu& lookMenu() const { return *look; }
    const TRenderSettings& renderSettings() const;

    // The surface's rows as an image: the same memory, not a copy.
    const QImage& picture() const { return image; }
    // What the window shows: a copy of the surface in the screen's 32-bit
    // format, brought up to date over the rows written since the last repaint.
    const QImage& shownPicture() const { return shown; }

    // Shows the surface's current pixels now, without an event loop turn:
    // converts the rows written since the last repaint into the shown copy
    // and paints those rows only. Nothing is painted when none were written.
    void repaintPicture();

    // Writes the surface's pixels to Path with vorlane-render's writers and
    // its safe writing: BMP or PPM for a ".bmp" or ".ppm" name, PNG
    // otherwise. Empty when saved, else the reason ("No space left on
    // device"); a failed save leaves an existing file as it was.
    QString savePicture(const QString& Path) const;

    // The folder of the file last saved or opened while the program runs,
    // where the file dialogs start; the working folder before any.
    QString lastFolder() const { return folder; }
    void rememberFolder(const QString& FilePath);

    // Asks where to save the picture; an empty answer cancels. Tests
    // replace it, the program asks with a file dialog.
    std::function<QString(QWidget* Parent)> askSavePath;
    // Reports a picture that could not be saved.
    std::function<void(QWidget* Parent, const QString& Text)> reportSaveError;

    // Ignores the rest of the current drag: further moves are not passed on
    // until the left button is pressed again.
    void stopTurning() { turning = false; }

    // Called before the surface is sized anew (its memory goes): whatever
    // paints into it stops first.
    std::function<void()> releasePicture;
    // While a run paints into the surface on its own thread, the picture
    // is not saved (Save Picture… is disabled).
    void setDrawing(bool On);

    // The status strip along the window's foot, over the picture, shows a
    // long run's progress (Done from 0 to 1) and how to stop it; hidden
    // while there is nothing to show.
    void showProgress(double Done);
    void hideProgress();
    QWidget* statusStrip() const { return status; }

public slots:
    void savePictureAs();

signals:
    // The left button went down: a drag begins.
    void turnStarted();
    // The mouse moved with the button held, Offset pixels from the press.
    void turned(QPoint Offset);
    // The wheel turned whole notches with Shift held, positive away from
    // the user: the eye's distance.
    void zoomed(int Notches);
    // The wheel turned whole notches, positive away from the user, with the
    // mouse At the picture's pixel position: the window zooms about it.
    void scaled(int Notches, QPointF At);
    // An entry of the context menu's Examples was chosen: the example's Name.
    void exampleChosen(const QString& Name);
    // Resizing paused and the surface took the client area's new size; it
    // was Old before.
    void pictureResized(QSize Old);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    TDraw3D draw3D;
    QImage image;
    QImage shown;
    QFrame* panel;
    TImageControl* imageControl;
    QWidget* status;
    QProgressBar* progress;
    QAction* saveAction;
    void placeStatus();
    TRenderMenus* menus;
    TDecorationMenu* decorations;
    TColoringMenu* coloring;
    TLookMenu* look;
    // Resizing pauses when no resize came for this long: the surface is
    // sized and the picture drawn again only then.
    static constexpr int ResizePauseMs = 200;
    QTimer resizePause;
    QString folder;
    bool turning = false;
    QPoint pressPos;
    int wheelEighths = 0;  // rotation not yet a whole notch, eighths of a degree
    bool wheelShifted = false;  // whether that rotation came with Shift
};
