// The view window: shows the engine's pixel surface unscaled, one pixel in
// from the corner of a raised one-pixel panel that clips it. Dragging with
// the left button, the wheel and the choice of an example are passed on as
// signals; the panel, which owns the fields and the run, decides what they do.
#pragma once

#include <QImage>
#include <QWidget>

#include <functional>

#include "Draw3D.h"

class QFrame;
class TImageControl;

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

    // The surface's rows as an image: the same memory, not a copy.
    const QImage& picture() const { return image; }

    // Paints the surface's current pixels now, without an event loop turn.
    void repaintPicture();

    // Writes the surface's pixels to Path with vorlane-render's writers and
    // its safe writing: BMP or PPM for a ".bmp" or ".ppm" name, PNG
    // otherwise. Empty when saved, else the reason ("No space left on
    // device"); a failed save leaves an existing file as it was.
    QString savePicture(const QString& Path) const;

    // Asks where to save the picture; an empty answer cancels. Tests
    // replace it, the program asks with a file dialog.
    std::function<QString(QWidget* Parent)> askSavePath;
    // Reports a picture that could not be saved.
    std::function<void(QWidget* Parent, const QString& Text)> reportSaveError;

    // Ignores the rest of the current drag: further moves are not passed on
    // until the left button is pressed again.
    void stopTurning() { turning = false; }

public slots:
    void savePictureAs();

signals:
    // The left button went down: a drag begins.
    void turnStarted();
    // The mouse moved with the button held, Offset pixels from the press.
    void turned(QPoint Offset);
    // The wheel turned whole notches, positive away from the user.
    void zoomed(int Notches);
    // An entry of the context menu's Examples was chosen: the example's Name.
    void exampleChosen(const QString& Name);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    TDraw3D draw3D;
    QImage image;
    QFrame* panel;
    TImageControl* imageControl;
    bool turning = false;
    QPoint pressPos;
    int wheelEighths = 0;  // rotation not yet a whole notch, eighths of a degree
};
