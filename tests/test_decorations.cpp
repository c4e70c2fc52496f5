// The box, the axes, the labels and the title: hidden edges hidden, texts
// that never overlap, readable at any size, text kept as text in PDF and
// SVG, and the classic picture untouched by settings that draw nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "Decorated.h"
#include "Exports.h"
#include "PictureFiles.h"
#include "RecordingHost.h"
#include "Rendered.h"
#include "SetupFile.h"
#include "TempFolder.h"
#include "Ticks.h"

namespace {

struct TDecoratedRun {
    TPicture Picture;
    TDecorationLayout Layout;
};

// A run with the settings' decorations; it must say nothing.
TDecoratedRun Decorated(const PanelTexts& Texts, const TRenderSettings& Settings) {
    TDraw3D view;
    view.SetViewSize(Settings.Width, Settings.Height);
    RecordingHost host;
    TPictureDecorations layer(Settings);
    Plocha(view, Texts, host, Settings, QuadBuffer, &layer);
    EXPECT_EQ(host.Said(), "");
    return {PictureOf(view), layer.Layout()};
}

PanelTexts With(std::initializer_list<std::pair<Field, std::string>> Changes) {
    PanelTexts texts = DefaultPanelTexts();
    for (const auto& [f, text] : Changes) texts[f] = text;
    return texts;
}

// A cube: the unit sphere pushed out onto the cube around it, each point
// divided by its largest coordinate, max(a, b) written (a + b + |a - b|) / 2.
PanelTexts Cube() {
    const std::string a = "abs(cos(r)*cos(s))", b = "abs(sin(r)*cos(s))", c = "abs(sin(s))";
    const std::string ab = "(" + a + "+" + b + "+abs(" + a + "-" + b + "))/2";
    const std::string largest = "((" + ab + ")+" + c + "+abs((" + ab + ")-" + c + "))/2";
    return With({{Field::RovX, "cos(r)*cos(s)/(" + largest + ")"},
                 {Field::RovY, "sin(r)*cos(s)/(" + largest + ")"},
                 {Field::RovZ, "sin(s)/(" + largest + ")"},
                 {Field::R1, "0"}, {Field::R2, "2*pi"}, {Field::S1, "-pi/2"}, {Field::S2, "pi/2"},
                 {Field::X1, "-3"}, {Field::X2, "3"}, {Field::Y1, "-3"}, {Field::Y2, "3"},
                 {Field::Alfa, "40"}, {Field::Beta, "30"}, {Field::D, "9"}, {Field::Disp, "120"}});
}

double Distance(TPlanePoint P, const TDecorationLine& L) {
    const double dx = L.B.X - L.A.X, dy = L.B.Y - L.A.Y, squared = dx * dx + dy * dy;
    const double t = squared > 0 ? std::clamp(((P.X - L.A.X) * dx + (P.Y - L.A.Y) * dy) / squared, 0.0, 1.0) : 0;
    return std::hypot(P.X - L.A.X - dx * t, P.Y - L.A.Y - dy * t);
}

bool SamePixel(const TPicture& A, const TPicture& B, int x, int y) {
    return std::equal(A.Pixel(x, y), A.Pixel(x, y) + 3, B.Pixel(x, y));
}

// The box around a cube seen from a corner: its three edges at the back
// lie behind the cube and leave the picture as it is without them; the
// others are drawn. With the painter and with exact depth.
TEST(Box, HiddenEdgesOfACubeSeenFromACornerAreHidden) {
    for (const bool exact : {false, true}) {
        SCOPED_TRACE(exact ? "exact depth" : "painter");
        TRenderSettings plain;
        plain.Width = plain.Height = 400;
        plain.Depth = exact ? TDepthMode::Exact : TDepthMode::Painter;
        TRenderSettings boxed = plain;
        boxed.Decorations.Box = true;
        const TPicture without = Rendered(Cube(), plain);
        const TDecoratedRun with = Decorated(Cube(), boxed);
        int hidden = 0, shown = 0, checked = 0, back = 0;
        for (const TDecorationLine& line : with.Layout.Lines) {
            back += line.Behind;
            for (int i = 0; i <= 20; ++i) {
                const double t = 0.2 + 0.6 * i / 20;
                const TPlanePoint p{line.A.X + (line.B.X - line.A.X) * t, line.A.Y + (line.B.Y - line.A.Y) * t};
                const int x = static_cast<int>(std::lround(p.X)), y = static_cast<int>(std::lround(p.Y));
                ASSERT_TRUE(x >= 0 && y >= 0 && x < 400 && y < 400) << "the box lies in the picture";
                // Away from where another edge passes.
                bool crossed = false;
                for (const TDecorationLine& other : with.Layout.Lines)
                    crossed = crossed || (&other != &line && Distance(p, other) < 4);
                if (crossed) continue;
                ++checked;
                if (line.Behind) hidden += SamePixel(with.Picture, without, x, y);
                else shown += !SamePixel(with.Picture, without, x, y);
            }
        }
        EXPECT_EQ(back, 3);  // the three edges at the corner farthest from the eye
        EXPECT_EQ(with.Layout.Lines.size(), 12u);
        EXPECT_GT(checked, 150);
        EXPECT_EQ(hidden + shown, checked);
    }
}

// With exact depth the lines hidden behind the surface are drawn band by
// band while each band's depths are live, the colour bar with them: the
// pictures of the whole picture drawn at once, to the last byte, at sizes
// that bands do not divide, one sample a pixel or several, one thread or two.
TEST(Box, DrawnBandByBandAsOverTheWholePicture) {
    struct Case {
        const char* name;
        PanelTexts texts;
        const char* size;
        int smooth;
        bool colorBar;
    };
    const Case cases[] = {
        {"the cube, boxed", Cube(), "400x400", 1, false},
        {"the cube, boxed, smoothed", Cube(), "333x271", 2, false},
        {"the torus, box, axes and bar", DefaultPanelTexts(), "301x419", 3, true},
        {"the torus from close by", With({{Field::D, "6"}, {Field::R2, "2*pi"}}), "250x180", 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TRenderSettings settings;
        ASSERT_FALSE(SetSize(settings, c.size));
        settings.Depth = TDepthMode::Exact;
        settings.Smooth = c.smooth;
        settings.Decorations.Box = true;
        settings.Decorations.Axes = true;
        if (c.colorBar) {
            ASSERT_FALSE(ColoringKeys()[0].Set(settings, "height"));
            settings.Decorations.ColorBar = true;
        }
        const auto drawn = [&](TDrawMethod Method, bool Second) {
            TDraw3D view;
            view.SetViewSize(settings.Width, settings.Height);
            view.DrawMethod = Method;
            RecordingHost host;
            TRunWays ways;
            ways.SecondThread = Second;
            DrawPicture(view, c.texts, host, settings, ways);
            EXPECT_EQ(host.Said(), "");
            return PictureOf(view);
        };
        const TPicture whole = drawn(TDrawMethod::Whole, false);
        for (const bool second : {true, false}) {
            const TPicture bands = drawn(TDrawMethod::Bands, second);
            EXPECT_EQ(DifferingPixels(bands, whole), 0) << (second ? "two threads" : "one thread");
        }
        // The decorations did draw over the surface.
        settings.Decorations = {};
        EXPECT_GT(DifferingPixels(Rendered(c.texts, settings), whole), 100);
    }
}

// The surface's look through the bands and the compact grid: mesh lines
// with exact depth hidden band by band where the surface lies in front, the
// lines style, mesh lines drawn with each cell by the painter over a
// compact grid, and translucent cells; each the picture of the whole
// picture drawn at once from every cell's four corners, to the last byte.
TEST(Look, DrawnThroughBandsAndCompactGridsAsTheWholePicture) {
    const auto look = [](const char* Size, const char* Grid, const char* Depth, int Smooth,
                         std::initializer_list<std::pair<const char*, const char*>> Keys) {
        TRenderSettings s;
        EXPECT_FALSE(SetSize(s, Size));
        EXPECT_FALSE(SetGrid(s, Grid));
        EXPECT_FALSE(SetDepth(s, Depth));
        s.Smooth = Smooth;
        for (const auto& [name, text] : Keys)
            for (const TLookKey& key : LookKeys())
                if (key.Name == name) EXPECT_FALSE(key.Set(s, text)) << name;
        return s;
    };
    struct Case {
        const char* name;
        TRenderSettings settings;
    };
    const Case cases[] = {
        {"mesh lines, exact", look("301x233", "80x20", "exact", 1, {{"mesh-lines", "12,6"}})},
        {"mesh lines, smoothed, a fine grid", look("250x250", "160x40", "exact", 3, {{"mesh-lines", "20,8"}, {"mesh-width", "2"}})},
        {"the lines style, exact", look("200x310", "120x30", "exact", 2, {{"style", "lines"}})},
        {"mesh lines with the painter, a fine grid", look("240x240", "240x60", "painter", 1, {{"mesh-lines", "16,4"}})},
        {"translucent cells, a fine grid", look("200x200", "160x40", "painter", 1, {{"opacity", "0.4"}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto drawn = [&](TDrawMethod Method) {
            TDraw3D view;
            view.SetViewSize(c.settings.Width, c.settings.Height);
            view.DrawMethod = Method;
            RecordingHost host;
            DrawPicture(view, DefaultPanelTexts(), host, c.settings);
            EXPECT_EQ(host.Said(), "");
            return PictureOf(view);
        };
        const TPicture whole = drawn(TDrawMethod::Whole), bands = drawn(TDrawMethod::Bands);
        EXPECT_EQ(DifferingPixels(bands, whole), 0);
        TRenderSettings plain = c.settings;
        plain.Look = {};
        EXPECT_GT(DifferingPixels(Rendered(DefaultPanelTexts(), plain), whole), 100) << "the look drew something";
    }
}

// The box of a sphere: where the back edges pass beside the sphere they show.
TEST(Box, BackEdgesShowWhereNoSurfaceCoversThem) {
    TRenderSettings boxed;
    boxed.Depth = TDepthMode::Exact;
    boxed.Decorations.Box = true;
    const PanelTexts sphere = With({{Field::RovX, "cos(r)*cos(s)"}, {Field::RovY, "sin(r)*cos(s)"},
                                    {Field::RovZ, "sin(s)"}, {Field::R1, "0"}, {Field::R2, "2*pi"},
                                    {Field::S1, "-pi/2"}, {Field::S2, "pi/2"}, {Field::X1, "-3"},
                                    {Field::X2, "3"}, {Field::Y1, "-3"}, {Field::D, "9"}});
    const TDecoratedRun run = Decorated(sphere, boxed);
    int drawn = 0;
    for (const TDecorationLine& line : run.Layout.Lines) {
        if (!line.Behind) continue;
        // Near the far corner the edge lies behind the sphere, at its ends beside it.
        for (const double t : {0.02, 0.98}) {
            const int x = static_cast<int>(std::lround(line.A.X + (line.B.X - line.A.X) * t));
            const int y = static_cast<int>(std::lround(line.A.Y + (line.B.Y - line.A.Y) * t));
            drawn += run.Picture.Pixel(x, y)[1] < 160;  // the line's grey, not white
        }
    }
    EXPECT_GE(drawn, 3);
}

bool Disjoint(const TPlaneBox& A, const TPlaneBox& B) { return !A.Overlaps(B); }

std::string Describe(const TDecorationText& T) {
    std::ostringstream s;
    s << '"' << T.Text << "\" at " << T.Box.Left << "," << T.Box.Top << " to " << T.Box.Right << "," << T.Box.Bottom;
    return s.str();
}

// No two texts overlap, whatever the view: ticks thinned, axis labels moved
// out of each other's way.
TEST(Labels, NeverOverlapForATableOfViews) {
    const std::vector<std::pair<std::string, PanelTexts>> surfaces = {{"torus", DefaultPanelTexts()}, {"cube", Cube()}};
    int views = 0, axisLabels = 0;
    for (const auto& [name, texts] : surfaces)
        for (const char* alfa : {"0", "35", "90", "150", "215", "300"})
            for (const char* beta : {"-50", "10", "30", "75", "90"}) {
                SCOPED_TRACE(name + " from " + alfa + ", " + beta);
                PanelTexts t = texts;
                t[Field::Alfa] = alfa;
                t[Field::Beta] = beta;
                TRenderSettings settings;
                settings.Decorations.Axes = true;
                settings.Decorations.Title = "A surface";
                const TDecoratedRun run = Decorated(t, settings);
                const auto& texts = run.Layout.Texts;
                ASSERT_GE(texts.size(), 4u);
                for (std::size_t i = 0; i < texts.size(); ++i) {
                    axisLabels += texts[i].Role == TDecorationText::AxisLabel;
                    EXPECT_GE(texts[i].Box.Left, -0.5) << Describe(texts[i]);
                    EXPECT_LE(texts[i].Box.Right, settings.Width - 0.5) << Describe(texts[i]);
                    for (std::size_t j = i + 1; j < texts.size(); ++j)
                        EXPECT_TRUE(Disjoint(texts[i].Box, texts[j].Box))
                            << Describe(texts[i]) << " and " << Describe(texts[j]);
                }
                ++views;
            }
    EXPECT_EQ(views, 60);
    EXPECT_GT(axisLabels, 2 * views);  // z is left out only where it is seen end-on
}

// The ink height of the first tick label's digits, in rows.
int InkRows(const TDecoratedRun& Run) {
    for (const TDecorationText& t : Run.Layout.Texts) {
        if (t.Role != TDecorationText::TickLabel) continue;
        int rows = 0;
        for (int y = std::max(0, static_cast<int>(t.Box.Top)); y <= std::min(Run.Picture.Height - 1, static_cast<int>(t.Box.Bottom)); ++y)
            for (int x = std::max(0, static_cast<int>(t.Box.Left)); x <= std::min(Run.Picture.Width - 1, static_cast<int>(t.Box.Right)); ++x)
                if (Run.Picture.Pixel(x, y)[1] < 100) {
                    ++rows;
                    break;
                }
        return rows;
    }
    return 0;
}

TEST(Labels, ReadableAt500And4000Pixels) {
    for (const int side : {500, 4000}) {
        SCOPED_TRACE(side);
        TRenderSettings settings;
        settings.Width = settings.Height = side;
        settings.Decorations.Axes = true;
        const int rows = InkRows(Decorated(DefaultPanelTexts(), settings));
        // A digit about 1.75 % of the picture high: 8.7 pixels at 500, 70 at 4000.
        EXPECT_GE(rows, 0.015 * side);
        EXPECT_LE(rows, 0.025 * side);
    }
}

TEST(Decorations, SettingsThatDrawNothingKeepTheClassicPicture) {
    TRenderSettings settings;
    settings.Decorations.XLabel = "height";
    settings.Decorations.Ticks = 5;
    settings.Decorations.Font = "DejaVu Serif";
    settings.Decorations.FontSize = 20;
    TDraw3D view;
    view.SetViewSize(500, 500);
    RecordingHost host;
    DrawPicture(view, DefaultPanelTexts(), host, settings);
    EXPECT_EQ(PictureOf(view), Rendered(DefaultPanelTexts(), TRenderSettings{}));
}

// The title takes its room from the surface's window, not from the surface.
TEST(Decorations, TheTitleTakesRoomAboveTheSurface) {
    TRenderSettings settings;
    settings.Decorations.Title = "A torus";
    const TDecoratedRun run = Decorated(DefaultPanelTexts(), settings);
    ASSERT_EQ(run.Layout.Texts.size(), 1u);
    const TPlaneBox title = run.Layout.Texts[0].Box;
    EXPECT_GT(title.Bottom - title.Top, 10);
    EXPECT_LT(std::fabs((title.Left + title.Right) / 2 - 249.5), 1);
    // Nothing of the surface (neither white nor the title's grey) reaches the title.
    const auto surface = [](const std::uint8_t* p) { return p[0] != p[1] || p[1] != p[2]; };
    for (int y = 0; y <= static_cast<int>(title.Bottom) + 2; ++y)
        for (int x = 0; x < 500; ++x) ASSERT_FALSE(surface(run.Picture.Pixel(x, y))) << x << "," << y;
}

// A colour bar, given a map: the map's colours from bottom to top, its ticks
// and the value's name.
TEST(ColorBar, ShowsTheMapItsTicksAndTheName) {
    TRenderSettings settings;
    settings.Decorations.ColorBar = true;
    const TColorScale grey{[](double t) {
                               const auto v = static_cast<std::uint8_t>(std::lround(255 * t));
                               return TColor{v, static_cast<std::uint8_t>(255 - v), 0};
                           },
                           -2, 3, "height"};
    TDraw3D view;
    view.SetViewSize(500, 500);
    RecordingHost host;
    TPictureDecorations layer(settings, &grey);
    Plocha(view, DefaultPanelTexts(), host, settings, QuadBuffer, &layer);
    const TDecorationLayout& layout = layer.Layout();
    ASSERT_TRUE(layout.Bar);
    const TPlaneBox r = layout.Bar->Rect;
    EXPECT_GT(r.Left, 400);
    EXPECT_LT(r.Right, 499.5);
    const TPicture p = PictureOf(view);
    const int x = static_cast<int>((r.Left + r.Right) / 2);
    const std::uint8_t* top = p.Pixel(x, static_cast<int>(std::ceil(r.Top)) + 1);
    const std::uint8_t* bottom = p.Pixel(x, static_cast<int>(std::floor(r.Bottom)) - 1);
    EXPECT_GT(top[2], 245);    // red: the map's top, 1
    EXPECT_LT(bottom[2], 10);  // its bottom, 0
    std::vector<std::string> texts;
    for (const TDecorationText& t : layout.Texts) texts.push_back(t.Text);
    EXPECT_EQ(texts, (std::vector<std::string>{"\u22122", "\u22121", "0", "1", "2", "3", "height"}));
}

// The colouring's own bar: its map over the values the cells have (or the
// range given), the value's name, and room made for it, the surface's
// window shrinking; no bar without a map.
TEST(ColorBar, ShowsTheColouringsMapAndRange) {
    // The plane z = s over r, s in [0, 1]: the cells' values are their s,
    // from 0.05 (the first row's centre) to 0.95 (the last's).
    const PanelTexts plane = With({{Field::RovX, "r"}, {Field::RovY, "s"}, {Field::RovZ, "s"}, {Field::R1, "0"},
                                   {Field::R2, "1"}, {Field::S1, "0"}, {Field::S2, "1"}, {Field::X1, "-2"},
                                   {Field::X2, "2"}, {Field::Y1, "-2"}, {Field::Y2, "2"}});
    TRenderSettings settings;
    settings.Columns = settings.Cells = 10;
    settings.Decorations.ColorBar = true;
    const TDecoratedRun classic = Decorated(plane, settings);
    EXPECT_FALSE(classic.Layout.Bar) << "no map, no bar";

    settings.Coloring.By = TColorBy::S;
    settings.Coloring.Map = TColorMap::Gray;
    const TDecoratedRun bar = Decorated(plane, settings);
    ASSERT_TRUE(bar.Layout.Bar);
    EXPECT_NEAR(bar.Layout.Bar->Scale.Low, 0.05, 1e-12);
    EXPECT_NEAR(bar.Layout.Bar->Scale.High, 0.95, 1e-12);
    EXPECT_EQ(bar.Layout.Bar->Scale.Name, "s");
    EXPECT_EQ(bar.Layout.Bar->Scale.Map(0.25), MapColor(TColorMap::Gray, 0.25));
    // The bar's top is the map's top colour: white; its bottom black.
    const TPlaneBox r = bar.Layout.Bar->Rect;
    const int x = static_cast<int>((r.Left + r.Right) / 2);
    EXPECT_GT(bar.Picture.Pixel(x, static_cast<int>(std::ceil(r.Top)) + 1)[0], 245);
    EXPECT_LT(bar.Picture.Pixel(x, static_cast<int>(std::floor(r.Bottom)) - 1)[0], 10);
    // The surface moved away from the bar: no pixel of it right of the bar's left.
    const auto surface = [](const std::uint8_t* p) { return !(p[0] == 255 && p[1] == 255 && p[2] == 255); };
    int classicRight = 0, barRight = 0;
    for (int y = 0; y < 500; ++y)
        for (int x2 = 0; x2 < 500; ++x2) {
            if (surface(classic.Picture.Pixel(x2, y))) classicRight = std::max(classicRight, x2);
            if (x2 < r.Left - 5 && surface(bar.Picture.Pixel(x2, y))) barRight = std::max(barRight, x2);
        }
    EXPECT_LT(barRight, classicRight);
    EXPECT_LT(barRight, r.Left - 5);

    // A range given is the bar's; a single value is the middle of its bar.
    settings.Coloring.AutoRange = false;
    settings.Coloring.Low = -1;
    settings.Coloring.High = 4;
    const TDecoratedRun given = Decorated(plane, settings);
    ASSERT_TRUE(given.Layout.Bar);
    EXPECT_EQ(given.Layout.Bar->Scale.Low, -1);
    EXPECT_EQ(given.Layout.Bar->Scale.High, 4);
    settings.Coloring.AutoRange = true;
    settings.Coloring.By = TColorBy::Formula;
    settings.Coloring.Formula = "3";
    const TDecoratedRun single = Decorated(plane, settings);
    ASSERT_TRUE(single.Layout.Bar);
    EXPECT_EQ(single.Layout.Bar->Scale.Low, 1.5);
    EXPECT_EQ(single.Layout.Bar->Scale.High, 4.5);
    EXPECT_EQ(single.Layout.Bar->Scale.Name, "c(r,s)");
}

class VectorText : public TempFolder {};

std::string Output(const std::string& Command) {
    std::string out;
    if (FILE* pipe = ::popen(Command.c_str(), "r")) {
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
        ::pclose(pipe);
    }
    return out;
}

// The saddle z = r s over [-1, 1]²: every axis from -1 to 1 in halves.
PanelTexts Saddle() {
    return With({{Field::RovX, "r"}, {Field::RovY, "s"}, {Field::RovZ, "r*s"}, {Field::R1, "-1"}, {Field::R2, "1"},
                 {Field::S1, "-1"}, {Field::S2, "1"}, {Field::X1, "-3"}, {Field::X2, "3"}, {Field::Y1, "-3"},
                 {Field::Y2, "3"}, {Field::D, "12"}, {Field::Beta, "30"}});
}

TEST_F(VectorText, PdftotextFindsEveryTickLabelTheAxisLabelsAndTheTitle) {
    TRenderSettings settings;
    settings.Width = settings.Height = 800;
    settings.Decorations.Axes = true;
    settings.Decorations.Box = true;
    settings.Decorations.Title = "Saddle r·s";
    settings.Decorations.XLabel = "across";
    settings.Decorations.YLabel = "along";
    settings.Decorations.ZLabel = "height";
    settings.Decorations.FontSize = 10;  // room for every tick label
    const std::string pdf = (Dir / "saddle.pdf").string();
    RecordingHost host;
    ASSERT_EQ(Export(pdf, TOutputFormat::Pdf, {}, Saddle(), settings, host).Kind, TExportEnd::Written);
    std::istringstream words(Output("pdftotext -raw '" + pdf + "' -"));
    std::map<std::string, int> found;
    for (std::string w; words >> w;) ++found[w];
    for (const char* label : {"\u22121", "\u22120.5", "0", "0.5", "1"}) EXPECT_EQ(found[label], 3) << label;
    for (const char* word : {"across", "along", "height", "Saddle", "r·s"}) EXPECT_EQ(found[word], 1) << word;
}

TEST_F(VectorText, SvgHoldsTextElementsThatRenderersDraw) {
    TRenderSettings settings;
    settings.Decorations.Axes = true;
    settings.Decorations.Title = "Saddle <r & s>";
    const std::string svg = (Dir / "saddle.svg").string();
    RecordingHost host;
    ASSERT_EQ(Export(svg, TOutputFormat::Svg, {}, Saddle(), settings, host).Kind, TExportEnd::Written);
    std::ifstream in(svg);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_NE(text.find(">Saddle &lt;r &amp; s&gt;</text>"), std::string::npos);
    EXPECT_NE(text.find(">\u22120.5</text>"), std::string::npos);
    EXPECT_NE(text.find("font-family=\"DejaVu Sans\""), std::string::npos);
    EXPECT_EQ(text.rfind("</text>\n</svg>"), text.size() - std::string("</text>\n</svg>\n").size());
    // Well-formed: rsvg-convert draws it, the title's text among the pixels.
    const std::string png = (Dir / "back.png").string();
    ASSERT_EQ(std::system(("rsvg-convert '" + svg + "' -o '" + png + "'").c_str()), 0);
    const auto back = ReadPng(png);
    ASSERT_TRUE(back);
    int dark = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 150; x < 350; ++x) dark += back->Pixel(x, y)[1] < 100;
    EXPECT_GT(dark, 30);
}

TEST(SetupKeys, DecorationsAreWrittenWhereTheyAreNotTheDefaults) {
    TRenderSettings settings;
    EXPECT_EQ(SetupText(SetupOf(DefaultPanelTexts(), settings))->find("axes"), std::string::npos);
    settings.Decorations.Axes = true;
    settings.Decorations.Title = "Torus";
    settings.Decorations.FontSize = 14.5;
    const std::string text = *SetupText(SetupOf(DefaultPanelTexts(), settings));
    EXPECT_NE(text.find("\"axes\": \"on\""), std::string::npos);
    EXPECT_NE(text.find("\"title\": \"Torus\""), std::string::npos);
    EXPECT_NE(text.find("\"font-size\": \"14.5\""), std::string::npos);
    EXPECT_EQ(text.find("\"box\""), std::string::npos);
    TSetup read;
    ASSERT_FALSE(ReadSetupText(text, "t.json", read));
    TRenderSettings again;
    ASSERT_FALSE(ApplySetup(read, again));
    EXPECT_EQ(again, settings);
    EXPECT_EQ(ReadSetupText("{\"ticks\": \"30\"}", "t.json", read),
              "t.json:1: The ticks must be a number from 2 to 20, or auto, not \"30\"");
}

}  // namespace
