#include "Extended.h"

#include <charconv>
#include <cmath>

void RaiseFault(int flags) {
    std::feclearexcept(FaultFlags);
    if (flags & FE_INVALID) throw FloatingPointError(FaultText::Invalid);
    if (flags & FE_DIVBYZERO) throw FloatingPointError(FaultText::DivByZero);
    throw FloatingPointError(FaultText::Overflow);
}

std::int32_t RoundToInt32(Extended x) {
    // -2^31 - 0.5 rounds to the even -2^31; 2^31 - 0.5 rounds up, out of range.
    if (!(x >= -2147483648.5L && x < 2147483647.5L)) RaiseFault(FE_INVALID);
    // fistp rounds by the control word: to nearest, halves to even.
    std::int32_t n;
    asm("fistpl %0" : "=m"(n) : "t"(x) : "st");
    return n;
}

namespace {
constexpr Extended TwoTo63 = 0x1p63L;
}

Extended SinX(Extended x) { return std::fabs(x) >= TwoTo63 ? 0.0L : std::sin(x); }
Extended CosX(Extended x) { return std::fabs(x) >= TwoTo63 ? 0.0L : std::cos(x); }

namespace {

// True when the number written in text (already known to be in
// from_chars' form) has a magnitude of at least 1, judged from the position
// of its first significant digit and its exponent.
bool IsLargeMagnitude(std::string_view text) {
    std::size_t i = 0;
    if (i < text.size() && text[i] == '-') ++i;
    long long leading = 0;   // decimal exponent of the first non-zero digit
    bool seenPoint = false, seenDigit = false;
    long long intDigits = 0, zerosAfterPoint = 0;
    for (; i < text.size() && text[i] != 'e' && text[i] != 'E'; ++i) {
        const char c = text[i];
        if (c == '.') { seenPoint = true; continue; }
        if (!seenDigit && c == '0') {
            if (seenPoint) ++zerosAfterPoint;
            continue;
        }
        if (!seenDigit) seenDigit = true;
        if (!seenPoint) ++intDigits;
    }
    if (!seenDigit) return false;
    leading = intDigits > 0 ? intDigits - 1 : -(zerosAfterPoint + 1);
    long long exponent = 0;
    if (i < text.size()) {
        ++i;
        bool negative = false;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
        auto [p, ec] = std::from_chars(text.data() + i, text.data() + text.size(), exponent);
        (void)p;
        if (ec == std::errc::result_out_of_range) exponent = std::numeric_limits<long long>::max() / 2;
        if (negative) exponent = -exponent;
    }
    // An exponent near the end of the 64-bit range may take the sum past it;
    // the sum then has the exponent's sign.
    long long magnitude = 0;
    if (__builtin_add_overflow(leading, exponent, &magnitude)) return exponent > 0;
    return magnitude >= 0;
}

}  // namespace

bool TextToExtended(std::string_view text, Extended& value) {
    if (text.empty()) return false;
    // from_chars also takes "inf" and "nan": only numerals are numbers here.
    for (const char c : text)
        if (!((c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E'))
            return false;
    Extended v = 0;
    const char* last = text.data() + text.size();
    auto [p, ec] = std::from_chars(text.data(), last, v, std::chars_format::general);
    if (ec == std::errc::invalid_argument || p != last) return false;
    if (ec == std::errc::result_out_of_range) {
        if (IsLargeMagnitude(text)) RaiseFault(FE_OVERFLOW);
        value = text.front() == '-' ? -0.0L : 0.0L;
        return true;
    }
    value = v;
    return true;
}
