// Sampling the surface into cells, both steppings, the corner memo and the
// depth order.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <random>
#include <cmath>
#include <utility>
#include <vector>

#include "CornerMemo.h"
#include "Fields.h"
#include "Messages.h"
#include "Sampling.h"

namespace {

class Sampling : public ::testing::Test {
protected:
    TDraw3D View;
    std::string Message;
    TPostfixProgram X, Y, Z;

    void Compile(const char* x, const char* y, const char* z) {
        X = View.CompileFormula(x, Message);
        ASSERT_EQ(Message, "") << x;
        Y = View.CompileFormula(y, Message);
        ASSERT_EQ(Message, "") << y;
        Z = View.CompileFormula(z, Message);
        ASSERT_EQ(Message, "") << z;
    }
    void Limits(Extended r1, Extended r2, Extended s1, Extended s2) {
        View.R1 = RoundTo40Bits(r1);
        View.R2 = RoundTo40Bits(r2);
        View.S1 = RoundTo40Bits(s1);
        View.S2 = RoundTo40Bits(s2);
        SetSteps(View);
    }
    std::int32_t Sample() { return SampleSurface(View, X, Y, Z, Message); }
};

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

TEST_F(Sampling, CornersWalkAroundTheCellAndTheDepthIsThatOfP0) {
    Compile("R", "S", "R*S+1");
    Limits(0, 1, 0, 1);
    View.Center = {1, 2, 3};
    ASSERT_EQ(Sample(), 1620);
    const TQuad& first = QuadBuffer[0];
    EXPECT_EQ(first.P0, (TVector{0, 0, 1}));
    EXPECT_EQ(first.P1, (TVector{0, View.dS, 1}));
    const double p2z = static_cast<double>(static_cast<double>(static_cast<Extended>(View.dR) * View.dS) + 1.0L);
    EXPECT_EQ(first.P2, (TVector{View.dR, View.dS, p2z}));
    EXPECT_EQ(first.P3, (TVector{View.dR, 0, 1}));
    EXPECT_EQ(first.Depth, 1 + 4 + 4);
    EXPECT_EQ(QuadBuffer[1].P0, first.P1) << "the next cell starts one step of s higher";
    EXPECT_EQ(QuadBuffer[20].P0, first.P3) << "the next column starts one step of r further";
}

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
    QuadBuffer[0].Depth = 5;
    SortQuads(0, 0);
    EXPECT_EQ(QuadBuffer[0].Depth, 5);
}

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
    for (int i = 0; i < 3; ++i) r = static_cast<double>(static_cast<Extended>(r) + View.dR);
    EXPECT_EQ(View.R, r);
    EXPECT_EQ(View.S, 0);
}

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
    std::int32_t SampleExact(std::int32_t Columns, std::int32_t Rows, TUndefinedPoints Undefined = TUndefinedPoints::Stop) {
        Cells.assign(static_cast<std::size_t>(Columns) * Rows, TQuad{});
        SetSteps(View, Columns, Rows);
        return SampleSurface(View, TSurfaceFormulas{X, Y, Z, {}}, TGrid{Columns, Rows, TStepping::Exact}, Cells,
                             Undefined, Message);
    }
};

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
    for (const auto& [r2, s2] : {std::pair{1.0, 1.0}, std::pair{2.0, 0.0}}) {  // r, then s
        Limits(1, r2, 0, s2);
        EXPECT_EQ(SampleExact(10, 10), 0);
        EXPECT_EQ(Message, Msg::BadLimits);
    }
}

// A point is defined where s > r - 0.035: on the 4 x 4 grid of 0..1 where
// its row is at least its column.
TEST_F(ExactSampling, MessagesArisePointByPointInTheCellsOrder) {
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

// --- Compact grids ---------------------------------------------------------

// What a sampling gave: the cells kept (corners, value, depth) in order,
// the message and where it arose, or the fault.
struct TSampled {
    std::vector<TQuad> Cells;
    std::string Message, Fault;
    double R = 0, S = 0;
    bool InColor = false;
    friend bool operator==(const TSampled&, const TSampled&) = default;
};
bool operator==(const TQuad& a, const TQuad& b) {
    return a.P0 == b.P0 && a.P1 == b.P1 && a.P2 == b.P2 && a.P3 == b.P3 &&
           std::bit_cast<std::uint64_t>(a.Depth) == std::bit_cast<std::uint64_t>(b.Depth) &&
           std::bit_cast<std::uint64_t>(a.Value) == std::bit_cast<std::uint64_t>(b.Value);
}

class CompactGrid : public ExactSampling {
protected:
    TSurfaceFormulas Formulas() {
        TSurfaceFormulas f{X, Y, Z, {}};
        f.Value = Value;
        f.C = C;
        return f;
    }
    TColorBy Value = TColorBy::Classic;
    TPostfixProgram C{};

    // The cells' walk into cells, the baseline.
    TSampled Cells(std::int32_t Columns, std::int32_t Rows, TUndefinedPoints Undefined) {
        TSampled out;
        SetSteps(View, Columns, Rows);
        std::vector<TQuad> cells(static_cast<std::size_t>(Columns) * Rows);
        const TSurfaceFormulas f = Formulas();
        try {
            const std::int32_t n =
                SampleSurface(View, f, TGrid{Columns, Rows, TStepping::Exact}, cells, Undefined, out.Message);
            out.Cells.assign(cells.begin(), cells.begin() + n);
        } catch (const FloatingPointError& e) {
            out.Fault = e.what();
        }
        out.R = View.R, out.S = View.S, out.InColor = f.InColor;
        return out;
    }
    // The grid point by point, its keys' depths the cells'.
    TSampled Grid(std::int32_t Columns, std::int32_t Rows, TUndefinedPoints Undefined, bool Two) {
        TSampled out;
        SetSteps(View, Columns, Rows);
        TSampledGrid grid(Columns, Rows, Value != TColorBy::Classic);
        std::vector<TDepthKey> keys;
        const TSurfaceFormulas f = Formulas();
        try {
            const std::int32_t n = SampleGrid(View, f, grid, Undefined, out.Message, keys, {}, Two);
            EXPECT_EQ(n, grid.KeptCount());
            EXPECT_EQ(keys.size(), static_cast<std::size_t>(n));
            for (std::int32_t k = 0; k < n; ++k) {
                EXPECT_EQ(keys[k].Cell, static_cast<std::uint32_t>(grid.KeptCell(k)));
                EXPECT_EQ(keys[k].First, grid.Corners(grid.KeptCell(k))[0]);
                TQuad q = grid.Quad(grid.KeptCell(k));
                q.Depth = std::bit_cast<double>(keys[k].Depth);
                for (const std::size_t p : grid.Corners(grid.KeptCell(k))) EXPECT_TRUE(grid.Defined(p));
                out.Cells.push_back(q);
            }
        } catch (const FloatingPointError& e) {
            out.Fault = e.what();
        }
        out.R = View.R, out.S = View.S, out.InColor = f.InColor;
        return out;
    }
};

// The grid point by point, in one walk or in two halves at once, keeps the
// cells of the cells' walk with their corners, values and depths, and says
// what it says where it says it: a message or a fault in the first half
// before one in the second, the second's only where the first went
// through, and with every cell left out the first message of all.
TEST_F(CompactGrid, KeepsTheCellsAndMessagesOfTheCellsWalk) {
    struct Case {
        const char* name;
        const char *x, *y, *z;
        TColorBy value;
        const char* c;
    };
    // On 0..1 x 0..1, a 10 x 6 grid: its halves meet at r = 0.5.
    const Case cases[] = {
        {"all defined, coloured by height", "R", "S", "R*S+1", TColorBy::Height, nullptr},
        {"undefined where s < r", "R", "S", "LN(S+0.035-R)", TColorBy::Classic, nullptr},
        {"undefined past the middle only", "R", "S", "SQRT(0.55-R)", TColorBy::R, nullptr},
        {"undefined before the middle only", "R", "S", "SQRT(R-0.45)", TColorBy::S, nullptr},
        {"defined on the middle line only", "R", "S", "SQRT(-SQR(R-0.5))", TColorBy::Classic, nullptr},
        {"a colour formula undefined past the middle", "R", "S", "S", TColorBy::Formula, "LN(0.65-R)"},
        {"a fault past the middle", "R", "S", "EXP(12000*(R-0.7))", TColorBy::Classic, nullptr},
        {"a fault and a message past the middle", "SQRT(0.9-R)", "S", "EXP(12000*(R-0.7))", TColorBy::Classic, nullptr},
        {"a message before a fault", "SQRT(0.2-R)", "S", "EXP(12000*(R-0.7))", TColorBy::Classic, nullptr},
        {"a depth beyond the double range past the middle", "R", "S", "EXP(400*(R-0.6))*10^140", TColorBy::Classic,
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Compile(c.x, c.y, c.z);
        Value = c.value;
        if (c.c) {
            C = View.CompileFormula(c.c, Message);
            ASSERT_EQ(Message, "");
        }
        Limits(0, 1, 0, 1);
        View.Center = {3, -2, 1};
        for (const TUndefinedPoints undefined : {TUndefinedPoints::Stop, TUndefinedPoints::Skip}) {
            SCOPED_TRACE(undefined == TUndefinedPoints::Skip ? "skip" : "stop");
            View.R = View.S = -1;
            const TSampled cells = Cells(10, 6, undefined);
            for (const bool two : {false, true}) {
                SCOPED_TRACE(two ? "two halves" : "one walk");
                View.R = View.S = -1;
                const TSampled grid = Grid(10, 6, undefined, two);
                EXPECT_EQ(grid.Message, cells.Message);
                EXPECT_EQ(grid.Fault, cells.Fault);
                EXPECT_EQ(grid.R, cells.R);
                EXPECT_EQ(grid.S, cells.S);
                EXPECT_EQ(grid.InColor, cells.InColor);
                ASSERT_EQ(grid.Cells.size(), cells.Cells.size());
                for (std::size_t k = 0; k < cells.Cells.size(); ++k) ASSERT_TRUE(grid.Cells[k] == cells.Cells[k]) << k;
            }
        }
        C = {};
    }
}

// A grid sampled before gives a fresh sampling's keys for another eye,
// and its depth beyond the double range is a fault at the cell's P0.
TEST_F(CompactGrid, KeysForAnotherEyeAreAFreshSamplings) {
    Compile("10^154*R", "S", "LN(S+0.035-R)");
    Limits(0, 1, 0, 1);
    View.Center = {3, -2, 1};
    SetSteps(View, 10, 6);
    TSampledGrid grid(10, 6, false);
    std::vector<TDepthKey> sampled, again;
    ASSERT_GT(SampleGrid(View, Formulas(), grid, TUndefinedPoints::Skip, Message, sampled), 0);
    GridKeys(View, grid, again);
    ASSERT_EQ(again.size(), sampled.size());
    for (std::size_t k = 0; k < sampled.size(); ++k) {
        EXPECT_EQ(again[k].Cell, sampled[k].Cell);
        EXPECT_EQ(again[k].First, sampled[k].First);
        EXPECT_EQ(again[k].Depth, sampled[k].Depth);
    }
    // From far out the depths of the far cells leave the double range: the
    // first of them at r = 0.4, where P0 is defined from s = 0.5.
    View.Center = {-1e154, 0, 0};
    const TSampled fresh = Cells(10, 6, TUndefinedPoints::Skip);
    ASSERT_EQ(fresh.Fault, FaultText::Overflow);
    View.R = View.S = -1;
    EXPECT_THROW(GridKeys(View, grid, again), FloatingPointError);
    EXPECT_EQ(View.R, fresh.R);
    EXPECT_EQ(View.S, fresh.S);
    EXPECT_EQ(fresh.R, 0.4);
    EXPECT_EQ(fresh.S, 0.5);
}

TEST(DepthKeys, SortByDepthThenCell) {
    std::mt19937_64 random(5);
    const auto keysOf = [&](std::size_t n, std::uint64_t Mask, std::uint64_t Fixed) {
        std::vector<TDepthKey> keys(n);
        for (std::size_t i = 0; i < n; ++i)
            keys[i] = {(random() & Mask) | Fixed, static_cast<std::uint32_t>(random() % 5000), static_cast<std::uint32_t>(i)};
        return keys;
    };
    const std::vector<std::vector<TDepthKey>> cases = {
        {},
        {{7, 1, 0}},
        keysOf(5000, ~0ull >> 1, 0),                         // every digit differs
        keysOf(5000, 0xFF, 0x4059000000000000ull),           // only the lowest digit differs
        keysOf(5000, 0x0000F00000000F00ull, 0x4000000000000000ull),  // digits apart, and many ties
        keysOf(3000, 0x3, 0),                                // ties almost everywhere
    };
    for (const std::vector<TDepthKey>& c : cases)
        for (const bool two : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.size() << (two ? " keys, two halves" : " keys"));
            std::vector<TDepthKey> sorted = c;
            std::vector<double> passes;
            SortDepthKeys(sorted, [&](double done) { passes.push_back(done); }, two);
            std::vector<TDepthKey> expected = c;
            std::stable_sort(expected.begin(), expected.end(),
                             [](const TDepthKey& a, const TDepthKey& b) { return a.Depth < b.Depth; });
            ASSERT_EQ(sorted.size(), expected.size());
            for (std::size_t i = 0; i < sorted.size(); ++i) {
                ASSERT_EQ(sorted[i].Depth, expected[i].Depth) << i;
                ASSERT_EQ(sorted[i].Cell, expected[i].Cell) << i;
                ASSERT_EQ(sorted[i].First, expected[i].First) << i;
            }
            EXPECT_TRUE(std::is_sorted(passes.begin(), passes.end()));
        }
}

}  // namespace
