// Turntables and the animation writers: frames drawn on several threads are
// the single runs at their angles, a frame's message stops the turntable in
// frame order, and GIF frames read back are the frames given.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "AnimationFiles.h"
#include "GifFile.h"
#include "GifLzw.h"
#include "RecordingHost.h"
#include "WebpFile.h"
#include "Run.h"
#include "Turning.h"
#include "Parameters.h"
#include "Turntable.h"
#include "Rendered.h"

namespace {

TPicture PictureOfRows(const TPixelRows& Rows) {
    TPicture p{Rows.Width(), Rows.Height(), {}};
    for (int y = 0; y < p.Height; ++y) p.Bgr.insert(p.Bgr.end(), Rows.ScanLine(y), Rows.ScanLine(y) + 3 * p.Width);
    return p;
}

// Keeps every frame; fails the frame FailAt (from 0) when given.
struct KeepingWriter : TFrameWriter {
    std::vector<TPicture> Frames;
    std::optional<int> FailAt;
    std::optional<std::string> AddFrame(const TPixelRows& Rows) override {
        if (FailAt && static_cast<int>(Frames.size()) == *FailAt) return "the disk is full";
        Frames.push_back(PictureOfRows(Rows));
        return std::nullopt;
    }
};

TPicture SingleRun(PanelTexts Texts, const TRenderSettings& Settings, const std::string& Alfa,
                   const std::optional<std::string>& AlfaLight = std::nullopt) {
    Texts[Field::Alfa] = Alfa;
    if (AlfaLight) Texts[Field::AlfaLight] = *AlfaLight;
    return Rendered(Texts, Settings);
}

TEST(Turntable, EveryFrameIsTheSingleRunAtItsAngle) {
    TRenderSettings small;
    small.Width = 160;
    small.Height = 120;
    TRenderSettings exact;
    exact.Columns = 40;
    exact.Cells = 10;
    exact.Depth = TDepthMode::Exact;
    const PanelTexts texts = DefaultPanelTexts();
    for (const TRenderSettings& settings : {TRenderSettings{}, small, exact})
        for (const bool fixedLight : {false, true}) {
            SCOPED_TRACE(SizeText(settings) + " " + GridText(settings) + " " + DepthText(settings) +
                         (fixedLight ? " fixed light" : " turning light"));
            constexpr int Frames = 7;
            RecordingHost host;
            KeepingWriter writer;
            std::vector<int> progress;
            const TTurntableEnd end = DrawTurntable(
                texts, settings, Frames, host, writer, [&](int drawn) { progress.push_back(drawn); }, fixedLight);
            EXPECT_EQ(end.Kind, TTurntableEnd::Done);
            EXPECT_EQ(host.Said(), "");
            EXPECT_EQ(progress, (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));
            ASSERT_EQ(writer.Frames.size(), static_cast<std::size_t>(Frames));
            for (int k = 0; k < Frames; ++k) {
                const std::string alfa = *TurntableAngleText(texts[Field::Alfa], k, Frames);
                const std::optional<std::string> light =
                    fixedLight ? std::nullopt : TurntableAngleText(texts[Field::AlfaLight], k, Frames);
                SCOPED_TRACE(alfa);
                EXPECT_EQ(DifferingPixels(writer.Frames[k], SingleRun(texts, settings, alfa, light)), 0);
            }
        }
}

// A surface sampled once is taken by a run only where it is the run's
// surface: another eye and light draw what a fresh run draws, and anything
// that decides the sampling (a formula, a limit, the grid, undefined points,
// the colour formula) makes the run sample afresh.
TEST(Turntable, ASurfaceSampledOnceIsTakenOnlyWhereItIsTheRunsSurface) {
    TRenderSettings classic;
    classic.Width = classic.Height = 150;
    TRenderSettings fine = classic;
    fine.Columns = 48;
    fine.Cells = 12;
    fine.Depth = TDepthMode::Exact;
    TRenderSettings skipped = fine;
    skipped.Depth = TDepthMode::Painter;
    skipped.Undefined = TUndefinedPoints::Skip;
    ASSERT_FALSE(ColoringKeys()[0].Set(skipped, "sqrt(r-2)"));
    const PanelTexts texts = DefaultPanelTexts();
    const auto with = [&](Field f, const char* text) {
        PanelTexts t = texts;
        t[f] = text;
        return t;
    };
    const PanelTexts holed = with(Field::RovX, "sin(r)*(4+2*cos(s))+0*sqrt(r-2)");
    struct Case {
        const char* name;
        TRenderSettings sampled, drawn;
        PanelTexts sampledTexts, drawnTexts;
        bool taken;  // whether the run takes the surface sampled
    };
    TRenderSettings otherGrid = fine;
    otherGrid.Columns = 47;
    TRenderSettings holedSkip = skipped;
    holedSkip.Coloring = {};
    TRenderSettings holedStop = holedSkip;
    holedStop.Undefined = TUndefinedPoints::Stop;
    TRenderSettings otherColor = skipped;
    ASSERT_FALSE(ColoringKeys()[0].Set(otherColor, "sqrt(r-3)"));
    // A letter's value decides the surface as its formulas do.
    const PanelTexts lettered = with(Field::RovZ, "2*sin(s)*t");
    TRenderSettings tOne = classic, tTwo = fine, tTwoClassic = classic;
    ASSERT_FALSE(SetParameter(tOne.Parameters, "t", "1"));
    ASSERT_FALSE(SetParameter(tTwo.Parameters, "t", "2"));
    ASSERT_FALSE(SetParameter(tTwoClassic.Parameters, "t", "2"));
    TRenderSettings tOneFine = fine;
    ASSERT_FALSE(SetParameter(tOneFine.Parameters, "t", "1"));
    const Case cases[] = {
        {"classic, another eye and light", classic, classic, texts, with(Field::Alfa, "100"), true},
        {"classic, another formula", classic, classic, texts, with(Field::RovZ, "3*sin(s)"), false},
        {"classic, another limit", classic, classic, texts, with(Field::R2, "3"), false},
        {"fine, another eye", fine, fine, texts, with(Field::Beta, "-40"), true},
        {"fine, another grid", fine, otherGrid, texts, texts, false},
        {"fine, another limit", fine, fine, texts, with(Field::S1, "0"), false},
        {"skipped, another light", skipped, skipped, texts, with(Field::AlfaLight, "200"), true},
        {"skipped, undefined points stop", holedSkip, holedStop, holed, holed, false},
        {"skipped, another colour formula", skipped, otherColor, texts, texts, false},
        {"classic, the same value of a letter", tOne, tOne, lettered, with(Field::RovZ, "2*sin(s)*t"), true},
        {"classic, another value of a letter", tOne, tTwoClassic, lettered, lettered, false},
        {"fine, another value of a letter", tOneFine, tTwo, lettered, lettered, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::shared_ptr<const TSampledSurface> surface = SampleOnce(c.sampledTexts, c.sampled);
        ASSERT_TRUE(surface);
        TDraw3D view;
        view.SetViewSize(c.drawn.Width, c.drawn.Height);
        RecordingHost host;
        TRunWays ways;
        ways.Surface = surface.get();
        Plocha(view, c.drawnTexts, host, c.drawn, ways);
        EXPECT_EQ(TimesTaken(*surface), c.taken ? 1 : 0);
        RecordingHost fresh;
        TDraw3D alone;
        alone.SetViewSize(c.drawn.Width, c.drawn.Height);
        Plocha(alone, c.drawnTexts, fresh, c.drawn);
        EXPECT_EQ(host.Said(), fresh.Said());
        EXPECT_EQ(DifferingPixels(PictureOf(view), PictureOf(alone)), 0);
    }
    // Where its run would say something, nothing is sampled to take.
    PanelTexts bad = texts;
    bad[Field::RovY] = "cos(r";
    EXPECT_FALSE(SampleOnce(bad, classic));
}

// With the light turning with the eye, a turntable of a surface of
// revolution seen off its axis is evenly bright; with the light fixed, the
// frames facing away from it are darker.
TEST(Turntable, TurningLightKeepsTheFramesEvenlyBright) {
    PanelTexts texts = DefaultPanelTexts();
    TRenderSettings settings;
    settings.Width = settings.Height = 120;
    const auto brightness = [&](bool FixedLight) {
        RecordingHost host;
        KeepingWriter writer;
        DrawTurntable(texts, settings, 12, host, writer, {}, FixedLight);
        std::vector<double> means;
        for (const TPicture& frame : writer.Frames) {
            double sum = 0;
            for (const std::uint8_t b : frame.Bgr) sum += b;
            means.push_back(sum / static_cast<double>(frame.Bgr.size()));
        }
        const auto [low, high] = std::minmax_element(means.begin(), means.end());
        return *high - *low;
    };
    // The torus turns into itself: only the light makes the frames differ.
    const double turning = brightness(false), fixed = brightness(true);
    EXPECT_LT(turning, 1.0);
    EXPECT_GT(fixed, 5 * turning + 2);
}

// A surface far out, seen from as far: the squared distances of its cells
// overflow from some angles of the eye only.
PanelTexts FarSurface() {
    PanelTexts texts = DefaultPanelTexts();
    texts[Field::RovX] = "10^154+r";
    texts[Field::RovY] = "s";
    texts[Field::RovZ] = "r*s";
    texts[Field::R1] = texts[Field::S1] = "0";
    texts[Field::R2] = texts[Field::S2] = "1";
    texts[Field::Alfa] = "0";
    texts[Field::Beta] = "0";
    texts[Field::D] = "1" + std::string(154, '0');
    return texts;
}

TEST(Turntable, TheFirstFrameThatSaysSomethingEndsItAndIsReportedOnce) {
    struct Case {
        const char* name;
        PanelTexts texts;
        int frame;
        std::string alfa;
        std::vector<std::string> errors, faults;
    };
    PanelTexts badFormula = DefaultPanelTexts();
    badFormula[Field::RovY] = "cos(r";
    PanelTexts badAlfa = DefaultPanelTexts();
    badAlfa[Field::Alfa] = "3O";
    const Case cases[] = {
        {"at 90 degrees", FarSurface(), 1, "90", {}, {"Floating point overflow."}},
        {"a bad formula", badFormula, 0, "30", {"Chybny vyraz"}, {}},
        {"a bad angle", badAlfa, 0, "3O", {"Chybne cislo"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingHost host;
        KeepingWriter writer;
        const TTurntableEnd end = DrawTurntable(c.texts, {}, 4, host, writer);
        EXPECT_EQ(end.Kind, TTurntableEnd::RunStopped);
        EXPECT_EQ(end.Frame, c.frame);
        EXPECT_EQ(end.AlfaText, c.alfa);
        EXPECT_EQ(host.Errors, c.errors);
        EXPECT_EQ(host.Faults, c.faults);
        EXPECT_EQ(writer.Frames.size(), static_cast<std::size_t>(c.frame)) << "the frames before it were written";
    }
}

// The frame's message reaches the host as the run said it: a formula's with
// its place, a fault's with its cause.
TEST(Turntable, AFramesMessageKeepsItsPlaceOrCause) {
    PanelTexts badFormula = DefaultPanelTexts();
    badFormula[Field::RovZ] = "2*sin(s))";
    RecordingHost formula;
    KeepingWriter writer;
    DrawTurntable(badFormula, {}, 4, formula, writer);
    ASSERT_EQ(formula.Places.size(), 1u);
    EXPECT_EQ(formula.Places[0].Formula, Field::RovZ);
    ASSERT_TRUE(formula.Places[0].Spot);

    RecordingHost fault;
    DrawTurntable(FarSurface(), {}, 4, fault, writer);
    EXPECT_EQ(fault.Faults, std::vector<std::string>{"Floating point overflow."});
    ASSERT_EQ(fault.Causes.size(), 1u);
}

TEST(Turntable, AFailedWriteEndsItWithTheReason) {
    RecordingHost host;
    KeepingWriter writer;
    writer.FailAt = 2;
    std::vector<int> progress;
    const TTurntableEnd end =
        DrawTurntable(DefaultPanelTexts(), {}, 9, host, writer, [&](int drawn) { progress.push_back(drawn); });
    EXPECT_EQ(end.Kind, TTurntableEnd::WriteFailed);
    EXPECT_EQ(end.Reason, "the disk is full");
    EXPECT_EQ(writer.Frames.size(), 2u);
    EXPECT_EQ(progress, (std::vector<int>{1, 2}));
}

// --- GIF -------------------------------------------------------------------------

// An animated parameter's frames: frame k at From + k (To - From) /
// (Frames - 1), the way back after with Bounce, neither end twice.
TEST(Animation, TheValuesOfTheFrames) {
    const struct {
        TParameterAnimation Animation;
        std::vector<double> Values;
    } cases[] = {
        {{'t', 0, 2, 5, false}, {0, 0.5, 1, 1.5, 2}},
        {{'t', 0, 2, 5, true}, {0, 0.5, 1, 1.5, 2, 1.5, 1, 0.5}},
        {{'k', 1, -1, 3, true}, {1, 0, -1, 0}},
        {{'t', 0, 1, 2, true}, {0, 1}},
        {{'t', 3, 9, 1, true}, {3}},
        // Formed in extended precision and rounded once, as 0.3 * k / 3.
        {{'t', 0, 0.3, 4, false},
         {0, static_cast<double>(static_cast<long double>(0.3) / 3),
          static_cast<double>(2 * static_cast<long double>(0.3) / 3), 0.3}},
    };
    for (const auto& [animation, values] : cases) {
        SCOPED_TRACE(std::to_string(animation.Frames) + (animation.Bounce ? " bouncing" : ""));
        ASSERT_EQ(animation.TotalFrames(), static_cast<int>(values.size()));
        for (int k = 0; k < animation.TotalFrames(); ++k) EXPECT_EQ(animation.ValueAt(k), values[k]) << k;
    }
}

// Each frame is the single run at its value (and, turning too, at its
// angle), whatever the thread that drew it.
TEST(Animation, EveryFrameIsTheSingleRunAtItsValue) {
    PanelTexts texts = DefaultPanelTexts();
    texts[Field::RovZ] = "t*2*sin(s)";
    texts[Field::RovX] = "sin(r)*(4+k+2*cos(s))";
    TRenderSettings settings;
    settings.Width = 120;
    settings.Height = 100;
    ASSERT_EQ(SetParameter(settings.Parameters, "k", "1"), std::nullopt);
    for (const bool turn : {false, true}) {
        SCOPED_TRACE(turn ? "turning" : "not turning");
        TFramePlan plan;
        plan.Turn = turn;
        plan.Animation = TParameterAnimation{'t', -1, 1, 4, true};
        const int frames = plan.Animation->TotalFrames();
        RecordingHost host;
        KeepingWriter writer;
        const TTurntableEnd end = DrawTurntable(texts, settings, frames, host, writer, {}, plan);
        EXPECT_EQ(end.Kind, TTurntableEnd::Done);
        EXPECT_TRUE(host.Notes.empty()) << host.Notes.front();
        ASSERT_EQ(writer.Frames.size(), 6u);
        for (int k = 0; k < frames; ++k) {
            TRenderSettings single = settings;
            SetParameterValue(single.Parameters, 't', plan.Animation->ValueAt(k));
            PanelTexts at = texts;
            if (turn) {
                at[Field::Alfa] = *TurntableAngleText(texts[Field::Alfa], k, frames);
                at[Field::AlfaLight] = *TurntableAngleText(texts[Field::AlfaLight], k, frames);
            }
            SCOPED_TRACE(k);
            EXPECT_EQ(DifferingPixels(writer.Frames[k], Rendered(at, single)), 0);
        }
        EXPECT_NE(DifferingPixels(writer.Frames[0], writer.Frames[1]), 0);
        if (!turn) {
            EXPECT_EQ(DifferingPixels(writer.Frames[1], writer.Frames[5]), 0) << "the way back";
        }
    }
}

// A frame's message stops the animation there with its value; the notes
// of the letters no frame gives a value are said once.
TEST(Animation, AFramesMessageNamesItsValueAndNotesAreSaidOnce) {
    PanelTexts texts = DefaultPanelTexts();
    texts[Field::RovZ] = "2*sin(s)/(t-0.5)+n";
    TFramePlan plan;
    plan.Turn = false;
    plan.Animation = TParameterAnimation{'t', 0, 1, 3, false};
    RecordingHost host;
    KeepingWriter writer;
    const TTurntableEnd end = DrawTurntable(texts, {}, 3, host, writer, {}, plan);
    EXPECT_EQ(end.Kind, TTurntableEnd::RunStopped);
    EXPECT_EQ(end.Frame, 1);
    EXPECT_EQ(end.ValueText, "0.5");
    EXPECT_EQ(host.Errors, std::vector<std::string>{"Dělení nulou"});
    EXPECT_EQ(host.Notes, std::vector<std::string>{"n is 0 here (no value set)"});
    EXPECT_EQ(writer.Frames.size(), 1u);
}

TEST(Palette, TheNearestEntryIsTheNearestOfAll) {
    std::uint32_t seed = 12345;
    const auto random = [&] { return (seed = seed * 1664525u + 1013904223u) >> 8; };
    std::vector<TRgb> palette;
    for (int i = 0; i < 255; ++i) palette.push_back(random() & 0xFFFFFF);
    palette.push_back(palette[17]);  // a tie: the first of equals
    const TNearestEntry nearest(palette);
    const auto distance = [](TRgb a, TRgb b) {
        int d = 0;
        for (const int shift : {0, 8, 16}) {
            const int e = static_cast<int>(a >> shift & 0xFF) - static_cast<int>(b >> shift & 0xFF);
            d += e * e;
        }
        return d;
    };
    for (int n = 0; n < 3000; ++n) {
        const TRgb colour = n == 0 ? palette[17] : random() & 0xFFFFFF;
        int best = 0;
        for (int i = 1; i < static_cast<int>(palette.size()); ++i)
            if (distance(palette[i], colour) < distance(palette[best], colour)) best = i;
        ASSERT_EQ(nearest(colour), best) << std::hex << colour;
    }
}

// Frames of W x H painted pixel by pixel.
TPixelRows Frame(int W, int H, const std::function<TColor(int x, int y)>& Colour) {
    TPixelRows rows;
    rows.SetSize(W, H);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const TColor c = Colour(x, y);
            std::uint8_t* p = rows.ScanLine(y) + 3 * x;
            p[0] = c.B;
            p[1] = c.G;
            p[2] = c.R;
        }
    return rows;
}

// What a writer of an animation writes, through a temporary file.
template <class Writer>
std::string BytesOf(Writer& Animation) {
    FILE* file = std::tmpfile();
    {
        TByteSink sink(::fileno(file));
        EXPECT_EQ(Animation.WriteTo(sink), std::nullopt);
        EXPECT_TRUE(sink.Flush());
    }
    std::string bytes(static_cast<std::size_t>(std::ftell(file)), '\0');
    std::rewind(file);
    EXPECT_EQ(std::fread(bytes.data(), 1, bytes.size(), file), bytes.size());
    std::fclose(file);
    return bytes;
}

struct GifCase {
    const char* Name;
    std::vector<TPixelRows> Frames;
    int GlobalFrames, OwnFrames, ReducedFrames;
};

constexpr TColor White{255, 255, 255};

// A frame with colour n at its own pixel for each n in [First, First + Count),
// white elsewhere.
TColor Numbered(int x, int y, int W, int First, int Count) {
    const int n = y * W + x;
    if (n >= Count) return White;
    const int c = First + n;
    return {static_cast<std::uint8_t>(c % 251), static_cast<std::uint8_t>(c / 251 % 251), 7};
}

TEST(Gif, FramesOfAtMost256ColoursReadBackExactly) {
    constexpr int W = 40, H = 30;
    std::vector<GifCase> cases;
    {
        // Squares moving over white: few colours, all in the global palette.
        GifCase c{"moving squares", {}, 6, 0, 0};
        for (int k = 0; k < 6; ++k)
            c.Frames.push_back(Frame(W, H, [k](int x, int y) {
                if (x >= 3 * k && x < 3 * k + 8 && y >= 5 && y < 13)
                    return TColor{200, static_cast<std::uint8_t>(20 * k), 30};
                if ((x - 20) * (x - 20) + (y - 20) * (y - 20) < 30 + 10 * k) return TColor{10, 80, 160};
                return White;
            }));
        cases.push_back(std::move(c));
    }
    {
        // A hundred new colours a frame: the global palette is full after
        // two frames, the others have their own.
        GifCase c{"new colours every frame", {}, 2, 3, 0};
        for (int k = 0; k < 5; ++k)
            c.Frames.push_back(Frame(W, H, [k](int x, int y) { return Numbered(x, y, W, 100 * k, 100); }));
        cases.push_back(std::move(c));
    }
    {
        // 256 colours over pixels that stay, with no index left for
        // transparency: the rectangle drawn whole. The global palette keeps
        // the first frame's two colours.
        GifCase c{"256 colours and pixels that stay", {}, 1, 1, 0};
        c.Frames.push_back(Frame(W, H, [](int x, int) { return x < W / 2 ? White : TColor{0, 0, 0}; }));
        c.Frames.push_back(Frame(W, H, [](int x, int y) {
            const bool stays = y % 2 == 1 || y >= 14;
            if (stays) return x < W / 2 ? White : TColor{0, 0, 0};
            const int n = y / 2 * W + x;  // 7 rows of 40: 254 colours, then black and white swapped in
            if (n == 254) return TColor{0, 0, 0};
            if (n == 255) return White;
            return TColor{static_cast<std::uint8_t>(n), 100, 200};
        }));
        cases.push_back(std::move(c));
    }
    {
        // Nothing changes: a frame of one transparent pixel.
        GifCase c{"a frame like the last", {}, 2, 0, 0};
        const auto still = [](int x, int y) { return x == y ? TColor{1, 2, 3} : White; };
        c.Frames.push_back(Frame(W, H, still));
        c.Frames.push_back(Frame(W, H, still));
        cases.push_back(std::move(c));
    }
    for (const TGifEncoder encoder : {TGifEncoder::Own, TGifEncoder::Giflib})
    for (GifCase& c : cases) {
        SCOPED_TRACE(std::string(c.Name) + (encoder == TGifEncoder::Own ? "" : " through giflib"));
        TGifWriter gif(W, H, 40, encoder);
        for (const TPixelRows& frame : c.Frames) ASSERT_EQ(gif.AddFrame(frame), std::nullopt);
        EXPECT_EQ(gif.Counts().GlobalPalette, c.GlobalFrames);
        EXPECT_EQ(gif.Counts().OwnPalette, c.OwnFrames);
        EXPECT_EQ(gif.Counts().Reduced, c.ReducedFrames);
        const auto read = ReadGif(BytesOf(gif));
        ASSERT_TRUE(read);
        ASSERT_EQ(read->Frames.size(), c.Frames.size());
        for (std::size_t k = 0; k < c.Frames.size(); ++k)
            EXPECT_EQ(DifferingPixels(read->Frames[k], PictureOfRows(c.Frames[k])), 0) << "frame " << k;
        EXPECT_EQ(read->Loops, 0) << "loops forever";
        EXPECT_EQ(read->GlobalPalette, c.GlobalFrames > 0);
        EXPECT_EQ(read->OwnPalettes, c.OwnFrames + c.ReducedFrames);
    }
}

TEST(Gif, MoreColoursAreReducedAndWhatFollowsIsExactAgain) {
    constexpr int W = 64, H = 48;
    // 3072 colours in smooth ramps, then a frame of two colours.
    const TPixelRows ramps = Frame(W, H, [](int x, int y) {
        return TColor{static_cast<std::uint8_t>(4 * x), static_cast<std::uint8_t>(5 * y),
                      static_cast<std::uint8_t>(2 * (x + y))};
    });
    const TPixelRows plain = Frame(W, H, [](int x, int y) { return x > y ? White : TColor{90, 40, 10}; });
    TGifWriter gif(W, H, 40);
    for (const TPixelRows* frame : {&ramps, &plain, &ramps}) ASSERT_EQ(gif.AddFrame(*frame), std::nullopt);
    EXPECT_EQ(gif.Counts().Reduced, 2);
    const auto read = ReadGif(BytesOf(gif));
    ASSERT_TRUE(read);
    ASSERT_EQ(read->Frames.size(), 3u);
    for (const int k : {0, 2}) {
        SCOPED_TRACE(k);
        // 255 colours for 3072 spread over a plane: a few levels off.
        EXPECT_GT(DifferingPixels(read->Frames[k], PictureOfRows(ramps)), 0);
        EXPECT_LE(LargestDifference(read->Frames[k], PictureOfRows(ramps)), 16);
        EXPECT_LT(MeanDifference(read->Frames[k], PictureOfRows(ramps)), 4);
    }
    EXPECT_EQ(DifferingPixels(read->Frames[1], PictureOfRows(plain)), 0);
}

// The writer's own file is giflib's byte for byte: the frames of a small
// turntable, reduced, and frames of few colours in the global palette.
TEST(Gif, TheOwnFileIsGiflibsByteForByte) {
    TRenderSettings small;
    small.Width = 160;
    small.Height = 120;
    KeepingWriter kept;
    RecordingHost host;
    ASSERT_EQ(DrawTurntable(DefaultPanelTexts(), small, 6, host, kept).Kind, TTurntableEnd::Done);
    std::vector<TPixelRows> turntable;
    for (const TPicture& p : kept.Frames)
        turntable.push_back(Frame(p.Width, p.Height, [&](int x, int y) {
            const std::uint8_t* q = p.Pixel(x, y);
            return TColor{q[2], q[1], q[0]};
        }));
    std::vector<TPixelRows> few;
    for (int k = 0; k < 4; ++k)
        few.push_back(Frame(33, 21, [k](int x, int) { return (x + k) % 7 < 3 ? TColor{10, 20, 30} : White; }));
    for (const auto* frames : {&turntable, &few}) {
        TGifWriter own(frames->front().Width(), frames->front().Height(), 40, TGifEncoder::Own);
        TGifWriter giflib(frames->front().Width(), frames->front().Height(), 40, TGifEncoder::Giflib);
        for (const TPixelRows& frame : *frames) {
            ASSERT_EQ(own.AddFrame(frame), std::nullopt);
            ASSERT_EQ(giflib.AddFrame(frame), std::nullopt);
        }
        EXPECT_EQ(BytesOf(own), BytesOf(giflib));
    }
}

// The LZW codes read back by giflib's decoder as the indices given: a
// one-frame GIF around them, its palette of 2^MinCodeSize grey entries.
std::vector<std::uint8_t> DecodedIndices(const std::vector<std::uint8_t>& Indices, int W, int H, int MinCodeSize,
                                         int PaletteBits) {
    std::vector<std::uint8_t> file = {'G', 'I', 'F', '8', '9', 'a', static_cast<std::uint8_t>(W),
                                      static_cast<std::uint8_t>(W >> 8), static_cast<std::uint8_t>(H),
                                      static_cast<std::uint8_t>(H >> 8), static_cast<std::uint8_t>(0xF0 | (PaletteBits - 1)),
                                      0, 0};
    for (int i = 0; i < 1 << PaletteBits; ++i) file.insert(file.end(), 3, static_cast<std::uint8_t>(i));
    file.insert(file.end(), {0x2C, 0, 0, 0, 0, static_cast<std::uint8_t>(W), static_cast<std::uint8_t>(W >> 8),
                             static_cast<std::uint8_t>(H), static_cast<std::uint8_t>(H >> 8), 0});
    TGifLzw lzw;
    lzw.Encode(Indices.data(), Indices.size(), MinCodeSize, file);
    file.push_back(0x3B);
    struct TReader {
        const std::vector<std::uint8_t>& Bytes;
        std::size_t At = 0;
        static int Read(GifFileType* File, GifByteType* Out, int Length) {
            auto* self = static_cast<TReader*>(File->UserData);
            const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(Length), self->Bytes.size() - self->At);
            std::memcpy(Out, self->Bytes.data() + self->At, n);
            self->At += n;
            return static_cast<int>(n);
        }
    } reader{file};
    int error = 0;
    GifFileType* gif = DGifOpen(&reader, TReader::Read, &error);
    if (!gif) return {};
    std::vector<std::uint8_t> decoded;
    if (DGifSlurp(gif) == GIF_OK && gif->ImageCount == 1)
        decoded.assign(gif->SavedImages[0].RasterBits, gif->SavedImages[0].RasterBits + W * H);
    DGifCloseFile(gif, &error);
    return decoded;
}

// The writer's own LZW at its edges: one pixel, odd sizes, one colour in
// long runs, all 256 indices, and enough strings to widen the codes to 12
// bits and fill the table of 4096 codes again and again, at each code size.
TEST(Gif, OwnLzwCodesReadBackAsTheIndices) {
    struct Case {
        const char* name;
        int W, H, MinCodeSize;
        std::function<int(int, int)> Index;
    };
    // A well-mixed sequence: few repeats, so the table fills fast.
    const auto mixed = [](int Bits) {
        return [Bits](int x, int y) {
            const std::uint32_t n = static_cast<std::uint32_t>(y * 7919 + x) * 2654435761u;
            return static_cast<int>(n >> (32 - Bits));
        };
    };
    const Case cases[] = {
        {"one pixel", 1, 1, 2, [](int, int) { return 3; }},
        {"one pixel, 8 bits", 1, 1, 8, [](int, int) { return 200; }},
        {"odd size", 17, 13, 3, [](int x, int y) { return (x / 3 + y) % 8; }},
        {"one colour", 301, 199, 8, [](int, int) { return 7; }},
        {"runs of one colour", 250, 120, 8, [](int x, int y) { return (x / 9 + y / 4) % 5; }},
        {"all 256 indices", 256, 40, 8, [](int x, int y) { return (x + 31 * y) % 256; }},
        {"full tables, 2 bits", 400, 300, 2, mixed(2)},
        {"full tables, 4 bits", 300, 200, 4, mixed(4)},
        {"full tables, 8 bits", 300, 200, 8, mixed(8)},
        {"runs and mixed", 320, 240, 8, [&](int x, int y) { return x % 64 < 32 ? 9 : mixed(8)(x, y); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::uint8_t> indices;
        for (int y = 0; y < c.H; ++y)
            for (int x = 0; x < c.W; ++x) indices.push_back(static_cast<std::uint8_t>(c.Index(x, y)));
        EXPECT_EQ(DecodedIndices(indices, c.W, c.H, c.MinCodeSize, std::max(c.MinCodeSize, 1)), indices);
    }
}

// One encoder for several frames keeps nothing of the last frame's strings.
TEST(Gif, OwnLzwStartsEachFrameAfresh) {
    std::vector<std::uint8_t> a(5000), b(5000);
    for (std::size_t i = 0; i < a.size(); ++i) {
        a[i] = static_cast<std::uint8_t>(i * 7 % 13);
        b[i] = static_cast<std::uint8_t>(i * 5 % 11);
    }
    TGifLzw shared;
    std::vector<std::uint8_t> first, again, alone;
    shared.Encode(a.data(), a.size(), 4, first);
    shared.Encode(b.data(), b.size(), 4, again);
    TGifLzw fresh;
    fresh.Encode(b.data(), b.size(), 4, alone);
    EXPECT_EQ(again, alone);
}

TEST(Gif, DelaysAreHundredthsOfASecond) {
    const std::pair<int, int> cases[] = {{1, 10}, {4, 10}, {14, 10}, {15, 20}, {40, 40}, {95, 100}, {65535, 65540}};
    for (const auto& [ms, shown] : cases) {
        SCOPED_TRACE(ms);
        EXPECT_EQ(GifDelay(ms) * 10, shown);
        TGifWriter gif(16, 16, ms);
        ASSERT_EQ(gif.AddFrame(Frame(16, 16, [](int, int) { return White; })), std::nullopt);
        const auto read = ReadGif(BytesOf(gif));
        ASSERT_TRUE(read);
        EXPECT_EQ(read->DelaysMs, std::vector<int>{shown});
    }
}

// --- WebP ------------------------------------------------------------------------

TEST(Webp, FramesReadBackExactlyWhateverTheirColours) {
    constexpr int W = 64, H = 48;
    std::vector<TPixelRows> frames;
    for (int k = 0; k < 4; ++k)
        frames.push_back(Frame(W, H, [k](int x, int y) {
            if ((x - 10 * k) * (x - 10 * k) + (y - 24) * (y - 24) < 100) return TColor{250, 250, 250};
            return TColor{static_cast<std::uint8_t>(4 * x + k), static_cast<std::uint8_t>(5 * y),
                          static_cast<std::uint8_t>(2 * (x + y))};
        }));
    frames.push_back(frames.back());  // shown twice as long: one frame of the file
    // One pixel at odd places, where a frame cannot start.
    for (const auto& [px, py] : {std::pair{37, 21}, std::pair{63, 47}, std::pair{0, 0}}) {
        frames.push_back(frames.back());
        std::uint8_t* p = frames.back().ScanLine(py) + 3 * px;
        p[0] ^= 0x55;
    }
    for (const TWebpEncoder encoder : {TWebpEncoder::Own, TWebpEncoder::AnimEncoder}) {
        SCOPED_TRACE(encoder == TWebpEncoder::Own ? "own" : "WebPAnimEncoder");
        TWebpWriter webp(W, H, 70, WebpEffort, encoder);
        for (const TPixelRows& frame : frames) ASSERT_EQ(webp.AddFrame(frame), std::nullopt);
        const auto read = ReadWebp(BytesOf(webp));
        ASSERT_TRUE(read);
        EXPECT_EQ(read->Loops, 0);
        ASSERT_EQ(read->Frames.size(), 7u);
        EXPECT_EQ(read->DelaysMs, (std::vector<int>{70, 70, 70, 140, 70, 70, 70}));
        for (int k = 0; k < 7; ++k)
            EXPECT_EQ(DifferingPixels(read->Frames[k], PictureOfRows(frames[k + (k >= 4)])), 0) << k;
    }
}

// The frames are encoded on threads of their own: many frames of a larger
// picture, each different, come back in their order.
TEST(Webp, ManyFramesComeBackInOrder) {
    constexpr int W = 96, H = 80, Count = 40;
    std::vector<TPixelRows> frames;
    for (int k = 0; k < Count; ++k)
        frames.push_back(Frame(W, H, [k](int x, int y) {
            return (x + 2 * k) % 24 < 12 ? TColor{static_cast<std::uint8_t>(6 * k), 80, 200}
                                         : TColor{255, static_cast<std::uint8_t>(y * 3), static_cast<std::uint8_t>(k)};
        }));
    TWebpWriter webp(W, H, 40);
    for (const TPixelRows& frame : frames) ASSERT_EQ(webp.AddFrame(frame), std::nullopt);
    const auto read = ReadWebp(BytesOf(webp));
    ASSERT_TRUE(read);
    ASSERT_EQ(read->Frames.size(), static_cast<std::size_t>(Count));
    for (int k = 0; k < Count; ++k) EXPECT_EQ(DifferingPixels(read->Frames[k], PictureOfRows(frames[k])), 0) << k;
}

// What libwebp says when it runs out of memory, in words: its error 1 is
// "out of memory". Told by a child whose address space leaves libwebp too
// little for a frame of 4096 x 4096 (64 MiB of rows held, 64 MiB more for
// libwebp's own copy).
TEST(Webp, RunningOutOfMemoryIsSaidSo) {
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "AddressSanitizer reserves more address space than any limit leaves";
#else
    int pipe[2];
    ASSERT_EQ(::pipe(pipe), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipe[0]);
        TPixelRows frame;
        frame.SetSize(4096, 4096);
        frame.Fill(200, 100, 50);
        TWebpWriter webp(4096, 4096, 40);
        // What the process holds now, and 32 MiB more.
        std::ifstream status("/proc/self/status");
        std::string key;
        rlim_t kib = 0;
        while (status >> key && key != "VmSize:") status.ignore(1 << 10, '\n');
        status >> kib;
        const rlim_t bytes = (kib + 32 * 1024) * 1024;
        const rlimit limit{bytes, bytes};
        ::setrlimit(RLIMIT_AS, &limit);
        const std::string said = webp.AddFrame(frame).value_or("added");
        [[maybe_unused]] const ssize_t n = ::write(pipe[1], said.data(), said.size());
        ::_exit(0);
    }
    ::close(pipe[1]);
    std::string said;
    char buffer[256];
    for (ssize_t n; (n = ::read(pipe[0], buffer, sizeof buffer)) > 0;) said.append(buffer, static_cast<std::size_t>(n));
    ::close(pipe[0]);
    ::waitpid(child, nullptr, 0);
    EXPECT_EQ(said, "out of memory");
#endif
}

}  // namespace
