// The floating-point environment of the engine: extended precision
// (x87 long double), faults detected from the status flags, and the few
// conversions whose rounding is part of the result.
//
// Invalid operation, division by zero and overflow are faults; underflow,
// denormals and inexact results pass. Hardware traps stay off (they would
// fire inside the GUI toolkit): every operation that can fault is followed by
// CheckFaults() before its result is used or stored.
#pragma once

#include <cfenv>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <string_view>

static_assert(std::numeric_limits<long double>::digits == 64,
              "long double must be the 80-bit x87 extended type");

using Extended = long double;

namespace FaultText {
inline constexpr const char* DivByZero = "Floating point division by zero";
inline constexpr const char* Invalid = "Invalid floating point operation";
inline constexpr const char* Overflow = "Floating point overflow";
}  // namespace FaultText

class FloatingPointError : public std::runtime_error {
public:
    explicit FloatingPointError(const char* text) : std::runtime_error(text) {}
};

inline constexpr int FaultFlags = FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW;

// Raises the fault whose flag is set (invalid first, then division by zero,
// then overflow) and clears the flags, so the next operation starts clean.
[[noreturn]] void RaiseFault(int flags);

// Forgets any fault flag left by code outside the engine (the toolkit, libm
// calls made by callers); a run calls it once before it starts.
inline void ClearFaults() { std::feclearexcept(FaultFlags); }

inline void CheckFaults() {
    if (const int flags = std::fetestexcept(FaultFlags)) [[unlikely]]
        RaiseFault(flags);
}

// Forces x to be computed before anything that follows, so that the
// compiler cannot move the operation that formed it past a flag test.
inline void Materialise(Extended& x) { asm volatile("" : "+t"(x)); }
inline void Materialise(double& x) { asm volatile("" : "+mx"(x)); }

// An extended result checked for faults.
inline Extended Checked(Extended x) {
    Materialise(x);
    CheckFaults();
    return x;
}

// Stores an extended value as a double: overflow when it is beyond the
// double range.
inline double StoreDouble(Extended x) {
    Materialise(x);
    CheckFaults();
    double d = static_cast<double>(x);
    Materialise(d);
    CheckFaults();
    return d;
}

// Rounds to the nearest 32-bit integer, halves to even; a NaN or a value
// outside the 32-bit range is an invalid operation.
std::int32_t RoundToInt32(Extended x);

// Truncates toward zero to a 32-bit integer; outside the range: invalid.
std::int32_t TruncToInt32(Extended x);

// Sine and cosine in extended precision; an argument of magnitude 2^63 or
// more gives 0, as the x87 instructions leave such arguments unreduced.
Extended SinX(Extended x);
Extended CosX(Extended x);

// Converts a whole text in the form std::from_chars takes (digits with an
// optional "." part, an optional leading "-", an optional exponent) to an
// extended value, independent of the C locale. A magnitude beyond the
// extended range raises the overflow fault; one below it gives 0. Returns
// false when the text, taken whole, is not such a number.
bool TextToExtended(std::string_view text, Extended& value);
