// Reading the panel's fields: numbers and constant formulas, the stored
// 40-bit limits, the derived top edge.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "FaultOf.h"
#include "Fields.h"

namespace {

TEST(RoundTo40Bits, FortyBitSignificandsTiesAwayFromZero) {
    struct Case { Extended in; double out; };
    const Case cases[] = {
        {6.28L, 6.279999999998836},
        {3.14L, 3.139999999999418},
        {-7, -7},
        {0, 0},
        {1 + 0x1p-40L, 1 + 0x1p-39},          // a tie goes away from zero
        {-(1 + 0x1p-40L), -(1 + 0x1p-39)},
        {1 + 0x1p-41L, 1},
        {2 - 0x1p-41L, 2},                    // the carry raises the exponent
        {0x1p-128L, 0x1p-128},
        {0x1p-129L, 0},                       // below 2^-128
        {0x1p127L - 0x1p88L, 0x1p127 - 0x1p88},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<double>(c.in));
        EXPECT_EQ(RoundTo40Bits(c.in), c.out);
    }
}

TEST(RoundTo40Bits, TwoTo127IsOverflow) {
    for (const Extended v : {0x1p127L, -0x1p127L, 0x1p127L - 0x1p86L, 1e300L}) {
        try {
            RoundTo40Bits(v);
            ADD_FAILURE() << static_cast<double>(v);
        } catch (const FloatingPointError& e) {
            EXPECT_STREQ(e.what(), "Floating point overflow");
        }
    }
}

TEST(ReadNumberField, AcceptsNumbersOnly) {
    struct Case { const char* text; std::optional<Extended> value; };
    const Case cases[] = {
        {"6.28", 6.28L}, {"6,28", 6.28L}, {" -7 ", -7}, {"+5", 5}, {"1e-3", 1e-3L}, {"2.5E+2", 250},
        {".5", 0.5L}, {"5.", 5}, {"\t3\t", 3},
        {"", std::nullopt}, {"   ", std::nullopt}, {"3.14x", std::nullopt}, {"- 7", std::nullopt},
        {"1.2.3", std::nullopt}, {"1,2.3", std::nullopt}, {"e5", std::nullopt}, {"1e", std::nullopt},
        {"1e+", std::nullopt}, {"inf", std::nullopt}, {"nan", std::nullopt}, {"0x10", std::nullopt},
        {"--7", std::nullopt}, {"7 7", std::nullopt}, {".", std::nullopt}, {"-", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ReadNumberField(c.text), c.value);
    }
}

// A number field takes a constant formula where it holds no plain number.
TEST(ReadNumberField, ConstantFormulas) {
    struct Case { const char* text; std::optional<Extended> value; };
    const Case cases[] = {
        // Evaluated as a formula is: a double.
        {"2*pi", 6.283185307179586}, {"-pi/2", -1.5707963267948966}, {"sqrt(200)", 14.142135623730951},
        {"PI", 3.141592653589793}, {"2^10", 1024}, {"(1+2)*3", 9}, {"1,5*2", 3}, {" 2*pi ", 6.283185307179586},
        {"sin(pi/2)", 1}, {"+7", 7}, {"fa(5)", 120},
        // Formula letters have no value here; blanks inside split a formula.
        {"r", std::nullopt}, {"2*r", std::nullopt}, {"s", std::nullopt}, {"x", std::nullopt}, {"y", std::nullopt},
        {"z", std::nullopt}, {"k", std::nullopt}, {"t", std::nullopt}, {"n", std::nullopt}, {"sin(r)", std::nullopt},
        {"2 * pi", std::nullopt}, {"pie", std::nullopt}, {"e", std::nullopt}, {"sin", std::nullopt},
        // Messages of the formula language make no number.
        {"sqrt(-1)", std::nullopt}, {"1/0", std::nullopt}, {"2pi", std::nullopt}, {"(2", std::nullopt},
        {"ln(0)", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ReadNumberField(c.text), c.value);
    }
    // A fault while evaluating is the fault.
    for (const char* text : {"exp(1000)", "fa(200)", "10^400"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(FaultOf([&] { ReadNumberField(text); }), FaultText::Overflow);
    }
}

TEST(DeriveY2Text, KeepsTheViewsProportion) {
    struct Case { const char *x1, *x2, *y1; int w, h; std::optional<std::string> y2; };
    const Case cases[] = {
        {"-7", "7", "-7", 500, 500, "7.00"},
        {"-7", "10", "-7", 500, 500, "10.00"},
        {"-7", "7", "-7", 600, 500, "4.67"},
        {"0", "1", "-3", 500, 500, "-2.00"},
        {"-7", "-7", "-2.5", 500, 500, "-2.50"},
        {"0", "0.001", "0", 500, 500, "0.001000"},   // four significant digits of a low window's height
        {"0", "-0.001", "0", 500, 500, "-0.001000"},
        {"-0.004", "0.004", "-0.004", 500, 500, "0.004000"},
        {"100", "100.001", "100", 500, 500, "100.001000"},  // four digits of the height, not of the edge
        {"0", "0.5", "0", 500, 500, "0.5000"},
        {"0", "0.0123456", "0", 500, 500, "0.01235"},
        {"0", "1", "0", 500, 500, "1.00"},
        {"0", "2", "0", 800, 200, "0.5000"},
        {"-2*pi", "2*pi", "-2*pi", 500, 500, "6.28"},
        {"-7", "7x", "-7", 500, 500, std::nullopt},
        {"-7", "7", "-7", 0, 500, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.x1) + " " + c.x2 + " " + c.y1);
        EXPECT_EQ(DeriveY2Text(c.x1, c.x2, c.y1, c.w, c.h), c.y2);
    }
}

}  // namespace
