/*
 * Checks TDraw3D's pixel surface and how it maps model coordinates to pixels. SetViewSize must
 * give rows of three bytes a pixel, each row padded to a multiple of four bytes. ClearView must
 * fill only the pixel bytes. SetWindow derives ScaleX, ScaleY, ShiftX and ShiftY from the four
 * window edges, in that order. MapX and MapY then turn a model coordinate into a column or row,
 * rounding halves to even. A window of zero width or height faults part way through and leaves the
 * fields not yet assigned unchanged.
 */
#include <gtest/gtest.h>

#include <cfenv>
#include <string>

#include "Draw3D.h"
#include "FaultOf.h"

namespace {

TEST(SetViewSize, RowsOfThreeBytePixelsPaddedToFourBytes) {
    struct Case { std::int32_t w, h, stride; };
    // Stride is 3 w rounded up to a multiple of 4: width 5 needs 15 bytes, padded to 16; width 1
    // needs 3, padded to 4; width 4 needs 12, with no padding.
    const Case cases[] = {{500, 500, 1500}, {5, 3, 16}, {4, 2, 12}, {1, 1, 4}, {2, 7, 8}, {0, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h);
        TDraw3D view;
        view.SetViewSize(c.w, c.h);
        EXPECT_EQ(view.ViewWidth(), c.w);
        EXPECT_EQ(view.ViewHeight(), c.h);
        EXPECT_EQ(view.BytesPerLine(), c.stride);
        // Row spacing can only be measured when there is a second row, so one-row and empty views
        // skip this check.
        if (c.h > 1) {
            EXPECT_EQ(view.ScanLine(1) - view.ScanLine(0), c.stride);
        }
    }
}

TEST(SetViewSize, NegativeSizeIsRefused) {
    TDraw3D view;
    EXPECT_THROW(view.SetViewSize(-1, 10), std::invalid_argument);
    EXPECT_THROW(view.SetViewSize(10, -1), std::invalid_argument);
}

TEST(ClearView, WritesBlueGreenRedIntoEveryPixelAndLeavesThePadding) {
    TDraw3D view;
    view.SetViewSize(5, 3);
    // The arguments are red, green, blue, and each pixel stores them in reverse, so byte 0 gets 30
    // and byte 2 gets 10.
    view.ClearView(10, 20, 30);
    for (std::int32_t y = 0; y < 3; ++y) {
        const std::uint8_t* row = view.ScanLine(y);
        for (std::int32_t x = 0; x < 5; ++x) {
            SCOPED_TRACE(testing::Message() << "pixel " << x << ", " << y);
            EXPECT_EQ(row[3 * x], 30);
            EXPECT_EQ(row[3 * x + 1], 20);
            EXPECT_EQ(row[3 * x + 2], 10);
        }
        // A 5-pixel row uses 15 of its 16 bytes, so byte 15 is the only padding, and it is still
        // zero after the clear.
        EXPECT_EQ(row[15], 0) << "padding byte of row " << y;
    }
}

// Each window test starts from a fresh 500 × 500 view.
class WindowTest : public testing::Test {
protected:
    void SetUp() override { view.SetViewSize(500, 500); }
    TDraw3D view;
};

TEST_F(WindowTest, PanelDefaultsGiveTheCentreAtPixel250) {
    // The scale is 500 / 14 pixels a unit, and the shift is -X1 × scale = 250.
    view.SetWindow(-7, 7, -7, 7);
    EXPECT_EQ(view.ScaleX, 35.714285714285715);
    EXPECT_EQ(view.ScaleY, 35.714285714285715);
    EXPECT_EQ(view.ShiftX, 250);
    EXPECT_EQ(view.ShiftY, 250);

    struct Case { double w; std::int32_t column, row; };
    // Rows count down from the top: y = 1 lands at 250 - 35.71 = 214.29, which rounds to 214; x =
    // 1 lands at 285.71, which rounds to 286.
    const Case cases[] = {{0, 250, 250}, {-7, 0, 500}, {7, 500, 0}, {1, 286, 214}, {-3.5, 125, 375}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.w);
        EXPECT_EQ(view.MapX(c.w), c.column);
        EXPECT_EQ(view.MapY(c.w), c.row);
    }
}

TEST_F(WindowTest, HalvesRoundToTheEvenNeighbour) {
    view.SetWindow(0, 500, 0, 500);  // one pixel a unit, row = 500 - y
    struct Case { double w; std::int32_t column, row; };
    // Columns are w rounded half-to-even: 250.5 gives 250, 251.5 gives 252, -0.5 and 0.5 both give
    // 0, and 2.4999 is not a half, so it rounds to 2.
    const Case cases[] = {
        {250.5, 250, 250},  // row 249.5
        {251.5, 252, 248},  // row 248.5
        {-0.5, 0, 500},     // row 500.5
        {0.5, 0, 500},      // row 499.5
        {1.5, 2, 498},      // row 498.5
        {2.4999, 2, 498},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.w);
        EXPECT_EQ(view.MapX(c.w), c.column);
        EXPECT_EQ(view.MapY(c.w), c.row);
    }
}

TEST_F(WindowTest, ReversedEdgesMirrorThePicture) {
    // X2 - X1 = -14 makes the scale negative, so x = 7 maps to 7 × -35.71 + 250 = 0.
    view.SetWindow(7, -7, -7, 7);
    EXPECT_EQ(view.ScaleX, -35.714285714285715);
    EXPECT_EQ(view.MapX(7), 0);
    EXPECT_EQ(view.MapX(-7), 500);
}

TEST_F(WindowTest, EqualEdgesFaultAndLeaveTheFailingFieldAndThoseAfterIt) {
    view.SetWindow(-7, 7, -7, 7);
    // X2 equals X1, so the first division faults before ScaleX is stored, and all four fields keep
    // their -7..7 values.
    EXPECT_EQ(FaultOf([&] { view.SetWindow(1, 1, -2, 2); }), FaultText::DivByZero);
    EXPECT_EQ(view.ScaleX, 35.714285714285715);
    EXPECT_EQ(view.ScaleY, 35.714285714285715);
    EXPECT_EQ(view.ShiftX, 250);
    EXPECT_EQ(view.ShiftY, 250);

    // The width division gives ScaleX = 500 / 500 = 1; the height division then faults, so ScaleY
    // and both shifts keep their earlier values.
    EXPECT_EQ(FaultOf([&] { view.SetWindow(0, 500, 3, 3); }), FaultText::DivByZero);
    EXPECT_EQ(view.ScaleX, 1) << "assigned before the failing step";
    EXPECT_EQ(view.ScaleY, 35.714285714285715);
    EXPECT_EQ(view.ShiftX, 250);
    EXPECT_EQ(view.ShiftY, 250);
    // The floating-point flags checked here must be clear once both faults have been reported.
    EXPECT_EQ(std::fetestexcept(FaultFlags), 0);
}

TEST_F(WindowTest, PixelsBeyondTheIntegerRangeAreInvalid) {
    view.SetWindow(0, 500, 0, 500);
    // 2147483647.5 rounds to the even 2147483648, one past the int32 range; the other two values
    // are plainly outside it.
    const double bad[] = {2147483647.5, -2147483649.0, 1e300};
    for (const double x : bad) {
        SCOPED_TRACE(x);
        EXPECT_EQ(FaultOf([&] { view.MapX(x); }), FaultText::Invalid);
        // A row is 500 - y, so y = 500 - x gives row x, the same out-of-range value.
        EXPECT_EQ(FaultOf([&] { view.MapY(-x + 500); }), FaultText::Invalid);
    }
    // A quarter above the largest int32 rounds down into range.
    EXPECT_EQ(view.MapX(2147483647.25), 2147483647);
    EXPECT_EQ(view.MapX(-2147483648.5), -2147483648) << "rounds to the even end of the range";
}

}  // namespace
