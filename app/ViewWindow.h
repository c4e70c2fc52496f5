// The view window: shows the engine's pixel surface unscaled, one pixel in
// from the corner of a raised one-pixel panel that clips it.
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

    // Writes the surface's pixels to Path: BMP for a ".bmp" name, PNG
    // otherwise. False when the file could not be written.
    bool savePicture(const QString& Path) const;

    // Asks where to save the picture; an empty answer cancels. Tests
    // replace it, the program asks with a file dialog.
    std::function<QString(QWidget* Parent)> askSavePath;
    // Reports a picture that could not be saved.
    std::function<void(QWidget* Parent, const QString& Text)> reportSaveError;

public slots:
    void savePictureAs();

private:
    TDraw3D draw3D;
    QImage image;
    QFrame* panel;
    TImageControl* imageControl;
};
