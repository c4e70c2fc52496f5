#include "Ticks.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <utility>

namespace {

// A step m × 10^e, m one of 1, 2, 5. A tick k × step is formed as the
// integer k·m scaled by the power of ten in extended precision, so that 0.3
// comes out as the double nearest 0.3 rather than 3 × 0.1.
struct TStep {
    int Mantissa, Exponent;
    long double Scale() const { return std::pow(10.0L, static_cast<long double>(Exponent)); }
    long double Value() const { return Mantissa * Scale(); }
    long double Tick(long double k) const {
        return Exponent >= 0 ? k * Mantissa * Scale() : k * Mantissa / std::pow(10.0L, static_cast<long double>(-Exponent));
    }
    TStep Next() const {
        return Mantissa == 1 ? TStep{2, Exponent} : Mantissa == 2 ? TStep{5, Exponent} : TStep{1, Exponent + 1};
    }
};

// The whole steps reaching from below Low to above High, a hair of
// tolerance keeping a value that lies on a step from counting twice.
std::pair<long double, long double> StepRange(long double Low, long double High, const TStep& Step) {
    const long double s = Step.Value();
    return {std::floor(Low / s + 1e-9L), std::ceil(High / s - 1e-9L)};
}

long double TickCount(long double Low, long double High, const TStep& Step) {
    const auto [first, last] = StepRange(Low, High, Step);
    return last - first + 1;
}

int FloorLog10(long double x) { return static_cast<int>(std::floor(std::log10(x))); }

// Decimals digits of x after the point, trailing zeros and a bare point dropped.
std::string Fixed(long double x, int Decimals) {
    char buffer[128];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, x, std::chars_format::fixed, Decimals);
    std::string text = ec == std::errc() ? std::string(buffer, end) : std::string("?");
    if (text.find('.') != std::string::npos) {
        while (text.back() == '0') text.pop_back();
        if (text.back() == '.') text.pop_back();
    }
    if (text == "-0") text = "0";
    return text.front() == '-' ? "\u2212" + text.substr(1) : text;
}

std::string Superscript(int n) {
    static const char* const Digits[] = {"\u2070", "\u00b9", "\u00b2", "\u00b3", "\u2074",
                                         "\u2075", "\u2076", "\u2077", "\u2078", "\u2079"};
    std::string text = n < 0 ? "\u207b" : "";
    const std::string digits = std::to_string(n < 0 ? -static_cast<long long>(n) : n);
    for (const char d : digits) text += Digits[d - '0'];
    return text;
}

std::size_t Characters(const std::string& Text) {
    return static_cast<std::size_t>(std::count_if(Text.begin(), Text.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

std::size_t LongestLabel(const TTicks& Ticks) {
    std::size_t longest = 0;
    for (const double v : Ticks.Values) longest = std::max(longest, Characters(TickLabel(v, Ticks)));
    return longest;
}

// Plain labels, unless they would be longer than 8 characters (a million
// and up, a thousandth and below) and a power of ten makes them shorter.
void ChooseFormat(TTicks& Ticks, int StepExponent) {
    Ticks.Decimals = std::max(0, -StepExponent);
    Ticks.Exponent = 0;
    const long double largest = std::max(std::fabs(static_cast<long double>(Ticks.Low)),
                                         std::fabs(static_cast<long double>(Ticks.High)));
    if (largest == 0) return;
    const std::size_t plain = LongestLabel(Ticks);
    if (plain <= 8) return;
    TTicks powered = Ticks;
    powered.Exponent = FloorLog10(largest);
    if (powered.Exponent == 0) return;
    powered.Decimals = std::max(0, powered.Exponent - StepExponent);
    if (LongestLabel(powered) < plain) Ticks = std::move(powered);
}

}  // namespace

TTicks NiceTicks(double Low, double High, int Aim) {
    TTicks ticks;
    if (!std::isfinite(Low) || !std::isfinite(High)) return ticks;
    if (Low > High) std::swap(Low, High);
    const long double range = static_cast<long double>(High) - Low;
    const long double magnitude = std::max(std::fabs(static_cast<long double>(Low)), std::fabs(static_cast<long double>(High)));
    if (range <= magnitude * 1e-12L) {
        const double value = static_cast<double>((static_cast<long double>(Low) + High) / 2);
        ticks.Values = {value};
        ticks.Low = ticks.High = value;
        // Twelve significant digits at most, as the value needs.
        ChooseFormat(ticks, value == 0 ? 0 : FloorLog10(std::fabs(static_cast<long double>(value))) - 11);
        return ticks;
    }

    // From a step giving a hundred ticks or more up to one giving two or fewer.
    TStep step{1, FloorLog10(range) - 2};
    TStep chosen = step;
    if (Aim <= 0) {
        while (TickCount(Low, High, step) > 8) step = step.Next();
        chosen = step;
    } else {
        // Up to the step as long as the range: coarser ones give two ticks
        // too, ever further apart. A tie goes to the finer step.
        long double best = std::numeric_limits<long double>::max();
        for (; step.Value() <= range; step = step.Next()) {
            const long double miss = std::fabs(TickCount(Low, High, step) - Aim);
            if (miss < best) {
                best = miss;
                chosen = step;
            }
        }
    }

    const auto [first, last] = StepRange(Low, High, chosen);
    for (long double k = first; k <= last; ++k) {
        const long double tick = chosen.Tick(k);
        // Where a widened end leaves the double range, the axis ends at its
        // value; tested before the store, which would raise the overflow flag.
        if (std::fabs(tick) <= std::numeric_limits<double>::max()) ticks.Values.push_back(static_cast<double>(tick));
    }
    ticks.Step = static_cast<double>(chosen.Value());
    ticks.Low = std::min(ticks.Values.front(), Low);
    ticks.High = std::max(ticks.Values.back(), High);
    ChooseFormat(ticks, chosen.Exponent);
    return ticks;
}

std::string TickLabel(double Value, const TTicks& Ticks) {
    if (Ticks.Exponent == 0) return Fixed(Value, Ticks.Decimals);
    if (Value == 0) return "0";
    const long double mantissa = Value / std::pow(10.0L, static_cast<long double>(Ticks.Exponent));
    return Fixed(mantissa, Ticks.Decimals) + "\u00d710" + Superscript(Ticks.Exponent);
}
