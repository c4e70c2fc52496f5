// Remembered values of the formula language's transcendental functions.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>

#include "OpenMap.h"

// The extended results of sin, cos, exp, ln and arctan by their exact
// argument. They are pure, and a run evaluates them at few distinct
// arguments (a grid of 80 x 20 cells has 81 values of r and 22 of s) many
// times over; a lookup costs a fraction of computing sinl or expl again.
// Whoever evaluates many points keeps one (a sampling has its own); the
// table lives on the heap and grows with the arguments met, up to a bound
// beyond which it starts afresh.
class TFunctionMemo {
public:
    enum Function : std::uint8_t { None, Sin, Cos, Exp, Ln, ArcTan };

    // Expected: how many values are likely to be met (a sampling's grid
    // tells it), so that the table need not grow on the way; at least a
    // small table, at most the bound.
    explicit TFunctionMemo(std::size_t Expected = 0) : Values(std::clamp<std::size_t>(Expected, 256, MaxValues / 2)) {}

    template <class Compute>
    long double Get(Function f, double x, Compute compute) {
        const TKey key{std::bit_cast<std::uint64_t>(x), f};
        if (const long double* known = Values.Find(key)) return *known;
        const long double value = compute(x);
        // A result beyond the extended range raised its fault flag when it
        // was computed; remembered, it would come back without the flag and
        // the fault would pass unseen. Only finite results are kept.
        if (__builtin_isfinite(value)) {
            if (Values.Size() >= MaxValues) Values.Clear();
            Values[key] = value;
        }
        return value;
    }

private:
    // Formulas whose arguments are new at every point (sin(r*s)) would
    // otherwise keep one value a point.
    static constexpr std::size_t MaxValues = 1 << 15;
    struct TKey {
        std::uint64_t Argument = 0;
        Function Fn = None;
        bool operator==(const TKey&) const = default;
    };
    struct THash {
        std::uint64_t operator()(const TKey& k) const {
            return (k.Argument ^ (k.Argument >> 31) ^ k.Fn) * 0x9E3779B97F4A7C15ull;
        }
    };
    TOpenMap<TKey, long double, THash> Values;
};
