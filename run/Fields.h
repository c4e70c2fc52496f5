// The panel's fields: their names, defaults and order, the texts a run
// reads, and the reading of a number field.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "Extended.h"

// The panel's number and formula fields, in the order the run reads them.
enum class Field : int {
    X1, X2, Y1, Y2, R1, R2, S1, S2, RovX, RovY, RovZ,
    Alfa, Beta, AlfaLight, BetaLight, D, Light, Gloss, Disp,
};
inline constexpr int FieldCount = 19;

// Every field, in reading order.
inline constexpr std::array<Field, FieldCount> AllFields = {
    Field::X1, Field::X2, Field::Y1, Field::Y2, Field::R1, Field::R2, Field::S1,
    Field::S2, Field::RovX, Field::RovY, Field::RovZ, Field::Alfa, Field::Beta, Field::AlfaLight,
    Field::BetaLight, Field::D, Field::Light, Field::Gloss, Field::Disp,
};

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

// What each field is called in messages, after the panel's captions.
inline constexpr std::array<const char*, FieldCount> FieldCaptions = {
    "x left", "x right", "y bottom", "y top", "r from", "r to", "s from", "s to",
    "x(r,s)", "y(r,s)", "z(r,s)", "Horizont. angle", "Vertical angle", "the light's horizontal angle",
    "the light's vertical angle", "Center Dist", "Light", "Shine", "Disp",
};

inline constexpr int IndexOf(Field f) { return static_cast<int>(f); }
inline std::string_view FieldCaption(Field f) { return FieldCaptions[IndexOf(f)]; }
inline std::string_view FieldName(Field f) { return FieldNames[IndexOf(f)]; }
inline std::string_view FieldDefault(Field f) { return FieldDefaults[IndexOf(f)]; }

// The field of that control name, or nothing.
std::optional<Field> FieldNamed(std::string_view Name);

// The texts of all fields, as typed.
class PanelTexts {
public:
    std::string& operator[](Field f) { return Texts[IndexOf(f)]; }
    const std::string& operator[](Field f) const { return Texts[IndexOf(f)]; }
    friend bool operator==(const PanelTexts&, const PanelTexts&) = default;

private:
    std::array<std::string, FieldCount> Texts;
};

PanelTexts DefaultPanelTexts();

// A number field: optional blanks around an optional sign, digits with at
// most one decimal point ("." or ","), an optional exponent, optional
// trailing blanks. Converted in extended precision. Nothing when the text
// is not such a number; a magnitude beyond the extended range raises the
// overflow fault.
//
// A text that is not such a number may be a constant formula instead:
// numbers, pi, operators, parentheses and the formula language's functions,
// no other letter and no blank inside ("2*pi", "-pi/2", "sqrt(200)"),
// evaluated once, as a double. Nothing when it does not compile or its
// evaluation gives a message; a fault while evaluating it is raised.
std::optional<Extended> ReadNumberField(std::string_view Text);

// The top edge that keeps the window's rectangle in the proportion of a
// ClientWidth x ClientHeight view, as the text the panel shows ("7.00"):
// Y2 = h (X2 - X1) / w + Y1, at least four characters, with two decimals
// where the window's height Y2 - Y1 is 1 or more, otherwise with as many as
// four significant digits of the height take ("0.001000").
// Nothing when a field is not a number or the value cannot be formed.
std::optional<std::string> DeriveY2Text(std::string_view X1, std::string_view X2, std::string_view Y1,
                                        int ClientWidth, int ClientHeight);

// The 40-bit significand form of the window and parameter limits: rounded
// to nearest, ties away from zero; overflow at 2^127, 0 below 2^-128.
double RoundTo40Bits(Extended v);
