// The surface's look: the settings of mesh lines, style, shading and
// opacity; the mesh lines' geometry; where the lines land in raster and
// vector pictures and what hides them; translucent cells in paint order;
// PLY faces in the colouring's colours.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <numbers>

#include "Decorated.h"
#include "Exports.h"
#include "MeshLines.h"
#include "Messages.h"
#include "PictureFiles.h"
#include "RecordingHost.h"
#include "SetupFile.h"
#include "TempFolder.h"

namespace {

const TLookKey& Key(std::string_view Name) {
    for (const TLookKey& key : LookKeys())
        if (key.Name == Name) return key;
    ADD_FAILURE() << "no key " << Name;
    return LookKeys()[0];
}

}  // namespace

// ------------------------------------------------------------ settings

TEST(LookSettings, EachKeyTakesItsValuesAndGivesThemBack) {
    struct TCase {
        const char* Key;
        const char* Text;
        const char* Back;
    };
    const TCase cases[] = {
        {"mesh-lines", "0,0", "0,0"},       {"mesh-lines", "10,4", "10,4"},    {"mesh-lines", "1000,0", "1000,0"},
        {"mesh-color", "tomato", "#FF6347"}, {"mesh-color", "#0a0B0c", "#0A0B0C"}, {"mesh-width", "2.5", "2.5"},
        {"mesh-width", "0.1", "0.1"},       {"mesh-width", "auto", "auto"},    {"style", "lines", "lines"},
        {"style", "surface", "surface"},    {"shading", "smooth", "smooth"},   {"shading", "flat", "flat"},
        {"opacity", "0.05", "0.05"},        {"opacity", "0.5", "0.5"},         {"opacity", "1", "1"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.Key) + " " + c.Text);
        TRenderSettings settings;
        EXPECT_EQ(Key(c.Key).Set(settings, c.Text), std::nullopt);
        EXPECT_EQ(Key(c.Key).Text(settings), c.Back);
        // What a key sets is its own: every other key reads as before.
        for (const TLookKey& other : LookKeys())
            if (other.Name != c.Key) EXPECT_EQ(other.Text(settings), other.Text(TRenderSettings{})) << other.Name;
    }
    TRenderSettings settings;
    ASSERT_EQ(Key("mesh-lines").Set(settings, "12,3"), std::nullopt);
    ASSERT_EQ(Key("mesh-color").Set(settings, "SteelBlue"), std::nullopt);
    EXPECT_EQ(settings.Look.LinesR, 12);
    EXPECT_EQ(settings.Look.LinesS, 3);
    EXPECT_EQ(settings.Look.LineColor, (TColor{0x46, 0x82, 0xB4}));

    const TRenderSettings defaults;
    std::vector<std::string> texts;
    for (const TLookKey& key : LookKeys()) texts.push_back(key.Text(defaults));
    EXPECT_EQ(texts, (std::vector<std::string>{"0,0", "#000000", "auto", "surface", "flat", "1"}));
    EXPECT_FALSE(defaults.Look.HasLines());
}

TEST(LookSettings, ATextThatIsNoValueIsRefusedAndChangesNothing) {
    const std::pair<const char*, std::vector<const char*>> cases[] = {
        {"mesh-lines", {"10", "", "10,", ",4", "-1,2", "1001,0", "1,2,3", "1.5,2", " 1,2", "x,y"}},
        {"mesh-color", {"", "nocolour", "#12345", "#1234567", "#12345g"}},
        {"mesh-width", {"0", "0.05", "101", "nan", "inf", "-1", "1px", ""}},
        {"style", {"wire", "Lines", ""}},
        {"shading", {"gouraud", "Smooth", ""}},
        {"opacity", {"0", "0.04", "1.01", "nan", "-0.5", "50%", ""}},
    };
    const std::map<std::string, std::string> messages = {
        {"mesh-lines", SettingMsg::BadMeshLines}, {"mesh-color", SettingMsg::BadMeshColor},
        {"mesh-width", SettingMsg::BadMeshWidth}, {"style", SettingMsg::BadStyle},
        {"shading", SettingMsg::BadShading},      {"opacity", SettingMsg::BadOpacity},
    };
    for (const auto& [key, texts] : cases)
        for (const char* text : texts) {
            SCOPED_TRACE(std::string(key) + " \"" + text + "\"");
            TRenderSettings settings;
            settings.Look.LinesR = 3;
            const TRenderSettings before = settings;
            EXPECT_EQ(Key(key).Set(settings, text), messages.at(key) + ", not \"" + text + "\"");
            EXPECT_EQ(settings, before);
        }
}

TEST(LookSettings, SmoothShadingNeedsExactDepth) {
    TRenderSettings settings;
    settings.Look.Shading = TShading::Smooth;
    EXPECT_EQ(LookRefusal(settings), SettingMsg::SmoothNeedsExact);
    settings.Depth = TDepthMode::Exact;
    EXPECT_EQ(LookRefusal(settings), std::nullopt);
    settings.Depth = TDepthMode::Painter;
    settings.Smooth = 2;  // smoothing draws with exact depth
    EXPECT_EQ(LookRefusal(settings), std::nullopt);
    EXPECT_EQ(LookRefusal(TRenderSettings{}), std::nullopt);
}

TEST(LookSettings, TheAutomaticWidthIsAPixelAt500InProportion) {
    TSurfaceLook look;
    EXPECT_EQ(MeshLinePixels(look, 500, 500), 1);
    EXPECT_EQ(MeshLinePixels(look, 2000, 1000), 2);
    EXPECT_EQ(MeshLinePixels(look, 100, 4000), 1);  // never below a pixel
    look.LineWidth = 0.5;
    EXPECT_EQ(MeshLinePixels(look, 4000, 4000), 0.5);
}

TEST(LookSettings, ASetupFileHoldsThemWhereTheyDifferFromTheDefaults) {
    const std::optional<std::string> classic = SetupText(SetupOf(DefaultPanelTexts()));
    ASSERT_TRUE(classic);
    for (const TLookKey& key : LookKeys()) EXPECT_EQ(classic->find("\"" + std::string(key.Name) + "\""), std::string::npos);

    TRenderSettings settings;
    settings.Look.LinesR = 8;
    settings.Look.LinesS = 0;
    settings.Look.LineColor = {1, 2, 3};
    settings.Look.LineWidth = 1.25;
    settings.Look.Style = TSurfaceStyle::Lines;
    settings.Look.Shading = TShading::Smooth;
    settings.Look.Opacity = 0.3;
    settings.Depth = TDepthMode::Exact;
    const std::optional<std::string> text = SetupText(SetupOf(DefaultPanelTexts(), settings));
    ASSERT_TRUE(text);
    EXPECT_NE(text->find("\"mesh-lines\": \"8,0\""), std::string::npos) << *text;
    EXPECT_NE(text->find("\"opacity\": \"0.3\""), std::string::npos) << *text;
    TSetup read;
    ASSERT_EQ(ReadSetupText(*text, "look.json", read), std::nullopt);
    TRenderSettings back;
    ASSERT_EQ(ApplySetup(read, back), std::nullopt);
    EXPECT_EQ(back, settings);

    // Only the key changed is written.
    TRenderSettings one;
    one.Look.Style = TSurfaceStyle::Lines;
    const std::optional<std::string> style = SetupText(SetupOf(DefaultPanelTexts(), one));
    ASSERT_TRUE(style);
    EXPECT_NE(style->find("\"style\": \"lines\""), std::string::npos);
    EXPECT_EQ(style->find("\"mesh-lines\""), std::string::npos);
    // A file's bad value is said with its line.
    TSetup bad;
    EXPECT_EQ(ReadSetupText("{\n\"opacity\": \"2\"\n}", "o.json", bad),
              "o.json:2: " + SettingMsg::BadOpacity + ", not \"2\"");
}

// ------------------------------------------------------------ geometry

namespace {

// A view with the limits set and the formulas compiled, as a run has them.
struct TLineSurface {
    TDraw3D View;
    TSurfaceFormulas Formulas;
    TLineSurface(const char* X, const char* Y, const char* Z, double R1, double R2, double S1, double S2) {
        View.R1 = R1;
        View.R2 = R2;
        View.S1 = S1;
        View.S2 = S2;
        std::string message;
        Formulas.X = CompileFormula(X, message);
        Formulas.Y = CompileFormula(Y, message);
        Formulas.Z = CompileFormula(Z, message);
        EXPECT_EQ(message, "");
    }
    std::vector<TLinePiece> Lines(std::int32_t Columns, std::int32_t Cells, std::int32_t R, std::int32_t S) const {
        return SampleMeshLines(View, Formulas, Columns, Cells, R, S);
    }
};

bool SamePlace(TGridPlace a, TGridPlace b) { return a.Column == b.Column && a.Cell == b.Cell; }

}  // namespace

TEST(MeshLineGeometry, LinesLieEvenlyOverTheLimitsAndFollowTheGrid) {
    const TLineSurface plane("r", "s", "0", 0, 1, 0, 2);
    // Three lines of r (0, 1/2, 1) of three pieces each along s's steps
    // 0, 2/3, 4/3, 2; two of s (0, 2) of four pieces along r's.
    const std::vector<TLinePiece> pieces = plane.Lines(4, 3, 3, 2);
    ASSERT_EQ(pieces.size(), 3u * 3 + 2 * 4);
    const double r[] = {0, 0.5, 1};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            const TLinePiece& p = pieces[static_cast<std::size_t>(3 * i + j)];
            EXPECT_EQ(p.A.x, r[i]);
            EXPECT_EQ(p.B.x, r[i]);
            EXPECT_DOUBLE_EQ(p.A.y, 2.0 * j / 3);
            EXPECT_DOUBLE_EQ(p.B.y, 2.0 * (j + 1) / 3);
        }
    // r = 0 runs along the first column only; r = 1/2 along the edge of
    // columns 1 and 2; r = 1 along column 3 (and a fourth the grid lacks).
    EXPECT_EQ(pieces[0].Cells, 1);
    EXPECT_TRUE(SamePlace(pieces[0].Along[0], {0, 0}));
    EXPECT_EQ(pieces[4].Cells, 2);
    EXPECT_TRUE(SamePlace(pieces[4].Along[0], {1, 1}));
    EXPECT_TRUE(SamePlace(pieces[4].Along[1], {2, 1}));
    EXPECT_TRUE(SamePlace(pieces[8].Along[0], {3, 2}));
    // s = 2 along the top row.
    const TLinePiece& top = pieces.back();
    EXPECT_EQ(top.A.y, 2);
    EXPECT_EQ(top.B.x, 1);
    EXPECT_TRUE(SamePlace(top.Along[0], {3, 2}));

    // A single line lies halfway; lines between the grid's lines cross one
    // column each.
    const std::vector<TLinePiece> single = plane.Lines(4, 3, 1, 0);
    ASSERT_EQ(single.size(), 3u);
    EXPECT_EQ(single[0].A.x, 0.5);
    const std::vector<TLinePiece> thirds = plane.Lines(4, 1, 4, 0);
    ASSERT_EQ(thirds.size(), 4u);
    EXPECT_DOUBLE_EQ(thirds[1].A.x, 1 / 3.0);
    EXPECT_EQ(thirds[1].Cells, 1);
    EXPECT_TRUE(SamePlace(thirds[1].Along[0], {1, 0}));
    EXPECT_TRUE(SamePlace(thirds[2].Along[0], {2, 0}));

    // The letters hold the run's parameters' values.
    TLineSurface moved("r+t", "s", "0", 0, 1, 0, 1);
    moved.Formulas.Letters.VarT = 0.5;
    EXPECT_EQ(moved.Lines(1, 1, 2, 0)[0].A.x, 0.5);

    // Limits in decreasing order step downwards, ends included.
    const TLineSurface down("r", "s", "0", 1, 0, 0, 1);
    const std::vector<TLinePiece> backwards = down.Lines(2, 2, 2, 0);
    ASSERT_EQ(backwards.size(), 4u);
    EXPECT_EQ(backwards[0].A.x, 1);
    EXPECT_EQ(backwards[2].A.x, 0);
}

TEST(MeshLineGeometry, APointWhereAFormulaIsUndefinedBreaksItsLine) {
    // sqrt(s - 1) is undefined below s = 1: of the steps 0, 1/2, 1, 3/2, 2
    // the lines of r keep the two pieces above 1, the line s = 0 none.
    const TLineSurface root("r", "s", "sqrt(s-1)", 0, 1, 0, 2);
    const std::vector<TLinePiece> pieces = root.Lines(2, 4, 2, 2);
    ASSERT_EQ(pieces.size(), 2u * 2 + 0 + 2);
    for (int i = 0; i < 4; ++i) EXPECT_GE(pieces[static_cast<std::size_t>(i)].A.y, 1);
    EXPECT_EQ(pieces[4].A.y, 2);

    // exp(1000 s) overflows from s = 1 on: a fault breaks the line too, and
    // leaves no fault flag raised.
    ClearFaults();
    const TLineSurface huge("r", "s", "exp(1000*s)", 0, 1, 0, 2);
    const std::vector<TLinePiece> cut = huge.Lines(1, 4, 1, 0);
    ASSERT_EQ(cut.size(), 1u);
    EXPECT_EQ(cut[0].A.y, 0);
    EXPECT_EQ(cut[0].B.y, 0.5);
    EXPECT_EQ(RaisedFaults(), 0);
}

TEST(MeshLineGeometry, EachPieceGoesWithTheLaterPaintedOfItsCells) {
    // Paint index 0 is painted last.
    const std::vector<TGridPlace> places = {{0, 0}, {1, 0}, {2, 0}, {0, 1}};
    const auto piece = [](double x, std::vector<TGridPlace> along) {
        TLinePiece p;
        p.A = {x, 0, 0};
        p.Cells = static_cast<int>(along.size());
        for (std::size_t k = 0; k < along.size(); ++k) p.Along[k] = along[k];
        return p;
    };
    const std::vector<TLinePiece> pieces = {
        piece(1, {{0, 0}, {1, 0}}),  // painted with (0, 0), after (1, 0)
        piece(2, {{2, 0}}),
        piece(3, {{5, 5}}),          // along no cell drawn: left out
        piece(4, {{3, 0}, {0, 1}}),  // (3, 0) is not drawn
        piece(5, {{1, 0}, {2, 0}}),
    };
    const std::vector<TMeshSegment> segments = SegmentsByCell(pieces, places);
    std::vector<std::pair<double, std::int32_t>> got;
    for (const TMeshSegment& s : segments) got.emplace_back(s.A.x, s.Cell);
    EXPECT_EQ(got, (std::vector<std::pair<double, std::int32_t>>{{4, 3}, {2, 2}, {5, 1}, {1, 0}}));
}

// ------------------------------------------------------------ pictures

namespace {

// The plane x = r, y = s, z = 0, r and s from 0 to 1, seen from above
// (from alpha 0 tilted 80 degrees up), its cells the flat front or back
// colour.
PanelTexts Plane(const char* Z = "0", const char* S1 = "0") {
    PanelTexts t = DefaultPanelTexts();
    const std::pair<Field, const char*> texts[] = {
        {Field::X1, "-1"}, {Field::X2, "2"},   {Field::Y1, "-1"},   {Field::Y2, "2"},  {Field::R1, "0"},
        {Field::R2, "1"},  {Field::S1, S1},    {Field::S2, "1"},    {Field::RovX, "r"}, {Field::RovY, "s"},
        {Field::RovZ, Z},  {Field::Alfa, "0"}, {Field::Beta, "80"}, {Field::D, "40"},
    };
    for (const auto& [f, text] : texts) t[f] = text;
    return t;
}

struct TDrawn {
    TDraw3D View;
    RecordingHost Host;
    TPicture Picture;
    TColor At(const TVector& P) {
        double x = 0, y = 0;
        EXPECT_TRUE(View.PixelPosition(P, x, y));
        const std::uint8_t* p = Picture.Pixel(static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y)));
        return {p[2], p[1], p[0]};
    }
};

// The picture with its layer, as vorlane-render and the window draw it.
void Draw(TDrawn& Run, const PanelTexts& Texts, const TRenderSettings& Settings) {
    Run.View.SetViewSize(Settings.Width, Settings.Height);
    DrawPicture(Run.View, Texts, Run.Host, Settings);
    Run.Picture = PictureOf(Run.View);
}

// A black line a pixel wide over a pixel nearest it covers at least half.
bool Dark(TColor c) { return c.R <= 130 && c.G <= 130 && c.B <= 130; }

TRenderSettings Unshaded(std::int32_t Columns, std::int32_t Cells, TDepthMode Depth) {
    TRenderSettings s;
    s.Columns = Columns;
    s.Cells = Cells;
    s.Depth = Depth;
    s.Coloring.Shade = false;
    return s;
}

}  // namespace

TEST(MeshLinePictures, LinesLandOnThePixelsOfTheirValues) {
    // Lines of r at 0, 1/4, ... 1 and of s at 0, 1/2, 1: on the grid's own
    // lines at 4 x 2 and 80 x 20 (the classic stepping), between them at
    // 3 x 1. Off the lines the picture is the one without them.
    for (const auto& [columns, cells] : {std::pair{4, 2}, std::pair{80, 20}, std::pair{3, 1}})
        for (const TDepthMode depth : {TDepthMode::Painter, TDepthMode::Exact}) {
            SCOPED_TRACE(std::to_string(columns) + "x" + std::to_string(cells) +
                         (depth == TDepthMode::Exact ? " exact" : " painter"));
            TRenderSettings settings = Unshaded(columns, cells, depth);
            TDrawn plain;
            Draw(plain, Plane(), settings);
            settings.Look.LinesR = 5;
            settings.Look.LinesS = 3;
            TDrawn lined;
            Draw(lined, Plane(), settings);
            ASSERT_EQ(lined.Host.Said(), "");
            for (const double r : {0.25, 0.5, 0.75})
                for (const double s : {0.2, 0.35, 0.65, 0.9}) EXPECT_PRED1(Dark, lined.At({r, s, 0})) << r << " " << s;
            for (const double r : {0.1, 0.4, 0.6, 0.9}) EXPECT_PRED1(Dark, lined.At({r, 0.5, 0})) << r;
            for (const TVector off : {TVector{0.125, 0.25, 0}, TVector{0.375, 0.75, 0}, TVector{0.875, 0.3, 0}})
                EXPECT_EQ(lined.At(off), plain.At(off)) << off.x << " " << off.y;
            EXPECT_FALSE(Dark(plain.At({0.5, 0.5, 0})));
        }
}

TEST(MeshLinePictures, ColourAndWidthAreTheSettings) {
    TRenderSettings settings = Unshaded(4, 2, TDepthMode::Painter);
    settings.Coloring.Front = settings.Coloring.Back = {255, 255, 255};
    settings.Look.LinesR = 3;
    settings.Look.LineColor = {200, 0, 0};
    TDrawn thin;
    Draw(thin, Plane(), settings);
    settings.Look.LineWidth = 5;
    TDrawn wide;
    Draw(wide, Plane(), settings);
    int thinRed = 0, wideRed = 0;
    for (const TPicture* p : {&thin.Picture, &wide.Picture})
        for (int y = 0; y < p->Height; ++y)
            for (int x = 0; x < p->Width; ++x) {
                const std::uint8_t* q = p->Pixel(x, y);
                ASSERT_EQ(q[1], q[0]);  // red over white
                if (q[2] >= q[1] + 50) ++(p == &thin.Picture ? thinRed : wideRed);
            }
    EXPECT_GT(thinRed, 100);
    EXPECT_GT(wideRed, 3 * thinRed);
}

namespace {

// The sphere seen from the side (the eye on the y axis), its parallels at
// every 30 degrees: the 30 degree parallel in front at r = 0, the 60
// degree one behind at r = pi, which the sphere hides.
PanelTexts Sphere() {
    PanelTexts t = DefaultPanelTexts();
    const std::pair<Field, const char*> texts[] = {
        {Field::RovX, "5*cos(s)*sin(r)"}, {Field::RovY, "5*cos(s)*cos(r)"}, {Field::RovZ, "5*sin(s)"},
        {Field::R1, "0"}, {Field::R2, "2*pi"}, {Field::S1, "-pi/2"}, {Field::S2, "pi/2"},
        {Field::X1, "-6.48"}, {Field::X2, "6.48"}, {Field::Y1, "-6.48"}, {Field::Y2, "6.48"},
        {Field::Alfa, "90"}, {Field::Beta, "0"},
    };
    for (const auto& [f, text] : texts) t[f] = text;
    return t;
}

TVector SpherePoint(double r, double s) {
    return {5 * std::cos(s) * std::sin(r), 5 * std::cos(s) * std::cos(r), 5 * std::sin(s)};
}

}  // namespace

TEST(MeshLinePictures, TheSurfaceHidesTheLinesBehindIt) {
    const double pi = std::numbers::pi;
    struct TCase {
        const char* Name;
        TDepthMode Depth;
        int Smooth;
        TSurfaceStyle Style;
    };
    const TCase cases[] = {
        {"painter", TDepthMode::Painter, 1, TSurfaceStyle::Surface},
        {"exact", TDepthMode::Exact, 1, TSurfaceStyle::Surface},
        {"smooth 2", TDepthMode::Exact, 2, TSurfaceStyle::Surface},
        {"painter, lines style", TDepthMode::Painter, 1, TSurfaceStyle::Lines},
        {"exact, lines style", TDepthMode::Exact, 1, TSurfaceStyle::Lines},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TRenderSettings settings;
        settings.Depth = c.Depth;
        settings.Smooth = c.Smooth;
        TDrawn plain;
        Draw(plain, Sphere(), settings);
        settings.Look.LinesS = 7;
        settings.Look.Style = c.Style;
        TDrawn lined;
        Draw(lined, Sphere(), settings);
        ASSERT_EQ(lined.Host.Said(), "");
        const TColor behind = lined.At(SpherePoint(pi, pi / 3));
        if (c.Style == TSurfaceStyle::Lines)
            EXPECT_EQ(behind, (TColor{255, 255, 255}));
        else
            EXPECT_EQ(behind, plain.At(SpherePoint(pi, pi / 3)));
        EXPECT_PRED1(Dark, lined.At(SpherePoint(0, pi / 6)));
        EXPECT_PRED1(Dark, lined.At(SpherePoint(0.3, -pi / 6)));
    }
}

TEST(MeshLinePictures, TheLinesStyleIsTheLinesAloneOnWhite) {
    for (const TDepthMode depth : {TDepthMode::Painter, TDepthMode::Exact}) {
        TRenderSettings settings;
        settings.Depth = depth;
        settings.Look.Style = TSurfaceStyle::Lines;
        settings.Coloring.By = TColorBy::Height;  // no colour of the cells shows
        TDrawn drawn;
        Draw(drawn, DefaultPanelTexts(), settings);
        ASSERT_EQ(drawn.Host.Said(), "");
        int dark = 0;
        for (int y = 0; y < drawn.Picture.Height; ++y)
            for (int x = 0; x < drawn.Picture.Width; ++x) {
                const std::uint8_t* p = drawn.Picture.Pixel(x, y);
                ASSERT_TRUE(p[0] == p[1] && p[1] == p[2]) << x << " " << y;  // black over white: greys
                dark += p[0] < 128;
            }
        // Without mesh lines asked for, the grid's own: many of them.
        EXPECT_GT(dark, 10000);
    }
}

// ------------------------------------------------------------ opacity

namespace {

// Two sheets one above the other, folded at s = 0: below it z < 0, above
// it z > 0, over the same square of x and y; seen from above or below one
// shows its front, the other its back.
PanelTexts Fold(const char* Beta) {
    PanelTexts t = Plane("s", "-1");
    t[Field::RovY] = "1-abs(s)";
    t[Field::Beta] = Beta;
    return t;
}

std::uint8_t Mix(std::uint8_t Under, std::uint8_t Over, int Alpha) {
    return static_cast<std::uint8_t>((Under * (256 - Alpha) + Over * Alpha + 128) >> 8);
}
TColor Mix(TColor Under, TColor Over, int Alpha) {
    return {Mix(Under.R, Over.R, Alpha), Mix(Under.G, Over.G, Alpha), Mix(Under.B, Over.B, Alpha)};
}

}  // namespace

TEST(Opacity, ThePainterBlendsTheFarSheetFirstFromEitherSide) {
    const TColor red{255, 0, 0}, blue{0, 0, 255}, white{255, 255, 255};
    for (const char* beta : {"80", "-80"}) {
        SCOPED_TRACE(beta);
        TRenderSettings settings = Unshaded(8, 8, TDepthMode::Painter);
        settings.Coloring.Front = red;
        settings.Coloring.Back = blue;
        TDrawn opaque;
        Draw(opaque, Fold(beta), settings);
        const TVector middle{0.5, 0.5, 0};
        const TColor nearer = opaque.At(middle);
        ASSERT_TRUE(nearer == red || nearer == blue);
        const TColor farther = nearer == red ? blue : red;
        settings.Look.Opacity = 0.6;
        TDrawn translucent;
        Draw(translucent, Fold(beta), settings);
        ASSERT_EQ(translucent.Host.Said(), "");
        const int alpha = 154;  // 0.6 of 256
        EXPECT_EQ(translucent.At(middle), Mix(Mix(white, farther, alpha), nearer, alpha));
        // Each pixel of a sheet once, the cells' shared edges too: the whole
        // overlap has the one colour.
        double x0, y0, x1, y1;
        ASSERT_TRUE(translucent.View.PixelPosition({0.2, 0.3, 0}, x0, y0));
        ASSERT_TRUE(translucent.View.PixelPosition({0.8, 0.7, 0}, x1, y1));
        std::map<std::uint32_t, int> colours;
        for (int y = static_cast<int>(std::min(y0, y1)); y <= static_cast<int>(std::max(y0, y1)); ++y)
            for (int x = static_cast<int>(x0); x <= static_cast<int>(x1); ++x) {
                const std::uint8_t* p = translucent.Picture.Pixel(x, y);
                ++colours[p[0] | p[1] << 8 | p[2] << 16];
            }
        EXPECT_EQ(colours.size(), 1u);
    }
}

TEST(Opacity, WhatIsNotDrawnYetIsSaidBeforeAnythingIsCleared) {
    const std::pair<const char*, std::string> cases[] = {
        {"exact opacity", SettingMsg::ExactOpacityNotYet},
        {"smooth shading", SettingMsg::SmoothNotYet},
        {"smooth shading without exact depth", SettingMsg::SmoothNeedsExact},
    };
    for (const auto& [what, message] : cases) {
        SCOPED_TRACE(what);
        TRenderSettings settings;
        settings.Depth = TDepthMode::Exact;
        if (std::string_view(what) == "exact opacity") settings.Look.Opacity = 0.5;
        else settings.Look.Shading = TShading::Smooth;
        if (std::string_view(what).ends_with("depth")) settings.Depth = TDepthMode::Painter;
        TDrawn drawn;
        drawn.View.SetViewSize(500, 500);
        drawn.View.Pixels().Fill(1, 2, 3);
        DrawPicture(drawn.View, DefaultPanelTexts(), drawn.Host, settings);
        EXPECT_EQ(drawn.Host.Errors, std::vector<std::string>{message});
        EXPECT_EQ(drawn.View.ScanLine(250)[750], 3);  // the picture as it was
    }
}

// ------------------------------------------------------------ files

namespace {

class LookFiles : public TempFolder {
protected:
    std::optional<TPicture> SvgBack(const TRenderSettings& Settings, const PanelTexts& Texts, double& Scale) {
        const std::string svg = (Dir / "look.svg").string(), png = (Dir / "look.png").string();
        RecordingHost host;
        EXPECT_EQ(Export(svg, TOutputFormat::Svg, {}, Texts, Settings, host).Kind, TExportEnd::Written);
        EXPECT_EQ(std::system(("rsvg-convert '" + svg + "' -o '" + png + "'").c_str()), 0);
        auto back = ReadPng(png);
        if (back) Scale = back->Width / static_cast<double>(Settings.Width);
        return back;
    }
};

}  // namespace

TEST_F(LookFiles, AVectorPictureStrokesTheLinesAndFillsWithTheOpacity) {
    TRenderSettings settings = Unshaded(4, 2, TDepthMode::Painter);
    settings.Look.LinesR = 5;
    // Where the raster picture puts things, the SVG drawn back at its scale.
    TDrawn raster;
    Draw(raster, Plane(), settings);
    // The darkest of the pixels around the point's, drawn back at the scale.
    const auto pixel = [&](const TPicture& p, double scale, const TVector& at, int Around = 0) {
        double x = 0, y = 0;
        EXPECT_TRUE(raster.View.PixelPosition(at, x, y));
        TColor darkest{255, 255, 255};
        for (int dy = -Around; dy <= Around; ++dy)
            for (int dx = -Around; dx <= Around; ++dx) {
                const std::uint8_t* q = p.Pixel(static_cast<int>(std::lround((x + 0.5) * scale - 0.5)) + dx,
                                                static_cast<int>(std::lround((y + 0.5) * scale - 0.5)) + dy);
                if (q[0] + q[1] + q[2] <= darkest.R + darkest.G + darkest.B) darkest = {q[2], q[1], q[0]};
            }
        return darkest;
    };
    double scale = 1;
    const auto lined = SvgBack(settings, Plane(), scale);
    ASSERT_TRUE(lined);
    EXPECT_PRED1(Dark, pixel(*lined, scale, {0.25, 0.4, 0}, 1));
    EXPECT_PRED1(Dark, pixel(*lined, scale, {0.5, 0.8, 0}, 1));
    EXPECT_FALSE(Dark(pixel(*lined, scale, {0.375, 0.4, 0}, 1)));

    settings.Look.LinesR = 0;
    settings.Look.Opacity = 0.5;
    settings.Coloring.Front = settings.Coloring.Back = {0, 0, 255};
    const auto translucent = SvgBack(settings, Plane(), scale);
    ASSERT_TRUE(translucent);
    const TColor c = pixel(*translucent, scale, {0.4, 0.4, 0});
    EXPECT_NEAR(c.R, 128, 3);
    EXPECT_NEAR(c.G, 128, 3);
    EXPECT_EQ(c.B, 255);
}

TEST_F(LookFiles, PlyFacesTakeTheColouringsColours) {
    // Two cells of the plane coloured by r through gray: r = 1/4 black, 3/4 white.
    TRenderSettings settings = Unshaded(2, 1, TDepthMode::Painter);
    settings.Coloring.By = TColorBy::R;
    settings.Coloring.Map = TColorMap::Gray;
    std::map<std::uint32_t, int> colours;
    const auto faces = [&](const TRenderSettings& s) {
        const std::string ply = (Dir / "plane.ply").string();
        RecordingHost host;
        EXPECT_EQ(Export(ply, TOutputFormat::Ply, {}, Plane(), s, host).Kind, TExportEnd::Written);
        std::ifstream in(ply, std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        const std::size_t body = bytes.find("end_header\n") + 11;
        const std::size_t vertices = std::stoul(bytes.substr(bytes.find("element vertex ") + 15));
        std::map<std::uint32_t, int> found;
        for (std::size_t at = body + vertices * 12; at + 16 <= bytes.size(); at += 16) {
            const auto byte = [&](std::size_t k) { return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + k])); };
            ++found[byte(13) << 16 | byte(14) << 8 | byte(15)];
        }
        return found;
    };
    EXPECT_EQ(faces(settings), (std::map<std::uint32_t, int>{{0x000000, 2}, {0xFFFFFF, 2}}));
    // A chosen pair colours the faces as they face the eye.
    settings.Coloring.By = TColorBy::Classic;
    settings.Coloring.Front = settings.Coloring.Back = {1, 2, 3};
    EXPECT_EQ(faces(settings), (std::map<std::uint32_t, int>{{0x010203, 4}}));
}
