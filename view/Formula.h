// The formula language: translation of the typed text into one-byte codes,
// compilation into a postfix program, and its evaluation for the values of
// the formula letters. Nothing here reads the view: a formula needs only
// its letters' values, and where many points are evaluated a memo of
// function values.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "FunctionMemo.h"
#include "Messages.h"

struct TPostfixItem {
    unsigned char Code = '%';
    double Value = 0;
};

inline constexpr int ProgramSize = 256;
using TPostfixProgram = std::array<TPostfixItem, ProgramSize>;

// Codes of the translated text and of compiled items.
inline constexpr unsigned char CodeNumber = '$';
inline constexpr unsigned char CodeBadNumber = '#';
inline constexpr unsigned char CodeEnd = '%';
inline constexpr unsigned char CodeNeg = 0xC7;
inline constexpr unsigned char CodeSin = 0xC8;
inline constexpr unsigned char CodeCos = 0xC9;
inline constexpr unsigned char CodeExp = 0xCA;
inline constexpr unsigned char CodeLn = 0xCB;
inline constexpr unsigned char CodeArcTan = 0xCC;
inline constexpr unsigned char CodeTan = 0xCD;
inline constexpr unsigned char CodeSqr = 0xCE;
inline constexpr unsigned char CodeSqrt = 0xCF;
inline constexpr unsigned char CodeAbs = 0xD0;
inline constexpr unsigned char CodeArcSin = 0xD1;
inline constexpr unsigned char CodeArcCos = 0xD2;
inline constexpr unsigned char CodeFa = 0xD3;
inline constexpr unsigned char CodePi = 'P';

// Where in a typed formula a translation or compilation message arose: the
// offending character or token as a byte offset and length in the text as
// typed. A length of 0 is a place between characters: the start of an
// empty formula, or the end of one too long for a program.
struct TFormulaSpot {
    std::size_t Offset = 0, Length = 0;
    friend bool operator==(const TFormulaSpot&, const TFormulaSpot&) = default;
};

// Folds, checks and translates one formula; the result is the translated
// text or the message "Chybny vyraz". With Spot, a message's spot is set.
// With Origins, the spot in the typed formula of each translated character
// is appended (a name's letters, a digit, an operator), for compilation
// messages to point back at.
std::string TranslateFormula(std::string_view Formula, TFormulaSpot* Spot = nullptr,
                             std::vector<TFormulaSpot>* Origins = nullptr);

// Reads one token of a translated formula at Pos (counted from 1). Returns
// false, setting nothing, when Pos lies beyond the end. A number gives Code
// "$" (or "#" for a malformed one), its Value and its Length; any other token
// is its own character and leaves Value and Length unset. A number too large
// for a double raises the overflow fault.
bool NextToken(std::string_view Text, int Pos, unsigned char& Code, double& Value, int& Length);

// x to the power n as a double. Up to 1024 factors are multiplied one by one,
// each product rounded to a double; more are combined by squaring in extended
// precision and rounded once. A negative n gives 1 divided by that product
// (0 to a negative power: the division-by-zero fault).
double IntPower(double x, std::int32_t n);

// n! as a double, formed in extended precision and rounded once; an n whose
// factorial is beyond the double range raises the overflow fault.
double Factorial(std::int32_t n);

// The values the formula letters read during one evaluation: R and S, the
// surface's parameters at the point, and K N T X Y Z, which hold 0 unless set.
struct TFormulaLetters {
    double R = 0, S = 0;
    double VarK = 0, VarN = 0, VarT = 0, VarX = 0, VarY = 0, VarZ = 0;
};

// Translates and compiles one formula into a postfix program. On failure
// Message holds "Chybny vyraz" or "Chybne cislo" (the program is end markers
// only), and with Spot the offending place in the typed text; on success
// Message is empty.
TPostfixProgram CompileFormula(std::string_view Formula, std::string& Message, TFormulaSpot* Spot = nullptr);

// Where a formula that compiles cannot give one value however it is
// evaluated, for the place of its "Chybný výraz": the value that follows
// another with no operator between them ("r" of "2r", "2" of "pi2"), an
// operator without its operand, or the whole formula where it holds no
// value ("()"). Nothing where it gives one value, or does not compile.
std::optional<TFormulaSpot> MisplacedValue(std::string_view Formula);

// The value of the program for the letters' values. A message of the
// compilation in Message on entry returns at once, leaving it; otherwise
// Message ends empty, or holds the evaluation's message (the value then
// means nothing). Floating-point faults no check catches are raised. Memo
// remembers the function values of earlier evaluations; without one each is
// computed.
double EvaluateProgram(const TPostfixProgram& Program, const TFormulaLetters& Letters, TFunctionMemo& Memo,
                       std::string& Message);
double EvaluateProgram(const TPostfixProgram& Program, const TFormulaLetters& Letters, std::string& Message);
