/*
 * Checks the vector helpers and the projection of TDraw3D, from the frame SetProjection builds
 * (eye in Center, unit PlaneNormal, and the u and v axes in ProjMatrix) through ProjectToPlane,
 * PlaneCoords and MapX/MapY to the triangles DrawTriangle3D and FillTriangle paint. Faults are
 * caught by FaultOf, which gives a FaultText string, or "" when nothing faulted. Several tests
 * then check that no floating-point flag in FaultFlags is left raised. The pipeline tests all
 * start from a white 500 by 500 view with window -7..7 on both axes, seen from the panel's
 * defaults: horizontal angle 30, vertical 25, distance 15.
 */
#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "Draw3D.h"
#include "FaultOf.h"

namespace {

// Half a unit in the sixth decimal, so an expected value written to six decimals must match the
// computed one to its last digit.
constexpr double SixDecimals = 5e-7;

// Compares component by component; the trace names the vector that failed, so a loop of several
// vectors per case still says which one broke.
void ExpectNear(TVector actual, TVector expected, double tolerance, const char* what) {
    SCOPED_TRACE(what);
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// ProjMatrix interleaves the two axes: u sits in slots 0, 2, 4 and v in slots 1, 3, 5.
TVector U(const TDraw3D& view) { return {view.ProjMatrix[0], view.ProjMatrix[2], view.ProjMatrix[4]}; }
TVector V(const TDraw3D& view) { return {view.ProjMatrix[1], view.ProjMatrix[3], view.ProjMatrix[5]}; }

// ------------------------------------------------------ vector operations

TEST(VectorOps, ArithmeticAndOperandOrder) {
    TVector r;
    // VecSub(a, b, r) gives b - a: (4,6,8) - (1,2,3) = (3,4,5).
    VecSub({1, 2, 3}, {4, 6, 8}, r);
    EXPECT_EQ(r, (TVector{3, 4, 5})) << "the first operand is subtracted from the second";
    TVector p{1, 2, 3};
    VecSub(p, {4, 6, 8}, p);
    EXPECT_EQ(p, (TVector{3, 4, 5})) << "the result may be an operand";

    struct CrossCase { TVector p, q, r; };
    // The third case worked out: (2*6 - 3*5, 3*4 - 1*6, 1*5 - 2*4) = (-3, 6, -3).
    const CrossCase crosses[] = {
        {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}},
        {{1, 2, 3}, {4, 5, 6}, {-3, 6, -3}},
    };
    for (const CrossCase& c : crosses) {
        VecCross(c.p, c.q, r);
        EXPECT_EQ(r, c.r);
    }
    // With p as both an operand and the result, all components must be read before any is written,
    // or the later ones would use the new x.
    p = {1, 2, 3};
    VecCross(p, {4, 5, 6}, p);
    EXPECT_EQ(p, (TVector{-3, 6, -3}));

    // 4 + 10 + 18 = 32, and the square root of 9 + 16 + 144 = 169 is 13.
    EXPECT_EQ(VecDot({1, 2, 3}, {4, 5, 6}), 32);
    EXPECT_EQ(VecLength({3, 4, 12}), 13);
}

TEST(VectorOps, SumsAreFormedInExtendedPrecision) {
    // In doubles 2^53 + 1 + 1 stays 2^53; the extended sum keeps both ones.
    EXPECT_EQ(VecDot({0x1p53, 1, 1}, {1, 1, 1}), 0x1p53 + 2);
    // The squares of 1e200 fit the extended range.
    EXPECT_DOUBLE_EQ(VecLength({1e200, 1e200, 0}), 1.4142135623730951e200);
    TVector r;
    VecCross({0x1p53, 1, 0}, {1, 0x1p53, 0}, r);  // 2^106 - 1 rounds to 2^106 only at the end
    EXPECT_EQ(r.z, 0x1p106);
}

// 1e308 - (-1e308) = 2e308 is past the largest double; 1e200 squared is 1e400, which the extended
// sum holds but the double result cannot.
TEST(VectorOps, ResultsBeyondTheDoubleRangeOverflow) {
    TVector r;
    EXPECT_EQ(FaultOf([&] { VecSub({-1e308, 0, 0}, {1e308, 0, 0}, r); }), FaultText::Overflow);
    EXPECT_EQ(FaultOf([] { VecDot({1e200, 0, 0}, {1e200, 0, 0}); }), FaultText::Overflow);
    // FaultOf reports the fault and leaves no flag behind for later code to trip over.
    EXPECT_EQ(std::fetestexcept(FaultFlags), 0);
}

// Lengths 1e-26 and 5e-26 give 0, but 1e-20 against 1.41e-20 gives the true cosine although that
// product of lengths is smaller, so the guard is not a bound on the product.
TEST(VectorOps, CosineWithItsGuardAgainstShortVectors) {
    struct Case { TVector p, q; double cosine; };
    const Case cases[] = {
        {{0, 0, 0}, {1, 2, 3}, 0},
        {{1, 2, 3}, {0, 0, 0}, 0},
        {{1e-26, 0, 0}, {1, 0, 0}, 0},
        {{1, 0, 0}, {0, 5e-26, 0}, 0},
        {{1, 0, 0}, {-2, 0, 0}, -1},
        {{0, 3, 0}, {0, 0, 7}, 0},
        {{1e-20, 0, 0}, {1e-20, 1e-20, 0}, 0.70710678118654757},
        {{1, 0, 0}, {1, 1, 0}, 0.70710678118654757},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "(" << c.p.x << "," << c.p.y << "," << c.p.z << ") and (" << c.q.x << ","
                                        << c.q.y << "," << c.q.z << ")");
        EXPECT_DOUBLE_EQ(VecCos(c.p, c.q), c.cosine);
    }
}

// ----------------------------------------------------------- projection

TEST(SetLightDirection, PanelDefaults) {
    const TDraw3D view;
    TVector light;
    // Angles 60 and 30 give (cos 60 cos 30, sin 60 cos 30, sin 30) = (0.5 * 0.866025, 0.866025 *
    // 0.866025, 0.5) = (0.433013, 0.75, 0.5).
    view.SetLightDirection(light, 60, 30);
    ExpectNear(light, {0.433013, 0.75, 0.5}, SixDecimals, "light");
}

struct FrameCase {
    double alfa, beta;
    TVector eye, u, v;
};

// Worked for 30 and 25: the horizontal reach is 15 cos 25 = 13.594617, split as 11.773284 and
// 6.797308 by cos 30 and sin 30; the height is 15 sin 25 = 6.339274. At vertical 90 the eye sits
// on the z axis and v lies flat as (-cos a, -sin a, 0).
const FrameCase WorkedFrames[] = {
    {30, 25, {11.773284, 6.797308, 6.339274}, {-0.5, 0.866025, 0}, {-0.365998, -0.211309, 0.906308}},
    {120, 25, {-6.797308, 11.773284, 6.339274}, {-0.866025, -0.5, 0}, {0.211309, -0.365998, 0.906308}},
    {180, 25, {-13.594617, 0, 6.339274}, {0, -1, 0}, {0.422618, 0, 0.906308}},
    {200, 25, {-12.774761, -4.649633, 6.339274}, {0.342020, -0.939693, 0}, {0.397131, 0.144544, 0.906308}},
    {300, 25, {6.797308, -11.773284, 6.339274}, {0.866025, 0.5, 0}, {-0.211309, 0.365998, 0.906308}},
    {30, 90, {0, 0, 15}, {-0.5, 0.866025, 0}, {-0.866025, -0.5, 0}},
};

TEST(SetProjection, WorkedValues) {
    for (const FrameCase& c : WorkedFrames) {
        SCOPED_TRACE(testing::Message() << "alpha " << c.alfa << ", beta " << c.beta);
        TDraw3D view;
        // SetProjection writes the eye into its first argument; here that is the view's own
        // Center.
        view.SetProjection(view.Center, c.alfa, c.beta, 15);
        ExpectNear(view.Center, c.eye, SixDecimals, "eye");
        // The normal is the eye divided by the distance, the unit vector from the origin toward
        // the eye.
        ExpectNear(view.PlaneNormal, {c.eye.x / 15, c.eye.y / 15, c.eye.z / 15}, SixDecimals, "normal");
        ExpectNear(U(view), c.u, SixDecimals, "u");
        ExpectNear(V(view), c.v, SixDecimals, "v");
    }
}

TEST(SetProjection, QuarterAnglesTakeARoundingBelowZeroUnderTheRootAsZero) {
    // Vertical angles 14 and 30 leave 1 - c^2 just below 0; 25 and 45 do not.
    for (const double beta : {14.0, 25.0, 30.0, 45.0, 90.0}) {
        const double s = std::sin(beta * std::numbers::pi / 180), c = std::cos(beta * std::numbers::pi / 180);
        // These are the angle formulas with sines and cosines of the quarter turns taken as exact
        // 0 and plus or minus 1.
        const FrameCase cases[] = {
            {90, beta, {}, {-1, 0, 0}, {0, -s, c}},
            {180, beta, {}, {0, -1, 0}, {s, 0, c}},
            {270, beta, {}, {1, 0, 0}, {0, s, c}},
            {360, beta, {}, {0, 1, 0}, {-s, 0, c}},
        };
        for (const FrameCase& q : cases) {
            SCOPED_TRACE(testing::Message() << "alpha " << q.alfa << ", beta " << q.beta);
            TDraw3D view;
            // A negative number under the root would raise the invalid flag, so an empty fault
            // shows the rounding below zero is taken as zero.
            ASSERT_EQ(FaultOf([&] { view.SetProjection(view.Center, q.alfa, q.beta, 15); }), "");
            ExpectNear(U(view), q.u, SixDecimals, "u");
            ExpectNear(V(view), q.v, SixDecimals, "v");
            // The root of 0 leaves u's zero components exactly 0; angles
            // formed straight from sines and cosines would not.
            EXPECT_EQ(U(view).x == 0, q.u.x == 0);
            EXPECT_EQ(U(view).y == 0, q.u.y == 0);
        }
    }
}

// The frame every angle should get: normal (cos a cos b, sin a cos b, sin b),
// u = (-sin a, cos a, 0), v = (-cos a sin b, -sin a sin b, cos b).
void ExpectAnglesFrame(const TDraw3D& view, double alfa, double beta, double d, double tolerance) {
    // Pi and the conversion to radians are in long double, so sin and cos run in long double and
    // are rounded to double only once.
    const long double a = alfa * 3.14159265358979323846264338327950288L / 180;
    const long double b = beta * 3.14159265358979323846264338327950288L / 180;
    const double sa = std::sin(a), ca = std::cos(a), sb = std::sin(b), cb = std::cos(b);
    ExpectNear(view.PlaneNormal, {ca * cb, sa * cb, sb}, tolerance, "normal");
    ExpectNear(view.Center, {d * ca * cb, d * sa * cb, d * sb}, tolerance * d, "eye");
    ExpectNear(U(view), {-sa, ca, 0}, tolerance, "u");
    ExpectNear(V(view), {-ca * sb, -sa * sb, cb}, tolerance, "v");
}

TEST(SetProjection, EveryHorizontalAngleGetsTheFrameOfItsAngles) {
    for (const double beta : {0.5, 14.0, 25.0, 60.0, 89.5, 90.0}) {
        // Steps of 7.25 = 29/4 are exact in binary, so alfa takes the 50 values 0.25, 7.5, ...,
        // 355.5 without drift.
        for (double alfa = 0.25; alfa <= 360; alfa += 7.25) {
            SCOPED_TRACE(testing::Message() << "alpha " << alfa << ", beta " << beta);
            TDraw3D view;
            view.SetProjection(view.Center, alfa, beta, 15);
            ExpectAnglesFrame(view, alfa, beta, 15, 1e-12);
        }
    }
}

TEST(SetProjection, HorizontalAngleIsTakenModuloWholeTurns) {
    struct Case { double typed, inRange; };
    // Both zeros, 720 and -360 land on 360, not 0, and 1110.5 - 3 * 360 = 30.5; the tests compare
    // exactly, so the reduction must give bit-for-bit the in-range value.
    const Case cases[] = {{0, 360}, {-0.0, 360}, {390, 30}, {-30, 330}, {720, 360}, {-360, 360}, {1110.5, 30.5}};
    for (const Case& c : cases) {
        for (const double beta : {25.0, 90.0, -25.0}) {
            SCOPED_TRACE(testing::Message() << "alpha " << c.typed << ", beta " << beta);
            TDraw3D typed, inRange;
            ASSERT_EQ(FaultOf([&] { typed.SetProjection(typed.Center, c.typed, beta, 15); }), "");
            inRange.SetProjection(inRange.Center, c.inRange, beta, 15);
            EXPECT_EQ(typed.Center, inRange.Center);
            EXPECT_EQ(typed.PlaneNormal, inRange.PlaneNormal);
            EXPECT_EQ(typed.ProjMatrix, inRange.ProjMatrix);
        }
    }
}

TEST(SetProjection, OtherVerticalAnglesGetAnOrthonormalFrameFacingTheEye) {
    // Vertical angles outside (0, 90]: flat, below the horizon, past the top, and two subnormal or
    // tiny values.
    for (const double beta : {0.0, -25.0, -90.0, 120.0, 1e-320, -1e-300}) {
        for (const double alfa : {0.0, 30.0, 200.0}) {
            SCOPED_TRACE(testing::Message() << "alpha " << alfa << ", beta " << beta);
            TDraw3D view;
            ASSERT_EQ(FaultOf([&] { view.SetProjection(view.Center, alfa, beta, 15); }), "");
            ExpectAnglesFrame(view, alfa, beta, 15, 1e-15);
            const TVector u = U(view), v = V(view), n = view.PlaneNormal;
            EXPECT_NEAR(VecLength(u), 1, 1e-15);
            EXPECT_NEAR(VecLength(v), 1, 1e-15);
            EXPECT_NEAR(VecDot(u, v), 0, 1e-15);
            EXPECT_NEAR(VecDot(u, n), 0, 1e-15);
            EXPECT_NEAR(VecDot(v, n), 0, 1e-15);
            TVector uv;
            VecCross(u, v, uv);
            ExpectNear(uv, n, 1e-15, "u x v");
            // The eye is 15 times the normal, so this dot product is about 15 when the normal
            // faces the eye and about -15 if it were flipped.
            EXPECT_GT(VecDot(n, view.Center), 14.99) << "the normal points at the eye";
        }
    }
}

TEST(SetProjection, AnglesCloseToZeroDoNotFault) {
    // 4.9e-324 is the smallest subnormal double; 90 + 1e-13 lies just off a quarter angle.
    for (const double alfa : {1e-320, 90 + 1e-13, 4.9e-324}) {
        for (const double beta : {1e-320, 1e-300, 25.0}) {
            SCOPED_TRACE(testing::Message() << "alpha " << alfa << ", beta " << beta);
            TDraw3D view;
            ASSERT_EQ(FaultOf([&] { view.SetProjection(view.Center, alfa, beta, 15); }), "");
            ExpectAnglesFrame(view, alfa, beta, 15, 1e-9);
        }
    }
}

TEST(SetProjection, NumbersThatAreNotFiniteAreInvalidAndChangeNothing) {
    const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
    // Each row puts one infinity or NaN in the horizontal angle, the vertical angle or the
    // distance.
    const double bad[][3] = {{inf, 25, 15}, {nan, 25, 15}, {30, -inf, 15}, {30, nan, 15}, {30, 25, inf}};
    for (const auto& b : bad) {
        SCOPED_TRACE(testing::Message() << b[0] << ", " << b[1] << ", " << b[2]);
        TDraw3D view;
        view.SetProjection(view.Center, 30, 25, 15);
        // A full copy taken after a valid frame, so the refused call can be shown to leave every
        // field as it was.
        const TDraw3D before = view;
        EXPECT_EQ(FaultOf([&] { view.SetProjection(view.Center, b[0], b[1], b[2]); }), FaultText::Invalid);
        EXPECT_EQ(view.Center, before.Center);
        EXPECT_EQ(view.PlaneNormal, before.PlaneNormal);
        EXPECT_EQ(view.ProjMatrix, before.ProjMatrix);
    }
}

// ------------------------------------------------------ triangle pipeline

class PipelineTest : public testing::Test {
protected:
    void SetUp() override {
        view.SetViewSize(500, 500);
        view.ClearView(255, 255, 255);
        view.SetWindow(-7, 7, -7, 7);
        view.SetProjection(view.Center, 30, 25, 15);
    }

    // Copies each row separately, 3 bytes per pixel for the view's width, so whatever follows a
    // row in memory is not compared.
    std::vector<std::uint8_t> Surface() const {
        std::vector<std::uint8_t> bytes;
        for (int y = 0; y < view.ViewHeight(); ++y)
            bytes.insert(bytes.end(), view.ScanLine(y), view.ScanLine(y) + 3 * view.ViewWidth());
        return bytes;
    }

    int CountNotWhite() const {
        int n = 0;
        for (int y = 0; y < view.ViewHeight(); ++y)
            for (int x = 0; x < 3 * view.ViewWidth(); x += 3)
                if (view.ScanLine(y)[x] != 255 || view.ScanLine(y)[x + 1] != 255 || view.ScanLine(y)[x + 2] != 255) ++n;
        return n;
    }

    // The pixel of a model point through the public operations.
    TPixelPoint PixelOf(TVector p) const {
        TVector x;
        double u, v;
        view.ProjectToPlane(p, x);
        view.PlaneCoords(x, u, v);
        return {view.MapX(u), view.MapY(v)};
    }

    TDraw3D view;
};

TEST_F(PipelineTest, WorkedValuesForThePanelDefaults) {
    const TVector c = view.Center;
    struct Case { TVector p; double t, u, v; };
    // The picture plane passes through the origin, so the origin projects onto itself at t = 1.
    // For P = 2C, X = C + tC lies on that plane only when 1 + t = 0, so t = -1.
    const Case cases[] = {
        {{0, 0, 0}, 1, 0, 0},
        {{1, 0, 0}, 1.055215, -0.527607, -0.386207},
        {{0, 0, 1}, 1.028991, 0, 0.932583},
        {{3, -2, 1}, 1.142506, -3.692638, 0.263841},
        {{2 * c.x, 2 * c.y, 2 * c.z}, -1, 0, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "(" << k.p.x << ", " << k.p.y << ", " << k.p.z << ")");
        TVector x;
        view.ProjectToPlane(k.p, x);
        EXPECT_NEAR(VecDot(x, view.PlaneNormal), 0, 1e-14) << "on the plane";
        // X = (P - C) t + C, so t is read back from the x components.
        EXPECT_NEAR((x.x - c.x) / (k.p.x - c.x), k.t, SixDecimals);
        double u, v;
        view.PlaneCoords(x, u, v);
        EXPECT_NEAR(u, k.u, SixDecimals);
        EXPECT_NEAR(v, k.v, SixDecimals);
    }
}

TEST_F(PipelineTest, CornersAtTheEyesHeightFaultForDirectCallers) {
    TVector x{7, 8, 9};
    // At the eye P - C is zero, so the divisor of t is 0 and the result is DivByZero.
    EXPECT_EQ(FaultOf([&] { view.ProjectToPlane(view.Center, x); }), FaultText::DivByZero);
    EXPECT_EQ(x, (TVector{7, 8, 9})) << "nothing is written on a fault";
    view.SetProjection(view.Center, 30, 25, 0);  // the eye at the origin
    // With distance 0 the eye is the origin and the plane passes through it; the origin gives 0/0,
    // so Invalid.
    EXPECT_EQ(FaultOf([&] { view.ProjectToPlane({0, 0, 0}, x); }), FaultText::Invalid);
    // For any other point the numerator of t is 0, so t = 0 and X is the eye, here the origin.
    view.ProjectToPlane({1, 2, 3}, x);
    EXPECT_EQ(x, (TVector{0, 0, 0})) << "off the plane everything projects to the eye";
    EXPECT_EQ(std::fetestexcept(FaultFlags), 0);
}

TEST_F(PipelineTest, TriangleGoesThroughProjectionMappingAndFill) {
    const TVector corners[3] = {{1, 0, 0}, {3, -2, 1}, {0, 0, 1}};
    TPixelPoint q[3];
    for (int i = 0; i < 3; ++i) q[i] = PixelOf(corners[i]);
    TDraw3D filled = view;
    filled.FillTriangle(q[0], q[1], q[2], 200, 100, 50);
    // Three corner orders, two of them reversing the winding, must all paint exactly what
    // FillTriangle paints from the projected pixels.
    const int orders[][3] = {{0, 1, 2}, {2, 1, 0}, {1, 2, 0}};
    for (const auto& o : orders) {
        SCOPED_TRACE(testing::Message() << "order " << o[0] << o[1] << o[2]);
        view.ClearView(255, 255, 255);
        view.DrawTriangle3D(corners[o[0]], corners[o[1]], corners[o[2]], 200, 100, 50);
        EXPECT_EQ(Surface(), [&] {
            std::vector<std::uint8_t> bytes;
            for (int y = 0; y < 500; ++y) bytes.insert(bytes.end(), filled.ScanLine(y), filled.ScanLine(y) + 1500);
            return bytes;
        }());
    }
    EXPECT_GT(CountNotWhite(), 100);
    const std::uint8_t* p = view.ScanLine(q[0].Y) + 3 * q[0].X;
    // Each pixel stores its bytes in the reverse of the colour arguments' order: 50, 100, 200 for
    // 200, 100, 50.
    EXPECT_EQ(p[0], 50);
    EXPECT_EQ(p[1], 100);
    EXPECT_EQ(p[2], 200);
}

TEST_F(PipelineTest, UnprojectableCornerSkipsOnlyItsTriangle) {
    const TVector a1{1, 0, 0}, a2{3, -2, 1}, a3{0, 0, 1};
    const TVector b1{-2, 3, 0}, b2{-3, 4, 0}, b3{-2, 4, -1};
    view.DrawTriangle3D(a1, a2, a3, 10, 20, 30);
    view.DrawTriangle3D(b1, b2, b3, 40, 50, 60);
    const std::vector<std::uint8_t> expected = Surface();
    ASSERT_GT(CountNotWhite(), 100);

    // A corner just off the eye's height, one unit along u from the eye:
    // its window coordinate is some 1e10, its pixel beyond 32 bits.
    const TVector n = view.PlaneNormal, u = U(view), c = view.Center;
    // Almost in the plane through the eye parallel to the picture, so t is huge and the point
    // lands far out along u.
    const TVector far{c.x + u.x - 1e-9 * n.x, c.y + u.y - 1e-9 * n.y, c.z + u.z - 1e-9 * n.z};
    TVector x;
    double wu, wv;
    view.ProjectToPlane(far, x);
    view.PlaneCoords(x, wu, wv);
    EXPECT_EQ(FaultOf([&] { view.MapX(wu); }), FaultText::Invalid) << "MapX keeps its fault";

    const TVector bad[] = {c, far};
    for (const TVector& corner : bad) {
        for (int slot = 0; slot < 3; ++slot) {
            SCOPED_TRACE(testing::Message() << "bad corner in slot " << slot);
            view.ClearView(255, 255, 255);
            // The bad corner replaces one of a1, a3 and b2 in each slot in turn; the whole
            // triangle must be skipped with no fault, and the good triangles drawn before and
            // after must still match the picture drawn without it.
            TVector p[3] = {a1, a3, b2};
            p[slot] = corner;
            view.DrawTriangle3D(a1, a2, a3, 10, 20, 30);
            ASSERT_EQ(FaultOf([&] { view.DrawTriangle3D(p[0], p[1], p[2], 1, 2, 3); }), "");
            EXPECT_EQ(std::fetestexcept(FaultFlags), 0);
            view.DrawTriangle3D(b1, b2, b3, 40, 50, 60);
            EXPECT_EQ(Surface(), expected);
        }
    }
}

TEST_F(PipelineTest, EyeAtTheOriginShrinksTrianglesAndSkipsCornersOnThePlane) {
    view.SetProjection(view.Center, 30, 25, 0);
    // With the eye at the origin every point off the plane projects to the origin, so a whole
    // triangle shrinks to one pixel.
    view.DrawTriangle3D({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, 10, 20, 30);  // 0/0 at the first corner
    EXPECT_EQ(CountNotWhite(), 0);
    view.DrawTriangle3D({1, 0, 0}, {0, 1, 0}, {0, 0, 1}, 10, 20, 30);
    // Window coordinate 0 maps to pixel 250 of 500 on both axes, since the window -7..7 is
    // centred.
    EXPECT_EQ(CountNotWhite(), 1);
    const std::uint8_t* p = view.ScanLine(250) + 3 * 250;
    EXPECT_EQ(p[0], 30);
    EXPECT_EQ(p[2], 10);
}

// Matches the reduction of 0 to 360 above, checked here down to the painted pixels.
TEST_F(PipelineTest, ZeroHorizontalAngleDrawsLikeAFullTurn) {
    const TVector mesh[][3] = {{{1, 0, 0}, {3, -2, 1}, {0, 0, 1}}, {{-2, 3, 0}, {-3, 4, 0}, {-2, 4, -1}},
                               {{0, -4, 2}, {1, -5, 2}, {0, -5, 3}}};
    std::vector<std::uint8_t> pictures[2];
    const double alphas[2] = {0, 360};
    for (int i = 0; i < 2; ++i) {
        view.ClearView(255, 255, 255);
        ASSERT_EQ(FaultOf([&] { view.SetProjection(view.Center, alphas[i], 25, 15); }), "");
        for (const auto& t : mesh) view.DrawTriangle3D(t[0], t[1], t[2], 10, 20, 30);
        pictures[i] = Surface();
    }
    EXPECT_EQ(pictures[0], pictures[1]);
    EXPECT_GT(CountNotWhite(), 100);
}

}  // namespace
