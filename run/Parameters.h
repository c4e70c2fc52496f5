// The parameters of a picture: the formula letters K N T X Y Z, which hold
// the values the user gives them. They belong to the whole picture, shared
// by every surface in it; a letter given no value holds 0, as it always has.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Formula.h"

inline constexpr int ParameterCount = 6;
// The letters, lower case as messages and setup files write them.
inline constexpr std::array<char, ParameterCount> ParameterLetters = {'k', 'n', 't', 'x', 'y', 'z'};

// The index of a letter in ParameterLetters, in either case; nothing for
// any other character.
std::optional<int> ParameterIndex(char Letter);

// A value as typed (a number or a constant formula: "0.5", "pi/4") and
// the double it gives.
struct TParameter {
    std::string Text;
    double Value = 0;
    friend bool operator==(const TParameter&, const TParameter&) = default;
};

struct TParameters {
    std::array<std::optional<TParameter>, ParameterCount> Values;  // by ParameterLetters

    bool Empty() const;
    const std::optional<TParameter>& Of(char Letter) const { return Values[*ParameterIndex(Letter)]; }
    // The letters' values for the formulas: those given, the others as in Letters.
    void Give(TFormulaLetters& Letters) const;
    friend bool operator==(const TParameters&, const TParameters&) = default;
};

// Gives the letter (either case) the value of Text, a number or a constant
// formula. The message when the letter is not one of the six (r and s
// among them: they are the surface's own) or the text gives no value;
// Parameters then stays as it was.
std::optional<std::string> SetParameter(TParameters& Parameters, std::string_view Letter, std::string_view Text);
// The same from "t=0.5", as --set takes it.
std::optional<std::string> SetParameter(TParameters& Parameters, std::string_view Assignment);
// Gives the letter Value itself, its text the shortest that reads back as it.
void SetParameterValue(TParameters& Parameters, char Letter, double Value);

// The parameter letters the programs read, lower case, in the order they
// are first read: x's program first, then y's, z's and the others. "pi"
// and the functions' names are no letters.
std::string LettersOf(const std::vector<const TPostfixProgram*>& Programs);
// The same of formulas as typed; a formula that does not compile reads none.
std::string LettersOf(const std::vector<std::string_view>& Formulas);

// What a run says of a letter its formulas read without a value given:
// "t is 0 here (no value set)".
std::string UnsetLetterNote(char Letter);
