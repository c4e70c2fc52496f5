// Turning and zooming the view from the mouse: the arithmetic on the panel's
// angle and distance fields. Plain C++, so the window code only moves texts.
#pragma once

#include <optional>
#include <string>
#include <string_view>

inline constexpr double DegreesPerPixel = 0.5;
inline constexpr double ZoomFactor = 1.1;   // distance factor per wheel notch
inline constexpr double MinDistance = 0.1;  // the wheel never brings the eye closer
inline constexpr int EighthsPerNotch = 120; // wheel rotation in eighths of a degree

// The double a run reads from a number field; nothing when the text is not
// a number or its value lies beyond the double range.
std::optional<double> FieldValue(std::string_view Text);

// The shortest text that reads back as Value, with "." as the point and no
// dependence on the C locale: "20", "35.5", "13.636363636363635".
std::string ShortestText(double Value);

// Value rounded to Digits significant digits, in the shortest text that
// reads back as the rounded value: "13.6", "1100", "3.14", "1e+20".
std::string RoundedText(double Value, int Digits);

// The horizontal angle of frame Frame (from 0) of a turntable of Frames
// frames starting at the angle Alfa holds, as the text of its field: the
// shortest text of Alfa + Frame * 360 / Frames as a double. Nothing when
// Alfa is not a number.
std::optional<std::string> TurntableAngleText(std::string_view Alfa, int Frame, int Frames);

struct TViewAngles {
    double Alfa = 0, Beta = 0;  // horizontal and vertical angle, degrees
};

// The angles after the mouse moved (Dx, Dy) pixels from where it was pressed
// with the angles AtPress. The surface follows the mouse: right lowers the
// horizontal angle, down raises the vertical one, which stays in -90..90
// (a vertical angle beyond that range at the press counts from its end).
TViewAngles TurnedAngles(TViewAngles AtPress, int Dx, int Dy);

// The angles as the fields show them after a drag: each rounded to half a
// degree, the horizontal one brought into -180..180 (-180 shows as 180).
TViewAngles ReadableAngles(TViewAngles Angles);

// The distance as its field shows it after the wheel: three significant
// digits ("13.6").
inline constexpr int DistanceDigits = 3;

// The distance after Notches wheel notches, positive towards the surface:
// divided by ZoomFactor per notch, multiplied per notch back, never below
// MinDistance. A distance that would leave the double range stays as it is.
double ZoomedDistance(double D, int Notches);
