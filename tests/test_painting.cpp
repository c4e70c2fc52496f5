// The cells' colours and their painting: the classic shading, the run's
// painter against the classic one (the shading with its double paths, the
// memo of the corners' pixels), and whole sequences of cells.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <limits>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "Run.h"

// For printing colours in failures.
void PrintTo(TColor c, std::ostream* os) { *os << "(" << int(c.R) << ", " << int(c.G) << ", " << int(c.B) << ")"; }

namespace {

std::vector<std::uint8_t> Bytes(const TDraw3D& view) {
    std::vector<std::uint8_t> bytes;
    for (int y = 0; y < view.ViewHeight(); ++y)
        bytes.insert(bytes.end(), view.ScanLine(y), view.ScanLine(y) + 3 * view.ViewWidth());
    return bytes;
}

TColor ColourOf(const TDraw3D& view) { return {view.ColorR, view.ColorG, view.ColorB}; }

// Lightings of every kind: the defaults, gains, powers and ambient terms
// small and large, negative and zero, and some beyond the double path.
std::vector<TLighting> Lightings() {
    std::vector<TLighting> all = {
        {60, 60, 50}, {10, 10, 0}, {0, 60, 50}, {-40, 60, 300}, {150, 60, 50}, {60, 0.04, 50},
        {60, 400, 50}, {60, 4e7, 50}, {410, 310, 200}, {60, -20, 50}, {60, 0, 50}, {60, 60, 254},
        {60, 60, -0.5}, {60, 60, 254.9999999999}, {50, 40, 0}, {1e7, 60, 50}, {60, 60, 1e300},
    };
    std::mt19937 random(11);
    std::uniform_real_distribution<double> light(-20, 500), gloss(0.01, 400), disp(-50, 300);
    for (int i = 0; i < 20; ++i) all.push_back({light(random), gloss(random), disp(random)});
    return all;
}

// ------------------------------------------------------------ shading

struct ShadeCase {
    const char* name;
    TVector eye, light;
    TLighting lighting;
    TColor expected;
};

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
        EXPECT_EQ(std::fetestexcept(FaultFlags), 0) << "the colour leaves no fault behind";
    }
}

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

// Cells of every shape and size around the origin, among them cells whose
// plane nearly passes through the eye, cells nearly edge-on to the light,
// cells so small that their normal is near the 1e-25 of VecCos, and cells
// whose first corner lies within 1e-25 of the eye.
std::vector<TQuad> Cells(const TVector& eye, const TVector& light, std::mt19937& random) {
    std::vector<TQuad> cells;
    std::uniform_real_distribution<double> unit(-1, 1), exponent(-30, 3);
    auto vec = [&](double scale) { return TVector{unit(random) * scale, unit(random) * scale, unit(random) * scale}; };
    auto add = [](TVector a, TVector b, double k) { return TVector{a.x + k * b.x, a.y + k * b.y, a.z + k * b.z}; };
    for (int i = 0; i < 3000; ++i) {
        const double size = std::pow(10.0, exponent(random));
        const TVector p1 = vec(5);
        TVector e1 = vec(size), e2 = vec(size);
        switch (i % 6) {
            case 0: break;  // any cell
            case 1: {       // its plane nearly through the eye
                e1 = add(eye, p1, -1);
                e1 = add(e1, vec(1), std::pow(10.0, exponent(random) * 10));
                break;
            }
            case 2: {  // nearly edge-on to the light
                TVector n;
                VecCross(light, e1, n);
                e2 = add(n, vec(1), std::pow(10.0, exponent(random) * 10));
                break;
            }
            case 3:  // tiny: the normal near 1e-25 in length
                e1 = vec(std::pow(10.0, -12.5 + unit(random)));
                e2 = vec(std::pow(10.0, -12.5 + unit(random)));
                break;
            case 4:  // collinear edges: a zero normal
                e2 = add({}, e1, 2);
                break;
            case 5:  // the eye within about 1e-25 of P1
                cells.push_back({add(eye, e1, 1), add(eye, vec(std::pow(10.0, -25 + unit(random))), 1),
                                 add(eye, e2, 1), add(eye, e2, 2), 0});
                continue;
        }
        cells.push_back({add(p1, e2, 1), p1, add(p1, e1, 1), add(add(p1, e1, 1), e2, 1), 0});
    }
    return cells;
}

TEST(TShader, GivesShadeCellsColourForEveryCellAndLighting) {
    std::mt19937 random(5);
    std::uniform_real_distribution<double> angle(-180, 180);
    int cells = 0, lit = 0;
    for (const TLighting& lighting : Lightings()) {
        for (int view = 0; view < 3; ++view) {
            TDraw3D shaded, reference;
            shaded.SetProjection(shaded.Center, angle(random), angle(random) / 2, 15);
            shaded.SetLightDirection(shaded.LightDir, angle(random), angle(random) / 2);
            reference.Center = shaded.Center;
            reference.LightDir = shaded.LightDir;
            const TShader shader(shaded, lighting);
            for (const TQuad& cell : Cells(shaded.Center, shaded.LightDir, random)) {
                shader.Shade(shaded, cell);
                ShadeCell(reference, cell, lighting);
                ASSERT_EQ(ColourOf(shaded), ColourOf(reference))
                    << "lighting " << lighting.Light << ", " << lighting.Gloss << ", " << lighting.Disp;
                ASSERT_EQ(std::fetestexcept(FaultFlags), 0);
                ++cells;
                lit += ColourOf(reference).R != ColourOf(reference).G;
            }
        }
    }
    EXPECT_GT(lit, cells / 20) << "many cells are lit";
}

// With a colouring other than the classic one the shader's double paths
// still give ShadeCell's colours: chosen pairs, maps over a range, shaded
// or not, and never the marker's grey.
TEST(TShader, GivesShadeCellsColourForEveryColouring) {
    std::vector<TColoring> colorings(5);
    colorings[0].Front = {12, 200, 254};
    colorings[0].Back = {254, 254, 254};
    colorings[1] = colorings[0];
    colorings[1].Shade = false;
    colorings[2].By = TColorBy::Height;
    colorings[3].By = TColorBy::R;
    colorings[3].Map = TColorMap::Coolwarm;
    colorings[4].By = TColorBy::Height;
    colorings[4].Map = TColorMap::Gray;
    colorings[4].Shade = false;
    std::mt19937 random(7);
    std::uniform_real_distribution<double> angle(-180, 180), value(-2, 3);
    for (const TColoring& coloring : colorings) {
        const TCellColors colors{&coloring, -1, 2};
        for (const TLighting& lighting : Lightings()) {
            TDraw3D shaded, reference;
            shaded.SetProjection(shaded.Center, angle(random), angle(random) / 2, 15);
            shaded.SetLightDirection(shaded.LightDir, angle(random), angle(random) / 2);
            reference.Center = shaded.Center;
            reference.LightDir = shaded.LightDir;
            const TShader shader(shaded, lighting, colors);
            for (TQuad cell : Cells(shaded.Center, shaded.LightDir, random)) {
                cell.Value = value(random);
                const TColor c = shader.Color(shaded, cell);
                ShadeCell(reference, cell, lighting, colors);
                ASSERT_EQ(c, ColourOf(reference));
                ASSERT_FALSE(IsMarkerColor(c.R, c.G, c.B));
                if (!coloring.Shade) {
                    TColor base = coloring.Mapped()        ? MapColor(coloring.Map, colors.Position(cell.Value))
                                  : c == coloring.Front ? coloring.Front
                                                        : coloring.Back;
                    if (IsMarkerColor(base.R, base.G, base.B)) base = {253, 253, 253};
                    ASSERT_EQ(c, base);
                }
            }
        }
    }
}

// Cells built to sit on the edges of ShadeCell's facing test: the eye at a
// distance from P1 right around VecCos's 1e-25, and dot products so small
// that VecCos's quotient rounds to 0 or to the least double.
TEST(TShader, FacingIsShadeCellsAtTheEdgesOfVecCos) {
    const TLighting lighting{60, 60, 50};
    std::vector<std::pair<TQuad, TVector>> cases;  // a cell and its eye
    // P1 at the origin, the normal (1, 0, 0), the eye at (s, 0, 0).
    const TQuad upright{{0, 0, 1}, {0, 0, 0}, {0, 1, 0}, {0, 1, 1}, 0};
    for (const double offset : {0.0, 1e-15, 1e-12, 1e-10, 1e-9, 2e-9, 1e-6, 1e-3}) {
        for (const double sign : {1.0, -1.0}) {
            double s = 1e-25 * (1 + sign * offset);
            for (int step = 0; step < 3; ++step, s = std::nextafter(s, 1.0)) cases.push_back({upright, {s, 0, 0}});
            cases.push_back({upright, {s / std::sqrt(3.0), s / std::sqrt(3.0), -s / std::sqrt(3.0)}});
        }
    }
    cases.push_back({upright, {std::nextafter(1e-25, 0.0), 0, 0}});
    // P1 at the origin, the normal (t, 0, len) with t the least double or a
    // few of it, the eye along x at 1, 2 or 4: a dot product of t times that.
    for (const double len : {1.0, 2.0, 4.0, 8.0})
        for (int k = 1; k <= 8; ++k) {
            const double t = k * std::numeric_limits<double>::denorm_min();
            const TQuad cell{{-len, 0, t}, {0, 0, 0}, {0, 1, 0}, {0, 0, 0}, 0};
            for (const double eye : {1.0, 2.0, 4.0}) {
                cases.push_back({cell, {eye, 0, 0}});
                cases.push_back({cell, {-eye, 0, 0}});
            }
        }
    // The eye in the cell's plane: a dot product of 0.
    cases.push_back({upright, {0, 5, 7}});
    for (const TVector light : {TVector{1, 0, 0}, TVector{-1, 0, 0}, TVector{0.6, 0, 0.8}}) {
        for (const auto& [cell, eye] : cases) {
            TDraw3D shaded, reference;
            shaded.Center = reference.Center = eye;
            shaded.LightDir = reference.LightDir = light;
            const TShader shader(shaded, lighting);
            shader.Shade(shaded, cell);
            ShadeCell(reference, cell, lighting);
            ASSERT_EQ(ColourOf(shaded), ColourOf(reference)) << "eye " << eye.x << ", " << eye.y << ", " << eye.z
                                                             << "; cell P0 " << cell.P0.x << ", " << cell.P0.z;
            ASSERT_EQ(std::fetestexcept(FaultFlags), 0);
        }
    }
}

TEST(TShader, CellsBeyondItsBoundsFaultAsShadeCellFaults) {
    TDraw3D shaded, reference;
    shaded.SetProjection(shaded.Center, 30, 25, 15);
    shaded.SetLightDirection(shaded.LightDir, 60, 30);
    reference.Center = shaded.Center;
    reference.LightDir = shaded.LightDir;
    const TLighting lighting{60, 60, 50};
    const TShader shader(shaded, lighting);
    const TQuad cells[] = {
        {{0, 1e200, 0}, {0, 0, 0}, {1e200, 0, 0}, {1, 1, 0}, 0},     // a normal beyond the double range
        {{0, 1e160, 0}, {0, 0, 0}, {1e160, 0, 0}, {1, 1, 0}, 0},     // its length beyond it
        {{0, 1e120, 1}, {0, 0, 0}, {1e120, 1e-80, 0}, {1, 1, 0}, 0},  // large, and fine
        {{0, 1, 0}, {-1e308, 0, 0}, {1e308, 0, 0}, {1, 1, 0}, 0},    // an edge beyond it
    };
    auto faultOf = [](auto&& f) -> std::string {
        try {
            f();
        } catch (const FloatingPointError& e) {
            return e.what();
        }
        return "";
    };
    for (const TQuad& cell : cells) {
        SCOPED_TRACE(cell.P2.x);
        const std::string expected = faultOf([&] { ShadeCell(reference, cell, lighting); });
        EXPECT_EQ(faultOf([&] { shader.Shade(shaded, cell); }), expected);
        if (expected.empty()) {
            EXPECT_EQ(ColourOf(shaded), ColourOf(reference));
        }
        EXPECT_EQ(std::fetestexcept(FaultFlags), 0);
    }
}

// The light term's bytes by the double path where its bound makes them
// certain, by the extended one elsewhere, against ShadeCell's own: at
// cosines that put a channel at and within a few units in the last place
// of every integer, and at random ones.
TEST(TShader, LightBytesAreTheLightTermsAtAndAroundEveryInteger) {
    TDraw3D view;
    view.SetLightDirection(view.LightDir, 60, 30);
    int doubles = 0, extendeds = 0;  // of the random cosines
    int uncertain = 0;                // of all
    std::mt19937 random(3);
    std::uniform_real_distribution<double> unit(-1, 1);
    for (const TLighting& lighting : Lightings()) {
        const TShader shader(view, lighting);
        auto check = [&](double cosine, bool count = false) {
            if (!(cosine != 0 && std::fabs(cosine) <= 1.0000000000000004)) return;
            for (const bool front : {true, false}) {
                std::uint8_t bytes[3], expected[3];
                const auto path = shader.LightBytes(cosine, front, bytes);
                LightTerm(cosine, front ? FrontColor : BackColor, lighting, expected);
                std::feclearexcept(FaultFlags);
                ASSERT_EQ((TColor{bytes[0], bytes[1], bytes[2]}), (TColor{expected[0], expected[1], expected[2]}))
                    << "cosine " << cosine << ", lighting " << lighting.Light << ", " << lighting.Gloss << ", "
                    << lighting.Disp;
                if (count) (path == TShader::TLightPath::Double ? doubles : extendeds) += 1;
                uncertain += path == TShader::TLightPath::Extended;
            }
        };
        const double gain = 0.02 * lighting.Light, power = 0.025 * lighting.Gloss;
        for (const TColor base : {FrontColor, BackColor})
            for (const std::uint8_t b : {base.R, base.G, base.B})
                for (int k = -1; k <= 256; ++k) {
                    // gain b c^power + Disp = k
                    const double c = std::pow((k - lighting.Disp) / (gain * b), 1 / power);
                    double near = c;
                    for (int step = 0; step < 4; ++step) near = std::nextafter(near, 0.0);
                    for (int step = 0; step < 9; ++step, near = std::nextafter(near, 2.0)) {
                        check(near);
                        check(-near);
                    }
                    check(c * (1 + 1e-12));
                    check(c * (1 - 1e-12));
                }
        for (int i = 0; i < 2000; ++i) check(unit(random), true);
        for (const double c : {1.0, -1.0, 1e-300, 5e-324, 0.5, 1.0000000000000002}) check(c);
    }
    // The lightings beyond the double path's bounds are 4 of 37.
    EXPECT_GT(doubles, 7 * extendeds) << "the double path decides nearly every cell";
    EXPECT_GT(uncertain, extendeds) << "and leaves the ones near an integer to the extended one";
}

// ------------------------------------------------- the corners' pixels

TEST(TPixelMemo, GivesEachCornersPixelAsCornerPixelDoes) {
    TDraw3D view;
    view.SetViewSize(500, 500);
    view.SetWindow(-7, 7, -7, 7);
    view.SetProjection(view.Center, 30, 25, 15);
    const TVector c = view.Center, n = view.PlaneNormal;
    const TVector u{view.ProjMatrix[0], view.ProjMatrix[2], view.ProjMatrix[4]};
    std::vector<TVector> corners = {
        c,                                                                      // 0/0... at the eye's height
        {c.x + u.x - 1e-9 * n.x, c.y + u.y - 1e-9 * n.y, c.z + u.z - 1e-9 * n.z},  // beyond 32 bits
        {0, 0, 0}, {-0.0, 0, 0}, {0, -0.0, -0.0}, {1, 0, 0}, {3, -2, 1},
    };
    std::mt19937 random(9);
    std::uniform_real_distribution<double> unit(-20, 20);
    for (int i = 0; i < 5000; ++i) corners.push_back({unit(random), unit(random), unit(random)});
    TPixelMemo memo(1);  // grows many times
    int unmapped = 0;
    for (int pass = 0; pass < 2; ++pass)
        for (const TVector& p : corners) {
            TPixelPoint expected{-7, -7}, got{-7, -7};
            const bool mapped = view.CornerPixel(p, expected);
            ASSERT_EQ(memo.Pixel(view, p, got), mapped);
            EXPECT_EQ(got, expected) << "an unmapped corner leaves the point alone";
            unmapped += !mapped;
            EXPECT_EQ(std::fetestexcept(FaultFlags), 0);
        }
    EXPECT_EQ(unmapped, 4);
}

// A cell whose corners come from a grid shared with its neighbours, some of
// them at the eye's height, painted farthest first by both painters.
TEST(TCellPainter, PaintsWhatPaintCellPaints) {
    std::mt19937 random(21);
    std::uniform_real_distribution<double> wobble(-0.3, 0.3);
    for (const double distance : {15.0, 6.0}) {
        TDraw3D views[2];
        const TLighting lighting{60, 60, 50};
        for (TDraw3D& view : views) {
            view.SetViewSize(300, 200);
            view.ClearView(255, 255, 255);
            view.SetWindow(-7, 7, -7, 7);
            view.SetProjection(view.Center, 30, 25, distance);
            view.SetLightDirection(view.LightDir, 60, 30);
        }
        views[1].PaintMethod = TPaintMethod::Marker;
        // A wavy sheet through the eye's height on a 40 x 30 grid; a few
        // points put exactly at the eye.
        TVector grid[41][31];
        for (int i = 0; i <= 40; ++i)
            for (int j = 0; j <= 30; ++j) {
                const double s = -6 + 0.3 * i, t = -5 + 0.4 * j;
                grid[i][j] = {s, t + wobble(random), 0.8 * std::sin(s) * std::cos(t) + views[0].Center.z * 0.9};
                if ((i * 31 + j) % 97 == 0) grid[i][j] = views[0].Center;
            }
        std::vector<TQuad> cells;
        for (int i = 0; i < 40; ++i)
            for (int j = 0; j < 30; ++j) {
                TQuad q{grid[i][j], grid[i][j + 1], grid[i + 1][j + 1], grid[i + 1][j], 0};
                TVector d;
                VecSub(views[0].Center, q.P0, d);
                q.Depth = VecDot(d, d);
                cells.push_back(q);
            }
        std::stable_sort(cells.begin(), cells.end(), [](const TQuad& a, const TQuad& b) { return a.Depth > b.Depth; });
        TCellPainter spans(views[0], lighting, static_cast<std::int32_t>(cells.size()));
        for (const TQuad& q : cells) {
            spans.Paint(q);
            PaintCell(views[1], q, lighting);
        }
        EXPECT_EQ(Bytes(views[0]), Bytes(views[1]));
        EXPECT_EQ(std::fetestexcept(FaultFlags), 0);
    }
}

}  // namespace
