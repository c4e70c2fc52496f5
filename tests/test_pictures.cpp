// Every classic picture, pinned by a digest of its pixel rows. A reference
// PNG of each row lies in tests/pictures/, so a failure can say how many
// pixels moved; the picture drawn is written next to the build to look at.
// Each picture is drawn by both painters (TPaintMethod): the run's spans and
// the classic marker method must both give it to the last byte.
//
// To regenerate after an intended change: VORLANE_PIN_PICTURES=1 build/tests/test_pictures
// rewrites tests/pictures/*.png and prints the new digest lines; a changed digest needs its reason in the commit.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <tuple>
#include <utility>

#include "Examples.h"
#include "PictureFiles.h"
#include "RecordingHost.h"
#include "Run.h"

namespace fs = std::filesystem;

namespace {

struct Pinned {
    const char* Name;
    const char* Example;  // the example's texts first, or nullptr for the panel's defaults
    std::initializer_list<std::pair<Field, const char*>> Changes;
    std::uint64_t Digest;
};

const Pinned Pictures[] = {
    {"defaults", nullptr, {}, 0x6878042eb7a97221},
    {"torus", "torus", {}, 0xc176527657c8587b},
    {"sphere", "sphere", {}, 0x841c7f25e20e6111},
    {"mobius", "mobius", {}, 0xe860f94df4ee7e5f},
    {"klein", "klein", {}, 0x7c58469ea1b9b824},
    {"helicoid", "helicoid", {}, 0xc2dd814a9181adac},
    {"enneper", "enneper", {}, 0x3d440939b086d12f},
    {"dini", "dini", {}, 0x8250997ecc9178ef},
    {"hyperboloid", "hyperboloid", {}, 0x6d2c0e16e84e6614},
    // The quarter angles, where the frame's construction meets its edges.
    {"alpha90-beta14", nullptr, {{Field::Alfa, "90"}, {Field::Beta, "14"}}, 0x8dfdc51d13f5ec98},
    {"alpha180-beta14", nullptr, {{Field::Alfa, "180"}, {Field::Beta, "14"}}, 0x8a043a0a5d1fc320},
    {"alpha270-beta14", nullptr, {{Field::Alfa, "270"}, {Field::Beta, "14"}}, 0xa52a8aceb8a50d7c},
    {"alpha360-beta14", nullptr, {{Field::Alfa, "360"}, {Field::Beta, "14"}}, 0x56dece24b6e4a4d1},
    {"alpha90-beta30", nullptr, {{Field::Alfa, "90"}, {Field::Beta, "30"}}, 0x20f6011c9b88d085},
    {"alpha180-beta30", nullptr, {{Field::Alfa, "180"}, {Field::Beta, "30"}}, 0x4718673be01c2542},
    {"alpha270-beta30", nullptr, {{Field::Alfa, "270"}, {Field::Beta, "30"}}, 0x662efc8ae2d7b3b8},
    {"alpha360-beta30", nullptr, {{Field::Alfa, "360"}, {Field::Beta, "30"}}, 0x47a3587bf1397bf5},
    // The frame taken straight from the angles; 750 degrees is two whole turns
    // and 30, so it draws the defaults.
    {"beta-negative", nullptr, {{Field::Beta, "-35"}}, 0x54fc119fee883903},
    {"alpha-above-360", nullptr, {{Field::Alfa, "750"}}, 0x6878042eb7a97221},
    // The eye so close that triangles leave the picture and are not drawn.
    {"eye-close", nullptr, {{Field::D, "8"}}, 0x0006b11460b1283e},
    // Colours at their ends: no light and no ambient term; both clamped at 255.
    {"lighting-zero", nullptr, {{Field::Light, "0"}, {Field::Gloss, "0"}, {Field::Disp, "0"}}, 0xc104d2181f28726a},
    {"lighting-large", nullptr, {{Field::Light, "400"}, {Field::Gloss, "300"}, {Field::Disp, "200"}}, 0x06e0c8109450efe3},
    // Cells in the marker colour: with Disp 254 every unlit cell is grey 254,
    // 254, 254, and its pixels count as outline for the triangles painted
    // over them later. In the Klein bottle with a gain of 0.02 many lit
    // cells come out 254 grey too.
    {"disp-254", nullptr, {{Field::Disp, "254"}}, 0xd91d23eb9a78b3b5},
    {"disp-254-klein", "klein", {{Field::Disp, "254"}, {Field::Light, "-9"}}, 0x4f94e34c81de12c6},
    // A negative power: |LightCos| ^ -0.5, beyond the light term's double path.
    {"shine-negative", nullptr, {{Field::Gloss, "-30"}}, 0x478b8d7141581b4c},
};

void PrintTo(const Pinned& P, std::ostream* os) { *os << P.Name; }

const char* NameOf(TPaintMethod Method) { return Method == TPaintMethod::Spans ? "spans" : "marker"; }

PanelTexts TextsOf(const Pinned& P) {
    PanelTexts texts = DefaultPanelTexts();
    if (P.Example) ApplyExample(*FindExample(P.Example), texts);
    for (const auto& [field, text] : P.Changes) texts[field] = text;
    return texts;
}

TPicture Render(const Pinned& P, TPaintMethod Method) {
    TDraw3D view;
    view.SetViewSize(500, 500);
    view.PaintMethod = Method;
    RecordingHost host;
    Plocha(view, TextsOf(P), host);
    EXPECT_EQ(host.Said(), "") << P.Name;
    return PictureOf(view);
}

fs::path ReferenceOf(const Pinned& P) { return fs::path(VORLANE_SOURCE_DIR) / "tests/pictures" / (std::string(P.Name) + ".png"); }

std::string Hex(std::uint64_t v) {
    char text[19];
    std::snprintf(text, sizeof text, "0x%016llx", static_cast<unsigned long long>(v));
    return text;
}

class PinnedPicture : public ::testing::TestWithParam<std::tuple<Pinned, TPaintMethod>> {};

TEST_P(PinnedPicture, IsTheSameToTheLastByte) {
    const auto& [pinned, method] = GetParam();
    const TPicture drawn = Render(pinned, method);
    const std::uint64_t digest = Digest(drawn);

    if (std::getenv("VORLANE_PIN_PICTURES")) {
        if (method != TPaintMethod::Marker) return;  // the classic painter pins
        ASSERT_TRUE(WritePng(ReferenceOf(pinned).string(), drawn));
        std::printf("    {\"%s\", ... %s},\n", pinned.Name, Hex(digest).c_str());
        return;
    }
    if (digest == pinned.Digest) {
        const auto reference = ReadPng(ReferenceOf(pinned).string());
        ASSERT_TRUE(reference) << "no reference picture " << ReferenceOf(pinned);
        EXPECT_EQ(Digest(*reference), pinned.Digest) << "the reference picture " << ReferenceOf(pinned)
                                                     << " does not match its digest";
        return;
    }
    const fs::path dir = fs::path(VORLANE_BINARY_DIR) / "pictures-drawn";
    fs::create_directories(dir);
    const fs::path drawnPath = dir / (std::string(pinned.Name) + "-" + NameOf(method) + ".png");
    WritePng(drawnPath.string(), drawn);
    const auto reference = ReadPng(ReferenceOf(pinned).string());
    ADD_FAILURE() << "picture \"" << pinned.Name << "\" by the " << NameOf(method) << " painter changed: digest " << Hex(digest) << ", pinned "
                  << Hex(pinned.Digest) << "; "
                  << (reference ? std::to_string(DifferingPixels(drawn, *reference)) : std::string("(no reference)"))
                  << " of " << drawn.Width * drawn.Height << " pixels differ from " << ReferenceOf(pinned)
                  << "; drawn: " << drawnPath;
}

INSTANTIATE_TEST_SUITE_P(Classic, PinnedPicture,
                         ::testing::Combine(::testing::ValuesIn(Pictures),
                                            ::testing::Values(TPaintMethod::Spans, TPaintMethod::Marker)),
                         [](const auto& info) {
                             std::string name = std::string(std::get<0>(info.param).Name) + "_" +
                                                NameOf(std::get<1>(info.param));
                             for (char& c : name)
                                 if (c == '-') c = '_';
                             return name;
                         });

// The pictures in the marker colour do leave MarkerColor pixels behind, so
// the run's painter went over to the marker method on the way; the others
// never need it.
TEST(MarkerColourInARun, TurnsTheRunsPainterToTheMarkerMethod) {
    for (const Pinned& p : Pictures) {
        SCOPED_TRACE(p.Name);
        TDraw3D view;
        view.SetViewSize(500, 500);
        RecordingHost host;
        Plocha(view, TextsOf(p), host);
        const bool marker = std::string(p.Name).starts_with("disp-254");
        EXPECT_EQ(view.Pixels().MarkerFree(), !marker);
    }
}

}  // namespace
