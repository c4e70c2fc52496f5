// The control panel's controls as it was designed: one table of every
// control in tab order, and the fonts that stand in for "MS Sans Serif".
#pragma once

#include <QFont>
#include <QString>

class QLineEdit;

enum class Kind { Button, Label, Edit };

struct ControlRow {
    const char* Name;
    Kind kind;
    int Left, Top, Width, Height;  // pixels, within the panel's client area
    const char* Caption;           // edit fields take their default text instead
    int FontHeight;                // character height in pixels; 0: the form's font
    // What a screen reader announces: the control's name and its meaning.
    const char* AccessibleName;
    const char* Description;
};

// Every control, in tab order.
inline constexpr ControlRow Controls[] = {
    {"Start_Button", Kind::Button, 228, 7, 39, 20, "Start", 0,
     "Start", "Draws the surface from the fields"},
    {"StaticText10", Kind::Label, 13, 7, 76, 20, "Perspective", 15,
     "Perspective", "Heading of the eye's angles and distance"},
    {"EditAlfa", Kind::Edit, 124, 33, 39, 21, nullptr, 0,
     "Horizontal angle", "Horizontal angle of the eye, degrees"},
    {"EditBeta", Kind::Edit, 124, 59, 39, 21, nullptr, 0,
     "Vertical angle", "Vertical angle of the eye, degrees, from -90 to 90"},
    {"StaticText14", Kind::Label, 271, 33, 39, 20, "Scale", 15,
     "Scale", "Heading of the window of the picture plane that is shown"},
    {"StaticText15", Kind::Label, 225, 59, 20, 20, "x =", 15,
     "x =", "Caption of the window's left and right edges"},
    {"StaticText16", Kind::Label, 225, 85, 21, 20, "y =", 15,
     "y =", "Caption of the window's bottom and top edges"},
    {"EditX1", Kind::Edit, 245, 59, 39, 21, nullptr, 0,
     "x left", "Left edge of the window shown, model units"},
    {"EditX2", Kind::Edit, 290, 59, 40, 21, nullptr, 0,
     "x right", "Right edge of the window shown, model units"},
    {"EditY1", Kind::Edit, 245, 85, 39, 21, nullptr, 0,
     "y bottom", "Bottom edge of the window shown, model units"},
    {"EditY2", Kind::Edit, 290, 85, 40, 21, nullptr, 0,
     "y top", "Top edge of the window shown, model units, derived from the other three edges and the picture's "
              "proportion"},
    {"Exit_Button", Kind::Button, 281, 7, 40, 20, "Exit", 0,
     "Exit", "Ends Vorlane at once"},
    {"StaticText1", Kind::Label, 225, 111, 111, 20, "Parameters Limits", 15,
     "Parameters Limits", "Heading of the limits of the parameters r and s"},
    {"EditR1", Kind::Edit, 245, 137, 39, 21, nullptr, 0,
     "r from", "Lower limit of the parameter r"},
    {"EditR2", Kind::Edit, 290, 137, 40, 21, nullptr, 0,
     "r to", "Upper limit of the parameter r"},
    {"EditS1", Kind::Edit, 245, 163, 39, 21, nullptr, 0,
     "s from", "Lower limit of the parameter s"},
    {"EditS2", Kind::Edit, 290, 163, 40, 21, nullptr, 0,
     "s to", "Upper limit of the parameter s"},
    {"StaticText2", Kind::Label, 225, 137, 15, 20, "r=", 15,
     "r=", "Caption of the limits of r"},
    {"StaticText3", Kind::Label, 225, 163, 18, 20, "s=", 15,
     "s=", "Caption of the limits of s"},
    {"StaticText4", Kind::Label, 13, 111, 39, 20, "x(r,s)=", 15,
     "x(r,s)=", "Caption of the x(r,s) formula"},
    {"EditRovX", Kind::Edit, 59, 111, 150, 21, nullptr, 0,
     "x(r,s) formula", "Formula for the x coordinate of the surface at the parameters r and s"},
    {"EditRovY", Kind::Edit, 59, 137, 150, 21, nullptr, 0,
     "y(r,s) formula", "Formula for the y coordinate of the surface at the parameters r and s"},
    {"EditRovZ", Kind::Edit, 59, 163, 150, 21, nullptr, 0,
     "z(r,s) formula", "Formula for the z coordinate of the surface at the parameters r and s"},
    {"StaticText5", Kind::Label, 13, 137, 40, 20, "y(r,s)=", 15,
     "y(r,s)=", "Caption of the y(r,s) formula"},
    {"StaticText6", Kind::Label, 13, 163, 39, 20, "z(r,s)=", 15,
     "z(r,s)=", "Caption of the z(r,s) formula"},
    {"StaticText7", Kind::Label, 13, 33, 93, 20, "Horizont. angle", 15,
     "Horizont. angle", "Caption of the horizontal angles of the eye and of the light"},
    {"StaticText8", Kind::Label, 13, 59, 86, 20, "Vertical angle", 15,
     "Vertical angle", "Caption of the vertical angles of the eye and of the light"},
    {"StaticText9", Kind::Label, 13, 85, 69, 20, "Center Dist", 15,
     "Center Dist", "Caption of the eye's distance"},
    {"EditD", Kind::Edit, 124, 85, 39, 21, nullptr, 0,
     "Center distance", "Distance of the eye from the origin, model units"},
    {"StaticText13", Kind::Label, 168, 8, 32, 20, "Light", 13,
     "Light", "Heading of the light's angles"},
    {"EditAlfaLight", Kind::Edit, 170, 33, 41, 21, nullptr, 0,
     "Light horizontal angle", "Horizontal angle of the light, degrees"},
    {"EditBetaLight", Kind::Edit, 170, 59, 41, 21, nullptr, 0,
     "Light vertical angle", "Vertical angle of the light, degrees"},
    {"StaticText23", Kind::Label, 349, 57, 32, 20, "Light", 15,
     "Light", "Caption of the strength of the light"},
    {"EditLight", Kind::Edit, 390, 57, 40, 21, nullptr, 0,
     "Light", "Strength of the light, 0 dim to 100 bright"},
    {"StaticText24", Kind::Label, 350, 83, 38, 20, "Shine", 15,
     "Shine", "Caption of how sharply the light falls off"},
    {"EditGloss", Kind::Edit, 390, 83, 40, 21, nullptr, 0,
     "Shine", "How sharply the light falls off away from the cells facing it, 0 matte to 200 sharp"},
    {"StaticText25", Kind::Label, 354, 109, 32, 20, "Disp", 15,
     "Disp", "Caption of the ambient grey"},
    {"EditDisp", Kind::Edit, 390, 109, 40, 21, nullptr, 0,
     "Disp", "Ambient grey of the cells the light does not reach, added to the lit ones, 0 to 255"},
};

// The form's font, which the buttons and the fields start from, pixels.
inline constexpr int FormFontHeight = 10;

// The panel's font at a pixel height, not scaled with the screen.
QFont PanelFont(int PixelHeight);
// The one pixel size of every label.
int LabelPixelSize();
// The pixel size of the fields' text, for a field of that height.
int FieldPixelSize(const QLineEdit& Field);
// A field's tooltip: its whole text.
QString FieldToolTip(const QString& Text);
