// The surface run behind the Start button: read the panel's texts, clear the
// picture, set up the view, compile the three formulas, sample the grid into
// QuadBuffer, sort it farthest first, then shade and paint every cell. Plain
// C++: whatever shows the picture and the messages is a RunHost.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "Draw3D.h"

// One sampled cell: corners P0..P3 walk once around it; Depth is the squared
// distance from the eye to P0 alone, the sort key.
struct TQuad {
    TVector P0, P1, P2, P3;
    double Depth = 0;
};

inline constexpr std::int32_t QuadCapacity = 50001;
// Lives for the whole process and is refilled from index 0 by every run.
extern std::array<TQuad, QuadCapacity> QuadBuffer;

// The panel's number and formula fields, in the order the run reads them.
enum class Field : int {
    X1, X2, Y1, Y2, R1, R2, S1, S2, RovX, RovY, RovZ,
    Alfa, Beta, AlfaLight, BetaLight, D, Light, Gloss, Disp,
};
inline constexpr int FieldCount = 19;
using PanelTexts = std::array<std::string, FieldCount>;

// Control names of the fields, indexed by Field.
inline constexpr std::array<const char*, FieldCount> FieldNames = {
    "EditX1", "EditX2", "EditY1", "EditY2", "EditR1", "EditR2", "EditS1", "EditS2",
    "EditRovX", "EditRovY", "EditRovZ", "EditAlfa", "EditBeta", "EditAlfaLight",
    "EditBetaLight", "EditD", "EditLight", "EditGloss", "EditDisp",
};

// The panel's defaults: the lower half of a torus with radii 4 and 2, seen
// from 15 units away.
inline constexpr std::array<const char*, FieldCount> FieldDefaults = {
    "-7", "7", "-7", "7", "0", "6.28", "3.14", "6.28",
    "sin(r)*(4+2*cos(s))", "cos(r)*(4+2*cos(s))", "2*sin(s)",
    "30", "25", "60", "30", "15", "50", "50", "50",
};

PanelTexts DefaultPanelTexts();

inline std::string_view FieldName(Field f) { return FieldNames[static_cast<int>(f)]; }

namespace Msg {
inline const std::string BadLimits = "Nepřípustné meze parametrů";
}

// Colours, red, green, blue.
inline constexpr TColor FrontColor{143, 235, 255};  // light blue: the normal faces the eye
inline constexpr TColor BackColor{255, 188, 112};   // light orange: every other cell

// What a run needs from the outside world.
class RunHost {
public:
    virtual ~RunHost() = default;
    virtual void ShowView() = 0;     // make the view window visible
    virtual void RepaintView() = 0;  // show the surface's current pixels now
    // An error box with a single OK button. For "Chybne cislo" from a
    // number field, BadField names that field.
    virtual void ShowError(const std::string& Message, std::optional<Field> BadField) = 0;
    // A floating-point fault: its text with a full stop appended.
    virtual void ShowFault(const std::string& Text) = 0;
};

// A number field: optional blanks around an optional sign, digits with at
// most one decimal point ("." or ","), an optional exponent, optional
// trailing blanks. Converted in extended precision. Nothing when the text
// is not such a number; a magnitude beyond the extended range raises the
// overflow fault.
std::optional<Extended> ReadNumberField(std::string_view Text);

// The top edge that keeps the window's rectangle in the proportion of a
// ClientWidth x ClientHeight view, as the text the panel shows ("7.00"):
// Y2 = h (X2 - X1) / w + Y1, two decimals, at least four characters.
// Nothing when a field is not a number or the value cannot be formed.
std::optional<std::string> DeriveY2Text(std::string_view X1, std::string_view X2, std::string_view Y1,
                                        int ClientWidth, int ClientHeight);

// The 40-bit significand form of the window and parameter limits: rounded
// to nearest, ties away from zero; overflow at 2^127, 0 below 2^-128.
double RoundTo40Bits(Extended v);

// Coefficients read from the panel for one run.
struct TLighting {
    double Light = 0;  // typed Light + 10: gain of the light term
    double Gloss = 0;  // typed Shine + 10: sharpness of the light term
    double Disp = 0;   // the ambient term
};

struct TRunParameters {
    std::string FormulaX, FormulaY, FormulaZ;
    double Alfa = 0, Beta = 0;  // view angles, degrees
    TLighting Lighting;
};

// Reads every field, in the panel's order, into the view state and Params.
// Returns the first number field that does not hold a number.
std::optional<Field> ReadParameters(TDraw3D& View, const PanelTexts& Texts, TRunParameters& Params);

// dR and dS: 80 steps of r and 20 of s between the limits.
void SetSteps(TDraw3D& View);

// The run's set-up after reading the fields: the picture cleared to white,
// the window mapping, the eye and projection, the light, the steps.
void SetUpView(TDraw3D& View, const TRunParameters& Params);

// Samples the grid into QuadBuffer and returns the number of cells, or 0
// with the first evaluation message (or "Nepřípustné meze parametrů" when
// the steps cannot cover the limits within the buffer) in Message.
std::int32_t SampleSurface(TDraw3D& View, const TPostfixProgram& ProgramX, const TPostfixProgram& ProgramY,
                           const TPostfixProgram& ProgramZ, std::string& Message);

// Sorts QuadBuffer[Lo..Hi] in place by ascending Depth.
void SortQuads(std::int32_t Lo, std::int32_t Hi);

// Chooses the cell's colour into View.ColorR/G/B: facing colour, light term.
void ShadeCell(TDraw3D& View, const TQuad& Cell, const TLighting& Lighting);

// Shades the cell and paints its two triangles, P0 P1 P2 and P2 P3 P0.
void PaintCell(TDraw3D& View, const TQuad& Cell, const TLighting& Lighting);

// One press of Start.
void Plocha(TDraw3D& View, const PanelTexts& Texts, RunHost& Host);
