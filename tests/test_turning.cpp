// The arithmetic of turning and zooming from the mouse, and the texts it
// writes back into the fields.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include "Turning.h"

namespace {

TEST(TurnedAngles, FollowTheMouseFromThePress) {
    struct Case { TViewAngles press; int dx, dy; TViewAngles turned; };
    const Case cases[] = {
        {{30, 25}, 0, 0, {30, 25}},
        {{30, 25}, 20, 0, {20, 25}},        // right lowers the horizontal angle
        {{30, 25}, -20, 0, {40, 25}},
        {{30, 25}, 0, 20, {30, 35}},        // down raises the vertical angle
        {{30, 25}, 0, -21, {30, 14.5}},
        {{30, 25}, 0, 200, {30, 90}},       // the vertical angle stops at 90...
        {{30, 25}, 0, -300, {30, -90}},     // ...and at -90
        {{30, 120}, 0, -2, {30, 89}},       // typed beyond the range: turns from its end
        {{30, -120}, 0, 2, {30, -89}},
        {{350, 0}, -40, 0, {370, 0}},       // the horizontal angle is not wrapped
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.press.Alfa << "/" << c.press.Beta << " by " << c.dx << "," << c.dy);
        const TViewAngles t = TurnedAngles(c.press, c.dx, c.dy);
        EXPECT_EQ(t.Alfa, c.turned.Alfa);
        EXPECT_EQ(t.Beta, c.turned.Beta);
    }
}

TEST(ZoomedDistance, NotchesDivideOrMultiplyByTheFactor) {
    const double max = std::numeric_limits<double>::max();
    struct Case { double d; int notches; double zoomed; };
    const Case cases[] = {
        {15, 0, 15},
        {15, 1, 15 / 1.1},
        {15, -1, 15 * 1.1},
        {15, 2, 15 / 1.1 / 1.1},              // one notch at a time, as the wheel turns
        {15, 1000, 0.1},                      // never closer than the floor
        {0.105, 1, 0.1},
        {0.05, -1, 0.1},                      // typed below the floor: any notch brings it to the floor
        {0.05, 1, 0.1},
        {max, -1, max},                       // beyond the double range: left as it is
        {-3, 1, 0.1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.d << " by " << c.notches);
        EXPECT_EQ(ZoomedDistance(c.d, c.notches), c.zoomed);
    }
}

// What the fields show after a drag: half degrees, the horizontal angle
// within -180..180.
TEST(ReadableAngles, HalfDegreesAndOneTurn) {
    struct Case { TViewAngles turned, shown; };
    const Case cases[] = {
        {{20, 25}, {20, 25}},
        {{29.8, 25.6}, {30, 25.5}},
        {{-370.5, 89.74}, {-10.5, 89.5}},
        {{370, -90}, {10, -90}},
        {{180, 0}, {180, 0}},
        {{-180, 0}, {180, 0}},         // one end of the range, shown as 180
        {{190.25, 0.25}, {-169.5, 0.5}},  // a quarter rounds away from zero
        {{-540, 0}, {180, 0}},
        {{1e10 + 0.3, 0}, {-79.5, 0}},    // 27777777 turns and 280.5
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.turned.Alfa << "/" << c.turned.Beta);
        const TViewAngles shown = ReadableAngles(c.turned);
        EXPECT_EQ(shown.Alfa, c.shown.Alfa);
        EXPECT_EQ(shown.Beta, c.shown.Beta);
    }
}

TEST(RoundedText, SignificantDigitsInTheShortestText) {
    struct Case { double value; int digits; const char* text; };
    const Case cases[] = {
        {15 / 1.1, 3, "13.6"}, {11.269722013523662, 3, "11.3"}, {1098.9, 3, "1100"}, {0.1, 3, "0.1"},
        {0.0954545, 3, "0.0955"}, {15, 3, "15"}, {-370.5, 3, "-370"}, {1.2345e20, 3, "1.23e+20"},
        {3.139999999999418, 6, "3.14"}, {0, 6, "0"}, {-1, 6, "-1"}, {0.5 / 3, 6, "0.166667"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(RoundedText(c.value, c.digits), c.text);
    }
}

TEST(ShortestText, ReadsBackAsTheSameDouble) {
    struct Case { double value; const char* text; };
    const Case cases[] = {
        {20, "20"}, {35.5, "35.5"}, {-90, "-90"}, {0, "0"}, {-0.0, "0"}, {15 / 1.1, "13.636363636363635"},
        {1e300, "1e+300"}, {0.1, "0.1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ShortestText(c.value), c.text);
        EXPECT_EQ(FieldValue(c.text), c.value == 0 ? 0 : c.value);
    }
}

TEST(FieldValue, IsWhatARunReadsOrNothing) {
    struct Case { const char* text; std::optional<double> value; };
    const Case cases[] = {
        {"30", 30}, {" 2,5 ", 2.5}, {"1e2", 100}, {"abc", std::nullopt}, {"", std::nullopt},
        {"1e400", std::nullopt},  // beyond the double range
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(FieldValue(c.text), c.value);
    }
}

TEST(TurntableAngleText, IsTheShortestTextOfTheFramesAngle) {
    struct Case {
        const char* alfa;
        int frame, frames;
        std::optional<std::string> text;
    };
    const Case cases[] = {
        {"30", 0, 72, "30"},
        {"30", 1, 72, "35"},
        {"30", 71, 72, "385"},                    // not wrapped: the run takes whole turns off
        {"30", 5, 7, "287.14285714285717"},       // 30 + 1800 / 7 as a double
        {"10,5", 1, 4, "100.5"},                  // the comma the fields allow
        {"-0", 0, 1, "0"},
        {"30x", 0, 2, std::nullopt},              // not a number: the run refuses it
        {"abc", 3, 4, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.alfa << " " << c.frame << "/" << c.frames);
        EXPECT_EQ(TurntableAngleText(c.alfa, c.frame, c.frames), c.text);
    }
}

}  // namespace
