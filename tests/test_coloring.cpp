// Colouring the cells: the colour maps against their tables, the settings'
// texts, chosen colours, the value of each cell, and the messages of the
// colour formula c(r,s).
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <set>
#include <string>
#include <tuple>

#include "Messages.h"
#include "PictureFiles.h"
#include "RecordingHost.h"

void PrintTo(TColor c, std::ostream* os) { *os << "(" << int(c.R) << ", " << int(c.G) << ", " << int(c.B) << ")"; }

namespace {

constexpr TColorMap AllMaps[] = {TColorMap::Viridis, TColorMap::Cividis, TColorMap::Magma, TColorMap::Plasma,
                                 TColorMap::Inferno, TColorMap::Gray,    TColorMap::Coolwarm};

TColor EntryColor(TColorMap Map, int i) {
    const TMapEntry& e = ColorMapTable(Map)[static_cast<std::size_t>(i)];
    const auto byte = [](float v) { return static_cast<std::uint8_t>(std::lround(v * 255)); };
    return {byte(e[0]), byte(e[1]), byte(e[2])};
}

// ------------------------------------------------------------ the maps

TEST(ColorMaps, EveryMapGivesItsEntriesAndMixesBetweenThem) {
    for (const TColorMap map : AllMaps) {
        SCOPED_TRACE(std::string(ColorMapName(map)));
        EXPECT_EQ(ColorMapNamed(ColorMapName(map)), map);
        for (int i = 0; i < 256; ++i) ASSERT_EQ(MapColor(map, i / 255.0), EntryColor(map, i)) << i;
        // Beyond the ends the ends; NaN the first.
        EXPECT_EQ(MapColor(map, -3), EntryColor(map, 0));
        EXPECT_EQ(MapColor(map, 7), EntryColor(map, 255));
        EXPECT_EQ(MapColor(map, std::nan("")), EntryColor(map, 0));
        // Halfway between two entries, each channel between theirs.
        for (int i = 0; i < 255; ++i) {
            const TColor a = EntryColor(map, i), b = EntryColor(map, i + 1), m = MapColor(map, (i + 0.5) / 255);
            ASSERT_LE(std::abs(2 * m.R - a.R - b.R), 2) << i;
            ASSERT_LE(std::abs(2 * m.G - a.G - b.G), 2) << i;
            ASSERT_LE(std::abs(2 * m.B - a.B - b.B), 2) << i;
        }
    }
    EXPECT_FALSE(ColorMapNamed("Viridis"));
    EXPECT_FALSE(ColorMapNamed("jet"));
}

TEST(ColorMaps, TheirEndsAndMiddlesAreThePublishedOnes) {
    // Known colours of each map: its first, middle and last entries as
    // their authors publish them (sRGB bytes).
    const std::tuple<TColorMap, TColor, TColor, TColor> known[] = {
        {TColorMap::Viridis, {68, 1, 84}, {33, 145, 140}, {253, 231, 37}},
        {TColorMap::Cividis, {0, 34, 78}, {124, 123, 120}, {254, 232, 56}},
        {TColorMap::Magma, {0, 0, 4}, {183, 55, 121}, {252, 253, 191}},
        {TColorMap::Plasma, {13, 8, 135}, {204, 71, 120}, {240, 249, 33}},
        {TColorMap::Inferno, {0, 0, 4}, {188, 55, 84}, {252, 255, 164}},
        {TColorMap::Gray, {0, 0, 0}, {128, 128, 128}, {255, 255, 255}},
        {TColorMap::Coolwarm, {59, 76, 192}, {221, 221, 221}, {180, 4, 38}},
    };
    for (const auto& [map, first, middle, last] : known) {
        SCOPED_TRACE(std::string(ColorMapName(map)));
        EXPECT_EQ(MapColor(map, 0), first);
        EXPECT_EQ(MapColor(map, 1), last);
        const TColor m = MapColor(map, 0.5);
        EXPECT_LE(std::abs(m.R - middle.R) + std::abs(m.G - middle.G) + std::abs(m.B - middle.B), 3) << ::testing::PrintToString(m);
    }
}

// ------------------------------------------------------------ settings

TEST(ColoringSettings, EachKeyTakesItsValuesAndGivesThemBack) {
    struct Case {
        const char* Key;
        const char* Text;
        const char* Back;  // nullptr: refused
    };
    const Case cases[] = {
        {"color-by", "classic", "classic"}, {"color-by", "height", "height"}, {"color-by", "r", "r"},
        {"color-by", "s", "s"}, {"color-by", "sin(r)*s", "sin(r)*s"}, {"color-by", "", nullptr},
        {"colormap", "magma", "magma"}, {"colormap", "coolwarm", "coolwarm"}, {"colormap", "Magma", nullptr},
        {"colormap", "", nullptr}, {"color-range", "auto", "auto"}, {"color-range", "-1,2.5", "-1,2.5"},
        {"color-range", "1e-3,1e300", "0.001,1e+300"}, {"color-range", "2,2", nullptr}, {"color-range", "3,1", nullptr},
        {"color-range", "1", nullptr}, {"color-range", "1,", nullptr}, {"color-range", "nan,1", nullptr},
        {"color-range", "0,inf", nullptr}, {"color-range", " 0,1", nullptr}, {"shade", "off", "off"},
        {"shade", "on", "on"}, {"shade", "yes", nullptr}, {"front-color", "#ff8000", "#FF8000"},
        {"front-color", "tomato", "#FF6347"}, {"front-color", "RebeccaPurple", "#663399"},
        {"front-color", "#12345", nullptr}, {"front-color", "#12345g", nullptr}, {"front-color", "bluish", nullptr},
        {"back-color", "grey", "#808080"}, {"back-color", "#000000", "#000000"}, {"back-color", "", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Key) + " " + c.Text);
        const TColoringKey* key = nullptr;
        for (const TColoringKey& k : ColoringKeys())
            if (k.Name == c.Key) key = &k;
        ASSERT_TRUE(key);
        TRenderSettings settings;
        const auto refusal = key->Set(settings, c.Text);
        if (!c.Back) {
            ASSERT_TRUE(refusal);
            EXPECT_NE(refusal->find(std::string("not \"") + c.Text + "\""), std::string::npos) << *refusal;
            EXPECT_EQ(settings, TRenderSettings{}) << "a refused text changes nothing";
            continue;
        }
        ASSERT_FALSE(refusal) << *refusal;
        EXPECT_EQ(key->Text(settings), c.Back);
        TRenderSettings again;
        ASSERT_FALSE(key->Set(again, key->Text(settings)));
        EXPECT_EQ(again, settings);
    }
    // The defaults are the classic colouring and say so.
    const TRenderSettings classic;
    EXPECT_TRUE(classic.Coloring.Classic());
    EXPECT_EQ(ColoringKeys()[4].Text(classic), "#8FEBFF");
    EXPECT_EQ(ColoringKeys()[5].Text(classic), "#FFBC70");
}

TEST(ColoringSettings, EveryCssNameIsKnownInAnyCase) {
    EXPECT_EQ(ColorNamed("aliceblue"), (TColor{240, 248, 255}));
    EXPECT_EQ(ColorNamed("YellowGreen"), (TColor{154, 205, 50}));
    EXPECT_EQ(ColorNamed("darkslategrey"), ColorNamed("darkslategray"));
    EXPECT_EQ(ColorNamed("#aBcDeF"), (TColor{0xAB, 0xCD, 0xEF}));
    for (const char* no : {"transparent", "currentcolor", "blue ", " blue", "#abc", "#abcdefa", "rgb(1,2,3)", "#-12345"})
        EXPECT_FALSE(ColorNamed(no)) << no;
}

// ------------------------------------------------------------ pictures

// The plane x = r, y = s, z = r from above, r and s from 0 to 1: a grid
// of 3 x 1 has three columns of cells, their centres at r = 1/6, 1/2 and
// 5/6, and one row (s = 1/2).
PanelTexts Plane() {
    PanelTexts t = DefaultPanelTexts();
    const std::pair<Field, const char*> texts[] = {
        {Field::X1, "-3"},   {Field::X2, "3"},   {Field::Y1, "-3"},   {Field::Y2, "3"},    {Field::R1, "0"},
        {Field::R2, "1"},    {Field::S1, "0"},   {Field::S2, "1"},    {Field::RovX, "r"}, {Field::RovY, "s"},
        {Field::RovZ, "r"},  {Field::Alfa, "0"}, {Field::Beta, "80"}, {Field::D, "40"},
    };
    for (const auto& [f, text] : texts) t[f] = text;
    return t;
}

// Each channel within one of the other's.
bool Near(TColor a, TColor b) {
    return std::abs(a.R - b.R) <= 1 && std::abs(a.G - b.G) <= 1 && std::abs(a.B - b.B) <= 1;
}

struct TPlaneRun {
    TDraw3D View;
    RecordingHost Host;
    TPicture Picture;
    // The colour where the plane's point at r, s shows.
    TColor At(double r, double s) {
        double x = 0, y = 0;
        EXPECT_TRUE(View.PixelPosition({r, s, r}, x, y));
        const std::uint8_t* p = Picture.Pixel(static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y)));
        return {p[2], p[1], p[0]};
    }
};

void RunPlane(TPlaneRun& Run, const TRenderSettings& Settings, const PanelTexts& Texts = Plane()) {
    Run.View.SetViewSize(Settings.Width, Settings.Height);
    Plocha(Run.View, Texts, Run.Host, Settings);
    Run.Picture = PictureOf(Run.View);
}

TEST(ColoredPictures, ThePlanesColoursAreTheMapsAtItsValues) {
    for (const TColorMap map : AllMaps) {
        for (const bool exact : {false, true}) {
            SCOPED_TRACE(std::string(ColorMapName(map)) + (exact ? " exact" : " painter"));
            TRenderSettings settings;
            settings.Columns = 3;
            settings.Cells = 1;
            settings.Depth = exact ? TDepthMode::Exact : TDepthMode::Painter;
            settings.Coloring.By = TColorBy::R;
            settings.Coloring.Map = map;
            settings.Coloring.Shade = false;
            TPlaneRun run;
            RunPlane(run, settings);
            ASSERT_EQ(run.Host.Said(), "");
            // Auto: the least value at one end, the greatest at the other;
            // the middle's r is 1/2 to within a rounding.
            EXPECT_EQ(run.At(1 / 6.0, 0.5), MapColor(map, 0));
            EXPECT_PRED2(Near, run.At(0.5, 0.5), MapColor(map, 0.5));
            EXPECT_EQ(run.At(5 / 6.0, 0.5), MapColor(map, 1));

            // A range given: 1/6 and 5/6 beyond it take its ends' colours.
            settings.Coloring.AutoRange = false;
            settings.Coloring.Low = 0.25;
            settings.Coloring.High = 0.75;
            TPlaneRun ranged;
            RunPlane(ranged, settings);
            EXPECT_EQ(ranged.At(1 / 6.0, 0.5), MapColor(map, 0));
            EXPECT_PRED2(Near, ranged.At(0.5, 0.5), MapColor(map, 0.5));
            EXPECT_EQ(ranged.At(5 / 6.0, 0.5), MapColor(map, 1));
        }
    }
}

TEST(ColoredPictures, EachValueColoursByItsOwnParameter) {
    // By s the columns are alike and the rows differ; by height (z = r) as
    // by r; by c(r,s) = s - r the corners' values cross.
    TRenderSettings settings;
    settings.Columns = 2;
    settings.Cells = 2;
    settings.Coloring.Shade = false;
    settings.Coloring.Map = TColorMap::Gray;
    const auto colours = [&](TColorBy by, const std::string& formula = {}) {
        settings.Coloring.By = by;
        settings.Coloring.Formula = formula;
        TPlaneRun run;
        RunPlane(run, settings);
        EXPECT_EQ(run.Host.Said(), "");
        return std::vector<TColor>{run.At(0.25, 0.25), run.At(0.75, 0.25), run.At(0.25, 0.75), run.At(0.75, 0.75)};
    };
    const TColor black{0, 0, 0}, white{255, 255, 255};
    EXPECT_EQ(colours(TColorBy::S), (std::vector<TColor>{black, black, white, white}));
    EXPECT_EQ(colours(TColorBy::R), (std::vector<TColor>{black, white, black, white}));
    EXPECT_EQ(colours(TColorBy::Height), (std::vector<TColor>{black, white, black, white}));
    // s - r runs from -0.5 to 0.5 over the centres.
    const TColor middle = MapColor(TColorMap::Gray, 0.5);
    EXPECT_EQ(colours(TColorBy::Formula, "s-r"), (std::vector<TColor>{middle, black, white, middle}));
}

TEST(ColoredPictures, ChosenColoursReplaceTheClassicPairAndTheLightShadesThem) {
    PanelTexts texts = DefaultPanelTexts();
    TRenderSettings settings;
    // The classic pair chosen by name is the classic picture itself.
    const TPicture classic = [&] {
        TPlaneRun run;
        RunPlane(run, settings, texts);
        return run.Picture;
    }();
    settings.Coloring.Front = *ColorNamed("#8FEBFF");
    settings.Coloring.Back = *ColorNamed("#ffbc70");
    TPlaneRun same;
    RunPlane(same, settings, texts);
    EXPECT_EQ(same.Picture, classic);

    // Other colours, unshaded: the picture holds the two and white alone.
    settings.Coloring.Front = {200, 10, 20};
    settings.Coloring.Back = {10, 20, 200};
    settings.Coloring.Shade = false;
    TPlaneRun flat;
    RunPlane(flat, settings, texts);
    std::set<std::tuple<int, int, int>> seen;
    for (int y = 0; y < flat.Picture.Height; ++y)
        for (int x = 0; x < flat.Picture.Width; ++x) {
            const std::uint8_t* p = flat.Picture.Pixel(x, y);
            seen.insert({p[2], p[1], p[0]});
        }
    EXPECT_EQ(seen, (std::set<std::tuple<int, int, int>>{{200, 10, 20}, {10, 20, 200}, {255, 255, 255}}));

    // Shaded: a lit cell's colour is the light term of its base colour.
    settings.Coloring.Shade = true;
    TPlaneRun shaded;
    RunPlane(shaded, settings, texts);
    EXPECT_NE(shaded.Picture, flat.Picture);
    EXPECT_NE(shaded.Picture, classic);
}

TEST(ColoredPictures, NoColourIsTheMarkersGrey) {
    // A chosen colour of the painter's marker grey would be taken for an
    // outline; the grey next to it is painted instead, whole.
    TRenderSettings settings;
    settings.Coloring.Front = settings.Coloring.Back = MarkerColor;
    settings.Coloring.Shade = false;
    TPlaneRun run;
    RunPlane(run, settings, DefaultPanelTexts());
    int marker = 0, next = 0;
    for (int y = 0; y < run.Picture.Height; ++y)
        for (int x = 0; x < run.Picture.Width; ++x) {
            const std::uint8_t* p = run.Picture.Pixel(x, y);
            marker += IsMarkerColor(p[2], p[1], p[0]);
            next += p[0] == 253 && p[1] == 253 && p[2] == 253;
        }
    EXPECT_EQ(marker, 0);
    EXPECT_GT(next, 10000);
}

// ------------------------------------------------------------ messages

TEST(ColorFormula, ItsMessagesNameIt) {
    TRenderSettings settings;
    settings.Coloring.By = TColorBy::Formula;
    struct Case {
        const char* Formula;
        std::string Message;
        bool AtPoint;
    };
    const Case cases[] = {
        {"sin(", Msg::BadExpression, false},
        {"ln(r-0.5)", "", true},  // undefined where r <= 0.5
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Formula);
        settings.Coloring.Formula = c.Formula;
        TPlaneRun run;
        RunPlane(run, settings);
        ASSERT_EQ(run.Host.Errors.size(), 1u);
        if (!c.Message.empty()) {
            EXPECT_EQ(run.Host.Errors[0], c.Message);
        }
        ASSERT_EQ(run.Host.Places.size(), 1u);
        const TFormulaPlace& place = run.Host.Places[0];
        EXPECT_TRUE(place.ColorFormula);
        EXPECT_EQ(place.Text, c.Formula);
        EXPECT_EQ(run.Host.ErrorFields[0], std::nullopt) << "no panel field holds it";
        EXPECT_EQ(place.R.has_value(), c.AtPoint);
        if (c.AtPoint) {
            // At a cell's centre, where r is below 0.5.
            EXPECT_LE(*place.R, 0.5);
            EXPECT_NEAR(std::fmod(*place.R * 80, 1.0), 0.5, 1e-6);
        }
    }
    // Skipping undefined points leaves those cells out and draws the rest.
    settings.Undefined = TUndefinedPoints::Skip;
    TPlaneRun skipped;
    RunPlane(skipped, settings);
    EXPECT_EQ(skipped.Host.Said(), "");
    EXPECT_NE(skipped.At(0.75, 0.5), (TColor{255, 255, 255}));
    EXPECT_EQ(skipped.At(0.25, 0.5), (TColor{255, 255, 255}));
}

TEST(ColorFormula, ItsFaultsAreTracedToIt) {
    TRenderSettings settings;
    settings.Coloring.By = TColorBy::Formula;
    settings.Coloring.Formula = "r+0^(-1)";
    TPlaneRun run;
    RunPlane(run, settings);
    ASSERT_EQ(run.Host.Faults.size(), 1u) << run.Host.Said();
    EXPECT_EQ(run.Host.Faults[0], std::string(FaultText::DivByZero) + ".");
    EXPECT_NE(run.Host.Causes[0].Hint.find("It arose in c(r,s) at r = "), std::string::npos) << run.Host.Causes[0].Hint;
    EXPECT_EQ(run.Host.Causes[0].BadField, std::nullopt);

    // A number too large in it, when it is compiled.
    const std::string big = "1" + std::string(400, '0');
    settings.Coloring.Formula = "r*" + big;
    TPlaneRun large;
    RunPlane(large, settings);
    ASSERT_EQ(large.Host.Faults.size(), 1u) << large.Host.Said();
    EXPECT_EQ(large.Host.Causes[0].Hint, "A number in c(r,s) is too large.");
}

}  // namespace
