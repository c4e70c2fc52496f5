// Exact depth, smoothing and the other render settings through whole runs.
// The exact pictures are checked against a plain per-pixel ray cast: for
// every pixel centre, the nearest triangle the ray from the eye meets.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "PictureFiles.h"
#include "RecordingHost.h"
#include "Run.h"
#include "Rendered.h"

namespace {

struct Scene {
    const char* Name;
    std::initializer_list<std::pair<Field, const char*>> Changes;
};

// Scenes the painter's order gets wrong: a surface that crosses itself at
// shallow angles, and two spheres in one parametrisation (s beyond pi turns
// the second one inside out) that cut through each other.
const Scene Scenes[] = {
    {"roman",
     {{Field::RovX, "4*sin(2*r)*sqr(cos(s))"}, {Field::RovY, "4*sin(r)*sin(2*s)"}, {Field::RovZ, "4*cos(r)*sin(2*s)"},
      {Field::R1, "0"}, {Field::R2, "3.1416"}, {Field::S1, "-1.5708"}, {Field::S2, "1.5708"},
      {Field::X1, "-4.5"}, {Field::X2, "4.5"}, {Field::Y1, "-4.5"}, {Field::Y2, "4.5"}, {Field::Beta, "35"}}},
    {"two-spheres",
     {{Field::RovX, "3*sin(s)*cos(r)+0.4*arctan(50*(s-3.1416))/1.5708"}, {Field::RovY, "3*sin(s)*sin(r)"},
      {Field::RovZ, "3*cos(s)"}, {Field::R1, "0"}, {Field::R2, "6.2832"}, {Field::S1, "0.01"}, {Field::S2, "6.27"},
      {Field::X1, "-6"}, {Field::X2, "6"}, {Field::Y1, "-6"}, {Field::Y2, "6"}, {Field::Alfa, "75"},
      {Field::Beta, "20"}, {Field::D, "12"}}},
    // The whole torus seen from close by, where the painter drops triangles
    // with a corner outside the picture: from distance 3 (inside the tube),
    // from 1.5 (in the hole) and from the tube's centre line looking along it.
    {"torus-from-3", {{Field::R2, "6.2832"}, {Field::S1, "0"}, {Field::S2, "6.2832"}, {Field::D, "3"}}},
    {"torus-from-1.5", {{Field::R2, "6.2832"}, {Field::S1, "0"}, {Field::S2, "6.2832"}, {Field::D, "1.5"}}},
    {"torus-inside",
     {{Field::RovX, "(4+2*cos(s))*cos(r)"}, {Field::RovY, "(4+2*cos(s))*sin(r)"}, {Field::R2, "6.2832"},
      {Field::S1, "0"}, {Field::S2, "6.2832"}, {Field::Alfa, "0"}, {Field::Beta, "0"}, {Field::D, "4"},
      {Field::X1, "-2"}, {Field::X2, "2"}, {Field::Y1, "-2"}, {Field::Y2, "2"}}},
};

PanelTexts TextsOf(const Scene& S) {
    PanelTexts texts = DefaultPanelTexts();
    for (const auto& [field, text] : S.Changes) texts[field] = text;
    return texts;
}

TPicture Render(const PanelTexts& Texts, TRenderSettings Settings, int Size) {
    Settings.Width = Settings.Height = Size;
    return Rendered(Texts, Settings);
}

// The nearest hit at every pixel centre, by brute force over the triangles
// of the same sampled cells whose box holds the pixel, each in its cell's
// colour.
TPicture RayCast(const PanelTexts& Texts, const TRenderSettings& Settings, int Size) {
    TDraw3D view;
    view.SetViewSize(Size, Size);
    TRunParameters params;
    EXPECT_FALSE(ReadParameters(view, Texts, params));
    SetUpView(view, params, Settings);
    std::string message;
    const auto x = view.CompileFormula(params.FormulaX, message), y = view.CompileFormula(params.FormulaY, message),
               z = view.CompileFormula(params.FormulaZ, message);
    // The classic stepping may take a column and a cell more.
    std::vector<TQuad> cells(static_cast<std::size_t>(Settings.Columns + 1) * (Settings.Cells + 1));
    const std::int32_t count =
        SampleSurface(view, TSurfaceFormulas{x, y, z, {}}, GridOf(Settings), cells, TUndefinedPoints::Stop, message);
    EXPECT_EQ(message, "");

    using L = long double;
    const auto& m = view.ProjMatrix;
    const TVector eye = view.Center;
    const L nearest = std::fabs(static_cast<L>(view.CenterDist)) / 1000;

    // Each triangle with the box of pixels its projection covers, a pixel
    // wider on every side; a triangle reaching to the near plane or behind
    // the eye has the whole picture for its box.
    struct Triangle {
        TVector a, b, c;
        TColor color;
        L left = -INFINITY, right = INFINITY, top = -INFINITY, bottom = INFINITY;
    };
    const auto boxed = [&](Triangle t) {
        const L eyeHeight = L(eye.x) * view.PlaneNormal.x + L(eye.y) * view.PlaneNormal.y + L(eye.z) * view.PlaneNormal.z;
        L columns[3], rows[3];
        int corner = 0;
        for (const TVector& p : {t.a, t.b, t.c}) {
            const L d[3] = {L(p.x) - eye.x, L(p.y) - eye.y, L(p.z) - eye.z};
            const L ahead = -(d[0] * view.PlaneNormal.x + d[1] * view.PlaneNormal.y + d[2] * view.PlaneNormal.z);
            if (!(ahead >= nearest)) return t;
            // Where the ray from the eye through p meets the projection plane.
            const L k = eyeHeight / ahead;
            const L q[3] = {eye.x + k * d[0], eye.y + k * d[1], eye.z + k * d[2]};
            const L u = q[0] * m[0] + q[1] * m[2] + q[2] * m[4], v = q[0] * m[1] + q[1] * m[3] + q[2] * m[5];
            columns[corner] = view.ShiftX + u * view.ScaleX;
            rows[corner++] = view.ShiftY - v * view.ScaleY;
        }
        t.left = *std::min_element(columns, columns + 3) - 1, t.right = *std::max_element(columns, columns + 3) + 1;
        t.top = *std::min_element(rows, rows + 3) - 1, t.bottom = *std::max_element(rows, rows + 3) + 1;
        return t;
    };
    std::vector<Triangle> triangles;
    for (std::int32_t i = 0; i < count; ++i) {
        ShadeCell(view, cells[i], params.Lighting);
        const TColor color{view.ColorR, view.ColorG, view.ColorB};
        triangles.push_back(boxed({cells[i].P0, cells[i].P1, cells[i].P2, color}));
        triangles.push_back(boxed({cells[i].P2, cells[i].P3, cells[i].P0, color}));
    }
    TPicture picture{Size, Size, std::vector<std::uint8_t>(static_cast<std::size_t>(Size) * Size * 3, 255)};
    for (int row = 0; row < Size; ++row)
        for (int column = 0; column < Size; ++column) {
            // The pixel centre's point on the projection plane, and the ray to it.
            const L u = (column - static_cast<L>(view.ShiftX)) / view.ScaleX;
            const L v = (static_cast<L>(view.ShiftY) - row) / view.ScaleY;
            const L q[3] = {u * m[0] + v * m[1], u * m[2] + v * m[3], u * m[4] + v * m[5]};
            const L dir[3] = {q[0] - eye.x, q[1] - eye.y, q[2] - eye.z};
            // Distance along the line of sight per unit of the ray parameter.
            const L axial = std::fabs(dir[0] * view.PlaneNormal.x + dir[1] * view.PlaneNormal.y +
                                      dir[2] * view.PlaneNormal.z);
            L best = INFINITY;
            const Triangle* hit = nullptr;
            for (const Triangle& t : triangles) {
                if (column < t.left || column > t.right || row < t.top || row > t.bottom) continue;
                // Moller-Trumbore.
                const L e1[3] = {L(t.b.x) - t.a.x, L(t.b.y) - t.a.y, L(t.b.z) - t.a.z};
                const L e2[3] = {L(t.c.x) - t.a.x, L(t.c.y) - t.a.y, L(t.c.z) - t.a.z};
                const L p[3] = {dir[1] * e2[2] - dir[2] * e2[1], dir[2] * e2[0] - dir[0] * e2[2],
                                dir[0] * e2[1] - dir[1] * e2[0]};
                const L det = e1[0] * p[0] + e1[1] * p[1] + e1[2] * p[2];
                if (std::fabs(det) < 1e-30L) continue;
                const L s[3] = {L(eye.x) - t.a.x, L(eye.y) - t.a.y, L(eye.z) - t.a.z};
                const L a = (s[0] * p[0] + s[1] * p[1] + s[2] * p[2]) / det;
                if (a < 0 || a > 1) continue;
                const L qv[3] = {s[1] * e1[2] - s[2] * e1[1], s[2] * e1[0] - s[0] * e1[2], s[0] * e1[1] - s[1] * e1[0]};
                const L b = (dir[0] * qv[0] + dir[1] * qv[1] + dir[2] * qv[2]) / det;
                if (b < 0 || a + b > 1) continue;
                const L hitAt = (e2[0] * qv[0] + e2[1] * qv[1] + e2[2] * qv[2]) / det;
                if (hitAt * axial < nearest || hitAt >= best) continue;
                best = hitAt;
                hit = &t;
            }
            if (!hit) continue;
            std::uint8_t* out = picture.Bgr.data() + (static_cast<std::size_t>(row) * Size + column) * 3;
            out[0] = hit->color.B, out[1] = hit->color.G, out[2] = hit->color.R;
        }
    return picture;
}

// Pixels that differ from the reference where the reference is one colour in
// the whole 3 x 3 neighbourhood: away from every edge and every crossing,
// where no rounding can excuse a difference.
int ClearDifferences(const TPicture& drawn, const TPicture& reference, int* clearPixels = nullptr) {
    int differences = 0, clear = 0;
    for (int y = 1; y + 1 < reference.Height; ++y)
        for (int x = 1; x + 1 < reference.Width; ++x) {
            bool uniform = true;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    uniform = uniform && std::equal(reference.Pixel(x, y), reference.Pixel(x, y) + 3,
                                                    reference.Pixel(x + dx, y + dy));
            if (!uniform) continue;
            ++clear;
            differences += !std::equal(drawn.Pixel(x, y), drawn.Pixel(x, y) + 3, reference.Pixel(x, y));
        }
    if (clearPixels) *clearPixels = clear;
    return differences;
}

class ExactScene : public ::testing::TestWithParam<Scene> {};

TEST_P(ExactScene, ShowsTheNearestSurfaceAtEveryPixel) {
    constexpr int Size = 96;
    TRenderSettings exact;
    exact.Depth = TDepthMode::Exact;
    exact.Columns = 40;
    exact.Cells = 20;
    const PanelTexts texts = TextsOf(GetParam());
    const TPicture reference = RayCast(texts, exact, Size);
    int clear = 0;
    EXPECT_EQ(ClearDifferences(Render(texts, exact, Size), reference, &clear), 0);
    EXPECT_GT(clear, Size * Size / 4) << "the scene covers too little of the picture to tell";

    // The scene is one where the order of the cells is not enough.
    TRenderSettings painter = exact;
    painter.Depth = TDepthMode::Painter;
    EXPECT_GT(ClearDifferences(Render(texts, painter, Size), reference), 20);
}

INSTANTIATE_TEST_SUITE_P(Scenes, ExactScene, ::testing::ValuesIn(Scenes), [](const auto& info) {
    std::string name = info.param.Name;
    std::replace(name.begin(), name.end(), '-', '_');
    std::replace(name.begin(), name.end(), '.', '_');
    return name;
});

TEST(RenderSettings, ReadFromTheirTexts) {
    struct Case {
        std::optional<std::string> (*set)(TRenderSettings&, std::string_view);
        const char* text;
        bool taken;
        std::string (*back)(const TRenderSettings&);
        const char* reads;
    };
    const Case cases[] = {
        {SetSize, "800x600", true, SizeText, "800x600"},
        {SetSize, "16X8192", true, SizeText, "16x8192"},
        {SetSize, "640×480", true, SizeText, "640x480"},
        {SetSize, "15x500", false, SizeText, "500x500"},
        {SetSize, "500x8193", false, SizeText, "500x500"},
        {SetSize, "0x0", false, SizeText, "500x500"},
        {SetSize, "500", false, SizeText, "500x500"},
        {SetSize, "-500x500", false, SizeText, "500x500"},
        {SetSize, "500x500 ", false, SizeText, "500x500"},
        {SetSize, "99999999999x500", false, SizeText, "500x500"},
        {SetGrid, "160x40", true, GridText, "160x40"},
        {SetGrid, "1x1", true, GridText, "1x1"},
        {SetGrid, "2000x2000", true, GridText, "2000x2000"},
        {SetGrid, "2001x20", false, GridText, "80x20"},
        {SetGrid, "80x0", false, GridText, "80x20"},
        {SetGrid, "x", false, GridText, "80x20"},
        {SetDepth, "exact", true, DepthText, "exact"},
        {SetDepth, "Exact", false, DepthText, "painter"},
        {SetSmooth, "4", true, SmoothText, "4"},
        {SetSmooth, "5", false, SmoothText, "1"},
        {SetSmooth, "0", false, SmoothText, "1"},
        {SetSmooth, "2.5", false, SmoothText, "1"},
        {SetUndefined, "skip", true, UndefinedText, "skip"},
        {SetUndefined, "ignore", false, UndefinedText, "stop"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TRenderSettings settings;
        const auto refusal = c.set(settings, c.text);
        EXPECT_EQ(!refusal, c.taken) << refusal.value_or("");
        EXPECT_EQ(c.back(settings), c.reads);
        if (refusal) {
            EXPECT_NE(refusal->find("not \""), std::string::npos) << *refusal;
        }
    }
}

TEST(RenderSettings, RefusedTextsAreQuotedWithoutControlCharacters) {
    TRenderSettings settings;
    EXPECT_EQ(SetDepth(settings, "exact\n\x1b[31m").value_or(""),
              "The depth must be painter or exact, not \"exact\\n\\x1b[31m\"");
}

TEST(RenderSettings, MemoryFollowsTheGridThePictureAndTheSamples) {
    TRenderSettings classic;
    EXPECT_EQ(RunMemory(classic), 500u * 500 * 3);
    // Exact depth holds the samples of a few bands, not the whole
    // picture's: a taller picture needs only its rows more.
    TRenderSettings smooth = classic;
    smooth.Smooth = 2;
    const std::uint64_t band = 1000u * 2 * BandRows(500, 2) * (sizeof(float) + 3);
    EXPECT_GT(RunMemory(smooth), 500u * 500 * 3 + band);
    EXPECT_LT(RunMemory(smooth), 500u * 500 * 3 + 1000u * 1000 * 7) << "less than the whole picture's samples";
    TRenderSettings tall = smooth;
    tall.Height = 5000;
    EXPECT_EQ(RunMemory(tall) - RunMemory(smooth), 500u * 4500 * 3);
    // A finer grid keeps each point once and its cells' keys: more than
    // that, less than every cell's four corners.
    TRenderSettings fine = classic;
    fine.Columns = fine.Cells = 2000;
    EXPECT_GT(RunMemory(fine), 2001u * 2001 * sizeof(TVector) + 2000u * 2000 * sizeof(TDepthKey));
    EXPECT_LT(RunMemory(fine), 2000u * 2000 * sizeof(TQuad));

    constexpr std::uint64_t MiB = 1 << 20;
    EXPECT_EQ(MemoryRefusal(fine, 4096 * MiB), std::nullopt);
    EXPECT_EQ(MemoryRefusal(fine, 0), std::nullopt) << "an unknown amount refuses nothing";
    const auto refusal = MemoryRefusal(fine, 100 * MiB);
    ASSERT_TRUE(refusal);
    EXPECT_EQ(refusal->rfind(SettingMsg::NoMemory, 0), 0u);
    EXPECT_NE(refusal->find("100 MiB available"), std::string::npos) << *refusal;
}

// --- The settings through whole runs ------------------------------------------

PanelTexts Hemisphere() {
    PanelTexts texts = DefaultPanelTexts();
    texts[Field::RovX] = "4*r";
    texts[Field::RovY] = "4*s";
    texts[Field::RovZ] = "4*sqrt(1-r*r-s*s)";
    texts[Field::R1] = texts[Field::S1] = "-1";
    texts[Field::R2] = texts[Field::S2] = "1";
    return texts;
}

TEST(SettingsRun, SkipLeavesOutUndefinedCellsAndDrawsTheRest) {
    TDraw3D view;
    view.SetViewSize(200, 200);
    TRenderSettings skip;
    skip.Undefined = TUndefinedPoints::Skip;

    RecordingHost stop;
    Plocha(view, Hemisphere(), stop);
    EXPECT_EQ(stop.Errors, std::vector<std::string>{Msg::NegativeSqrt});

    RecordingHost skipped;
    Plocha(view, Hemisphere(), skipped, skip);
    EXPECT_EQ(skipped.Said(), "");
    const TPicture drawn = PictureOf(view);
    int painted = 0;
    for (std::size_t i = 0; i < drawn.Bgr.size(); i += 3) painted += drawn.Bgr[i] != 255 || drawn.Bgr[i + 2] != 255;
    EXPECT_GT(painted, 200 * 200 / 20) << "the defined cells are drawn";

    // Nothing defined anywhere: the first message, as without skipping.
    PanelTexts nowhere = Hemisphere();
    nowhere[Field::RovZ] = "ln(-1-r*r)";
    RecordingHost none;
    Plocha(view, nowhere, none, skip);
    EXPECT_EQ(none.Errors, std::vector<std::string>{Msg::BadLogArgument});
}

// A corner far beyond what doubles hold on the way to the picture is taken
// in extended precision: the cell is drawn up to the picture's edge, and the
// overflow of the first try is no fault of the run's.
TEST(ExactCell, ACornerBeyondTheDoubleRangeIsDrawnWithoutAFault) {
    TDraw3D view;
    view.SetViewSize(100, 100);
    TRunParameters params;
    ASSERT_FALSE(ReadParameters(view, DefaultPanelTexts(), params));
    SetUpView(view, params, TRenderSettings{});
    view.BeginExact(1);
    ClearFaults();
    const TVector far{-1e307, 1e307, 0};
    view.DrawCellExact({0, 0, 0}, {0, 0, 2}, far, {0, 2, 0}, 10, 20, 30);
    EXPECT_EQ(RaisedFaults(), 0);
    view.ResolveExact();
    const TPicture drawn = PictureOf(view);
    int painted = 0;
    for (std::size_t i = 0; i < drawn.Bgr.size(); i += 3) painted += drawn.Bgr[i] == 30 && drawn.Bgr[i + 2] == 10;
    EXPECT_GT(painted, 100) << "the cell is drawn toward its far corner";
}

// Exact depth shows its picture band by band as each is finished, top to
// bottom: each repaint brings exactly the next band's rows, finished, and
// the whole drawing as the last one's. The classic grid's painter keeps
// repainting every 100 cells.
TEST(SettingsRun, ExactDepthShowsItsPictureBandByBand) {
    struct BandHost : RecordingHost {
        TDraw3D& View;
        std::vector<TRowBand> Shown;
        std::vector<std::vector<std::uint8_t>> Rows;  // the band's rows as shown
        explicit BandHost(TDraw3D& view) : View(view) {}
        void RepaintView() override {
            RecordingHost::RepaintView();
            const TRowBand band = View.Pixels().TakeWrittenRows();
            Shown.push_back(band);
            Rows.emplace_back(View.ScanLine(band.First), View.ScanLine(band.Last) + View.BytesPerLine());
        }
    };
    for (const int smooth : {1, 3}) {
        SCOPED_TRACE(testing::Message() << "smooth " << smooth);
        TDraw3D view;
        view.SetViewSize(500, 333);
        TRenderSettings exact;
        exact.Depth = TDepthMode::Exact;
        exact.Smooth = smooth;
        BandHost host(view);
        view.Pixels().TakeWrittenRows();
        Plocha(view, DefaultPanelTexts(), host, exact);
        EXPECT_EQ(host.Said(), "");
        const int rows = BandRows(500, smooth);
        ASSERT_EQ(host.Repaints, BandCount(500, 333, smooth));
        ASSERT_GT(host.Repaints, 1);
        for (int b = 0; b < host.Repaints; ++b) {
            SCOPED_TRACE(b);
            const int first = b * rows, last = std::min(333, first + rows) - 1;
            // The first repaint brings the clearing of every row too.
            EXPECT_EQ(host.Shown[b], (TRowBand{first, b == 0 ? 332 : last}));
            // What it showed of its band is what the finished picture holds there.
            const std::size_t bytes = static_cast<std::size_t>(last - first + 1) * view.BytesPerLine();
            ASSERT_GE(host.Rows[b].size(), bytes);
            EXPECT_TRUE(std::equal(host.Rows[b].begin(), host.Rows[b].begin() + bytes, view.ScanLine(first)));
        }
    }
}

// --- Bands and compact grids against the whole picture ------------------------

// The picture of a run and what it said, drawn one way.
struct TDrawn {
    TPicture Picture;
    std::string Said;
};
TDrawn DrawnBy(TDrawMethod Method, const PanelTexts& Texts, const TRenderSettings& Settings, bool SecondThread = true) {
    TDraw3D view;
    view.SetViewSize(Settings.Width, Settings.Height);
    view.DrawMethod = Method;
    RecordingHost host;
    TRunWays ways;
    ways.SecondThread = SecondThread;
    Plocha(view, Texts, host, Settings, ways);
    return {PictureOf(view), host.Said()};
}

TRenderSettings SettingsOf(const char* Size, const char* Grid, const char* Depth, int Smooth) {
    TRenderSettings s;
    EXPECT_FALSE(SetSize(s, Size));
    EXPECT_FALSE(SetGrid(s, Grid));
    EXPECT_FALSE(SetDepth(s, Depth));
    s.Smooth = Smooth;
    return s;
}

PanelTexts With(std::initializer_list<std::pair<Field, const char*>> Changes) {
    PanelTexts t = DefaultPanelTexts();
    for (const auto& [f, text] : Changes) t[f] = text;
    return t;
}

// The plane x = 0 face on, its grid lines on whole rows: with one sample a
// pixel, corners and edges lie on the rows where bands meet.
PanelTexts FaceOnPlane() {
    return With({{Field::RovX, "0*r"}, {Field::RovY, "r"}, {Field::RovZ, "s"}, {Field::R1, "-6"}, {Field::R2, "6"},
                 {Field::S1, "-6"}, {Field::S2, "6"}, {Field::X1, "-8"}, {Field::X2, "8"}, {Field::Y1, "-8"},
                 {Field::Y2, "8"}, {Field::Alfa, "0"}, {Field::Beta, "0"}, {Field::D, "30"}});
}

// Exact depth drawn band by band, on one thread or two, and the grids other
// than the classic one kept compact, give to the last byte the pictures and
// messages of the baseline: the whole picture's samples at once, every
// cell's four corners kept (TDrawMethod::Whole).
TEST(BandedRun, IsTheWholePictureDrawnAtOnce) {
    struct Case {
        const char* name;
        PanelTexts texts;
        TRenderSettings settings;
    };
    std::vector<Case> cases;
    const char* const sizes[] = {"301x177", "160x515", "97x96", "500x500"};
    const char* const grids[] = {"80x20", "160x40", "97x31", "80x20"};
    int n = 0;
    for (const Scene& scene : Scenes)
        for (int smooth = 1; smooth <= 4; ++smooth, ++n)
            cases.push_back({scene.Name, TextsOf(scene), SettingsOf(sizes[n % 4], grids[(n / 4 + n) % 4], "exact", smooth)});
    // Coloured by r, its cells differ from their neighbours.
    TRenderSettings banded = SettingsOf("256x256", "12x12", "exact", 1);
    ASSERT_FALSE(ColoringKeys()[0].Set(banded, "r"));
    cases.push_back({"face-on plane, corners on band rows", FaceOnPlane(), banded});
    cases.push_back({"face-on plane, smoothed", FaceOnPlane(), SettingsOf("256x256", "12x12", "exact", 2)});
    // The face-on plane folded onto itself (z = |s|), coloured by s: every
    // sample lies at the same depth under two cells, so the order of
    // painting alone decides which shows; enough cells to be listed in two
    // halves.
    TRenderSettings folded = SettingsOf("256x256", "96x96", "exact", 1);
    ASSERT_FALSE(ColoringKeys()[0].Set(folded, "s"));
    PanelTexts fold = FaceOnPlane();
    fold[Field::RovZ] = "abs(s)";
    cases.push_back({"the face-on plane folded", fold, folded});
    folded.Smooth = 3;
    cases.push_back({"the face-on plane folded, smoothed", fold, folded});
    // Enough cells to be sampled and listed in two halves.
    cases.push_back({"torus from 3, many cells", TextsOf(Scenes[2]), SettingsOf("300x211", "320x80", "exact", 2)});
    PanelTexts holed = DefaultPanelTexts();
    holed[Field::RovZ] = "2*sin(s)+sqrt(r-1)-sqrt(r-1)";
    TRenderSettings skip = SettingsOf("200x150", "240x90", "exact", 2);
    skip.Undefined = TUndefinedPoints::Skip;
    ASSERT_FALSE(ColoringKeys()[0].Set(skip, "sin(3*r)*s"));

    cases.push_back({"skipped cells, coloured by a formula", holed, skip});
    TRenderSettings painted = skip;
    painted.Depth = TDepthMode::Painter;
    painted.Smooth = 1;
    cases.push_back({"the painter over a compact grid", holed, painted});
    cases.push_back({"the painter, a 1 x 1 grid", With({{Field::R2, "2"}}), SettingsOf("120x90", "1x1", "painter", 1)});
    cases.push_back({"one cell, exact", With({{Field::R2, "2"}}), SettingsOf("120x90", "1x1", "exact", 3)});
    cases.push_back({"the eye at the origin", With({{Field::D, "0"}}), SettingsOf("120x90", "40x10", "exact", 1)});
    // A surface that shoots off to 1e156 at s = 1: the cells nearest to the
    // eye, painted last, fault in their shading; what lies behind them is
    // painted (with one sample a pixel, the whole picture's raster has all
    // of it in the picture too).
    const PanelTexts shooting = With({{Field::RovX, "R"}, {Field::RovY, "S+EXP(360*S^100)"},
                                      {Field::RovZ, "(1+R)*EXP(360*S^100)"}, {Field::R1, "0"}, {Field::R2, "1"},
                                      {Field::S1, "0"}, {Field::S2, "1"}, {Field::Alfa, "90"}, {Field::Beta, "45"},
                                      {Field::X1, "-2"}, {Field::X2, "2"}, {Field::Y1, "-2"}, {Field::Y2, "2"}});
    for (const char* grid : {"40x10", "1700x10"})
        for (const char* depth : {"painter", "exact"})
            cases.push_back({"a fault in shading", shooting, SettingsOf("150x150", grid, depth, 1)});
    cases.push_back({"a formula's message", With({{Field::RovZ, "ln(s-4)"}}), SettingsOf("120x90", "40x10", "exact", 2)});
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + SizeText(c.settings) + " " + GridText(c.settings) + " smooth " +
                     SmoothText(c.settings));
        const TDrawn whole = DrawnBy(TDrawMethod::Whole, c.texts, c.settings);
        int painted = 0;
        for (std::size_t i = 0; i < whole.Picture.Bgr.size(); i += 3)
            painted += whole.Picture.Bgr[i] != 255 || whole.Picture.Bgr[i + 1] != 255 || whole.Picture.Bgr[i + 2] != 255;
        const bool nothing = (!whole.Said.empty() && whole.Said.find("Floating") == std::string::npos) ||
                             c.texts[Field::D] == "0";
        EXPECT_EQ(painted > 100, !nothing) << painted << " pixels painted";
        for (const bool second : {true, false}) {
            const TDrawn bands = DrawnBy(TDrawMethod::Bands, c.texts, c.settings, second);
            EXPECT_EQ(bands.Said, whole.Said);
            EXPECT_EQ(Digest(bands.Picture), Digest(whole.Picture))
                << DifferingPixels(bands.Picture, whole.Picture) << " pixels differ" << (second ? "" : ", one thread");
        }
    }

    // The shooting surface does fault, in the cells painted last.
    for (const char* depth : {"painter", "exact"})
        EXPECT_EQ(DrawnBy(TDrawMethod::Bands, shooting, SettingsOf("150x150", "1700x10", depth, 1)).Said,
                  "Floating point overflow.");

    // The face-on plane's corners do lie on the rows where bands meet.
    TDraw3D view;
    view.SetViewSize(256, 256);
    TRunParameters params;
    ASSERT_FALSE(ReadParameters(view, FaceOnPlane(), params));
    SetUpView(view, params, SettingsOf("256x256", "12x12", "exact", 1));
    ASSERT_EQ(BandRows(256, 1), 64);
    const TPreparedCorner corner = view.ExactCorner({0, 2, 4}, view.ExactNear(), TSampleGeometry(256, 256, 1));
    EXPECT_EQ(corner.Outside, 0u);
    EXPECT_EQ(corner.Fixed.Y, 64 * TFixedVertex::One);
}

TEST(SettingsRun, AFinerGridHasItsCellsAndAboutTwentyRepaints) {
    TDraw3D view;
    view.SetViewSize(300, 300);
    TRenderSettings fine;
    fine.Columns = 320;
    fine.Cells = 80;
    RecordingHost host;
    Plocha(view, DefaultPanelTexts(), host, fine);
    EXPECT_EQ(host.Said(), "");
    EXPECT_GE(host.Repaints, 20);
    EXPECT_LE(host.Repaints, 22);
    // The steps are the range over the count.
    EXPECT_EQ(view.dR, static_cast<double>((static_cast<Extended>(view.R2) - view.R1) / 320));
}

TEST(SettingsRun, AZeroStepIsRefusedOnAFinerGridToo) {
    TDraw3D view;
    view.SetViewSize(100, 100);
    TRenderSettings fine;
    fine.Columns = 3;
    fine.Cells = 3;
    PanelTexts texts = DefaultPanelTexts();
    texts[Field::R2] = "0";  // a zero step
    RecordingHost host;
    Plocha(view, texts, host, fine);
    EXPECT_EQ(host.Errors, std::vector<std::string>{Msg::BadLimits});
}

}  // namespace
