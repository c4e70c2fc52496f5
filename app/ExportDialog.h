// The Export… dialog: which kind of export (a picture at a size and
// smoothing of its own, a vector picture, a mesh, a turntable, an animated
// parameter), its format, its options and the file name.
#pragma once

#include <QDialog>

#include <optional>

#include "Exports.h"
#include "OutputFormat.h"
#include "Turntable.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class QStackedWidget;

// What the dialog asks for.
struct TExportRequest {
    TOutputFormat Format = TOutputFormat::Png;
    QString Path;
    int Width = 500, Height = 500, Smooth = 1;  // a picture's
    double MeshMillimetres = 0;                 // a mesh's largest extent; 0 keeps the surface's units
    double Thickness = 0;                       // its wall to print, millimetres; 0: none
    TThicken Thicken = TThicken::Both;          // the side the wall lies on
    bool Strict = false;                        // a warning of its printability report writes nothing
    int Frames = 72, FrameMs = 40;              // a turntable's
    bool FixedLight = false;                    // its light stays put while the eye turns
    // An animated parameter instead: the letter going From To (texts as a
    // number field takes them) over AnimationFrames, back again with
    // Bounce, the eye turning once around too with Turn.
    bool Animate = false;
    char Letter = 't';
    QString From = "0", To = "1";
    int AnimationFrames = 60;
    bool Bounce = false, Turn = false;
};

class TExportDialog : public QDialog {
    Q_OBJECT

public:
    // Starts from the picture's size and smoothing and from Folder.
    TExportDialog(QWidget* Parent, const TRenderSettings& Current, const QString& Folder);

    TExportRequest request() const;
    // Sets every control from Request, as a test or a remembered export would.
    void setRequest(const TExportRequest& Request);
    // The printability report of the last mesh exported, a finding a line.
    void setReport(const QString& Report);

private slots:
    void kindChosen();
    void formatChosen();
    void browse();

private:
    QComboBox* kind;
    QComboBox* format;
    QStackedWidget* options;
    QSpinBox *width, *height, *smooth;
    QDoubleSpinBox* millimetres;
    QDoubleSpinBox* thickness;
    QComboBox* thicken;
    QCheckBox* strict;
    QLabel* report;
    QSpinBox *frames, *frameMs;
    QCheckBox* fixedLight;
    QComboBox* letter;
    QLineEdit *from, *to;
    QSpinBox *animationFrames, *animationFrameMs;
    QCheckBox *bounce, *turn;
    QLineEdit* path;
};
