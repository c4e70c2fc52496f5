// vorlane-render as a whole process: pictures, exit status, messages.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "Examples.h"

namespace fs = std::filesystem;

namespace {

struct Outcome {
    int status = -1;
    std::string out, err;
};

std::string Quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class Render : public ::testing::Test {
protected:
    fs::path Dir;
    void SetUp() override {
        Dir = fs::temp_directory_path() /
              ("vorlane-render-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(Dir);
        fs::create_directories(Dir);
    }
    void TearDown() override { fs::remove_all(Dir); }

    Outcome Run(const std::vector<std::string>& args) {
        std::string cmd = Quote(VORLANE_RENDER);
        for (const auto& a : args) {
            cmd += ' ';
            cmd += Quote(a);
        }
        const fs::path out = Dir / "stdout.txt", err = Dir / "stderr.txt";
        cmd += " 2>" + Quote(err.string()) + " >" + Quote(out.string());
        const int raw = std::system(cmd.c_str());
        Outcome o;
        o.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        o.out = ReadFile(out);
        o.err = ReadFile(err);
        return o;
    }
};

// A binary PPM: the picture as rows of red, green, blue.
struct Picture {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;
    const unsigned char* At(int x, int y) const { return &rgb[(static_cast<std::size_t>(y) * width + x) * 3]; }
};

Picture ReadPpm(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::string magic;
    int maxval = 0;
    Picture pic;
    in >> magic >> pic.width >> pic.height >> maxval;
    in.get();
    pic.rgb.resize(static_cast<std::size_t>(pic.width) * pic.height * 3);
    in.read(reinterpret_cast<char*>(pic.rgb.data()), static_cast<std::streamsize>(pic.rgb.size()));
    EXPECT_EQ(magic, "P6");
    EXPECT_EQ(maxval, 255);
    return pic;
}

TEST_F(Render, DefaultTorusShowsBothFacesAndGreyInsideItsRegion) {
    const fs::path out = Dir / "torus.ppm";
    const Outcome o = Run({"-o", out.string()});
    ASSERT_EQ(o.status, 0) << o.err;
    const Picture pic = ReadPpm(out);
    ASSERT_EQ(pic.width, 500);
    ASSERT_EQ(pic.height, 500);

    int blue = 0, orange = 0, grey = 0, other = 0, minX = 500, maxX = -1, minY = 500, maxY = -1;
    for (int y = 0; y < 500; ++y)
        for (int x = 0; x < 500; ++x) {
            const unsigned char* p = pic.At(x, y);
            const int r = p[0], g = p[1], b = p[2];
            if (r == 255 && g == 255 && b == 255) continue;
            minX = std::min(minX, x), maxX = std::max(maxX, x);
            minY = std::min(minY, y), maxY = std::max(maxY, y);
            if (r == 50 && g == 50 && b == 50) ++grey;
            else if (std::max({r, g, b}) - std::min({r, g, b}) <= 3 && r < 60) continue;  // lit at a grazing angle
            else if (b > r && g > r) ++blue;   // lit front face: light blue
            else if (r > b && g > b) ++orange;  // lit back face: light orange
            else ++other;
        }
    EXPECT_GT(blue, 1000);
    EXPECT_GT(orange, 100);
    EXPECT_GT(grey, 100);
    EXPECT_EQ(other, 0);
    // The torus (outer radius 6) seen from 15 units lies well inside the
    // window of -7..7 around the centre.
    EXPECT_GT(minX, 10);
    EXPECT_LT(maxX, 490);
    EXPECT_GT(minY, 10);
    EXPECT_LT(maxY, 490);
    EXPECT_LT(std::abs((minX + maxX) / 2 - 250), 40);
}

TEST_F(Render, SameBytesOnEveryRunInEveryFormat) {
    const Outcome a = Run({"-o", (Dir / "a.ppm").string()});
    const Outcome b = Run({"--output", (Dir / "b.ppm").string()});
    ASSERT_EQ(a.status, 0);
    ASSERT_EQ(b.status, 0);
    EXPECT_EQ(ReadFile(Dir / "a.ppm"), ReadFile(Dir / "b.ppm"));
    for (const char* name : {"c.png", "c.bmp"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(Run({"-o", (Dir / name).string()}).status, 0);
        EXPECT_GT(fs::file_size(Dir / name), 100u);
    }
}

TEST_F(Render, OptionsTakeTheFieldTexts) {
    // A flat square seen from straight above fills the window's middle.
    const fs::path out = Dir / "square.ppm";
    const Outcome o = Run({"-o", out.string(), "--x", "r", "--y", "s", "--z", "0", "--r1", "-1", "--r2", "1",
                           "--s1", "-1", "--s2", "1", "--beta", "90", "--alpha", "270", "--x1", "-2", "--x2",
                           "2", "--y1", "-2", "--light-beta", "90"});
    ASSERT_EQ(o.status, 0) << o.err;
    const Picture pic = ReadPpm(out);
    const unsigned char* centre = pic.At(250, 250);
    EXPECT_FALSE(centre[0] == 255 && centre[1] == 255 && centre[2] == 255);
    const unsigned char* corner = pic.At(20, 20);
    EXPECT_TRUE(corner[0] == 255 && corner[1] == 255 && corner[2] == 255);
}

TEST_F(Render, AnExampleFillsTheFieldsAndOptionsStillOverrideThem) {
    const TExample& sphere = *FindExample("sphere");
    const std::vector<std::string> typed = {"--x",  sphere.X,  "--y",  sphere.Y,  "--z",  sphere.Z,
                                            "--r1", sphere.R1, "--r2", sphere.R2, "--s1", sphere.S1,
                                            "--s2", sphere.S2, "--x1", sphere.X1, "--x2", sphere.X2,
                                            "--y1", sphere.Y1, "--y2", sphere.Y2};
    const auto render = [&](const char* name, std::vector<std::string> args) {
        args.insert(args.end(), {"-o", (Dir / name).string()});
        const Outcome o = Run(args);
        EXPECT_EQ(o.status, 0) << name << ": " << o.err;
        return ReadFile(Dir / name);
    };
    const std::string example = render("example.ppm", {"--example", "sphere"});
    EXPECT_EQ(ReadPpm(Dir / "example.ppm").width, 500);
    EXPECT_EQ(example, render("typed.ppm", typed));

    std::vector<std::string> flatTyped = typed;
    flatTyped.insert(flatTyped.end(), {"--z", "2*sin(s)"});
    const std::string flat = render("flat.ppm", {"--z", "2*sin(s)", "--example", "sphere"});
    EXPECT_NE(flat, example);
    EXPECT_EQ(flat, render("flat-typed.ppm", flatTyped));
}

TEST_F(Render, ListsEveryExample) {
    const Outcome o = Run({"--list-examples"});
    ASSERT_EQ(o.status, 0) << o.err;
    std::set<std::string> listed;  // the first word of every line
    std::istringstream lines(o.out);
    for (std::string name, rest; lines >> name && std::getline(lines, rest);) listed.insert(name);
    for (const TExample& e : Examples()) {
        SCOPED_TRACE(e.Name);
        EXPECT_EQ(listed.count(e.Name), 1u);
        EXPECT_NE(o.out.find(e.Title), std::string::npos);
    }
}

TEST_F(Render, MessagesFaultsAndUsageHaveTheirStatus) {
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string firstLine;
    };
    const Case cases[] = {
        {{"--y", "cos(r"}, 1, "Chybny vyraz"},
        {{"--z", "ln(s-10)"}, 1, "Nepřípustný argument logaritmu"},
        {{"--r2", "6.28x"}, 1, "Chybne cislo (--r2)"},
        {{"--s1", "6.28"}, 1, "Nepřípustné meze parametrů"},
        {{"--x2", "-7", "--y2", "7"}, 3, "Floating point division by zero."},
        {{"--x", "exp(1000)"}, 3, "Floating point overflow."},
        {{"--bogus", "1"}, 2, ""},
        {{"extra"}, 2, ""},
        {{"--example", "cube"}, 2, "vorlane-render: unknown example cube (see --list-examples)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.front());
        const fs::path out = Dir / "never.png";
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"-o", out.string()});
        const Outcome o = Run(args);
        EXPECT_EQ(o.status, c.status) << o.err;
        if (!c.firstLine.empty()) {
            EXPECT_EQ(o.err.substr(0, o.err.find('\n')), c.firstLine);
        }
        EXPECT_FALSE(fs::exists(out));
    }
    EXPECT_EQ(Run({}).status, 2) << "no output file";
    EXPECT_EQ(Run({"-o", (Dir / "x.gif").string()}).status, 2) << "unknown format";
    EXPECT_EQ(Run({"-o", (Dir / "missing" / "x.png").string()}).status, 4);
}

}  // namespace
