// Tick values and labels of the axes, and the decorations' settings.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "Decorations.h"
#include "Settings.h"
#include "Ticks.h"

namespace {

// The true minus sign, U+2212; labels use it for negative ticks, and the random test below checks
// that no ASCII hyphen appears.
const std::string Minus = "\u2212";

// One row of the table: the range from Low to High, the tick count Aim asks for, and the label
// expected for each tick in order; rows with Aim 0 sit outside the --ticks group.
struct TickCase {
    double Low, High;
    int Aim;
    std::vector<std::string> Labels;  // every tick's label, in order
};

// Ticks extend outward to cover the range. For example, -6.1 to 5.98 gets a step of 2, so it must
// start at -8, since -6 would miss -6.1, and it ends at 6.
const TickCase TickCases[] = {
    {0, 1, 0, {"0", "0.2", "0.4", "0.6", "0.8", "1"}},
    {-1, 1, 0, {Minus + "1", Minus + "0.5", "0", "0.5", "1"}},
    {1, -1, 0, {Minus + "1", Minus + "0.5", "0", "0.5", "1"}},  // either order
    {0, 10, 0, {"0", "2", "4", "6", "8", "10"}},
    {-37, -12, 0, {Minus + "40", Minus + "35", Minus + "30", Minus + "25", Minus + "20", Minus + "15", Minus + "10"}},
    {-6.1, 5.98, 0, {Minus + "8", Minus + "6", Minus + "4", Minus + "2", "0", "2", "4", "6"}},
    {0.1, 0.3, 0, {"0.1", "0.15", "0.2", "0.25", "0.3"}},
    // Tiny and huge: one power of ten along the axis.
    {1e-9, 5e-9, 0, {"1\u00d710\u207b\u2079", "2\u00d710\u207b\u2079", "3\u00d710\u207b\u2079", "4\u00d710\u207b\u2079",
                     "5\u00d710\u207b\u2079"}},
    {0, 3e20, 0, {"0", "0.5\u00d710\u00b2\u2070", "1\u00d710\u00b2\u2070", "1.5\u00d710\u00b2\u2070",
                  "2\u00d710\u00b2\u2070", "2.5\u00d710\u00b2\u2070", "3\u00d710\u00b2\u2070"}},
    {-2e6, 2e6, 0, {Minus + "2000000", Minus + "1000000", "0", "1000000", "2000000"}},
    {-2e7, 2e7, 0, {Minus + "2\u00d710\u2077", Minus + "1\u00d710\u2077", "0", "1\u00d710\u2077", "2\u00d710\u2077"}},
    {0.0001, 0.0005, 0, {"0.0001", "0.0002", "0.0003", "0.0004", "0.0005"}},
    {999990, 1000010, 0, {"999990", "999995", "1000000", "1000005", "1000010"}},
    // A single value, and a range too narrow for its magnitude.
    {3, 3, 0, {"3"}},
    {-0.25, -0.25, 0, {Minus + "0.25"}},
    {2.5, 2.5 + 1e-15, 0, {"2.5"}},
    {0, 0, 0, {"0"}},
    {7e12, 7e12, 0, {"7\u00d710\u00b9\u00b2"}},
    // --ticks N: the count nearest N.
    {0, 1, 3, {"0", "0.5", "1"}},
    {0, 1, 11, {"0", "0.1", "0.2", "0.3", "0.4", "0.5", "0.6", "0.7", "0.8", "0.9", "1"}},
    {0, 1, 2, {"0", "1"}},
};

// Each label is made from its value and the whole TTicks, because the step and the power of ten
// decide the format. The ticks' Low and High must be the end ticks, not the input bounds.
TEST(Ticks, ValuesAndLabelsForATableOfRanges) {
    for (const TickCase& c : TickCases) {
        SCOPED_TRACE(std::to_string(c.Low) + " to " + std::to_string(c.High) + ", aim " + std::to_string(c.Aim));
        const TTicks ticks = NiceTicks(c.Low, c.High, c.Aim);
        std::vector<std::string> labels;
        for (const double v : ticks.Values) labels.push_back(TickLabel(v, ticks));
        EXPECT_EQ(labels, c.Labels);
        // Asserted before front() and back(), which need a non-empty vector.
        ASSERT_FALSE(ticks.Values.empty());
        EXPECT_EQ(ticks.Low, ticks.Values.front());
        EXPECT_EQ(ticks.High, ticks.Values.back());
    }
}

// The values 0.1 to 0.7 in steps of 0.1 give seven ticks. Each must be the double nearest its
// decimal, and the literal 0.3 differs from 3 * 0.1 in double arithmetic.
TEST(Ticks, ValuesAreTheNearestDoublesOfTheDecimals) {
    const TTicks ticks = NiceTicks(0.1, 0.7);
    ASSERT_EQ(ticks.Values.size(), 7u);
    EXPECT_EQ(ticks.Values[2], 0.3);  // not 3 * 0.1
    EXPECT_EQ(ticks.Values[6], 0.7);
}

// Any range gets 4 to 8 ticks, a step of 1, 2 or 5 times a power of ten,
// ticks that cover it, and labels that tell every tick apart.
TEST(Ticks, FourToEightTicksCoveringAnyRange) {
    // A fixed seed, so the same 5000 ranges come back on every run.
    std::mt19937_64 random(25);
    std::uniform_real_distribution<double> mantissa(-10, 10);
    std::uniform_int_distribution<int> exponent(-30, 30);
    for (int i = 0; i < 5000; ++i) {
        const double scale = std::pow(10.0, exponent(random));
        // Here b is never below a. Every seventh range is made narrower by a factor of 1e-6 of its
        // scale, so some are too narrow for their magnitude and must fall to the single-value
        // case.
        const double a = mantissa(random) * scale, b = a + std::fabs(mantissa(random)) * scale * (i % 7 == 0 ? 1e-6 : 1);
        const TTicks ticks = NiceTicks(a, b);
        SCOPED_TRACE(std::to_string(a) + " to " + std::to_string(b));
        // A step of zero marks that case, with exactly one value.
        if (ticks.Step == 0) {  // too narrow: a single value
            ASSERT_EQ(ticks.Values.size(), 1u);
            continue;
        }
        ASSERT_GE(ticks.Values.size(), 4u);
        ASSERT_LE(ticks.Values.size(), 8u);
        EXPECT_LE(ticks.Low, std::min(a, b));
        EXPECT_GE(ticks.High, std::max(a, b));
        // This is the step's leading factor. For example, a step of 0.02 has log10 of -1.699,
        // floor -2, so m = 2. The 1e-9 nudge stops a power of ten whose log10 comes out just under
        // an integer from giving m = 10.
        const double m = ticks.Step / std::pow(10.0, std::floor(std::log10(ticks.Step) + 1e-9));
        EXPECT_TRUE(std::fabs(m - 1) < 1e-9 || std::fabs(m - 2) < 1e-9 || std::fabs(m - 5) < 1e-9) << m;
        std::set<std::string> labels;
        for (const double v : ticks.Values) labels.insert(TickLabel(v, ticks));
        // The set has as many labels as there are ticks only if no two labels coincide.
        EXPECT_EQ(labels.size(), ticks.Values.size());
        for (const std::string& l : labels) {
            EXPECT_EQ(l.find('-'), std::string::npos) << l;  // the true minus only
            // No exponent notation with e; large and small powers use ×10 with superscripts
            // instead.
            EXPECT_EQ(l.find("e"), std::string::npos) << l;
        }
    }
}

// An infinite or NaN bound gives no ticks at all.
TEST(Ticks, NoTicksForARangeThatIsNotFinite) {
    EXPECT_TRUE(NiceTicks(0, INFINITY).Values.empty());
    EXPECT_TRUE(NiceTicks(NAN, 1).Values.empty());
}

// The bounds are close to the largest finite double, so rounding the covering ends outward could
// overflow. Only 3 values are required here, not the usual 4.
TEST(Ticks, TheWidestRangeOfDoublesStaysFinite) {
    const TTicks ticks = NiceTicks(-1.7e308, 1.7e308);
    ASSERT_GE(ticks.Values.size(), 3u);
    for (const double v : ticks.Values) EXPECT_TRUE(std::isfinite(v));
}

// --- The decorations' settings.

const TDecorationKey& Key(std::string_view Name) {
    // A linear search by exact name. An unknown name throws, so a misspelled key in a table fails
    // the test.
    for (const TDecorationKey& k : DecorationKeys())
        if (k.Name == Name) return k;
    throw std::runtime_error("no key " + std::string(Name));
}

// Taken means Set returns no refusal for this text.
struct SettingCase {
    const char* Key;
    const char* Text;
    bool Taken;
};

// Key names and values are case-sensitive ("On" is refused). Ticks must be an integer from 2 to
// 20. Font size must be a finite number, with 0 and 1001 refused.
const SettingCase SettingCases[] = {
    {"box", "on", true},         {"box", "off", true},       {"box", "yes", false},     {"axes", "on", true},
    {"axes", "On", false},       {"colorbar", "on", true},   {"ticks", "auto", true},   {"ticks", "2", true},
    {"ticks", "20", true},       {"ticks", "1", false},      {"ticks", "21", false},    {"ticks", "5.5", false},
    {"ticks", "", false},        {"ticks", " 5", false},     {"font-size", "auto", true}, {"font-size", "10.5", true},
    {"font-size", "0", false},   {"font-size", "1001", false}, {"font-size", "nan", false}, {"font-size", "inf", false},
    {"title", "", true},         {"title", "Torus \u2212 r·s", true}, {"title", "two\nlines", false},
    {"title", "\x1b[2J", false}, {"title", "\xc2\x85", false}, {"title", "\xff", false},
    {"xlabel", "height (m)", true}, {"zlabel", "", true},   {"font", "DejaVu Serif", true}, {"font", "", false},
};

// Set returns an optional refusal message, and nullopt means the text was taken.
TEST(DecorationSettings, EachKeyTakesItsValuesAndRefusesTheRest) {
    for (const SettingCase& c : SettingCases) {
        SCOPED_TRACE(std::string(c.Key) + " = " + c.Text);
        TRenderSettings settings;
        const TRenderSettings before = settings;
        const auto refusal = Key(c.Key).Set(settings, c.Text);
        EXPECT_EQ(!refusal.has_value(), c.Taken) << refusal.value_or("");
        if (refusal) {
            // The settings are compared with a copy made before Set, so a refusal must leave every
            // field alone.
            EXPECT_EQ(settings, before);  // a refused text changes nothing
            continue;
        }
        // The text read back reads to the same settings.
        TRenderSettings again;
        // Round trip: the key's Text of the new settings, set into fresh settings, must give no
        // refusal and equal settings.
        EXPECT_FALSE(Key(c.Key).Set(again, Key(c.Key).Text(settings)));
        EXPECT_EQ(again, settings);
    }
    TRenderSettings longest;
    // A title of exactly MaxTextBytes bytes is taken; the same key refuses one byte more, as
    // tested below.
    EXPECT_FALSE(Key("title").Set(longest, std::string(TDecorations::MaxTextBytes, 'a')));
}

TEST(DecorationSettings, RefusalsNameTheSettingAndTheText) {
    TRenderSettings settings;
    EXPECT_EQ(Key("ticks").Set(settings, "many"), "The ticks must be a number from 2 to 20, or auto, not \"many\"");
    // The refusal quotes the text with the control byte written as an escape, not raw.
    EXPECT_EQ(Key("box").Set(settings, "\x1b"), "The box must be on or off, not \"\\x1b\"");
    EXPECT_EQ(Key("title").Set(settings, "a\tb"),
              "The title must be UTF-8 text without control characters, at most 1000 bytes");
    EXPECT_EQ(Key("title").Set(settings, std::string(TDecorations::MaxTextBytes + 1, 'a')),
              "The title must be UTF-8 text without control characters, at most 1000 bytes");
}

// Default decorations draw nothing and reserve no margins.
TEST(DecorationSettings, DefaultsAreNone) {
    const TDecorations d;
    EXPECT_FALSE(d.Any());
    EXPECT_FALSE(d.HasText());
    EXPECT_TRUE(DecorationMargins(d, 500, 500).Empty());
    TDecorations box;
    box.Box = true;
    EXPECT_TRUE(box.Any());
    EXPECT_FALSE(box.HasText());
    EXPECT_TRUE(DecorationMargins(box, 500, 500).Empty());  // the box alone keeps the classic framing
}

// --- Margins and the window that makes room for them.

TEST(Margins, GrowWithTheTextAndScaleWithThePicture) {
    TDecorations axes;
    axes.Axes = true;
    // 4000 is 8 times 500, so every margin must be exactly 8 times larger.
    const TMargins small = DecorationMargins(axes, 500, 500), large = DecorationMargins(axes, 4000, 4000);
    EXPECT_GT(small.Left, 0);
    EXPECT_GT(small.Bottom, 0);
    EXPECT_NEAR(large.Left, 8 * small.Left, 1e-9);
    EXPECT_NEAR(large.Bottom, 8 * small.Bottom, 1e-9);
    TDecorations titled = axes;
    titled.Title = "A title";
    EXPECT_GT(DecorationMargins(titled, 500, 500).Top, small.Top);
    TDecorations longLabel = axes;
    longLabel.ZLabel = "height above the plane";
    EXPECT_GT(DecorationMargins(longLabel, 500, 500).Left, small.Left);
    TDecorations big = axes;
    big.FontSize = 24;
    // A font size of 24 must give exactly twice the default bottom margin.
    EXPECT_NEAR(DecorationMargins(big, 500, 500).Bottom, 2 * small.Bottom, 1e-9);
    // The colour bar's room, where a map colours the surface.
    TDecorations bar;
    bar.ColorBar = true;
    // The fourth argument says whether a colour map colours the surface; the bar reserves room
    // only then.
    EXPECT_TRUE(DecorationMargins(bar, 500, 500, false).Right == 0);
    EXPECT_GT(DecorationMargins(bar, 500, 500, true).Right, 0);
}

// Margins are capped at half of each side: 30 of 60 across and 20 of 40 down.
TEST(Margins, TakeAtMostHalfOfATinyPicture) {
    TDecorations d;
    d.Axes = true;
    d.Title = "T";
    d.FontSize = 100;
    const TMargins m = DecorationMargins(d, 60, 40);
    EXPECT_LE(m.Left + m.Right, 30 + 1e-9);
    EXPECT_LE(m.Top + m.Bottom, 20 + 1e-9);
}

// The margins are left 60, right 20, top 30, bottom 50, leaving a free area of 420 by 320. A 10 by
// 8 window at 1.25 would need 336 height for 420 width, so height is the tighter side. The window
// becomes 400 by 320, centred at x 270, so left is 70 and right is 470.
TEST(Margins, TheWindowShrinksIntoThePictureLessTheMargins) {
    TDraw3D view;
    view.SetViewSize(500, 400);
    view.X1 = -5, view.X2 = 5, view.Y1 = -4, view.Y2 = 4;
    view.SetWindow(view.X1, view.X2, view.Y1, view.Y2);
    const TMargins m{60, 20, 30, 50};
    FitWindowInto(view, m);
    // The window's corners: uniform scale, inside the margins, centred on the free part.
    const double left = view.ScaleX * view.X1 + view.ShiftX, right = view.ScaleX * view.X2 + view.ShiftX;
    // Screen y runs downward, so Y2 maps to the top edge through ShiftY minus the scaled value.
    const double top = view.ShiftY - view.ScaleY * view.Y2, bottom = view.ShiftY - view.ScaleY * view.Y1;
    EXPECT_NEAR(view.ScaleX, view.ScaleY, 1e-12);
    EXPECT_NEAR(bottom - top, 400 - 30 - 50, 1e-9);  // the tighter side fills its room
    EXPECT_NEAR(top, 30, 1e-9);
    EXPECT_NEAR((left + right) / 2, 60 + (500 - 60 - 20) / 2.0, 1e-9);
    EXPECT_NEAR((right - left) / (bottom - top), 500.0 / 400, 1e-12);
}

}  // namespace
