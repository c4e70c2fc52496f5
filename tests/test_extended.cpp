/*
 * Checks the extended-precision helpers: rounding to a 32-bit integer with ties to even, sine and
 * cosine that give zero once the argument's magnitude reaches 2^63, detecting faults from the
 * floating-point flags, and locale-free reading of numerals. FaultOf runs a call and yields the
 * text of the fault it raised, or an empty string when none arose.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Extended.h"
#include "FaultOf.h"

namespace {

// Ties go to the even neighbour: 250.5 gives 250 and 251.5 gives 252. -2147483648.5 ties to
// -2147483648, the lowest int32, so it stays in range.
TEST(RoundToInt32, HalvesGoToTheEvenNeighbour) {
    struct Case { Extended x; std::int32_t expected; };
    const Case cases[] = {
        {250.5L, 250}, {251.5L, 252}, {-0.5L, 0}, {-1.5L, -2}, {0.49999999999999999L, 0},
        {2147483647.0L, 2147483647}, {2147483647.4L, 2147483647}, {-2147483648.5L, -2147483648},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<double>(c.x));
        EXPECT_EQ(RoundToInt32(c.x), c.expected);
    }
}

// 2147483647.5 ties to the even 2147483648, one past the int32 maximum, so it is invalid like the
// other values here.
TEST(RoundToInt32, OutOfRangeIsInvalid) {
    const Extended bad[] = {2147483647.5L, -2147483649.0L, 1e30L, std::numeric_limits<Extended>::quiet_NaN(),
                            std::numeric_limits<Extended>::infinity()};
    for (const Extended x : bad) {
        SCOPED_TRACE(static_cast<double>(x));
        EXPECT_EQ(FaultOf([&] { RoundToInt32(x); }), FaultText::Invalid);
    }
    // This is read once, after every case has faulted, so a flag left set by any one of them fails
    // here.
    EXPECT_EQ(std::fetestexcept(FaultFlags), 0) << "a raised fault leaves the flags clear";
}

// 1e19 lies above 2^63 (about 9.22e18) and so gives zero, while 2^62 still gets a real sine.
TEST(SinCos, ArgumentsOfTwoTo63AndMoreGiveZero) {
    EXPECT_EQ(SinX(0x1p63L), 0.0L);
    EXPECT_EQ(CosX(-0x1p63L), 0.0L);
    EXPECT_EQ(SinX(1e19L), 0.0L);
    EXPECT_NE(SinX(0x1p62L), 0.0L);
    EXPECT_NEAR(static_cast<double>(SinX(0.5L)), std::sin(0.5), 1e-16);
    EXPECT_EQ(CosX(0.0L), 1.0L);
}

// Volatile operands keep the operations from being folded at compile time, so they raise their
// flags at run time. 1e600 fits the extended range but not a double, so only StoreDouble reports
// overflow.
TEST(Faults, DetectedFromTheFlagsWithTheirTexts) {
    volatile Extended zero = 0, one = 1, big = 1e300L;
    EXPECT_EQ(FaultOf([&] { Checked(one / zero); }), FaultText::DivByZero);
    EXPECT_EQ(FaultOf([&] { Checked(zero / zero); }), FaultText::Invalid);
    EXPECT_EQ(FaultOf([&] { StoreDouble(big * big); }), FaultText::Overflow);
    EXPECT_EQ(FaultOf([&] { Checked(big * big); }), "") << "1e600 fits the extended range";
    EXPECT_EQ(FaultOf([&] { StoreDouble(1e-320L * 1e-10L); }), "") << "underflow passes";
}

// Each double result goes through Materialise before CheckFaults, so the operation has happened
// when the flags are read.
TEST(Faults, DoubleArithmeticFaultsAreSeenToo) {
    volatile double zero = 0, one = 1, big = 1e300;
    EXPECT_EQ(FaultOf([&] { double q = one / zero; Materialise(q); CheckFaults(); }), FaultText::DivByZero);
    EXPECT_EQ(FaultOf([&] { double q = zero / zero; Materialise(q); CheckFaults(); }), FaultText::Invalid);
    EXPECT_EQ(FaultOf([&] { double q = big * big; Materialise(q); CheckFaults(); }), FaultText::Overflow);
}

// Both signs of an infinite product count as overflow. A finite product such as 2e300 comes back
// as that double.
TEST(Faults, StoreFiniteRaisesWhatLeavesNoFiniteResult) {
    volatile Extended zero = 0, one = 1, big = 1e300L;
    EXPECT_EQ(FaultOf([&] { StoreFinite(one / zero); }), FaultText::DivByZero);
    EXPECT_EQ(FaultOf([&] { StoreFinite(zero / zero); }), FaultText::Invalid);
    EXPECT_EQ(FaultOf([&] { StoreFinite(big * big); }), FaultText::Overflow);
    EXPECT_EQ(FaultOf([&] { StoreFinite(-big * big); }), FaultText::Overflow);
    EXPECT_EQ(FaultOf([&] { StoreFinite(1e-320L * 1e-10L); }), "") << "underflow passes";
    EXPECT_EQ(StoreFinite(big * 2), 2e300);
}

// v starts at -1, so an accepted "0" shows the value was really written. "1,5" is rejected because
// only a point marks the fraction.
TEST(TextToExtended, NumeralsOnlyAndLocaleFree) {
    struct Case { const char* text; bool ok; Extended value; };
    const Case cases[] = {
        {"0", true, 0}, {"6.28", true, 6.28L}, {"-7", true, -7}, {"1e-3", true, 1e-3L},
        {"2.5E+2", true, 250}, {"0.000000000000001", true, 1e-15L}, {"1.2.3", false, 0},
        {"", false, 0}, {"inf", false, 0}, {"nan", false, 0}, {"1,5", false, 0}, {"1e", false, 0},
        {"1e-99999", true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Extended v = -1;
        EXPECT_EQ(TextToExtended(c.text, v), c.ok);
        if (c.ok) {
            EXPECT_EQ(v, c.value);
        }
    }
}

// Each text is a valid numeral. A magnitude past the extended range raises overflow, one below it
// gives zero. Exponents at or past the 64-bit limit must not wrap around to a wrong sign.
TEST(TextToExtended, BeyondTheExtendedRangeIsOverflowBelowItZero) {
    struct Case { std::string text; const char* fault; };
    const Case cases[] = {
        {"1e99999", FaultText::Overflow},
        {std::string(6000, '9'), FaultText::Overflow},
        {"0." + std::string(6000, '0') + "1", ""},
        // Exponents at the ends of the 64-bit range, and beyond them.
        {"10e9223372036854775807", FaultText::Overflow},
        {"1e9223372036854775807", FaultText::Overflow},
        {"1e99999999999999999999", FaultText::Overflow},
        {"0.01e-9223372036854775807", ""},
        {"-0.01e-9223372036854775807", ""},
        {"1e-99999999999999999999", ""},
        {"0.01e9223372036854775807", FaultText::Overflow},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 40));
        Extended v = -1;
        EXPECT_EQ(FaultOf([&] { EXPECT_TRUE(TextToExtended(c.text, v)); }), c.fault);
        // An empty fault text marks the underflow cases. A negative underflow gives -0, which
        // compares equal to 0.0.
        if (*c.fault == '\0') {
            EXPECT_EQ(v, 0.0L);
        }
    }
}

}  // namespace
