#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <set>
#include <string>
#include <vector>

#include "Examples.h"
#include "RecordingHost.h"

// Failures name the example.
void PrintTo(const TExample& Example, std::ostream* os) { *os << Example.Name; }

namespace {


class EachExample : public ::testing::TestWithParam<TExample> {};

TEST_P(EachExample, RendersInsideThePictureWithAMargin) {
    PanelTexts texts = DefaultPanelTexts();
    ApplyExample(GetParam(), texts);
    TDraw3D view;
    view.SetViewSize(500, 500);
    RecordingHost host;
    Plocha(view, texts, host);
    EXPECT_TRUE(host.Errors.empty()) << host.Errors.front();
    EXPECT_TRUE(host.Faults.empty()) << host.Faults.front();

    int painted = 0, minX = 500, maxX = -1, minY = 500, maxY = -1;
    for (int y = 0; y < 500; ++y)
        for (int x = 0; x < 500; ++x) {
            const std::uint8_t* p = view.ScanLine(y) + 3 * x;
            if (p[0] == 255 && p[1] == 255 && p[2] == 255) continue;
            ++painted;
            minX = std::min(minX, x), maxX = std::max(maxX, x);
            minY = std::min(minY, y), maxY = std::max(maxY, y);
        }
    EXPECT_GT(painted, 500 * 500 / 10);
    // Rows and columns 0 and 499 stay white...
    EXPECT_GT(minX, 0);
    EXPECT_LT(maxX, 499);
    EXPECT_GT(minY, 0);
    EXPECT_LT(maxY, 499);
    // ...and the window is no larger than the surface needs.
    EXPECT_GE(std::max(maxX - minX, maxY - minY) + 1, 375) << "columns " << minX << ".." << maxX << ", rows "
                                                             << minY << ".." << maxY;
}

INSTANTIATE_TEST_SUITE_P(Examples, EachExample, ::testing::ValuesIn(Examples().begin(), Examples().end()),
                         [](const auto& info) { return std::string(info.param.Name); });

// The limits are chosen where the classic grid's stepping ends on them, as
// every other grid does: 80 x 20 cells, none beyond (the torus keeps the
// panel's extra row of s, lying on the panel's surface).
TEST_P(EachExample, TheClassicGridEndsOnItsLimits) {
    PanelTexts texts = DefaultPanelTexts();
    ApplyExample(GetParam(), texts);
    TDraw3D view;
    view.SetViewSize(500, 500);
    TRunParameters params;
    ASSERT_FALSE(ReadParameters(view, texts, params));
    SetUpView(view, params);
    std::string message;
    const TSurfaceFormulas formulas{CompileFormula(params.FormulaX, message), CompileFormula(params.FormulaY, message),
                                    CompileFormula(params.FormulaZ, message), {}};
    ASSERT_EQ(message, "");
    const std::int32_t cells = SampleSurface(view, formulas, TGrid{}, QuadBuffer, TUndefinedPoints::Stop, message);
    EXPECT_EQ(message, "");
    EXPECT_EQ(cells, std::string(GetParam().Name) == "torus" ? 80 * 21 : 80 * 20);
}

TEST(Examples, NamesAreUniqueLowerCaseAndFound) {
    std::set<std::string> names;
    for (const TExample& e : Examples()) {
        SCOPED_TRACE(e.Name);
        const std::string name = e.Name;
        EXPECT_FALSE(name.empty());
        EXPECT_TRUE(std::all_of(name.begin(), name.end(), [](unsigned char c) { return std::islower(c); }));
        EXPECT_TRUE(names.insert(name).second);
        EXPECT_EQ(FindExample(name), &e);
    }
    EXPECT_EQ(FindExample("Torus"), nullptr);
    EXPECT_EQ(FindExample(""), nullptr);
    EXPECT_EQ(FindExample("tor"), nullptr);
}

// The torus is the panel's surface and window, its limits the whole turn of
// r and the half turn of s that the panel's 6.28 and 3.14 stop short of.
TEST(Examples, TheTorusIsThePanelsSurface) {
    PanelTexts texts = DefaultPanelTexts();
    const std::string changed = "changed";
    texts[Field::RovX] = changed;
    texts[Field::Y2] = changed;
    ApplyExample(*FindExample("torus"), texts);
    for (const Field f : AllFields) {
        SCOPED_TRACE(FieldName(f));
        const bool limit = f == Field::R1 || f == Field::R2 || f == Field::S1 || f == Field::S2;
        if (!limit) {
            EXPECT_EQ(texts[f], FieldDefault(f));
            continue;
        }
        const auto value = ReadNumberField(texts[f]), classic = ReadNumberField(FieldDefault(f));
        ASSERT_TRUE(value && classic);
        EXPECT_NEAR(static_cast<double>(*value), static_cast<double>(*classic), 0.0032);
    }
    EXPECT_EQ(texts[Field::R2], "2*pi");
}

TEST(Examples, ApplyKeepsTheViewDistanceAndLighting) {
    PanelTexts texts;
    for (const Field f : AllFields) texts[f] = "kept";
    const TExample& sphere = *FindExample("sphere");
    ApplyExample(sphere, texts);
    EXPECT_EQ(texts[Field::RovZ], sphere.Z);
    EXPECT_EQ(texts[Field::S1], sphere.S1);
    EXPECT_EQ(texts[Field::Y2], sphere.Y2);
    for (Field f : {Field::Alfa, Field::Beta, Field::AlfaLight, Field::BetaLight, Field::D, Field::Light,
                    Field::Gloss, Field::Disp}) {
        SCOPED_TRACE(FieldName(f));
        EXPECT_EQ(texts[f], "kept");
    }
    ApplyExample(*FindExample("klein"), texts);
    EXPECT_EQ(texts[Field::Beta], "45") << "the Klein bottle is seen from higher up";
}

// Seen from outside, a sphere shows only its outside, light blue, at every
// grid and in both depth modes: no orange ring of cells sampled past a pole.
TEST(Examples, TheSphereShowsNoRingPastItsPoles) {
    PanelTexts texts = DefaultPanelTexts();
    ApplyExample(*FindExample("sphere"), texts);
    for (const auto& [columns, cells] : {std::pair{80, 20}, {160, 40}, {320, 80}}) {
        for (const TDepthMode depth : {TDepthMode::Painter, TDepthMode::Exact}) {
            SCOPED_TRACE(testing::Message() << columns << "x" << cells << (depth == TDepthMode::Exact ? " exact" : ""));
            TRenderSettings settings;
            settings.Columns = columns;
            settings.Cells = cells;
            settings.Depth = depth;
            TDraw3D view;
            view.SetViewSize(500, 500);
            RecordingHost host;
            Plocha(view, texts, host, settings);
            EXPECT_EQ(host.Said(), "");
            // The back colour is orange, red well above blue; a front cell
            // has more blue than red, an unlit one is grey.
            int orange = 0;
            for (int y = 0; y < 500; ++y)
                for (int x = 0; x < 500; ++x) {
                    const std::uint8_t* p = view.ScanLine(y) + 3 * x;
                    orange += p[2] > p[0] + 25;
                }
            EXPECT_EQ(orange, 0);
        }
    }
}

}  // namespace
