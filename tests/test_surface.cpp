/*
 * Covers the surface run from reading the panel's fields up to painting: number and formula
 * fields, the 40-bit rounding of limits, the derived top edge of the window, sampling the r-s grid
 * into quads, depth sorting, shading, and the whole Plocha run. The Sampling fixtures compile
 * three formulas through one TDraw3D and set its rounded limits and steps before each
 * SampleSurface call. The classic stepping writes into the global QuadBuffer, and the exact
 * stepping writes into a vector owned by the caller. The Run tests call Plocha with edited panel
 * texts against a RecordingHost. They check what the host was told (errors with their fields and
 * formula places, faults with their hints) and how many repaints the run asked for.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <tuple>
#include <vector>

#include "CornerMemo.h"
#include "FaultOf.h"
#include "RecordingHost.h"
#include "Run.h"

namespace {

// Starts from the default panel texts and overwrites only the listed fields, so each case names
// just what differs from the defaults.
PanelTexts Texts(std::initializer_list<std::pair<Field, const char*>> changes) {
    PanelTexts texts = DefaultPanelTexts();
    for (const auto& [field, text] : changes) texts[field] = text;
    return texts;
}

// Rows come from ScanLine with three bytes a pixel, so pixel x starts at byte 3 * x; match sees
// those bytes in blue, green, red order.
int CountPixels(const TDraw3D& view, bool (*match)(const std::uint8_t* bgr)) {
    int n = 0;
    for (int y = 0; y < view.ViewHeight(); ++y)
        for (int x = 0; x < view.ViewWidth(); ++x) n += match(view.ScanLine(y) + 3 * x);
    return n;
}

// A pixel is white only when all three bytes are 255; the Run tests count white pixels to tell
// painted areas from cleared ones.
bool IsWhite(const std::uint8_t* p) { return p[0] == 255 && p[1] == 255 && p[2] == 255; }

// 6.28 and 3.14 lose their low bits, while integers and zero stay as they are. A tie half a unit
// above 1 (2^-40 against a unit of 2^-39) goes up with its sign kept, and a quarter unit drops. 2
// - 2^-41 rounds up and carries into the exponent, giving 2. 2^-128 is kept but 2^-129 becomes 0.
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

// Values in [2^126, 2^127) are spaced 2^87 apart, so 2^127 - 2^86 lies halfway between the top
// value 2^127 - 2^87 and 2^127. The tie goes away from zero to 2^127 and overflows, as do 2^127
// itself, its negative and 1e300.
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

// A plain number is an optional sign, digits with one point or comma, and an optional exponent
// that has digits, with blanks or tabs allowed around it. Anything else gives no value: empty or
// blank text, a trailing letter, a blank after the sign, a second separator, a bare exponent, inf,
// nan, hex or a doubled sign.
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
    // When the text is no plain number, it is evaluated as a constant formula. Function names and
    // pi are accepted in either case, a comma still works as the decimal point, and blanks may
    // surround the formula but not split it. Surface variables, unknown names and any formula
    // message give no value.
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

// The top edge keeps the view's proportion: y2 = y1 + (x2 - x1) * h / w. For example, at 600 x 500
// a width of 14 gives a height of 14 * 500 / 600 = 11.667, so y2 = -7 + 11.667 = 4.67. A height
// that is zero or at least 1 prints with two decimals, and a smaller one prints with four
// significant digits of the height. Unreadable text or a zero width gives no text.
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

// --- Sampling and depth order -------------------------------------------

class Sampling : public ::testing::Test {
protected:
    TDraw3D View;
    std::string Message;
    TPostfixProgram X, Y, Z;

    // Each ASSERT here returns only from this helper, so the test itself continues after a failed
    // compilation and reports the later expectations too.
    void Compile(const char* x, const char* y, const char* z) {
        X = View.CompileFormula(x, Message);
        ASSERT_EQ(Message, "") << x;
        Y = View.CompileFormula(y, Message);
        ASSERT_EQ(Message, "") << y;
        Z = View.CompileFormula(z, Message);
        ASSERT_EQ(Message, "") << z;
    }
    // The limits are stored in their 40-bit rounded form before SetSteps derives dR and dS from
    // them; every Sample call relies on those steps having been set.
    void Limits(Extended r1, Extended r2, Extended s1, Extended s2) {
        View.R1 = RoundTo40Bits(r1);
        View.R2 = RoundTo40Bits(r2);
        View.S1 = RoundTo40Bits(s1);
        View.S2 = RoundTo40Bits(s2);
        SetSteps(View);
    }
    // Returns the number of cells written to QuadBuffer, or 0 with Message set when sampling
    // stops.
    std::int32_t Sample() { return SampleSurface(View, X, Y, Z, Message); }
};

// The steps are about 6.28 / 80 and (6.28 - 3.14) / 20, taken from the rounded limits. Rounding
// puts R2 just below 6.28, so the run gets 80 columns of 21 cells (1680), one column fewer than
// the 81 that unrounded doubles give in the next test.
TEST_F(Sampling, DefaultLimitsGiveTheirStepsAndEightyColumnsOf21) {
    Compile("R", "S", "0");
    Limits(0, 6.28L, 3.14L, 6.28L);
    EXPECT_EQ(View.R2, 6.279999999998836);
    EXPECT_EQ(View.S1, 3.139999999999418);
    EXPECT_EQ(View.dR, 0.07849999999998544);
    EXPECT_EQ(View.dS, 0.15699999999997089);
    EXPECT_EQ(Sample(), 1680);
    EXPECT_EQ(Message, "");
}

TEST_F(Sampling, CellCountsFollowTheStoredSteps) {
    struct Case { double r1, r2, s1, s2; std::int32_t cells; };
    const Case cases[] = {
        {0, 10, 0, 10, 1701},
        {0, 1, 0, 1, 1620},
        {0, 6.28, 3.14, 6.28, 1701},  // the unrounded doubles: 81 columns
        {1, 0, 0, 1, 20},             // reversed r: one column
        {0, 1, 1, 0, 81},             // reversed s: one cell a column
        {1, 0, 1, 0, 1},
    };
    Compile("R", "S", "0");
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.r1 << ".." << c.r2 << " x " << c.s1 << ".." << c.s2);
        View.R1 = c.r1, View.R2 = c.r2, View.S1 = c.s1, View.S2 = c.s2;
        SetSteps(View);
        EXPECT_EQ(Sample(), c.cells);
    }
}

// P0 is (r, s), P1 is (r, s + dS), P2 is (r + dR, s + dS) and P3 is (r + dR, s), each with z = R*S
// + 1. The depth is the squared distance from Center to P0: 1^2 + 2^2 + (3 - 1)^2 = 9.
TEST_F(Sampling, CornersWalkAroundTheCellAndTheDepthIsThatOfP0) {
    Compile("R", "S", "R*S+1");
    Limits(0, 1, 0, 1);
    View.Center = {1, 2, 3};
    ASSERT_EQ(Sample(), 1620);
    const TQuad& first = QuadBuffer[0];
    EXPECT_EQ(first.P0, (TVector{0, 0, 1}));
    EXPECT_EQ(first.P1, (TVector{0, View.dS, 1}));
    // The z of P2 is computed in Extended from the stored steps and then stored as a double, so
    // the expectation repeats that rounding to match bit for bit.
    const double p2z = static_cast<double>(static_cast<double>(static_cast<Extended>(View.dR) * View.dS) + 1.0L);
    EXPECT_EQ(first.P2, (TVector{View.dR, View.dS, p2z}));
    EXPECT_EQ(first.P3, (TVector{View.dR, 0, 1}));
    EXPECT_EQ(first.Depth, 1 + 4 + 4);
    EXPECT_EQ(QuadBuffer[1].P0, first.P1) << "the next cell starts one step of s higher";
    // There are 20 cells in each column for s in 0..1, so record 20 is the first cell of the
    // second column.
    EXPECT_EQ(QuadBuffer[20].P0, first.P3) << "the next column starts one step of r further";
}

// After sampling the torus, SortQuads must leave the depths in ascending order, nearest first.
// Comparing with a sorted copy of the keys shows that the records were only permuted, with no key
// lost or duplicated.
TEST_F(Sampling, SortingLeavesNearestFirstWithKeysNeverDecreasing) {
    Compile("SIN(R)*(4+2*COS(S))", "COS(R)*(4+2*COS(S))", "2*SIN(S)");
    Limits(0, 6.28L, 3.14L, 6.28L);
    View.Center = {11.77, 6.8, 6.34};
    const std::int32_t count = Sample();
    std::vector<double> keys;
    for (int i = 0; i < count; ++i) keys.push_back(QuadBuffer[i].Depth);
    SortQuads(0, count - 1);
    for (int i = 1; i < count; ++i) ASSERT_LE(QuadBuffer[i - 1].Depth, QuadBuffer[i].Depth) << i;
    std::sort(keys.begin(), keys.end());
    for (int i = 0; i < count; ++i) ASSERT_EQ(QuadBuffer[i].Depth, keys[i]);
}

// Keys are compared by their bits, and their order matters: (2, 1) misses (1, 2), and -0.0 misses
// 0.0. NextColumn keeps exactly one earlier column, so an entry survives one NextColumn but not
// two, and its key can then be inserted again.
TEST(CornerMemo, KeepsTheCurrentAndThePreviousColumnByExactKey) {
    TCornerMemo memo(8);
    const TVector a{1, 2, 3}, b{4, 5, 6};
    EXPECT_EQ(memo.Find(1, 2), nullptr);
    memo.Insert(1, 2, a);
    memo.Insert(0.0, 2, b);
    ASSERT_NE(memo.Find(1, 2), nullptr);
    EXPECT_EQ(*memo.Find(1, 2), a);
    EXPECT_EQ(*memo.Find(0.0, 2), b);
    EXPECT_EQ(memo.Find(-0.0, 2), nullptr) << "keys are the stored bits: -0 is not 0";
    EXPECT_EQ(memo.Find(2, 1), nullptr);

    memo.NextColumn();
    memo.Insert(7, 8, b);
    ASSERT_NE(memo.Find(1, 2), nullptr) << "the previous column is kept";
    EXPECT_EQ(*memo.Find(1, 2), a);
    EXPECT_EQ(*memo.Find(7, 8), b);

    memo.NextColumn();
    EXPECT_EQ(memo.Find(1, 2), nullptr) << "the column before the last is forgotten";
    ASSERT_NE(memo.Find(7, 8), nullptr);
    memo.Insert(1, 2, b);
    EXPECT_EQ(*memo.Find(1, 2), b);
}

// With a capacity of 4, 1000 inserts into one column fill it: later points may not be kept, but
// every point that is found must carry its own key's value (x == i).
TEST(CornerMemo, AFullColumnStopsKeepingButNeverMixesUpPoints) {
    TCornerMemo memo(4);
    int kept = 0;
    for (int i = 0; i < 1000; ++i) memo.Insert(i, -i, TVector{double(i), 0, 0});
    for (int i = 0; i < 1000; ++i)
        if (const TVector* p = memo.Find(i, -i)) {
            EXPECT_EQ(p->x, i);
            ++kept;
        }
    EXPECT_GE(kept, 4);
    EXPECT_LT(kept, 1000);
}

TEST(SortQuads, PartitionOrderOfEqualKeys) {
    // Records told apart by P0.x; the order of equal keys is the one the
    // partition exchanges leave.
    const double keys[] = {2, 1, 2, 1, 2};
    for (int i = 0; i < 5; ++i) QuadBuffer[i] = TQuad{{double(i), 0, 0}, {}, {}, {}, keys[i]};
    SortQuads(0, 4);
    std::vector<double> order;
    for (int i = 0; i < 5; ++i) order.push_back(QuadBuffer[i].P0.x);
    // Pivot 2 (index 2): i stops at 0, j at 4: swap -> [4,1,2,3,0]; i stops
    // at 2, j at 3: swap -> [4,1,3,2,0]; i = 3, j = 2. Left 0..2 (keys 2,1,1),
    // pivot 1: swap 0 and 2 -> [3,1,4], then 1 with itself. Right 3..4 (keys
    // 2,2): swap -> [0,2].
    EXPECT_EQ(order, (std::vector<double>{3, 1, 4, 0, 2}));
    // A range of one record is left as it is.
    QuadBuffer[0].Depth = 5;
    SortQuads(0, 0);
    EXPECT_EQ(QuadBuffer[0].Depth, 5);
}

// On a message, View.R and View.S hold the point where sampling stopped. LN(R) fails at the very
// first corner, r = 0.
TEST_F(Sampling, TheFirstMessageEndsTheSampling) {
    Limits(0, 1, 0, 1);
    // Fails at the very first corner.
    Compile("LN(R)", "S", "0");
    EXPECT_EQ(Sample(), 0);
    EXPECT_EQ(Message, "Nepřípustný argument logaritmu");
    EXPECT_EQ(View.R, 0);
    EXPECT_EQ(View.S, 0);
    // Fails first at P3 of the third column's first cell, (3 dR, 0).
    Compile("R", "LN(S+0.035-R)", "0");
    EXPECT_EQ(Sample(), 0);
    EXPECT_EQ(Message, "Nepřípustný argument logaritmu");
    double r = 0;  // three stored steps of r
    // r is advanced step by step in Extended and rounded to double each time, so it equals View.R
    // bit for bit. At s = 0 the argument is 0.035 - r: with dR about 0.0125, 2 dR = 0.025 still
    // passes and 3 dR = 0.0375 is the first to fail.
    for (int i = 0; i < 3; ++i) r = static_cast<double>(static_cast<Extended>(r) + View.dR);
    EXPECT_EQ(View.R, r);
    EXPECT_EQ(View.S, 0);
}

// Equal limits in r or in s give the limits message before anything is sampled. A step of 1e-9
// needs far more cells than QuadCapacity, and the sentinel in the last record shows that the
// buffer is filled to its end before the refusal.
TEST_F(Sampling, StepsThatCannotCoverTheLimitsAreRefused) {
    Compile("R", "S", "0");
    Limits(2, 2, 0, 1);  // equal limits: no step at all
    EXPECT_EQ(Sample(), 0);
    EXPECT_EQ(Message, "Nepřípustné meze parametrů");
    Limits(0, 1, 3, 3);
    EXPECT_EQ(Sample(), 0);
    EXPECT_EQ(Message, "Nepřípustné meze parametrů");
    Limits(0, 1, 0, 1);
    View.dR = 1e-9;  // would need a billion columns
    QuadBuffer[QuadCapacity - 1].Depth = -1;
    EXPECT_EQ(Sample(), 0);
    EXPECT_EQ(Message, "Nepřípustné meze parametrů");
    EXPECT_NE(QuadBuffer[QuadCapacity - 1].Depth, -1) << "the buffer is used to its last record";
}

// --- The exact stepping: every grid but the classic one, and every mesh ------

// The plane x = r, y = s sampled by the exact stepping.
class ExactSampling : public Sampling {
protected:
    std::vector<TQuad> Cells;
    // Cells is sized and zeroed for columns * rows records, SetSteps gets the grid's counts, and
    // Undefined chooses between stopping at the first message and leaving out cells that have an
    // undefined corner.
    std::int32_t SampleExact(std::int32_t Columns, std::int32_t Rows, TUndefinedPoints Undefined = TUndefinedPoints::Stop) {
        Cells.assign(static_cast<std::size_t>(Columns) * Rows, TQuad{});
        SetSteps(View, Columns, Rows);
        return SampleSurface(View, TSurfaceFormulas{X, Y, Z, {}}, TGrid{Columns, Rows, TStepping::Exact}, Cells,
                             Undefined, Message);
    }
};

// Exact stepping puts the first corner on the lower limits and the last exactly on the upper ones,
// in either direction. Cells are stored column by column at index i * rows + j, and positions and
// steps must match within 1e-14 of the span.
TEST_F(ExactSampling, EndsExactlyOnTheLimitsInEitherDirection) {
    struct Case { std::int32_t columns, rows; double r1, r2, s1, s2; };
    const Case cases[] = {
        {4, 4, 0, 1, 0, 1},  // the classic stepping reaches r = 1.25 here
        {80, 20, 0, 1, 0, 1},
        {160, 40, 0, 6.28, 3.14, 6.28},
        {7, 3, -1, 1, 2.5, -0.1},  // s downwards
        {3, 5, 6.28, 0, 1, 0},     // both downwards
        {1, 1, -2, 3, 4, 5},
    };
    Compile("R", "S", "0");
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.columns << "x" << c.rows << " " << c.r1 << ".." << c.r2 << " x " << c.s1
                                        << ".." << c.s2);
        Limits(c.r1, c.r2, c.s1, c.s2);
        ASSERT_EQ(SampleExact(c.columns, c.rows), c.columns * c.rows);
        EXPECT_EQ(Message, "");
        EXPECT_EQ(Cells.front().P0, (TVector{View.R1, View.S1, 0}));
        EXPECT_EQ(Cells.back().P2, (TVector{View.R2, View.S2, 0})) << "the last corner is the upper limits, not near them";
        // The steps are negative for reversed limits, so low and high bound the span whichever way
        // it runs, and every corner must lie inside it.
        const double stepR = (View.R2 - View.R1) / c.columns, stepS = (View.S2 - View.S1) / c.rows;
        const double lowR = std::min(View.R1, View.R2), highR = std::max(View.R1, View.R2);
        const double lowS = std::min(View.S1, View.S2), highS = std::max(View.S1, View.S2);
        for (std::int32_t i = 0; i < c.columns; ++i)
            for (std::int32_t j = 0; j < c.rows; ++j) {
                // Column by column, P0 at (r_i, s_j), P1 one step of s on,
                // P2 one of each, P3 one step of r on.
                const TQuad& q = Cells[static_cast<std::size_t>(i) * c.rows + j];
                ASSERT_EQ(q.P1, (TVector{q.P0.x, q.P2.y, 0}));
                ASSERT_EQ(q.P3, (TVector{q.P2.x, q.P0.y, 0}));
                ASSERT_NEAR(q.P0.x, View.R1 + i * stepR, 1e-14 * (highR - lowR));
                ASSERT_NEAR(q.P0.y, View.S1 + j * stepS, 1e-14 * (highS - lowS));
                ASSERT_NEAR(q.P2.x - q.P0.x, stepR, 1e-14 * (highR - lowR));
                ASSERT_NEAR(q.P2.y - q.P0.y, stepS, 1e-14 * (highS - lowS));
                for (const TVector& p : {q.P0, q.P2}) {
                    ASSERT_TRUE(p.x >= lowR && p.x <= highR) << p.x;
                    ASSERT_TRUE(p.y >= lowS && p.y <= highS) << p.y;
                }
            }
    }
}

TEST_F(ExactSampling, EqualLimitsKeepTheirMessage) {
    Compile("R", "S", "0");
    // The first pair gives equal r limits (1..1); the second gives equal s limits (0..0) with r
    // over 1..2.
    for (const auto& [r2, s2] : {std::pair{1.0, 1.0}, std::pair{2.0, 0.0}}) {  // r, then s
        Limits(1, r2, 0, s2);
        EXPECT_EQ(SampleExact(10, 10), 0);
        EXPECT_EQ(Message, Msg::BadLimits);
    }
}

// A point is defined where s > r - 0.035: on the 4 x 4 grid of 0..1 where
// its row is at least its column.
TEST_F(ExactSampling, MessagesArisePointByPointInTheCellsOrder) {
    // The step is 0.25. In the first cell, P0 (0, 0), P1 (0, 0.25) and P2 (0.25, 0.25) are
    // defined, with 0.25 + 0.035 - 0.25 > 0, but P3 (0.25, 0) gives 0.035 - 0.25 < 0 and stops the
    // run there.
    Limits(0, 1, 0, 1);
    Compile("R", "S", "LN(S+0.035-R)");
    EXPECT_EQ(SampleExact(4, 4), 0);
    EXPECT_EQ(Message, Msg::BadLogArgument);
    EXPECT_EQ(View.R, 0.25) << "the first cell's P3";
    EXPECT_EQ(View.S, 0);

    // Left out: the cells whose four corners are defined, those with their
    // row above their column.
    EXPECT_EQ(SampleExact(4, 4, TUndefinedPoints::Skip), 6);
    for (int k = 0; k < 6; ++k) {
        SCOPED_TRACE(k);
        EXPECT_GE(Cells[k].P0.y - Cells[k].P0.x, 0.25);
    }
}

// --- Shading ----------------------------------------------------------------

struct ShadeCase {
    const char* name;
    TVector eye, light;
    TLighting lighting;
    TColor expected;
};

// The cell faces +z, so an eye at +10 sees its front and an eye at -10 its back. With the light on
// the far side or along the cell, the result is the grey of the third lighting value. Every
// channel is clamped to 0..255, whatever the other values give, huge or negative ones included.
TEST(ShadeCell, FacingColourAndLightTerm) {
    // A cell in the plane z = 0 whose normal (P2 - P1) x (P0 - P1) is +z.
    const TQuad cell{{0, 1, 0}, {0, 0, 0}, {1, 0, 0}, {1, 1, 0}, 0};
    const TVector above{0, 0, 10}, below{0, 0, -10};
    const TVector up{0, 0, 1}, down{0, 0, -1};
    const TVector up60{std::sqrt(0.75), 0, 0.5}, down60{std::sqrt(0.75), 0, -0.5};
    const TLighting defaults{60, 60, 50};
    const ShadeCase cases[] = {
        {"front, lit straight on", above, up, defaults, {221, 255, 255}},
        {"back, lit straight on", below, down, defaults, {255, 255, 184}},
        {"front, lit at 60 degrees", above, up60, defaults, {110, 149, 158}},
        {"back, lit at 60 degrees", below, down60, defaults, {158, 129, 97}},
        {"back, gain 3 clamps", below, down, {150, 60, 50}, {255, 255, 255}},
        {"front lit from behind is grey", above, down, defaults, {50, 50, 50}},
        {"back lit from the front is grey", below, up, defaults, {50, 50, 50}},
        {"light along the cell is grey", above, {1, 0, 0}, defaults, {50, 50, 50}},
        {"grey clamps above", above, down, {60, 60, 300}, {255, 255, 255}},
        {"grey clamps below", above, down, {60, 60, -5}, {0, 0, 0}},
        {"an enormous grey clamps", above, down, {60, 60, 1e300}, {255, 255, 255}},
        {"a negative lit value clamps", above, up, {-50, 60, 50}, {0, 0, 0}},
        {"an overflowing power without gain", above, up60, {0, -1e300, 50}, {50, 50, 50}},
        {"an overflowing power with gain", above, up60, {60, -1e300, 50}, {255, 255, 255}},
    };
    for (const ShadeCase& c : cases) {
        SCOPED_TRACE(c.name);
        TDraw3D view;
        view.Center = c.eye;
        view.LightDir = c.light;
        ShadeCell(view, cell, c.lighting);
        EXPECT_EQ(view.ColorR, c.expected.R);
        EXPECT_EQ(view.ColorG, c.expected.G);
        EXPECT_EQ(view.ColorB, c.expected.B);
        // No floating-point flag may stay raised after shading, so clamping an overflowing value
        // must leave no overflow behind.
        EXPECT_EQ(std::fetestexcept(FaultFlags), 0) << "the colour leaves no fault behind";
    }
}

// P0 = P1 makes the normal's cross product zero: the cell counts as a back face without light and
// gets the grey 50, even with the eye and the light both above it.
TEST(ShadeCell, DegenerateCellIsBackAndUnlit) {
    TDraw3D view;
    view.Center = {0, 0, 10};
    view.LightDir = {0, 0, 1};
    const TQuad pole{{0, 0, 2}, {0, 0, 2}, {1, 0, 0}, {1, 1, 0}, 0};  // P0 = P1
    ShadeCell(view, pole, TLighting{60, 60, 50});
    EXPECT_EQ(view.ColorR, 50);
    EXPECT_EQ(view.ColorG, 50);
    EXPECT_EQ(view.ColorB, 50);
}

// --- The whole run ----------------------------------------------------------

class Run : public ::testing::Test {
protected:
    TDraw3D View;
    RecordingHost Host;
    // Every run is drawn on a 500 x 500 view.
    void SetUp() override { View.SetViewSize(500, 500); }
};

// The default texts draw a torus with 17 repaints and no message. X1 and the rounded R2 show the
// fields as they were stored, and some pixel must be painted.
TEST_F(Run, DefaultsPaintTheTorusAndRepaintSeventeenTimes) {
    Plocha(View, DefaultPanelTexts(), Host);
    EXPECT_TRUE(Host.Errors.empty());
    EXPECT_TRUE(Host.Faults.empty());
    EXPECT_EQ(Host.Repaints, 17);
    EXPECT_EQ(View.X1, -7);
    EXPECT_EQ(View.R2, 6.279999999998836);
    EXPECT_LT(CountPixels(View, IsWhite), 500 * 500);
}

// Both pairs of limits reversed give a single cell, as in the cell-count test, and so a single
// repaint.
TEST_F(Run, ASingleCellRepaintsOnce) {
    Plocha(View, Texts({{Field::R1, "1"}, {Field::R2, "0"}, {Field::S1, "1"}, {Field::S2, "0"}}), Host);
    EXPECT_TRUE(Host.Errors.empty());
    EXPECT_EQ(Host.Repaints, 1);
}

// Limits in decreasing order: the classic grid keeps its single column,
// any other grid samples downwards and covers the same pixels.
TEST_F(Run, ReversedLimitsDrawTheWholeSurfaceOnAFinerGrid) {
    // A mask of the painted (non-white) pixels after one run with the given texts and settings.
    const auto covered = [&](const PanelTexts& texts, const TRenderSettings& settings) {
        Plocha(View, texts, Host, settings);
        std::vector<bool> mask;
        for (int y = 0; y < 500; ++y)
            for (int x = 0; x < 500; ++x) mask.push_back(!IsWhite(View.ScanLine(y) + 3 * x));
        return mask;
    };
    // A 160 x 40 grid with the exact depth samples downwards. Reversing r alone, or r and s
    // together, must then cover the same pixels as the defaults.
    TRenderSettings fine;
    fine.Columns = 160;
    fine.Cells = 40;
    fine.Depth = TDepthMode::Exact;
    const PanelTexts reversed = Texts({{Field::R1, "6.28"}, {Field::R2, "0"}});
    EXPECT_EQ(covered(reversed, fine), covered(DefaultPanelTexts(), fine));
    EXPECT_EQ(covered(Texts({{Field::R1, "6.28"}, {Field::R2, "0"}, {Field::S1, "6.28"}, {Field::S2, "3.14"}}), fine),
              covered(DefaultPanelTexts(), fine));
    EXPECT_TRUE(Host.Said().empty()) << Host.Said();

    // The classic default settings keep a single column for reversed r, which covers under 1
    // percent of the 250000 pixels.
    const std::vector<bool> sliver = covered(reversed, TRenderSettings{});
    EXPECT_LT(std::count(sliver.begin(), sliver.end(), true), 500 * 500 / 100) << "the classic single column";
}

// A formula message shows one error box naming that formula's field and gives no repaint. Filling
// the view with 1,2,3 beforehand makes an all-white result prove that the run cleared it.
TEST_F(Run, FormulaMessagesStopTheRunWithOneBox) {
    struct Case { Field field; const char* formula; const char* message; };
    const Case cases[] = {
        {Field::RovX, "sin(r", "Chybny vyraz"},
        {Field::RovY, "cos(r)*1.2.3", "Chybne cislo"},
        {Field::RovZ, "ln(s-10)", "Nepřípustný argument logaritmu"},
        {Field::RovY, "2r", "Chybný výraz"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.formula);
        RecordingHost host;
        View.ClearView(1, 2, 3);
        // The z formula is replaced by "S" unless z is the formula under test.
        Plocha(View, Texts({{c.field, c.formula}, {Field::RovZ, c.field == Field::RovZ ? c.formula : "S"}}), host);
        ASSERT_EQ(host.Errors, std::vector<std::string>{c.message});
        EXPECT_EQ(host.ErrorFields.front(), c.field) << "the formula is the field to correct";
        EXPECT_EQ(host.Repaints, 0);
        EXPECT_EQ(CountPixels(View, IsWhite), 500 * 500) << "the view is cleared and nothing is painted";
    }
}

// A bad number field stops the run before the view is cleared, so the 1,2,3 fill stays and no
// pixel is white. R2 is reported because it comes before Disp in reading order.
TEST_F(Run, ANumberFieldThatIsNoNumberStopsBeforeClearing) {
    View.ClearView(1, 2, 3);
    Plocha(View, Texts({{Field::R2, "6.28x"}, {Field::Disp, "oops"}}), Host);
    ASSERT_EQ(Host.Errors, std::vector<std::string>{"Chybne cislo"});
    EXPECT_EQ(Host.ErrorFields.front(), Field::R2) << "the first field in reading order";
    EXPECT_FALSE(Host.Told.front().Place) << "a number field, not a formula";
    EXPECT_EQ(Host.Repaints, 0);
    EXPECT_EQ(CountPixels(View, IsWhite), 0);
}

// Reading stops at the first field that is not a number: a later field
// cannot turn the message into a fault, and is not read. A fault in an
// earlier field still comes first.
TEST_F(Run, ReadingStopsAtTheFirstFieldThatIsNoNumber) {
    struct Case {
        std::initializer_list<std::pair<Field, const char*>> changes;
        std::string said; std::optional<Field> field;
    };
    const Case cases[] = {
        {{{Field::X1, "abc"}, {Field::Disp, "1e309"}}, "Chybne cislo", Field::X1},
        {{{Field::Alfa, "x"}, {Field::D, "1e400"}}, "Chybne cislo", Field::Alfa},
        {{{Field::S2, "2*r"}, {Field::Light, "exp(1000)"}}, "Chybne cislo", Field::S2},
        {{{Field::X1, "1e39"}, {Field::X2, "abc"}}, "Floating point overflow.", std::nullopt},
        {{{Field::D, "1e400"}, {Field::Disp, "abc"}}, "Floating point overflow.", std::nullopt},
        {{{Field::Disp, "1e309"}}, "Floating point overflow.", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.changes.begin()->second);
        RecordingHost host;
        // CenterDist works as a marker: when the bad field comes before D in reading order, D must
        // not have been read, so the 123 stays.
        View.CenterDist = 123;
        Plocha(View, Texts(c.changes), host);
        EXPECT_EQ(host.Said(), c.said);
        EXPECT_EQ(host.Errors.size() + host.Faults.size(), 1u);
        if (c.field) {
            EXPECT_EQ(host.ErrorFields.front(), c.field);
            if (IndexOf(*c.field) < IndexOf(Field::D)) {
                EXPECT_EQ(View.CenterDist, 123) << "read past the bad field";
            }
        }
    }
}

// The comma reads as a point, and R2 is stored in the same 40-bit form as 6.28 read from "6.28".
TEST_F(Run, ACommaReadsAsADecimalPoint) {
    Plocha(View, Texts({{Field::R2, "6,28"}, {Field::X1, " -7 "}}), Host);
    EXPECT_TRUE(Host.Errors.empty());
    EXPECT_EQ(View.R2, 6.279999999998836);
    EXPECT_EQ(View.X1, -7);
}

// A window however small keeps its proportion: the derived top edge has
// the digits it needs, and the run draws without a fault.
TEST_F(Run, ASmallWindowIsDrawnWithItsDerivedTopEdge) {
    for (const auto& [x1, x2, y1] : {std::tuple{"0", "0.001", "0"}, std::tuple{"-0.004", "0.004", "-0.004"}}) {
        SCOPED_TRACE(x2);
        RecordingHost host;
        // The top edge comes from DeriveY2Text at the view's 500 x 500, so the drawn window's
        // proportion must be 1 within double rounding.
        const std::string y2 = *DeriveY2Text(x1, x2, y1, 500, 500);
        Plocha(View, Texts({{Field::X1, x1}, {Field::X2, x2}, {Field::Y1, y1}, {Field::Y2, y2.c_str()}}), host);
        EXPECT_EQ(host.Said(), "");
        EXPECT_DOUBLE_EQ((View.Y2 - View.Y1) / (View.X2 - View.X1), 1.0);
    }
}

// Formula messages say which formula and where: the offending character or
// token of a compilation, the r and s of an evaluation.
TEST_F(Run, FormulaMessagesTellWhichFormulaAndWhere) {
    // A spot gives an offset and a length in the text: "2*s+e" marks the e at offset 4 with length
    // 1, and "r*(1.2.3)" marks "1.2.3" from offset 3 with length 5. Messages from evaluation carry
    // r and s instead; here that is r = 0 and s = s1, the first point sampled.
    const double s1 = 3.139999999999418;  // 3.14 in the limits' 40-bit form
    struct Case {
        Field field; const char* formula; TRenderSettings settings; std::string message;
        std::optional<TFormulaSpot> spot; std::optional<double> r, s;
    };
    TRenderSettings skip;
    skip.Undefined = TUndefinedPoints::Skip;
    const Case cases[] = {
        {Field::RovY, "cos(r", {}, Msg::BadExpression, TFormulaSpot{3, 1}, {}, {}},
        {Field::RovZ, "2*s+e", {}, Msg::BadExpression, TFormulaSpot{4, 1}, {}, {}},
        {Field::RovX, "r*(1.2.3)", {}, Msg::BadNumber, TFormulaSpot{3, 5}, {}, {}},
        {Field::RovX, "", {}, Msg::BadExpression, TFormulaSpot{0, 0}, {}, {}},
        {Field::RovZ, "ln(s-4)", {}, Msg::BadLogArgument, {}, 0.0, s1},
        {Field::RovY, "sqrt(r-3)", {}, Msg::NegativeSqrt, {}, 0.0, s1},
        // No single value anywhere: the text is at fault, at its second value
        // or its operator without an operand, not the first point sampled.
        {Field::RovZ, "2r", {}, Msg::EvalBadExpression, TFormulaSpot{1, 1}, {}, {}},
        {Field::RovY, "pi2", {}, Msg::EvalBadExpression, TFormulaSpot{2, 1}, {}, {}},
        {Field::RovX, "sin(r)cos(s)", {}, Msg::EvalBadExpression, TFormulaSpot{6, 5}, {}, {}},
        {Field::RovX, "r*s+", {}, Msg::EvalBadExpression, TFormulaSpot{3, 1}, {}, {}},
        {Field::RovX, "()", {}, Msg::EvalBadExpression, TFormulaSpot{0, 2}, {}, {}},
        {Field::RovZ, "2r", skip, Msg::EvalBadExpression, TFormulaSpot{1, 1}, {}, {}},
        // Left out everywhere: the first point where it failed.
        {Field::RovZ, "ln(-1-s*s)", skip, Msg::BadLogArgument, {}, 0.0, s1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.formula);
        RecordingHost host;
        Plocha(View, Texts({{c.field, c.formula}}), host, c.settings);
        ASSERT_EQ(host.Errors, std::vector<std::string>{c.message});
        ASSERT_EQ(host.Places.size(), 1u);
        const TFormulaPlace& place = host.Places.front();
        EXPECT_EQ(place.Formula, c.field);
        EXPECT_EQ(place.Text, c.formula);
        EXPECT_EQ(place.Spot, c.spot);
        EXPECT_EQ(place.R, c.r);
        EXPECT_EQ(place.S, c.s);
    }
    RecordingHost host;  // the limits' own message is no formula's
    Plocha(View, Texts({{Field::R1, "1"}, {Field::R2, "1"}}), host);
    EXPECT_EQ(host.Errors, std::vector<std::string>{Msg::BadLimits});
    EXPECT_TRUE(host.Places.empty());
}

// A fault keeps its text; where the run can tell, a hint names the cause
// and the field to correct.
TEST_F(Run, FaultsTellTheirCause) {
    struct Case {
        std::initializer_list<std::pair<Field, const char*>> changes;
        const char* fault; const char* hint; std::optional<Field> field;
    };
    // "1" followed by 400 zeros, a literal beyond the double range.
    const std::string big = "1" + std::string(400, '0');
    // Equal x edges give division by zero on X2, and equal y edges give it on Y1. The limits of r
    // and s overflow above about 1.7e38, the 2^127 of the 40-bit form, and other fields above the
    // double range. The last case overflows while shading and so names no field.
    const Case cases[] = {
        {{{Field::X2, "-7"}}, "Floating point division by zero.", "The window has no width: x left equals x right.",
         Field::X2},
        {{{Field::Y2, "-7"}}, "Floating point division by zero.", "The window has no height: y bottom equals y top.",
         Field::Y1},
        {{{Field::R2, "1e39"}}, "Floating point overflow.",
         "r to is too large: the window's edges and the limits of r and s take numbers below about 1.7e38.",
         Field::R2},
        {{{Field::Alfa, "1e400"}}, "Floating point overflow.",
         "Horizont. angle is too large: numbers are taken below about 1.8e308.", Field::Alfa},
        {{{Field::D, "exp(1000)"}}, "Floating point overflow.",
         "Center Dist is too large: numbers are taken below about 1.8e308.", Field::D},
        {{{Field::RovX, "exp(1000)"}}, "Floating point overflow.", "It arose in x(r,s) at r = 0, s = 3.14.",
         Field::RovX},
        {{{Field::RovY, "r+0^(-1)"}}, "Floating point division by zero.", "It arose in y(r,s) at r = 0, s = 3.14.",
         Field::RovY},
        {{{Field::RovZ, big.c_str()}}, "Floating point overflow.", "A number in z(r,s) is too large.", Field::RovZ},
        {{{Field::RovX, "R"}, {Field::RovY, "S+EXP(360*S^100)"}, {Field::RovZ, "(1+R)*EXP(360*S^100)"},
          {Field::R1, "0"}, {Field::R2, "1"}, {Field::S1, "0"}, {Field::S2, "1"}, {Field::Alfa, "90"},
          {Field::Beta, "45"}, {Field::X1, "-2"}, {Field::X2, "2"}, {Field::Y1, "-2"}, {Field::Y2, "2"}},
         "Floating point overflow.", "A point of the surface lies too far out to be shaded and drawn.", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hint);
        RecordingHost host;
        Plocha(View, Texts(c.changes), host);
        EXPECT_EQ(host.Faults, std::vector<std::string>{c.fault});
        ASSERT_EQ(host.Causes.size(), 1u);
        EXPECT_EQ(host.Causes.front().Hint, c.hint);
        EXPECT_EQ(host.Causes.front().BadField, c.field);
        EXPECT_EQ(std::fetestexcept(FaultFlags), 0);
    }
}

// Running twice with the same fields must end the same way each time, and no floating-point flag
// may linger from one run to the next.
TEST_F(Run, FaultsEndTheRunWithTheirTextAndAFullStop) {
    struct Case { std::initializer_list<std::pair<Field, const char*>> changes; const char* fault; };
    const Case cases[] = {
        {{{Field::X2, "-7"}}, "Floating point division by zero."},
        {{{Field::R2, "1e39"}}, "Floating point overflow."},
        {{{Field::Alfa, "1e400"}}, "Floating point overflow."},
        {{{Field::RovX, "exp(1000)"}}, "Floating point overflow."},
        {{{Field::RovX, "exp(100000)"}}, "Floating point overflow."},
        {{{Field::RovX, "0^(-1)"}}, "Floating point division by zero."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        // Start pressed twice with the same fields ends twice the same way.
        for (int press = 1; press <= 2; ++press) {
            RecordingHost host;
            Plocha(View, Texts(c.changes), host);
            EXPECT_TRUE(host.Errors.empty()) << "press " << press;
            EXPECT_EQ(host.Faults, std::vector<std::string>{c.fault}) << "press " << press;
            EXPECT_EQ(std::fetestexcept(FaultFlags), 0);
        }
    }
}

TEST_F(Run, AFaultWhilePaintingKeepsWhatWasPainted) {
    // The surface shoots off to 1e156 at s = 1 only: the last row of cells
    // starts nearest to the eye and is painted last, and its normals
    // overflow the double range.
    Plocha(View,
           Texts({{Field::RovX, "R"}, {Field::RovY, "S+EXP(360*S^100)"}, {Field::RovZ, "(1+R)*EXP(360*S^100)"},
                  {Field::R1, "0"}, {Field::R2, "1"}, {Field::S1, "0"}, {Field::S2, "1"},
                  {Field::Alfa, "90"}, {Field::Beta, "45"},
                  {Field::X1, "-2"}, {Field::X2, "2"}, {Field::Y1, "-2"}, {Field::Y2, "2"}}),
           Host);
    EXPECT_EQ(Host.Faults, std::vector<std::string>{"Floating point overflow."});
    EXPECT_EQ(Host.Repaints, 16) << "every repaint up to the last row of cells";
    EXPECT_LT(CountPixels(View, IsWhite), 500 * 500 - 10000) << "what was painted stays";
}

// A host that, like the window, brings only the written band to its copy
// of the picture at each repaint and once after the run: any row that
// changed outside the band would leave the copy wrong.
struct BandCopyHost : RecordingHost {
    // The view's own pixel rows; Copy starts as a snapshot of all of them.
    TPixelRows& Rows;
    std::vector<std::uint8_t> Copy;
    int RowsCopied = 0;

    explicit BandCopyHost(TPixelRows& rows)
        : Rows(rows), Copy(rows.ScanLine(0), rows.ScanLine(0) + std::size_t(rows.Stride()) * rows.Height()) {
        // Taking the band here drops any rows written before the run, so only the run's writes are
        // carried into the copy.
        rows.TakeWrittenRows();
    }
    void RepaintView() override {
        RecordingHost::RepaintView();
        CopyBand();
    }
    void CopyBand() {
        // Takes the rows written since the last take, First to Last inclusive, and copies each
        // one, Stride bytes, into the same place in Copy.
        const TRowBand band = Rows.TakeWrittenRows();
        for (std::int32_t y = band.First; y <= band.Last; ++y, ++RowsCopied)
            std::copy_n(Rows.ScanLine(y), Rows.Stride(), Copy.begin() + std::ptrdiff_t(y) * Rows.Stride());
    }
    bool CopyIsThePicture() const {
        return std::equal(Copy.begin(), Copy.end(), Rows.ScanLine(0));
    }
};

// A default run, a changed view, a formula message after clearing, and a fault partway through
// painting. After each run a final CopyBand picks up rows written since the last repaint.
// RowsCopied of at least 500 shows that the clearing wrote every row.
TEST_F(Run, TheWrittenBandsCarryEveryChangeToACopy) {
    const std::initializer_list<std::pair<Field, const char*>> runs[] = {
        {},
        {{Field::Alfa, "200"}, {Field::Beta, "-40"}, {Field::D, "9"}},
        {{Field::RovY, "cos(r"}},  // cleared, then the message
        {{Field::RovX, "R"}, {Field::RovY, "S+EXP(360*S^100)"}, {Field::RovZ, "(1+R)*EXP(360*S^100)"},
         {Field::R1, "0"}, {Field::R2, "1"}, {Field::S1, "0"}, {Field::S2, "1"}, {Field::Alfa, "90"},
         {Field::Beta, "45"}, {Field::X1, "-2"}, {Field::X2, "2"}, {Field::Y1, "-2"}, {Field::Y2, "2"}},  // a fault
    };
    for (const auto& changes : runs) {
        BandCopyHost host(View.Pixels());
        Plocha(View, Texts(changes), host);
        SCOPED_TRACE(host.Said());
        host.CopyBand();
        EXPECT_TRUE(host.CopyIsThePicture());
        EXPECT_GE(host.RowsCopied, 500) << "the run cleared every row";
    }
}

}  // namespace
