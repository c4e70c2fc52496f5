// The formula language: translation of the typed text into one-byte codes,
// compilation into a postfix program, and the arithmetic routines of its
// evaluation. The evaluation itself is TDraw3D::EvaluateProgram, since the
// formula letters read the view state.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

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

// Remembers the extended results of the formula language's transcendental
// functions by their exact argument. They are pure, and a run evaluates them
// at few distinct arguments (a grid has 81 values of r and 22 of s) many
// times over; a lookup costs a fraction of computing sinl or expl again.
class TFunctionMemo {
public:
    enum Function : std::uint8_t { None, Sin, Cos, Exp, Ln, ArcTan };

    template <class Compute>
    long double Get(Function f, double x, Compute compute) {
        std::uint64_t bits;
        static_assert(sizeof bits == sizeof x);
        __builtin_memcpy(&bits, &x, sizeof bits);
        Entry& e = Table[Slot(f, bits)];
        if (e.Fn == f && e.Argument == bits) return e.Value;
        const long double value = compute(x);
        // A result beyond the extended range raised its fault flag when it
        // was computed; remembered, it would come back without the flag and
        // the fault would pass unseen. Only finite results are kept.
        if (__builtin_isfinite(value)) e = Entry{bits, value, f};
        return value;
    }

private:
    static constexpr std::size_t Size = 16384;
    struct Entry {
        std::uint64_t Argument = 0;
        long double Value = 0;
        Function Fn = None;
    };
    static std::size_t Slot(Function f, std::uint64_t bits) {
        const std::uint64_t h = (bits ^ (bits >> 31) ^ f) * 0x9E3779B97F4A7C15ull;
        return static_cast<std::size_t>(h >> 50);
    }
    std::array<Entry, Size> Table{};
};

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
