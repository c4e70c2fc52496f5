// The floating-point environment of the engine: extended precision
// (x87 long double), faults detected from the status flags, and the few
// conversions whose rounding is part of the result.
//
// Invalid operation, division by zero and overflow are faults; underflow,
// denormals and inexact results pass. Hardware traps stay off (they would
// fire inside the GUI toolkit): every operation that can fault is followed by
// CheckFaults() before its result is used or stored.
#pragma once

#include <bit>
#include <cfenv>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <string_view>

#include "Messages.h"

static_assert(std::numeric_limits<long double>::digits == 64,
              "long double must be the 80-bit x87 extended type");

using Extended = long double;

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

static_assert(FE_INVALID == 0x01 && FE_DIVBYZERO == 0x04 && FE_OVERFLOW == 0x08,
              "the x86 status bits of the three faults");

// The fault flags raised so far. What fetestexcept reads, without its call:
// the x87 status word and the SSE MXCSR hold the flags at the same bits.
inline int RaisedFaults() {
    std::uint16_t x87;
    std::uint32_t sse;
    asm volatile("fnstsw %0" : "=am"(x87));
    asm volatile("stmxcsr %0" : "=m"(sse));
    return (x87 | sse) & FaultFlags;
}

inline void CheckFaults() {
    if (const int flags = RaisedFaults()) [[unlikely]]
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
// double range. One test covers both the value and the store: the flags are
// sticky, and a fault that formed x leaves an infinity or a NaN, which the
// store passes on without a flag of its own.
inline double StoreDouble(Extended x) {
    Materialise(x);
    double d = static_cast<double>(x);
    Materialise(d);
    CheckFaults();
    return d;
}

// StoreDouble for a value formed by one operation, or by one library
// function inside its domain, from finite operands: the formula evaluator's
// case. Such an operation that faults always leaves an infinity or a NaN,
// and so does a store beyond the double range; the status registers are read
// only then, which spares a finite result the wait that reading them costs.
inline double StoreFinite(Extended x) {
    constexpr std::uint64_t ExponentBits = 0x7FF0'0000'0000'0000;
    const double d = static_cast<double>(x);
    if ((std::bit_cast<std::uint64_t>(d) & ExponentBits) == ExponentBits) [[unlikely]]
        CheckFaults();
    return d;
}

// Rounds to the nearest 32-bit integer, halves to even; a NaN or a value
// outside the 32-bit range is an invalid operation.
std::int32_t RoundToInt32(Extended x);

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
