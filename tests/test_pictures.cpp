// Every classic picture, pinned by a digest of its pixel rows. A reference
// PNG of each row lies in tests/pictures/, so a failure can say how many
// pixels moved; the picture drawn is written next to the build to look at.
//
// To regenerate after an intended change: VORLANE_PIN_PICTURES=1 build/tests/test_pictures
// rewrites tests/pictures/*.png and prints the new digest lines; a changed digest needs its reason in the commit.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <string>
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
    {"torus", "torus", {}, 0x6878042eb7a97221},
    {"sphere", "sphere", {}, 0x5229ada8aa825460},
    {"mobius", "mobius", {}, 0x64d73f0b17591258},
    {"klein", "klein", {}, 0x66b9112c9a05c8c6},
    {"helicoid", "helicoid", {}, 0xb4efbae622ecfa04},
    {"enneper", "enneper", {}, 0xff38f86ca11a6800},
    {"dini", "dini", {}, 0x220e3ca01c735ac4},
    {"hyperboloid", "hyperboloid", {}, 0x32e7904a6a9c6989},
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
};

void PrintTo(const Pinned& P, std::ostream* os) { *os << P.Name; }

PanelTexts TextsOf(const Pinned& P) {
    PanelTexts texts = DefaultPanelTexts();
    if (P.Example) ApplyExample(*FindExample(P.Example), texts);
    for (const auto& [field, text] : P.Changes) texts[field] = text;
    return texts;
}

TPicture Render(const Pinned& P) {
    TDraw3D view;
    view.SetViewSize(500, 500);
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

class PinnedPicture : public ::testing::TestWithParam<Pinned> {};

TEST_P(PinnedPicture, IsTheSameToTheLastByte) {
    const Pinned& pinned = GetParam();
    const TPicture drawn = Render(pinned);
    const std::uint64_t digest = Digest(drawn);

    if (std::getenv("VORLANE_PIN_PICTURES")) {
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
    const fs::path drawnPath = dir / (std::string(pinned.Name) + ".png");
    WritePng(drawnPath.string(), drawn);
    const auto reference = ReadPng(ReferenceOf(pinned).string());
    ADD_FAILURE() << "picture \"" << pinned.Name << "\" changed: digest " << Hex(digest) << ", pinned "
                  << Hex(pinned.Digest) << "; "
                  << (reference ? std::to_string(DifferingPixels(drawn, *reference)) : std::string("(no reference)"))
                  << " of " << drawn.Width * drawn.Height << " pixels differ from " << ReferenceOf(pinned)
                  << "; drawn: " << drawnPath;
}

INSTANTIATE_TEST_SUITE_P(Classic, PinnedPicture, ::testing::ValuesIn(Pictures),
                         [](const auto& info) {
                             std::string name = info.param.Name;
                             for (char& c : name)
                                 if (c == '-') c = '_';
                             return name;
                         });

}  // namespace
