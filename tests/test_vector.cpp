// The paint walk behind vector pictures, and the SVG and PDF writers: the
// walk's triangles painted again must be the run's picture, and the files
// rendered back by other programs must look like it.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "Examples.h"
#include "PictureFiles.h"
#include "RecordingHost.h"
#include "Run.h"
#include "VectorCanvas.h"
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

// Writes the picture as SVG and renders it back with rsvg-convert at its
// size; the file's text in Text, where asked.
std::optional<TPicture> RenderedBack(TVectorPicture& Picture, int Width, int Height, const std::string& Name,
                                     std::string* Text = nullptr) {
    const fs::path dir = fs::temp_directory_path() / ("vorlane-vector-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path svg = dir / (Name + ".svg"), png = dir / (Name + ".png");
    EXPECT_EQ(WriteFileSafely(svg, [&](TByteSink& sink) { return Picture.WriteTo(sink); }), std::nullopt);
    if (Text) {
        std::ifstream in(svg);
        Text->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    const std::string command = "rsvg-convert -w " + std::to_string(Width) + " -h " + std::to_string(Height) + " " +
                                svg.string() + " -o " + png.string();
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    std::optional<TPicture> picture = ReadPng(png);
    fs::remove_all(dir);
    return picture;
}

// The path data of the picture's path elements, in order.
std::vector<std::string> PathData(const std::string& Svg) {
    std::vector<std::string> paths;
    for (std::size_t at = 0; (at = Svg.find("<path", at)) != std::string::npos; ++at) {
        const std::size_t d = Svg.find(" d=\"", at) + 4;
        paths.push_back(Svg.substr(d, Svg.find('"', d) - d));
    }
    return paths;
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
// alone, every shared edge lets the white background through. As cells,
// each one shape, the diagonals go; the edges between cells stay.
TEST(VectorPicture, TheStrokeClosesTheSeamsBetweenTrianglesAndCells) {
    constexpr TColor colour{40, 120, 200};
    for (const bool cells : {false, true})
        for (const TSvgWriter writer : {TSvgWriter::Direct, TSvgWriter::CairoTriangles})
            for (const double width : {0.0, VectorStrokeWidth}) {
                SCOPED_TRACE(std::string(cells ? "cells " : "triangles ") +
                             (writer == TSvgWriter::Direct ? "direct " : "cairo ") + std::to_string(width));
                TVectorPicture picture(TOutputFormat::Svg, 200, 200, width, writer);
                const double step = 180.0 / 16 + 0.013;  // edges between pixel centres and borders
                for (int i = 0; i < 16; ++i)
                    for (int j = 0; j < 16; ++j) {
                        const double x = 10 + i * step, y = 10 + j * step;
                        const int cell = cells ? 16 * i + j : -1;
                        picture.Add({3, {x, x + step, x + step}, {y, y, y + step}, colour, 1, cell});
                        picture.Add({3, {x + step, x, x}, {y + step, y + step, y}, colour, 1, cell});
                    }
                std::string svg;
                const auto back = RenderedBack(picture, 200, 200, "seams", &svg);
                ASSERT_TRUE(back);
                const int off = NotOfColour(*back, colour, 14);
                if (width == 0)
                    EXPECT_GT(off, 1000) << "the seams show without the stroke";
                else
                    EXPECT_EQ(off, 0);
                if (writer == TSvgWriter::Direct) {
                    EXPECT_EQ(PathData(svg).size(), cells ? 256u : 512u) << "a path for each cell, or each triangle";
                }
            }
}

// The path data: a corner, then each next one relative to the one before,
// in hundredths with the fewest characters; corners that round alike are
// one. A cell's two triangles meeting along its diagonal are its outline; a
// cell folded over itself keeps both, turned alike; a cut one keeps its parts.
TEST(VectorPicture, PathsAreCompactAndOneACell) {
    constexpr TColor c{1, 2, 3};
    struct Case {
        const char* name;
        std::vector<TPaintedPolygon> polygons;
        std::vector<std::string> paths;
    };
    const Case cases[] = {
        {"numbers", {{3, {-0.5, 10.254, 3.5}, {-0.5, 0, 7.125}, c}}, {"M0 0l10.75 .5-6.75 7.13z"}},
        {"minus signs part numbers", {{3, {9.5, 0, 4.6}, {9.5, 2, -0.49}, c}}, {"M10 10l-9.5-7.5 4.6-2.49z"}},
        {"corners rounding alike", {{3, {0, 0.001, 5}, {0, 0.002, 5}, c}}, {"M.5 .5l5 5z"}},
        {"a cell's two triangles", {{3, {0, 4, 4}, {0, 0, 4}, c, 1, 7}, {3, {4, 0, 0}, {4, 4, 0}, c, 1, 7}},
         {"M.5 .5l4 0 0 4-4 0z"}},
        {"two cells", {{3, {0, 4, 4}, {0, 0, 4}, c, 1, 7}, {3, {4, 0, 0}, {4, 4, 0}, c, 1, 8}},
         {"M.5 .5l4 0 0 4z", "M4.5 4.5l-4 0 0-4z"}},
        {"a folded cell", {{3, {0, 4, 4}, {0, 0, 4}, c, 1, 3}, {3, {4, 2, 0}, {4, 0, 0}, c, 1, 3}},
         {"M.5 .5l4 0 0 4zM.5 .5l2 0 2 4z"}},
        {"a cut cell", {{4, {0, 4, 4, 0}, {0, 0, 4, 5}, c, 1, 0}, {3, {4, 0, 0}, {4, 4, 0}, c, 1, 0}},
         {"M.5 .5l4 0 0 4-4 1zM4.5 4.5l-4 0 0-4z"}},
        {"cut to the page's margin", {{3, {-100, 10, 10}, {5, 5, 6}, c}}, {"M-4 5.5l14.5 0 0 1-14.5-.13z"}},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.name);
        TVectorPicture picture(TOutputFormat::Svg, 20, 20);
        for (const TPaintedPolygon& p : t.polygons) picture.Add(p);
        std::string svg;
        ASSERT_TRUE(RenderedBack(picture, 20, 20, "paths", &svg));
        EXPECT_EQ(PathData(svg), t.paths);
    }
}

// A folded cell is filled wherever either triangle lies, the part where
// they overlap too: turned against each other they would cancel there.
TEST(VectorPicture, AFoldedCellIsFilledWhereItsTrianglesOverlap) {
    constexpr TColor colour{200, 30, 30};
    TVectorPicture picture(TOutputFormat::Svg, 40, 40, 0);
    picture.Add({3, {5, 35, 35}, {5, 5, 35}, colour, 1, 0});
    picture.Add({3, {35, 20, 5}, {35, 5, 5}, colour, 1, 0});
    const auto back = RenderedBack(picture, 40, 40, "folded");
    ASSERT_TRUE(back);
    const std::uint8_t* overlap = back->Pixel(20, 14);
    EXPECT_EQ(overlap[2], colour.R);
    EXPECT_EQ(overlap[1], colour.G);
    EXPECT_EQ(overlap[0], colour.B);
}

// Both SVG writers draw the default torus alike, cell by cell and triangle
// by triangle: rendered back, hardly a pixel differs.
TEST(VectorPicture, TheDirectWriterDrawsWhatCairoDrew) {
    const std::vector<TPaintedPolygon> walked = Walk(DefaultPanelTexts(), {});
    std::optional<TPicture> backs[2];
    std::string svgs[2];
    int i = 0;
    for (const TSvgWriter writer : {TSvgWriter::Direct, TSvgWriter::CairoTriangles}) {
        TVectorPicture picture(TOutputFormat::Svg, 500, 500, VectorStrokeWidth, writer);
        for (const TPaintedPolygon& p : walked) picture.Add(p);
        backs[i] = RenderedBack(picture, 500, 500, "torus", &svgs[i]);
        ASSERT_TRUE(backs[i]);
        ++i;
    }
    int differing = 0;
    for (int y = 0; y < 500; ++y)
        for (int x = 0; x < 500; ++x) {
            const std::uint8_t *a = backs[0]->Pixel(x, y), *b = backs[1]->Pixel(x, y);
            differing += std::abs(a[0] - b[0]) > 8 || std::abs(a[1] - b[1]) > 8 || std::abs(a[2] - b[2]) > 8;
        }
    EXPECT_LT(differing, 500 * 500 / 200);
    std::vector<std::int32_t> cells;
    for (const TPaintedPolygon& p : walked)
        if (cells.empty() || cells.back() != p.Cell) cells.push_back(p.Cell);
    EXPECT_EQ(PathData(svgs[0]).size(), cells.size()) << "a path for each cell";
    EXPECT_EQ(walked.size(), 2 * cells.size());
    EXPECT_LT(svgs[0].size() * 5, svgs[1].size());
}

// Lines, opacity and text: a polyline through its points with round ends,
// a half-covering fill blending with the white below, a text's control
// characters (which XML cannot hold) replaced.
TEST(VectorPicture, LinesOpacityAndText) {
    const auto canvas = SvgCanvas(40, 30);
    const TPagePoint line[] = {{5, 5}, {35, 5}, {35, 25}};
    canvas->Stroke(line, {{0, 0, 0}}, 2);
    const TPagePoint square[] = {{0, 10}, {20, 10}, {20, 30}, {0, 30}};
    const int four = 4;
    canvas->Fill(square, std::span(&four, 1), {{0, 0, 255}, 0.5}, 0);
    canvas->Text("a\x01" "b & c", {2, 8}, 6, "DejaVu Sans", {{255, 0, 0}});
    // A line among cells (a cell's mesh line) keeps the cells' group open.
    const TPagePoint cell[] = {{30, 20}, {38, 20}, {38, 28}};
    const int three = 3;
    canvas->Fill(cell, std::span(&three, 1), {{0, 160, 0}}, 1);
    const TPagePoint across[] = {{30, 28}, {38, 20}};
    canvas->Stroke(across, {{255, 0, 0}}, 0.5);
    canvas->Fill(cell, std::span(&three, 1), {{0, 170, 0}}, 1);
    const fs::path dir = fs::temp_directory_path() / ("vorlane-canvas-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    ASSERT_EQ(WriteFileSafely(dir / "c.svg", [&](TByteSink& sink) { return canvas->WriteTo(sink); }), std::nullopt);
    std::ifstream in(dir / "c.svg");
    const std::string svg{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_NE(svg.find("<g fill=\"none\" stroke-linecap=\"round\" stroke-linejoin=\"round\" stroke-width=\"2\">\n"
                       "<path stroke=\"#000\" d=\"M5 5l30 0 0 20\"/>\n</g>\n"),
              std::string::npos)
        << svg;
    EXPECT_NE(svg.find("<path fill=\"#00f\" opacity=\".5\" d=\"M0 10l20 0 0 20-20 0z\"/>"), std::string::npos) << svg;
    EXPECT_NE(svg.find(">a\uFFFDb &amp; c</text>"), std::string::npos) << svg;
    EXPECT_NE(svg.find("<g fill=\"currentColor\" stroke=\"currentColor\" stroke-linejoin=\"round\" stroke-width=\"1\">\n"
                       "<path color=\"#00a000\" d=\"M30 20l8 0 0 8z\"/>\n"
                       "<path fill=\"none\" stroke-linecap=\"round\" stroke-width=\".5\" stroke=\"#f00\" d=\"M30 28l8-8\"/>\n"
                       "<path color=\"#0a0\" d=\"M30 20l8 0 0 8z\"/>\n</g>\n</svg>\n"),
              std::string::npos)
        << svg;
    ASSERT_EQ(std::system(("rsvg-convert " + (dir / "c.svg").string() + " -o " + (dir / "c.png").string()).c_str()), 0);
    const auto back = ReadPng((dir / "c.png").string());
    fs::remove_all(dir);
    ASSERT_TRUE(back);
    const std::uint8_t* half = back->Pixel(10, 20);
    EXPECT_NEAR(half[0], 255, 1);
    EXPECT_NEAR(half[2], 128, 2);
    EXPECT_LT(back->Pixel(20, 5)[1], 100) << "the line";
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
