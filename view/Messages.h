// Every text the program shows: the formula engine's messages, the run's,
// the floating-point fault texts and the window titles. Messages are UTF-8;
// translation and compilation write theirs without diacritics, the
// evaluation's carry them.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace Msg {
// Translation and compilation.
inline const std::string BadExpression = "Chybny vyraz";
inline const std::string BadNumber = "Chybne cislo";
// Evaluation.
inline const std::string EvalBadExpression = "Chybný výraz";
inline const std::string DivisionByZero = "Dělení nulou";
inline const std::string BadPowerBase = "Nepřípustný základ reálné mocniny";
inline const std::string BadLogArgument = "Nepřípustný argument logaritmu";
inline const std::string UndefinedTangent = "Nedefinovaný tangens";
inline const std::string NegativeSqrt = "Záporný argument odmocniny";
inline const std::string BadArcSin = "Nepřípustný argument arcsin";
inline const std::string BadArcCos = "Nepřípustný argument arccos";
inline const std::string BadFactorial = "Nepřípustný argument faktoriálu";
// The run: steps that cannot cover the limits.
inline const std::string BadLimits = "Nepřípustné meze parametrů";
}  // namespace Msg

// Every text an error box of the run can show.
inline const std::array<const std::string*, 12> AllMessages = {
    &Msg::BadExpression, &Msg::BadNumber, &Msg::EvalBadExpression, &Msg::DivisionByZero,
    &Msg::BadPowerBase, &Msg::BadLogArgument, &Msg::UndefinedTangent, &Msg::NegativeSqrt,
    &Msg::BadArcSin, &Msg::BadArcCos, &Msg::BadFactorial, &Msg::BadLimits,
};

inline bool IsMessage(std::string_view Text) {
    for (const std::string* m : AllMessages)
        if (Text == *m) return true;
    return false;
}

// The floating-point faults, as the fault box shows them with a full stop.
namespace FaultText {
inline constexpr const char* DivByZero = "Floating point division by zero";
inline constexpr const char* Invalid = "Invalid floating point operation";
inline constexpr const char* Overflow = "Floating point overflow";
}  // namespace FaultText

inline constexpr std::array<std::string_view, 3> AllFaultTexts = {FaultText::DivByZero, FaultText::Invalid,
                                                                  FaultText::Overflow};

inline bool IsFaultText(std::string_view Text) {
    for (const std::string_view f : AllFaultTexts)
        if (Text == f) return true;
    return false;
}

// Render settings that cannot be taken, and a run that would not fit in
// memory; the offending text follows in quotes where there is one.
namespace SettingMsg {
inline const std::string BadSize = "The picture size must be WIDTHxHEIGHT, each from 16 to 8192";
inline const std::string BadGrid = "The grid must be COLUMNSxCELLS, each from 1 to 2000";
inline const std::string BadDepth = "The depth must be painter or exact";
inline const std::string BadSmooth = "The smoothing must be 1, 2, 3 or 4";
inline const std::string BadUndefined = "Undefined points must be stop or skip";
// The decorations: on or off, numbers, and texts ("The title must be ...").
inline const std::string BadBox = "The box must be on or off";
inline const std::string BadAxes = "The axes must be on or off";
inline const std::string BadColorBar = "The colour bar must be on or off";
inline const std::string BadTicks = "The ticks must be a number from 2 to 20, or auto";
inline const std::string BadFontSize = "The font size must be a number of points from 1 to 1000, or auto";
inline const std::string BadText = " must be UTF-8 text without control characters, at most 1000 bytes";
inline const std::string EmptyFont = "The font family must not be empty";
// The colouring.
inline const std::string BadColorBy =
    "The colouring must be classic, height, r, s or a formula c(r,s) of at most 1000 bytes";
inline const std::string BadColorMap =
    "The colour map must be viridis, cividis, magma, plasma, inferno, gray or coolwarm";
inline const std::string BadColorRange = "The colour range must be auto or LO,HI with LO below HI";
inline const std::string BadShade = "The shading by the light must be on or off";
inline const std::string BadFrontColor = "The front colour must be #RRGGBB or a CSS colour name";
inline const std::string BadBackColor = "The back colour must be #RRGGBB or a CSS colour name";
// The parameters K N T X Y Z ("The value of t must be ...").
inline const std::string BadParameterLetter = "A parameter is one of the letters k, n, t, x, y and z";
inline const std::string SampledLetter =
    "r and s are the surface's own parameters, stepped between its limits: values are set for k, n, t, x, y and z";
inline const std::string BadParameterValue = " must be a number or a constant formula such as pi/4";
inline const std::string BadAssignment = "A parameter is set as LETTER=VALUE, such as t=0.5";
// The surface's look: mesh lines, style, shading, opacity.
inline const std::string BadMeshLines =
    "The mesh lines must be R,S: lines of constant r and of constant s, each from 0 to 1000";
inline const std::string BadMeshColor = "The mesh lines' colour must be #RRGGBB or a CSS colour name";
inline const std::string BadMeshWidth = "The mesh lines' width must be a number of pixels from 0.1 to 100, or auto";
inline const std::string BadStyle = "The style must be surface or lines";
inline const std::string BadShading = "The shading must be flat or smooth";
inline const std::string BadOpacity = "The opacity must be a number from 0.05 to 1";
inline const std::string SmoothNeedsExact =
    "Smooth shading needs exact depth: the normals are interpolated across each triangle at every pixel, "
    "which the painter does not do (choose exact depth or smoothing)";
inline const std::string SmoothNotYet = "Smooth shading is not drawn yet: choose flat shading";
inline const std::string ExactOpacityNotYet =
    "An opacity below 1 is drawn only by the painter yet: choose painter depth without smoothing, or opacity 1";
// A mesh for printing.
inline const std::string BadThickness = "The thickness must be a number of millimetres above 0, at most 1000, or off";
inline const std::string BadThicken = "The side to thicken must be both, out or in";
inline const std::string BadStrict = "Strict must be on or off";
// Followed by the sizes: "(needs 812 MiB, 640 MiB available)".
inline const std::string NoMemory = "Not enough memory for this picture size, smoothing and grid";
}  // namespace SettingMsg

// Window titles.
namespace Title {
inline constexpr const char* Application = "Vorlane";  // the program, and the fault box
inline constexpr const char* Panel = "Control Panel";
inline constexpr const char* View = "Vorlane - Light and Gloss";
inline constexpr const char* ErrorBox = "Error";
}  // namespace Title
