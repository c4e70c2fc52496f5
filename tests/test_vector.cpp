// The paint walk behind vector pictures, and the SVG and PDF writers: the
// walk's triangles painted again must be the run's picture, and the files
// rendered back by other programs must look like it.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "Examples.h"
#include "PictureFiles.h"
#include "RecordingHost.h"
#include "Run.h"
#include "VectorFile.h"
#include "Rendered.h"

namespace {

struct Scene {
    const char* Name;
    const char* Example;
    std::initializer_list<std::pair<Field, const char*>> Changes;
};

PanelTexts TextsOf(const Scene& S) {
    PanelTexts texts = DefaultPanelTexts();
    if (S.Example) ApplyExample(*FindExample(S.Example), texts);
    for (const auto& [field, text] : S.Changes) texts[field] = text;
    return texts;
}

std::vector<TPaintedPolygon> Walk(const PanelTexts& Texts, const TRenderSettings& Settings) {
    TDraw3D view;
    view.SetViewSize(Settings.Width, Settings.Height);
    RecordingHost host;
    std::vector<TPaintedPolygon> polygons;
    EXPECT_TRUE(WalkPaint(view, Texts, host, Settings, [&](const TPaintedPolygon& p) { polygons.push_back(p); }));
    EXPECT_EQ(host.Said(), "");
    return polygons;
}

// The polygons painted by the classic fill, corners rounded as the painter
// rounds them, each polygon as a fan of triangles.
TPicture Repaint(const std::vector<TPaintedPolygon>& Polygons, const TRenderSettings& Settings) {
    TDraw3D view;
    view.SetViewSize(Settings.Width, Settings.Height);
    view.ClearView(255, 255, 255);
    const auto at = [](const TPaintedPolygon& p, int i) {
        return TPixelPoint{RoundToInt32(p.X[i]), RoundToInt32(p.Y[i])};
    };
    for (const TPaintedPolygon& p : Polygons)
        for (int i = 1; i + 1 < p.Count; ++i)
            view.FillTriangle(at(p, 0), at(p, i), at(p, i + 1), p.Color.R, p.Color.G, p.Color.B);
    return PictureOf(view);
}

// The polygons painted where they cover a pixel's centre, in doubles: for
// corners far beyond the picture, which the classic fill's 32 bits do not hold.
TPicture CentreFill(const std::vector<TPaintedPolygon>& Polygons, int Width, int Height) {
    TPicture picture{Width, Height, std::vector<std::uint8_t>(static_cast<std::size_t>(Width) * Height * 3, 255)};
    for (const TPaintedPolygon& p : Polygons) {
        double area = 0;
        for (int i = 0; i < p.Count; ++i) {
            const int j = (i + 1) % p.Count;
            area += p.X[i] * p.Y[j] - p.X[j] * p.Y[i];
        }
        if (area == 0) continue;
        const auto [minX, maxX] = std::minmax_element(p.X, p.X + p.Count);
        const auto [minY, maxY] = std::minmax_element(p.Y, p.Y + p.Count);
        const int x0 = static_cast<int>(std::max(0.0, std::ceil(*minX)));
        const int x1 = static_cast<int>(std::min(Width - 1.0, std::floor(*maxX)));
        const int y0 = static_cast<int>(std::max(0.0, std::ceil(*minY)));
        const int y1 = static_cast<int>(std::min(Height - 1.0, std::floor(*maxY)));
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) {
                bool inside = true;
                for (int i = 0; i < p.Count && inside; ++i) {
                    const int j = (i + 1) % p.Count;
                    const double e = (p.X[j] - p.X[i]) * (y - p.Y[i]) - (p.Y[j] - p.Y[i]) * (x - p.X[i]);
                    inside = area > 0 ? e >= 0 : e <= 0;
                }
                if (!inside) continue;
                std::uint8_t* px = picture.Bgr.data() + (static_cast<std::size_t>(y) * Width + x) * 3;
                px[0] = p.Color.B;
                px[1] = p.Color.G;
                px[2] = p.Color.R;
            }
    }
    return picture;
}

TEST(PaintWalk, ItsTrianglesPaintedAgainAreTheRunsPicture) {
    const Scene scenes[] = {
        {"torus", nullptr, {}},
        {"sphere", "sphere", {}},
        {"klein", "klein", {{Field::Alfa, "200"}}},
        {"enneper", "enneper", {}},
        // Triangles behind the eye and beyond the picture, some left out.
        {"eye-close", nullptr, {{Field::D, "4"}}},
        {"eye-in-the-tube", nullptr, {{Field::R2, "6.2832"}, {Field::S1, "0"}, {Field::S2, "6.2832"}, {Field::D, "3"}}},
    };
    TRenderSettings fine;
    fine.Columns = 160;
    fine.Cells = 30;
    TRenderSettings wide;
    wide.Width = 300;
    wide.Height = 200;
    for (const Scene& scene : scenes)
        for (const TRenderSettings& settings : {TRenderSettings{}, fine, wide}) {
            SCOPED_TRACE(std::string(scene.Name) + " " + GridText(settings) + " " + SizeText(settings));
            const PanelTexts texts = TextsOf(scene);
            const TPicture painted = Rendered(texts, settings);
            const TPicture repainted = Repaint(Walk(texts, settings), settings);
            EXPECT_EQ(DifferingPixels(painted, repainted), 0);
        }
}

TEST(PaintWalk, MessagesAndFaultsAreTheRunsAndNothingIsVisited) {
    const Scene scenes[] = {
        {"bad formula", nullptr, {{Field::RovY, "cos(r"}}},
        {"bad number", nullptr, {{Field::R2, "6.28x"}}},
        {"logarithm", nullptr, {{Field::RovZ, "ln(s-10)"}}},
        {"zero window", nullptr, {{Field::X2, "-7"}, {Field::Y2, "7"}}},
    };
    for (const Scene& scene : scenes) {
        SCOPED_TRACE(scene.Name);
        const PanelTexts texts = TextsOf(scene);
        TDraw3D painted, walked;
        painted.SetViewSize(500, 500);
        walked.SetViewSize(500, 500);
        RecordingHost paintHost, walkHost;
        Plocha(painted, texts, paintHost);
        int visited = 0;
        EXPECT_FALSE(WalkPaint(walked, texts, walkHost, {}, [&](const TPaintedPolygon&) { ++visited; }));
        EXPECT_EQ(visited, 0);
        EXPECT_EQ(walkHost.Errors, paintHost.Errors);
        EXPECT_EQ(walkHost.ErrorFields, paintHost.ErrorFields);
        EXPECT_EQ(walkHost.Faults, paintHost.Faults);
    }
}

// With exact depth the walk projects through the exact rasteriser's
// homogeneous corners; where nothing lies behind the eye that is the
// painter's projection, up to rounding, triangle for triangle.
TEST(PaintWalk, ExactDepthPlacesCornersAsThePainterDoes) {
    TRenderSettings painter;
    painter.Columns = 120;
    painter.Cells = 30;
    TRenderSettings exact = painter;
    exact.Depth = TDepthMode::Exact;
    const PanelTexts texts = DefaultPanelTexts();
    const auto a = Walk(texts, painter), b = Walk(texts, exact);
    ASSERT_EQ(a.size(), b.size());
    ASSERT_EQ(a.size(), 2u * 120 * 30) << "exactly the grid's cells, two triangles each";
    for (std::size_t i = 0; i < a.size(); ++i) {
        ASSERT_EQ(b[i].Count, 3);
        EXPECT_EQ(a[i].Color, b[i].Color);
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(a[i].X[k], b[i].X[k], 1e-6);
            EXPECT_NEAR(a[i].Y[k], b[i].Y[k], 1e-6);
        }
    }
}

// A flat floor reaching behind the eye: the painter's projection folds the
// part behind the eye back into the picture, the exact walk cuts it off and
// then covers what the exact rasteriser shows.
TEST(PaintWalk, ExactDepthDrawsNothingBehindTheEye) {
    const Scene floor{"floor",
                      nullptr,
                      {{Field::RovX, "r"}, {Field::RovY, "s"}, {Field::RovZ, "0"}, {Field::R1, "-10"},
                       {Field::R2, "10"}, {Field::S1, "-10"}, {Field::S2, "10"}, {Field::Beta, "30"}, {Field::D, "2"},
                       {Field::X1, "-2"}, {Field::X2, "2"}, {Field::Y1, "-2"}, {Field::Y2, "2"},
                       {Field::BetaLight, "90"}}};
    TRenderSettings exact;
    exact.Depth = TDepthMode::Exact;
    const PanelTexts texts = TextsOf(floor);
    const std::vector<TPaintedPolygon> cut = Walk(texts, exact);
    EXPECT_TRUE(std::any_of(cut.begin(), cut.end(), [](const TPaintedPolygon& p) { return p.Count == 4; }));
    const TPicture truth = Rendered(texts, exact);
    const int pixels = truth.Width * truth.Height;
    EXPECT_LT(DifferingPixels(CentreFill(cut, 500, 500), truth), pixels / 1000);
    EXPECT_GT(DifferingPixels(CentreFill(Walk(texts, {}), 500, 500), truth), pixels / 20)
        << "the scene reaches behind the eye";
}

}  // namespace

// --- The writers ---------------------------------------------------------------

namespace fs = std::filesystem;

// Writes the picture as SVG and renders it back with rsvg-convert at its size.
std::optional<TPicture> RenderedBack(TVectorPicture& Picture, int Width, int Height, const std::string& Name) {
    const fs::path dir = fs::temp_directory_path() / ("vorlane-vector-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path svg = dir / (Name + ".svg"), png = dir / (Name + ".png");
    EXPECT_EQ(WriteFileSafely(svg, [&](TByteSink& sink) { return Picture.WriteTo(sink); }), std::nullopt);
    const std::string command = "rsvg-convert -w " + std::to_string(Width) + " -h " + std::to_string(Height) + " " +
                                svg.string() + " -o " + png.string();
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    std::optional<TPicture> picture = ReadPng(png);
    fs::remove_all(dir);
    return picture;
}

// The pixels of the picture, apart from a border, that are not the colour
// within what overlapping antialiased edges leave (a few levels).
int NotOfColour(const TPicture& P, TColor C, int Border) {
    const auto near = [](int a, int b) { return std::abs(a - b) <= 6; };
    int n = 0;
    for (int y = Border; y < P.Height - Border; ++y)
        for (int x = Border; x < P.Width - Border; ++x) {
            const std::uint8_t* p = P.Pixel(x, y);
            n += !near(p[2], C.R) || !near(p[1], C.G) || !near(p[0], C.B);
        }
    return n;
}

// A square of 16 x 16 cells of one colour, two triangles each: antialiased
// alone, every shared edge lets the white background through.
TEST(VectorPicture, TheStrokeClosesTheSeamsBetweenTriangles) {
    constexpr TColor colour{40, 120, 200};
    for (const double width : {0.0, VectorStrokeWidth}) {
        SCOPED_TRACE(width);
        TVectorPicture picture(TOutputFormat::Svg, 200, 200, width);
        const double step = 180.0 / 16 + 0.013;  // edges between pixel centres and borders
        for (int i = 0; i < 16; ++i)
            for (int j = 0; j < 16; ++j) {
                const double x = 10 + i * step, y = 10 + j * step;
                picture.Add({3, {x, x + step, x + step}, {y, y, y + step}, colour});
                picture.Add({3, {x + step, x, x}, {y + step, y + step, y}, colour});
            }
        const auto back = RenderedBack(picture, 200, 200, "seams");
        ASSERT_TRUE(back);
        const int off = NotOfColour(*back, colour, 14);
        if (width == 0)
            EXPECT_GT(off, 1000) << "the seams show without the stroke";
        else
            EXPECT_EQ(off, 0);
    }
}

// cairo keeps coordinates in 24.8 fixed point: a corner far beyond the page
// must be cut before it reaches cairo, not wrap around.
TEST(VectorPicture, CornersFarBeyondThePageAreCutToIt) {
    constexpr TColor colour{200, 60, 20};
    TVectorPicture picture(TOutputFormat::Svg, 64, 48);
    picture.Add({3, {-3e9, 3e9, 0}, {-1e9, -1e9, 2e9}, colour});
    const auto back = RenderedBack(picture, 64, 48, "far");
    ASSERT_TRUE(back);
    EXPECT_EQ(NotOfColour(*back, colour, 0), 0);
}
