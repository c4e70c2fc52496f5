// vorlane-render as a whole process: pictures, exit status, messages.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "AnimationFiles.h"
#include "Examples.h"
#include "OutputFormat.h"
#include "PictureFiles.h"
#include "SetupFile.h"
#include "Version.h"

namespace fs = std::filesystem;

namespace {

// Holds one finished run: the status as Finish derives it from the wait status, and everything the
// program wrote to standard output and standard error, read back from the files Start redirected
// them to.
struct Outcome {
    // Stays -1 when waitpid reports neither a normal exit nor an end by signal, so no real exit
    // status or 128 + n value can be mistaken for it.
    int status = -1;
    std::string out, err;
};

// Reads the whole file as raw bytes with no newline translation; when the file is missing or
// cannot be opened, the stream reads nothing and the result is the empty string.
std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Gives each test its own folder, named by process id and test name, so runs side by side and
// leftovers of other tests never meet; the optional settings below apply to every later Start
// until the test resets them.
class Render : public ::testing::Test {
protected:
    fs::path Dir;
    void SetUp() override {
        // The process id keeps two test binaries running at once apart, and the test name keeps
        // the tests of one binary apart.
        Dir = fs::temp_directory_path() /
              ("vorlane-render-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Cleared first, because an earlier run that crashed with the same process id and test
        // name could have left files that would upset Names and the file checks.
        fs::remove_all(Dir);
        fs::create_directories(Dir);
    }
    // Removes the pictures, setup files and captured streams together, so nothing a test wrote
    // stays in the temporary directory.
    void TearDown() override { fs::remove_all(Dir); }

    // What the next runs read on standard input, when set.
    std::optional<std::string> Input;
    // The user the next runs run as, when set (the tests must run as root).
    std::optional<uid_t> User;
    // The stack size the next runs start threads with, when set.
    std::optional<rlim_t> StackLimit;

    // Starts vorlane-render with the arguments as bytes, its output streams
    // into files; FileSizeLimit, when given, caps every file it writes.
    pid_t Start(const std::vector<std::string>& args, std::optional<rlim_t> FileSizeLimit = std::nullopt,
                std::optional<rlim_t> AddressSpaceLimit = std::nullopt) {
        // All three stream files sit in Dir itself, which is why Names has to leave exactly these
        // three names out.
        const fs::path out = Dir / "stdout.txt", err = Dir / "stderr.txt", in = Dir / "stdin.txt";
        // Written before the fork, so the child only has to open it; when Input is not set, the
        // child keeps the test's own standard input.
        if (Input) std::ofstream(in, std::ios::binary) << *Input;
        // argv[0] is the program's path; the const_cast only fits execv's signature, and the
        // pointers into args stay valid because the caller's vector outlives the exec.
        std::vector<char*> argv{const_cast<char*>(VORLANE_RENDER)};
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        // execv needs the argument list to end with a null pointer.
        argv.push_back(nullptr);
        const pid_t child = ::fork();
        // In the child: redirect the streams, set the limits, drop to the chosen user, then exec;
        // each failure ends the child with its own status so the parent can tell the cases apart.
        if (child == 0) {
            // O_TRUNC empties whatever an earlier run in the same test left in these files, so
            // Finish reads this run's output only.
            const int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            ::dup2(o, STDOUT_FILENO);
            ::dup2(e, STDERR_FILENO);
            // Standard input is redirected only when Input holds a text; the file was written by
            // the parent just before the fork.
            if (Input) ::dup2(::open(in.c_str(), O_RDONLY), STDIN_FILENO);
            // Resetting SIGXFSZ to its default means a write past the limit would end the process
            // by that signal, so a status of 4 shows the program handled the limit on its own.
            if (FileSizeLimit) {
                // The program must cope with the limit's signal on its own.
                std::signal(SIGXFSZ, SIG_DFL);
                // Soft and hard limits are set alike, so the program cannot raise the soft limit
                // back up.
                const rlimit limit{*FileSizeLimit, *FileSizeLimit};
                ::setrlimit(RLIMIT_FSIZE, &limit);
            }
            // A cap on address space makes large allocations fail, which the memory test uses to
            // check that an oversized grid is refused before drawing starts.
            if (AddressSpaceLimit) {
                const rlimit limit{*AddressSpaceLimit, *AddressSpaceLimit};
                ::setrlimit(RLIMIT_AS, &limit);
            }
            if (StackLimit) {
                const rlimit limit{*StackLimit, *StackLimit};
                // Status 125 tells the thread test that the stack limit could not be raised this
                // far, which it treats as a reason to skip rather than a failure.
                if (::setrlimit(RLIMIT_STACK, &limit) != 0) ::_exit(125);
            }
            // The order matters: the supplementary groups and the group id have to change while
            // the process is still root, because after setuid the other two calls would be
            // refused; any failure gives status 126.
            if (User && (::setgroups(0, nullptr) != 0 || ::setgid(*User) != 0 || ::setuid(*User) != 0)) ::_exit(126);
            ::execv(VORLANE_RENDER, argv.data());
            ::_exit(127);
        }
        // The parent returns at once; the caller has to pass this pid to Finish exactly once,
        // which waits for and reaps the child.
        return child;
    }

    // Waits for the process Start started: its status as a shell gives it
    // (128 + n for an end by signal n) and what it printed.
    Outcome Finish(pid_t Child) {
        int raw = 0;
        ::waitpid(Child, &raw, 0);
        Outcome o;
        // Follows the shell's convention: a normal exit gives its code, and an end by signal n
        // gives 128 + n, so SIGTERM (15) gives 143.
        o.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : WIFSIGNALED(raw) ? 128 + WTERMSIG(raw) : -1;
        // Read only after waitpid returns, so the child has closed both files and every byte it
        // wrote is in them.
        o.out = ReadFile(Dir / "stdout.txt");
        o.err = ReadFile(Dir / "stderr.txt");
        return o;
    }

    // Start and Finish in one blocking call; tests that must act while the program is still
    // running call the two separately.
    Outcome Run(const std::vector<std::string>& args, std::optional<rlim_t> FileSizeLimit = std::nullopt,
                std::optional<rlim_t> AddressSpaceLimit = std::nullopt) {
        return Finish(Start(args, FileSizeLimit, AddressSpaceLimit));
    }

    // The names in the folder besides the output streams' files.
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        // Lists only the top level of Dir; a folder of frames shows up as one name and its
        // contents are not listed.
        for (const auto& e : fs::directory_iterator(Dir)) {
            const std::string name = e.path().filename().string();
            if (name != "stdout.txt" && name != "stderr.txt" && name != "stdin.txt") names.push_back(name);
        }
        // Sorted, so that comparing with an expected vector does not depend on the order the
        // directory yields its entries.
        std::sort(names.begin(), names.end());
        return names;
    }
};

// When the text holds no newline, find gives npos and substr takes the whole text; the newline
// itself is never part of the result.
std::string FirstLine(const std::string& Text) { return Text.substr(0, Text.find('\n')); }

// A binary PPM: the picture as rows of red, green, blue.
struct Picture {
    int width = 0, height = 0;
    // Three bytes for each pixel, row after row from the top, with no padding between rows.
    std::vector<unsigned char> rgb;
    // The index is (y * width + x) * 3, computed in size_t so large pictures cannot overflow an
    // int; for example, with width 500 the pixel (2, 1) starts at byte (500 + 2) * 3 = 1506.
    const unsigned char* At(int x, int y) const { return &rgb[(static_cast<std::size_t>(y) * width + x) * 3]; }
};

// Reads the header with stream extraction, which skips whitespace but does not handle comment
// lines, then reads the pixel bytes in one block.
Picture ReadPpm(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::string magic;
    int maxval = 0;
    Picture pic;
    in >> magic >> pic.width >> pic.height >> maxval;
    // Consumes the single whitespace byte that ends the header in a binary PPM; without it, every
    // pixel would be read one byte late.
    in.get();
    // Sized from the header; when the file is shorter, read stops early and the missing bytes stay
    // zero, so the colour checks fail instead of the test crashing.
    pic.rgb.resize(static_cast<std::size_t>(pic.width) * pic.height * 3);
    in.read(reinterpret_cast<char*>(pic.rgb.data()), static_cast<std::streamsize>(pic.rgb.size()));
    // Checked after reading, so a caller still gets whatever was read, while the header's format
    // and maximum value are reported as failures.
    EXPECT_EQ(magic, "P6");
    EXPECT_EQ(maxval, 255);
    return pic;
}

// Renders the default torus at the default size and sorts every non-white pixel into blue, orange,
// grey or a skipped near-black class, also tracking the box of all painted pixels.
TEST_F(Render, DefaultTorusShowsBothFacesAndGreyInsideItsRegion) {
    const fs::path out = Dir / "torus.ppm";
    const Outcome o = Run({"-o", out.string()});
    ASSERT_EQ(o.status, 0) << o.err;
    const Picture pic = ReadPpm(out);
    ASSERT_EQ(pic.width, 500);
    ASSERT_EQ(pic.height, 500);

    // The bounds start just beyond the picture, so the first painted pixel sets all four at once.
    int blue = 0, orange = 0, grey = 0, other = 0, minX = 500, maxX = -1, minY = 500, maxY = -1;
    for (int y = 0; y < 500; ++y)
        for (int x = 0; x < 500; ++x) {
            const unsigned char* p = pic.At(x, y);
            const int r = p[0], g = p[1], b = p[2];
            // Pure white is taken as background and ignored, both for the counts and for the box.
            if (r == 255 && g == 255 && b == 255) continue;
            // The box takes in every painted pixel, grey and dark ones included, before the colour
            // classes are decided.
            minX = std::min(minX, x), maxX = std::max(maxX, x);
            minY = std::min(minY, y), maxY = std::max(maxY, y);
            // Only this exact grey counts as grey; any other colour with equal channels falls into
            // one of the branches below.
            if (r == 50 && g == 50 && b == 50) ++grey;
            else if (std::max({r, g, b}) - std::min({r, g, b}) <= 3 && r < 60) continue;  // lit at a grazing angle
            else if (b > r && g > r) ++blue;   // lit front face: light blue
            else if (r > b && g > b) ++orange;  // lit back face: light orange
            else ++other;
        }
    // These thresholds only require that each class is clearly present; the exact counts can vary
    // with shading and are not fixed.
    EXPECT_GT(blue, 1000);
    EXPECT_GT(orange, 100);
    EXPECT_GT(grey, 100);
    // Any painted pixel that fits none of the classes fails the test, so no unexpected colour may
    // appear anywhere in the picture.
    EXPECT_EQ(other, 0);
    // The torus (outer radius 6) seen from 15 units lies well inside the
    // window of -7..7 around the centre.
    EXPECT_GT(minX, 10);
    // A margin of more than 10 pixels on each side of the 500-pixel square.
    EXPECT_LT(maxX, 490);
    EXPECT_GT(minY, 10);
    EXPECT_LT(maxY, 490);
    // Integer division: the middle column of the painted box has to lie within 40 pixels of column
    // 250.
    EXPECT_LT(std::abs((minX + maxX) / 2 - 250), 40);
}

// The short and the long spelling of the output option produce byte-identical PPM files, and each
// suffix selects its own writer.
TEST_F(Render, SameBytesOnEveryRunInEveryFormat) {
    const Outcome a = Run({"-o", (Dir / "a.ppm").string()});
    const Outcome b = Run({"--output", (Dir / "b.ppm").string()});
    ASSERT_EQ(a.status, 0);
    ASSERT_EQ(b.status, 0);
    // A byte-for-byte comparison, which also shows that two renders of the same input come out the
    // same.
    EXPECT_EQ(ReadFile(Dir / "a.ppm"), ReadFile(Dir / "b.ppm"));
    for (const char* name : {"c.png", "c.bmp"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(Run({"-o", (Dir / name).string()}).status, 0);
        // PNG and BMP are only checked to exist with more than 100 bytes; their content is not
        // decoded here.
        EXPECT_GT(fs::file_size(Dir / name), 100u);
    }
}

TEST_F(Render, OptionsTakeTheFieldTexts) {
    // A flat square seen from straight above fills the window's middle.
    const fs::path out = Dir / "square.ppm";
    // The plane x = r, y = s, z = 0 over -1..1, inside a window whose left, right and bottom edges
    // are given as -2, 2 and -2, viewed from beta 90 with the light also at beta 90.
    const Outcome o = Run({"-o", out.string(), "--x", "r", "--y", "s", "--z", "0", "--r1", "-1", "--r2", "1",
                           "--s1", "-1", "--s2", "1", "--beta", "90", "--alpha", "270", "--x1", "-2", "--x2",
                           "2", "--y1", "-2", "--light-beta", "90"});
    ASSERT_EQ(o.status, 0) << o.err;
    const Picture pic = ReadPpm(out);
    const unsigned char* centre = pic.At(250, 250);
    // The middle pixel has to be painted, that is, anything other than pure white.
    EXPECT_FALSE(centre[0] == 255 && centre[1] == 255 && centre[2] == 255);
    const unsigned char* corner = pic.At(20, 20);
    // A pixel near the top-left corner lies outside the square and has to stay background.
    EXPECT_TRUE(corner[0] == 255 && corner[1] == 255 && corner[2] == 255);
}

// Checks that --example fills exactly the fields it names, and that a field typed as an option
// wins over the example, whether it comes before or after --example.
TEST_F(Render, AnExampleFillsTheFieldsAndOptionsStillOverrideThem) {
    // Dereferenced without a check, so this relies on an example named sphere being present.
    const TExample& sphere = *FindExample("sphere");
    const std::vector<std::string> typed = {"--x",  sphere.X,  "--y",  sphere.Y,  "--z",  sphere.Z,
                                            "--r1", sphere.R1, "--r2", sphere.R2, "--s1", sphere.S1,
                                            "--s2", sphere.S2, "--x1", sphere.X1, "--x2", sphere.X2,
                                            "--y1", sphere.Y1, "--y2", sphere.Y2};
    // Appends the output option, runs the program and returns the file's bytes; the status is
    // checked with EXPECT, so the byte comparison still runs when it fails.
    const auto render = [&](const char* name, std::vector<std::string> args) {
        args.insert(args.end(), {"-o", (Dir / name).string()});
        const Outcome o = Run(args);
        EXPECT_EQ(o.status, 0) << name << ": " << o.err;
        return ReadFile(Dir / name);
    };
    const std::string example = render("example.ppm", {"--example", "sphere"});
    EXPECT_EQ(ReadPpm(Dir / "example.ppm").width, 500);
    // The example's fields typed out one by one have to give the same bytes as naming the example.
    EXPECT_EQ(example, render("typed.ppm", typed));

    // Here --z appears twice: the sphere's own text first, then 2*sin(s); this run checks that the
    // later value wins.
    std::vector<std::string> flatTyped = typed;
    flatTyped.insert(flatTyped.end(), {"--z", "2*sin(s)"});
    // --z is given before --example and still wins, so an explicit option is never replaced by the
    // example's field.
    const std::string flat = render("flat.ppm", {"--z", "2*sin(s)", "--example", "sphere"});
    EXPECT_NE(flat, example);
    EXPECT_EQ(flat, render("flat-typed.ppm", flatTyped));
}

// Every example has to be listed with its name as the first word of a line and its title somewhere
// in the output.
TEST_F(Render, ListsEveryExample) {
    const Outcome o = Run({"--list-examples"});
    ASSERT_EQ(o.status, 0) << o.err;
    std::set<std::string> listed;  // the first word of every line
    std::istringstream lines(o.out);
    // Reads the first word of each line and then the rest of that line; a line holding only its
    // name still counts, because getline succeeds on an empty remainder.
    for (std::string name, rest; lines >> name && std::getline(lines, rest);) listed.insert(name);
    for (const TExample& e : Examples()) {
        SCOPED_TRACE(e.Name);
        EXPECT_EQ(listed.count(e.Name), 1u);
        EXPECT_NE(o.out.find(e.Title), std::string::npos);
    }
}

// The painted pixels' box: left, right, top, bottom.
std::array<int, 4> PaintedBox(const Picture& Pic) {
    // Starts inverted (left = width, right = -1, top = height, bottom = -1), so a picture with no
    // painted pixel returns a box whose right edge lies left of its left edge.
    std::array<int, 4> box{Pic.width, -1, Pic.height, -1};
    for (int y = 0; y < Pic.height; ++y)
        for (int x = 0; x < Pic.width; ++x) {
            const unsigned char* p = Pic.At(x, y);
            if (p[0] == 255 && p[1] == 255 && p[2] == 255) continue;
            // Widens the box to take in each non-white pixel.
            box = {std::min(box[0], x), std::max(box[1], x), std::min(box[2], y), std::max(box[3], y)};
        }
    return box;
}

// --fit frames the surface as the eye sees it: about 90 % of the picture
// along its tighter side, centred, whatever the window given, at any
// proportion; a setup written with it holds the fitted window.
TEST_F(Render, FitFramesTheSurface) {
    // Formulas typed as options, over r from 0 to 2*pi and s from -0.5 to 0.5; together with a
    // window far from the surface, a wide picture seen from another angle and a tall picture on a
    // finer grid, they vary everything --fit is meant to cope with.
    const std::vector<std::string> mobius = {"--x", "(1+s/2*cos(r/2))*cos(r)", "--y", "(1+s/2*cos(r/2))*sin(r)",
                                             "--z", "s/2*sin(r/2)", "--r2", "2*pi", "--s1", "-0.5", "--s2", "0.5"};
    struct Case {
        std::vector<std::string> args;
        int width, height;
    } cases[] = {
        {mobius, 500, 500},
        {{"--x1", "100", "--x2", "101", "--y1", "5"}, 500, 500},  // a window far from the torus
        {{"--size", "800x300", "--alpha", "70", "--beta", "-20"}, 800, 300},
        {{"--example", "klein", "--size", "300x600", "--grid", "160x40"}, 300, 600},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.args;
        // The first two arguments are enough to tell the four cases apart in a failure message.
        SCOPED_TRACE(args.front() + " " + args[1]);
        args.insert(args.end(), {"--fit", "-o", (Dir / "fit.ppm").string()});
        const Outcome o = Run(args);
        ASSERT_EQ(o.status, 0) << o.err;
        const Picture pic = ReadPpm(Dir / "fit.ppm");
        ASSERT_EQ(pic.width, c.width);
        const auto [left, right, top, bottom] = PaintedBox(pic);
        // The painted share of each side; for example, painted columns 25 to 474 of 500 give 450 /
        // 500 = 0.9.
        const double wide = (right - left + 1.0) / c.width, high = (bottom - top + 1.0) / c.height;
        // The tighter side is the one with the larger share; that share has to be 0.9 within 0.02,
        // whatever the proportions of the picture.
        EXPECT_NEAR(std::max(wide, high), 0.9, 0.02) << wide << " " << high;
        // left + right + 1 equals the width when both margins are equal, as in 25 + 474 + 1 = 500;
        // a difference of up to 6 pixels is allowed.
        EXPECT_LE(std::abs(left + right + 1 - c.width), 6) << left << ".." << right;
        EXPECT_LE(std::abs(top + bottom + 1 - c.height), 6) << top << ".." << bottom;
    }
    // A setup written with --fit holds the fitted window, not the typed --x1 of 100; the expected
    // texts are the window that fitting gives for the default torus.
    const Outcome setup = Run({"--x1", "100", "--fit", "--write-setup", "-"});
    ASSERT_EQ(setup.status, 0) << setup.err;
    EXPECT_NE(setup.out.find("\"EditX1\": \"-7.19\""), std::string::npos) << setup.out;
    EXPECT_NE(setup.out.find("\"EditY2\": \"5.72\""), std::string::npos) << setup.out;
    // Nothing to fit: the run says why, as without --fit.
    const Outcome bad = Run({"--z", "2*sin(s", "--fit", "-o", (Dir / "bad.png").string()});
    EXPECT_EQ(bad.status, 1);
    EXPECT_EQ(FirstLine(bad.err), "Chybny vyraz (--z, at character 6)");
}

// --formulas prints the formula language, sqr flagged as the square.
TEST_F(Render, FormulasPrintsTheLanguage) {
    // Each item has to appear somewhere in the printed language, from the function names to the
    // examples of operators and precedence.
    const Outcome o = Run({"--formulas"});
    ASSERT_EQ(o.status, 0) << o.err;
    for (const char* item : {"sin(x)", "cos(x)", "tan(x)", "arctan(x)", "arcsin(x)", "arccos(x)", "exp(x)", "ln(x)",
                             "sqrt(x)", "abs(x)", "fa(x)", "pi", "k n t x y z", "255", "2^3^2", "r*(-s)", "2*r"})
        EXPECT_NE(o.out.find(item), std::string::npos) << item;
    // The whole sqr line is matched, with its exact spacing, so that the warning that sqr squares
    // its argument cannot be dropped.
    EXPECT_NE(o.out.find("sqr(x)          the SQUARE x*x, not the square root"), std::string::npos) << o.out;
    std::istringstream lines(o.out);
    // Every line is at most 79 characters, so the text fits an 80-column terminal without
    // wrapping.
    for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 79u) << line;
}

// The statuses as the cases show them: 1 for a formula, number or limits message, 2 for a usage
// error, 3 for a floating-point fault and 4 for an output that cannot be written.
TEST_F(Render, MessagesFaultsAndUsageHaveTheirStatus) {
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string firstLine;
    };
    // Each case pairs arguments with the status and the first line of standard error; an empty
    // first line means only the status is checked.
    const Case cases[] = {
        {{"--y", "cos(r"}, 1, "Chybny vyraz (--y, at character 4)"},
        {{"--z", "ln(s-10)"}, 1, "Nepřípustný argument logaritmu (--z, at r = 0, s = 3.14)"},
        {{"--r2", "6.28x"}, 1, "Chybne cislo (--r2)"},
        {{"--x1", "abc", "--disp", "1e309"}, 1, "Chybne cislo (--x1)"},  // reading stops at --x1
        {{"--x1", "1e39", "--x2", "abc"}, 3, "Floating point overflow."},  // an earlier fault comes first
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
        // Every case gets an output option; none of them may create the file.
        args.insert(args.end(), {"-o", out.string()});
        const Outcome o = Run(args);
        EXPECT_EQ(o.status, c.status) << o.err;
        if (!c.firstLine.empty()) {
            EXPECT_EQ(o.err.substr(0, o.err.find('\n')), c.firstLine);
        }
        EXPECT_FALSE(fs::exists(out));
    }
    // With no arguments the output is missing, which is a usage error, as is an unknown suffix; a
    // folder that does not exist gives the write failure status 4 instead.
    EXPECT_EQ(Run({}).status, 2) << "no output file";
    EXPECT_EQ(Run({"-o", (Dir / "x.tiff").string()}).status, 2) << "unknown format";
    EXPECT_EQ(Run({"-o", (Dir / "missing" / "x.png").string()}).status, 4);
}

// A formula's message names its option and where: the character of a
// compilation message, the r and s of an evaluation; a fault's cause, where
// known, follows on a line of its own.
TEST_F(Render, MessagesSayWhereAndFaultsWhy) {
    // Each case gives the arguments, the status and the expected standard error, either all of it
    // or only its first line.
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string err;
    };
    // One r followed by 200 pairs of "+s", far more items than a formula may hold.
    std::string tooLong = "r";  // 401 items: the program is full at the 129th s
    for (int i = 0; i < 200; ++i) tooLong += "+s";
    // The first line names the option and the character, or the r and s where evaluation failed;
    // the line after it, where present, explains the cause and what to do.
    const Case cases[] = {
        {{"--z", "2*s+e"}, 1,
         "Chybny vyraz (--z, at character 5)\nThe formula cannot be read: \"e\" is not a letter of the language, "
         "in --z at character 5. Help → Formulas (F1) or vorlane-render --formulas lists what a formula may hold.\n"},
        {{"--z", "sin(s"}, 1,
         "Chybny vyraz (--z, at character 4)\nThe formula cannot be read: a \"(\" without its partner, in --z at "
         "character 4. Help → Formulas (F1) or vorlane-render --formulas lists what a formula may hold.\n"},
        {{"--y", "2*s+\xC3\xA4"}, 1,  // characters, not bytes
         "Chybny vyraz (--y, at character 5)\nThe formula cannot be read: a character a formula may not hold, in --y "
         "at character 5. Help → Formulas (F1) or vorlane-render --formulas lists what a formula may hold.\n"},
        {{"--x", "r*(1.2.3)"}, 1,
         "Chybne cislo (--x, at character 4)\nA number with more than one decimal point, in --x at character 4. "
         "Write each number with one decimal point at most.\n"},
        {{"--x", tooLong}, 1,
         "Chybny vyraz (--x, at character 257)\nThe formula cannot be read: it is too long: more than 255 items, in "
         "--x at character 257. Help → Formulas (F1) or vorlane-render --formulas lists what a formula may hold.\n"},
        {{"--y="}, 1, "Chybny vyraz (--y, empty)\nThe formula is empty, in --y. Help → Formulas (F1) or vorlane-render --formulas lists what a formula may hold.\n"},
        {{"--x1", "seven"}, 1,
         "Chybne cislo (--x1)\nNot a number, in --x1. Type a number such as 6.28 or a constant formula such as "
         "2*pi.\n"},
        {{"--z", "ln(s-4)"}, 1,
         "Nepřípustný argument logaritmu (--z, at r = 0, s = 3.14)\nLogarithm of a number that is not above 0, in "
         "--z at r = 0, s = 3.14. Choose limits where the formula is defined, or Undefined Points → Leave Out Their Cells (--undefined skip).\n"},
        {{"--z", "sqrt(s-4)"}, 1,
         "Záporný argument odmocniny (--z, at r = 0, s = 3.14)\nSquare root of a negative number, in --z at r = 0, "
         "s = 3.14. Choose limits where the formula is defined, or Undefined Points → Leave Out Their Cells (--undefined skip).\n"},
        // The text is at fault, not a point: a value with no operator before it.
        {{"--z", "2r"}, 1,
         "Chybný výraz (--z, at character 2)\nThe formula does not give one value: a value follows another with no "
         "operator between them (2r, pi2), or an operator lacks its operand, in --z at character 2. Write the "
         "operator: 2*r, not 2r.\n"},
        {{"--y", "pi2"}, 1, "Chybný výraz (--y, at character 3)\n"},
        {{"--y", "sin(r)cos(s)"}, 1, "Chybný výraz (--y, at character 7)\n"},
        {{"--x", "r+"}, 1, "Chybný výraz (--x, at character 2)\n"},
        {{"--x", "()"}, 1, "Chybný výraz (--x, at character 1)\n"},
        {{"--r1", "2", "--r2", "2"}, 1,
         "Nepřípustné meze parametrů\nThe limits of r and s give no grid: a lower limit equals its upper limit, or "
         "the steps are too small for the limits. Give each parameter two different limits, not too close for their "
         "size.\n"},
        {{"--x2", "-7"}, 3, "Floating point division by zero.\nThe window has no width: --x1 equals --x2.\n"},
        {{"--distance", "1e400"}, 3,
         "Floating point overflow.\n--distance is too large: numbers are taken below about 1.8e308.\n"},
        {{"--x", "exp(1000)"}, 3, "Floating point overflow.\nIt arose in --x at r = 0, s = 3.14.\n"},
        // The colour formula, evaluated at each cell's centre.
        {{"--color-by", "sin(s"}, 1,
         "Chybny vyraz (--color-by c(r,s), at character 4)\nThe formula cannot be read: a \"(\" without its partner, "
         "in c(r,s) at character 4. Help → Formulas (F1) or vorlane-render --formulas lists what a formula may "
         "hold.\n"},
        {{"--color-by", "ln(s-4)"}, 1,
         "Nepřípustný argument logaritmu (--color-by c(r,s), at r = 0.03925, s = 3.2185)\nLogarithm of a number that "
         "is not above 0, in c(r,s) at r = 0.03925, s = 3.2185. Choose limits where the formula is defined, or "
         "Undefined Points → Leave Out Their Cells (--undefined skip).\n"},
        {{"--color-by", "2r"}, 1, "Chybný výraz (--color-by c(r,s), at character 2)\n"},
        {{"--color-by", "exp(1000)"}, 3, "Floating point overflow.\nIt arose in c(r,s) at r = 0.03925, s = 3.2185.\n"},
    };
    // -o never.png is added to each case, so every run aims at the same output file.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.front());
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"-o", (Dir / "never.png").string()});
        const Outcome o = Run(args);
        // The status is checked with EXPECT, so the text comparison below still runs when the
        // status is wrong.
        EXPECT_EQ(o.status, c.status);
        // A case of one line checks the first only.
        EXPECT_EQ(c.err.find('\n') + 1 == c.err.size() ? FirstLine(o.err) + "\n" : o.err, c.err);
    }
}

// The number options take constant formulas as the panel's fields do.
TEST_F(Render, NumberOptionsTakeConstantFormulas) {
    // The constant formulas and their decimal values have to give the same bytes, which shows that
    // number options are evaluated as formulas.
    const fs::path a = Dir / "a.ppm", b = Dir / "b.ppm";
    ASSERT_EQ(Run({"--r2", "2*pi", "--alpha", "pi*10", "-o", a.string()}).status, 0);
    ASSERT_EQ(Run({"--r2", "6.283185307179586", "--alpha", "31.41592653589793", "-o", b.string()}).status, 0);
    EXPECT_EQ(ReadFile(a), ReadFile(b));
    // 2*r depends on a surface parameter, so it is not a constant and is refused as a number.
    EXPECT_EQ(FirstLine(Run({"--r2", "2*r", "-o", a.string()}).err) + "\n", "Chybne cislo (--r2)\n");
}

// An empty value given as "--y2=" and as a separate empty argument have to be treated alike.
TEST_F(Render, AnEmptyOptionIsAnEmptyText) {
    // Both spellings are checked with the same full standard error, the explanatory second line
    // included.
    for (const std::vector<std::string>& args : {std::vector<std::string>{"--y2="}, {"--y2", ""}}) {
        SCOPED_TRACE(args.front());
        std::vector<std::string> all = args;
        all.insert(all.end(), {"-o", (Dir / "never.png").string()});
        const Outcome o = Run(all);
        EXPECT_EQ(o.status, 1);
        EXPECT_EQ(o.err, "Chybne cislo (--y2)\nNot a number, in --y2. Type a number such as 6.28 or a constant formula "
                         "such as 2*pi.\n");
    }
}

// The bytes on standard output have to equal the file written in the same format, for each format
// that can go to standard output.
TEST_F(Render, StandardOutputTakesThePictureInTheFormatAsked) {
    for (const char* format : {"png", "bmp", "ppm"}) {
        SCOPED_TRACE(format);
        const fs::path file = Dir / (std::string("file.") + format);
        ASSERT_EQ(Run({"--example", "mobius", "-o", file.string()}).status, 0);
        const Outcome o = Run({"--example", "mobius", "-o", "-", "--format", format});
        EXPECT_EQ(o.status, 0) << o.err;
        // The file was written by a run with the same example, so equal bytes also show that
        // rendering is deterministic.
        EXPECT_TRUE(o.out == ReadFile(file));
    }
    // With "-" and no --format, the output is PNG, matching the file.png written in the loop
    // above.
    const Outcome png = Run({"--example", "mobius", "-o", "-"});
    EXPECT_EQ(png.status, 0);
    EXPECT_TRUE(png.out == ReadFile(Dir / "file.png")) << "PNG when no format is given";

    // --format names the format of a name without a suffix, and must agree with one that has it.
    EXPECT_EQ(Run({"-o", (Dir / "picture").string(), "--format", "BMP"}).status, 0);
    // A BMP file starts with the two bytes "BM", so the suffix-less name got the format that
    // --format named, given in capitals.
    EXPECT_EQ(ReadFile(Dir / "picture").substr(0, 2), "BM");
    // A suffix and a --format that disagree are a usage error, as is an unknown format for
    // standard output.
    EXPECT_EQ(Run({"-o", (Dir / "x.bmp").string(), "--format", "png"}).status, 2);
    EXPECT_EQ(Run({"-o", "-", "--format", "tiff"}).status, 2);
}

// --version prints exactly one line: the program name, the version from Version.h and a newline.
TEST_F(Render, VersionIsTheProjects) {
    const Outcome o = Run({"--version"});
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.out, std::string("vorlane-render ") + VorlaneVersion + "\n");
    // The version text is also required to contain " 1.", that is, a version number that starts
    // with 1 after the space.
    EXPECT_NE(o.out.find(" 1."), std::string::npos);
}

TEST_F(Render, FileNamesAreBytesAndEchoedTextsAreEscaped) {
    // The name is written as raw bytes; Names has to return it unchanged, so the program must not
    // convert or replace those bytes.
    const std::string name = "\xff\xfe picture.ppm";  // not UTF-8
    ASSERT_EQ(Run({"-o", (Dir / name).string()}).status, 0);
    EXPECT_EQ(Names(), std::vector<std::string>{name});

    // Texts echoed in messages show control characters and bytes that are not UTF-8 as backslash
    // escapes, such as \x1b, \n, \r, \t and \xff, so they cannot act on the terminal.
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"--example", "cu\x1b[2Jbe\nx"}, "vorlane-render: unknown example cu\\x1b[2Jbe\\nx (see --list-examples)"},
        {{"--format", "p\rng"}, "vorlane-render: unknown format p\\rng (" + std::string(OutputFormatNames()) + ")"},
        {{"-o", (Dir / "missing" / "a\tb\xff.png").string()},
         "vorlane-render: cannot write " + (Dir / "missing").string() + "/a\\tb\\xff.png: " + std::strerror(ENOENT)},
    };
    for (const auto& [args, line] : cases) {
        SCOPED_TRACE(line);
        std::vector<std::string> all = args;
        // The -o case already names its output, so only the others get the default one.
        if (all.front() != "-o") all.insert(all.end(), {"-o", (Dir / "never.png").string()});
        const Outcome o = Run(all);
        EXPECT_NE(o.status, 0);
        // Only the first line is compared; any status other than 0 is accepted.
        EXPECT_EQ(FirstLine(o.err), line);
    }
}

// A full disk, here a file size limit: exit 4 with the system's reason, the
// old picture untouched, no temporary file left behind.
TEST_F(Render, AWriteCutShortLeavesTheOldFileAndExits4) {
    // Each format is written over an old file under a file size limit of 12 KiB, which cuts the
    // write short.
    for (const char* name : {"old.png", "old.bmp", "old.ppm"}) {
        SCOPED_TRACE(name);
        const fs::path path = Dir / name;
        std::ofstream(path) << "an older picture";
        // The limit is 12 * 1024 bytes; each picture needs more than that, so the write fails part
        // way through.
        const Outcome o = Run({"-o", path.string()}, 12 * 1024);
        EXPECT_EQ(o.status, 4);
        // The message names the target and the system's reason, EFBIG, and nothing follows it.
        EXPECT_EQ(o.err, "vorlane-render: cannot write " + path.string() + ": " + std::strerror(EFBIG) + "\n");
        EXPECT_EQ(ReadFile(path), "an older picture");
        // Only the old file is left, so the program wrote to a temporary and removed it after the
        // failure.
        EXPECT_EQ(Names(), std::vector<std::string>{name});
        // Removed so that the next format starts from an empty folder again.
        fs::remove(path);
    }
    // Every write to /dev/full fails with ENOSPC; the format is given because the name has no
    // suffix.
    const Outcome full = Run({"-o", "/dev/full", "--format", "png"});
    EXPECT_EQ(full.status, 4);
    EXPECT_EQ(full.err, std::string("vorlane-render: cannot write /dev/full: ") + std::strerror(ENOSPC) + "\n");
}

// A named pipe given as -o has to receive the picture directly, and must still be a pipe
// afterwards rather than a file renamed over it.
TEST_F(Render, AFifoIsWrittenDirectly) {
    const fs::path fifo = Dir / "pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::string received;
    // Opening a pipe for reading blocks until a writer opens it, so the reader runs on its own
    // thread, started before the program runs.
    std::thread reader([&] { received = ReadFile(fifo); });
    const Outcome o = Run({"-o", fifo.string(), "--format", "ppm"});
    // The join returns once the program has closed the pipe and the reader has seen end of file.
    reader.join();
    EXPECT_EQ(o.status, 0) << o.err;
    // Had the program written a temporary and renamed it over the path, a regular file would stand
    // there now.
    EXPECT_TRUE(fs::is_fifo(fifo));
    ASSERT_EQ(Run({"-o", (Dir / "file.ppm").string()}).status, 0);
    // The bytes read from the pipe have to equal an ordinary file written with the same options.
    EXPECT_TRUE(received == ReadFile(Dir / "file.ppm"));
}

// A setup file written from a run has to give that run's picture again; options given beside
// --setup override the file's values.
TEST_F(Render, ASetupFileGivesTheTextsOfTheRunItWasWrittenFrom) {
    const fs::path setup = Dir / "klein.json";
    const Outcome written = Run({"--example", "klein", "--x1", "-3", "--alpha", "40", "--write-setup", setup.string()});
    ASSERT_EQ(written.status, 0) << written.err;
    // Writing the setup to standard output gives exactly the bytes written to the file.
    EXPECT_EQ(Run({"--example", "klein", "--x1", "-3", "--alpha", "40", "--write-setup", "-"}).out, ReadFile(setup));

    const auto picture = [&](const char* name, std::vector<std::string> args) {
        args.insert(args.end(), {"-o", (Dir / name).string()});
        const Outcome o = Run(args);
        EXPECT_EQ(o.status, 0) << name << ": " << o.err;
        return ReadFile(Dir / name);
    };
    // The file alone, without --example or the other options, has to give the same picture as the
    // options it was written from.
    const std::string fromSetup = picture("a.ppm", {"--setup", setup.string()});
    EXPECT_EQ(fromSetup, picture("b.ppm", {"--example", "klein", "--x1", "-3", "--alpha", "40"}));
    // The example alone gives a different picture, so the setup must have carried the changed
    // window and angle.
    EXPECT_NE(fromSetup, picture("c.ppm", {"--example", "klein"}));
    // Options beside it override it.
    EXPECT_EQ(picture("d.ppm", {"--setup", setup.string(), "--beta", "10"}),
              picture("e.ppm", {"--example", "klein", "--x1", "-3", "--alpha", "40", "--beta", "10"}));
}

// The colouring goes into a setup file where it is not the classic one,
// and comes back from it.
TEST_F(Render, ASetupFileKeepsTheColouring) {
    // The non-classic colouring options; on the next lines, the CSS colour name tomato has to be
    // written as its hexadecimal code.
    const std::vector<std::string> coloring = {"--color-by", "sin(r)*s", "--colormap", "magma", "--color-range",
                                               "-1,2.5", "--shade", "off", "--front-color", "tomato"};
    std::vector<std::string> write = coloring;
    write.insert(write.end(), {"--write-setup", "-"});
    const Outcome written = Run(write);
    ASSERT_EQ(written.status, 0) << written.err;
    // The colour name is stored as its #RRGGBB form, while the other values are kept as typed.
    for (const char* line : {"\"color-by\": \"sin(r)*s\"", "\"colormap\": \"magma\"", "\"color-range\": \"-1,2.5\"",
                             "\"shade\": \"off\"", "\"front-color\": \"#FF6347\""})
        EXPECT_NE(written.out.find(line), std::string::npos) << line;
    // The back colour was left unchanged, so no key for it is written.
    EXPECT_EQ(written.out.find("back-color"), std::string::npos) << "the classic back colour is not written";
    // A run with no colouring options writes no key containing "color" at all.
    EXPECT_EQ(Run({"--write-setup", "-"}).out.find("color"), std::string::npos) << "nor a classic colouring";

    std::ofstream(Dir / "colour.json") << written.out;
    std::vector<std::string> direct = coloring;
    direct.insert(direct.end(), {"-o", (Dir / "direct.ppm").string()});
    ASSERT_EQ(Run(direct).status, 0);
    ASSERT_EQ(Run({"--setup", (Dir / "colour.json").string(), "-o", (Dir / "setup.ppm").string()}).status, 0);
    // The picture drawn from the setup file has to equal the one drawn from the options.
    EXPECT_EQ(ReadFile(Dir / "setup.ppm"), ReadFile(Dir / "direct.ppm"));
    ASSERT_EQ(Run({"-o", (Dir / "classic.ppm").string()}).status, 0);
    // It also differs from the classic picture, so the colouring really took effect.
    EXPECT_NE(ReadFile(Dir / "setup.ppm"), ReadFile(Dir / "classic.ppm"));
}

// The look goes into a setup file where it is not the default, comes back
// from it, and draws what the options draw.
TEST_F(Render, ASetupFileKeepsTheLook) {
    // The non-default look options; navy is a CSS colour name, written as its hexadecimal code.
    const std::vector<std::string> look = {"--mesh-lines", "12,5", "--mesh-color", "navy", "--style", "lines",
                                           "--depth", "exact"};
    std::vector<std::string> write = look;
    write.insert(write.end(), {"--write-setup", "-"});
    const Outcome written = Run(write);
    ASSERT_EQ(written.status, 0) << written.err;
    // The given look is written, with the colour name as #000080.
    for (const char* line : {"\"mesh-lines\": \"12,5\"", "\"mesh-color\": \"#000080\"", "\"style\": \"lines\""})
        EXPECT_NE(written.out.find(line), std::string::npos) << line;
    // Keys left at their defaults are not written at all.
    for (const char* key : {"mesh-width", "shading", "opacity"})
        EXPECT_EQ(written.out.find(key), std::string::npos) << key << " is the default";
    std::ofstream(Dir / "look.json") << written.out;
    std::vector<std::string> direct = look;
    direct.insert(direct.end(), {"-o", (Dir / "direct.ppm").string()});
    ASSERT_EQ(Run(direct).status, 0);
    ASSERT_EQ(Run({"--setup", (Dir / "look.json").string(), "-o", (Dir / "setup.ppm").string()}).status, 0);
    EXPECT_EQ(ReadFile(Dir / "setup.ppm"), ReadFile(Dir / "direct.ppm"));
    ASSERT_EQ(Run({"--depth", "exact", "-o", (Dir / "surface.ppm").string()}).status, 0);
    // Mesh lines drawn in the lines style change the picture compared with exact depth alone.
    EXPECT_NE(ReadFile(Dir / "setup.ppm"), ReadFile(Dir / "surface.ppm"));
    // What is not drawn yet is the run's message, status 1.
    const Outcome smooth = Run({"--depth", "exact", "--shading", "smooth", "-o", (Dir / "never.png").string()});
    // An option combination the renderer cannot draw yet is a message with status 1, and no output
    // is written.
    EXPECT_EQ(smooth.status, 1);
    EXPECT_EQ(FirstLine(smooth.err), "Smooth shading is not drawn yet: choose flat shading");
    EXPECT_FALSE(fs::exists(Dir / "never.png"));
}

// The top edge follows the other three unless the last source that touched
// the window gave it.
TEST_F(Render, TheTopEdgeIsDerivedUnlessTheLastSourceOfTheWindowGaveIt) {
    // Each file sets one field of the window: one the left edge, the other the top edge.
    std::ofstream(Dir / "x1.json") << R"({"EditX1": "-14"})";
    std::ofstream(Dir / "y2.json") << R"({"EditY2": "9"})";
    const std::string x1 = (Dir / "x1.json").string(), y2 = (Dir / "y2.json").string();
    // The top edge follows x2 - x1 + y1 unless the last source that touched the window gave it;
    // with no options this is 7 - (-7) + (-7) = 7.00.
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{}, "7.00"},
        {{"--example", "sphere"}, FindExample("sphere")->Y2},
        {{"--example", "sphere", "--x2", "3"}, "3.00"},  // 3 - (-6.48) + (-6.48)
        {{"--setup", x1}, "14.00"},
        {{"--example", "sphere", "--setup", x1}, "14.00"},  // 6.48 - (-14) + (-6.48)
        {{"--example", "sphere", "--setup", y2}, "9"},
        {{"--setup", y2, "--x1", "-14"}, "14.00"},
        {{"--setup", y2, "--y2", "5"}, "5"},
    };
    // Each case's setup is written to standard output, read back with the library's own reader,
    // and checked for its top edge.
    for (const auto& [args, expected] : cases) {
        std::vector<std::string> all = args;
        all.insert(all.end(), {"--write-setup", "-"});
        SCOPED_TRACE(::testing::PrintToString(all));
        const Outcome o = Run(all);
        ASSERT_EQ(o.status, 0) << o.err;
        // nullopt from ReadSetupText means the text parsed with no error.
        TSetup setup;
        ASSERT_EQ(ReadSetupText(o.out, "-", setup), std::nullopt);
        // Every field has to have a text, the derived top edge included.
        for (const auto& text : setup.Fields) EXPECT_TRUE(text) << "every key written";
        // A derived top edge is written with two decimals, while one that was given keeps its text
        // as typed, as the cases "9" and "5" show.
        EXPECT_EQ(setup.Fields[IndexOf(Field::Y2)], expected);
    }
}

// Each bad file has to give status 2 and exactly one line naming the file and, where the fault has
// one, the line it was found on.
TEST_F(Render, BadSetupFilesAreUsageErrorsWithFileAndLine) {
    // The NUL case is built with an explicit length of 17, so the byte after "{}" and the text
    // after it are kept; a view built from the literal alone would stop at the NUL.
    const std::pair<const char*, std::string_view> files[] = {
        {"unknown.json", "{\n  \"EditX1\": \"1\",\n  \"EditFoo\": \"2\"\n}"},
        {"number.json", "{\n\n  \"EditD\": 15\n}"},
        {"broken.json", "{\"EditX1\": \"1\",\n}"},
        {"overflow.json", "{\"EditX1\": 1e999}"},
        {"nul.json", std::string_view("{}\0{\"EditX1\":\"-7\"}", 17)},
    };
    for (const auto& [name, text] : files) std::ofstream(Dir / name, std::ios::binary) << text;
    // A named pipe with no writer, which a reader that opens it would wait on indefinitely.
    ASSERT_EQ(::mkfifo((Dir / "pipe.json").c_str(), 0600), 0);
    // The folder with a trailing slash, so the expected messages can be built by plain
    // concatenation.
    const std::string d = Dir.string() + "/";
    const std::pair<std::string, std::string> cases[] = {
        {"unknown.json", d + "unknown.json:3: unknown key \"EditFoo\""},
        {"number.json", d + "number.json:3: the value of \"EditD\" is a number, not a string"},
        {"broken.json", d + "broken.json:2: syntax error while parsing object key - unexpected '}'; expected string literal"},
        {"missing.json", d + "missing.json: " + std::strerror(ENOENT)},
        {"overflow.json", d + "overflow.json:1: number overflow parsing '1e999'"},
        {"nul.json", d + "nul.json:1: a NUL byte, which a setup file cannot hold"},
        {"pipe.json", d + "pipe.json: a named pipe, not a setup file"},
    };
    for (const auto& [name, message] : cases) {
        SCOPED_TRACE(name);
        // A reader that would wait for the pipe's writer is let go after a while.
        std::thread writer;
        // Set by the main thread once the run has ended, so the writer thread stops waiting early.
        std::atomic<bool> ended = false;
        // Only the pipe case needs a thread; for the other cases writer stays empty and is not
        // joined.
        if (name == "pipe.json")
            writer = std::thread([&] {
                // Waits up to 5 seconds (500 steps of 10 ms), or less if the run ends first.
                for (int i = 0; i < 500 && !ended; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
                // A non-blocking open for writing succeeds only while a reader has the pipe open;
                // opening and then closing it gives such a reader end of file, releasing it.
                if (const int fd = ::open((Dir / "pipe.json").c_str(), O_WRONLY | O_NONBLOCK); fd >= 0) ::close(fd);
            });
        // The program must recognise the pipe and refuse it with its own message rather than
        // reading from it.
        const Outcome o = Run({"--setup", d + name, "-o", d + "never.png"});
        // Set right after the run, so a writer thread that is still waiting stops within one step.
        ended = true;
        if (writer.joinable()) writer.join();
        // The full standard error is compared, so each fault has to be exactly one line.
        EXPECT_EQ(o.status, 2);
        EXPECT_EQ(o.err, "vorlane-render: " + message + "\n");
        EXPECT_FALSE(fs::exists(Dir / "never.png"));
    }
    // --write-setup together with a picture output is a usage error.
    EXPECT_EQ(Run({"--write-setup", d + "s.json", "-o", d + "x.png"}).status, 2) << "either a setup or a picture";
    // The byte \xff in a formula cannot be written as JSON text, which holds UTF-8 only; this
    // gives the write status 4.
    EXPECT_EQ(Run({"--x", "sin(r)\xff", "--write-setup", d + "s.json"}).status, 4) << "JSON holds UTF-8 only";
    // No setup file remains after either refusal.
    EXPECT_FALSE(fs::exists(Dir / "s.json"));
}

// "--setup -" reads standard input, as "--write-setup -" writes standard output.
TEST_F(Render, ASetupFromStandardInput) {
    // The setup text is given on standard input; the keys name a formula field and the picture
    // size.
    Input = "{\"EditRovZ\": \"sin(s)\", \"size\": \"120x90\"}";
    const Outcome piped = Run({"--setup", "-", "-o", (Dir / "piped.png").string()});
    ASSERT_EQ(piped.status, 0) << piped.err;
    // Reset, so the typed run below inherits the test's own standard input.
    Input.reset();
    ASSERT_EQ(Run({"--z", "sin(s)", "--size", "120x90", "-o", (Dir / "typed.png").string()}).status, 0);
    EXPECT_TRUE(ReadFile(Dir / "piped.png") == ReadFile(Dir / "typed.png"));

    // A number where a string is expected; the number sits on the file's second line.
    Input = "{\n\"EditD\": 15\n}";
    const Outcome bad = Run({"--setup", "-", "-o", (Dir / "never.png").string()});
    EXPECT_EQ(bad.status, 2);
    // Standard input has no file name, so the message names it as "standard input", followed by
    // the line.
    EXPECT_EQ(bad.err, "vorlane-render: standard input:2: the value of \"EditD\" is a number, not a string\n");
    EXPECT_FALSE(fs::exists(Dir / "never.png"));
}

// A setup file named as a picture, a vector picture, a mesh or an animation
// is a slip for -o: refused, nothing written.
TEST_F(Render, ASetupFileIsNotWrittenUnderAnOutputsName) {
    // Suffixes of pictures, vector pictures, meshes and animations are refused in any letter case,
    // as "a.BMP" shows.
    for (const char* name : {"a.png", "a.BMP", "a.svg", "a.pdf", "a.stl", "a.obj", "a.ply", "a.gif", "a.webp"}) {
        SCOPED_TRACE(name);
        // With only --write-setup, the setup would go to this name; the program must refuse it
        // instead.
        const Outcome o = Run({"--write-setup", (Dir / name).string()});
        EXPECT_EQ(o.status, 2);
        EXPECT_NE(o.err.find("--write-setup writes a JSON setup file"), std::string::npos) << o.err;
        EXPECT_NE(o.err.find("(-o writes that)"), std::string::npos) << o.err;
        EXPECT_EQ(Names(), std::vector<std::string>{});
    }
    // A name with no suffix, or with .json as its last suffix, is accepted even when an output
    // suffix comes before it.
    for (const char* name : {"a.json", "setup", "a.png.json"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(Run({"--write-setup", (Dir / name).string()}).status, 0);
        EXPECT_TRUE(fs::exists(Dir / name));
    }
}

// A usage error is its message and one line naming --help, not the whole help.
TEST_F(Render, AUsageErrorIsOneLineAndAPointerToTheHelp) {
    // The pointer to the help that has to follow the message.
    const std::string help = "Try 'vorlane-render --help' for more information.\n";
    // Unknown options, extra arguments, a missing output, an unknown suffix and values out of
    // range are all usage errors.
    const std::vector<std::string> cases[] = {
        {"--bogus", "1"}, {"extra", "-o", "x.png"}, {}, {"-o", "x.tiff"}, {"--size", "0x0", "-o", "x.png"},
        {"--mesh-size", "5", "-o", "x.png"}, {"--turntable", "0", "-o", "x.gif"}, {"--example", "cube", "-o", "x.png"},
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(args.empty() ? "no arguments" : args.front());
        const Outcome o = Run(args);
        EXPECT_EQ(o.status, 2);
        // The message itself is one line starting with the program's name.
        ASSERT_TRUE(o.err.starts_with("vorlane-render: ")) << o.err;
        const std::size_t lineEnd = o.err.find('\n');
        // Whatever follows the first newline has to be exactly the help pointer, so the message is
        // a single line.
        EXPECT_EQ(o.err.substr(lineEnd + 1), help);
        EXPECT_EQ(o.out, "");
    }
}

// --- Render settings -----------------------------------------------------------

TEST_F(Render, SettingsChooseSizeGridDepthSmoothingAndUndefinedPoints) {
    // The --size option sets the PPM's width and height.
    const fs::path wide = Dir / "wide.ppm";
    ASSERT_EQ(Run({"--size", "800x600", "-o", wide.string()}).status, 0);
    const Picture picture = ReadPpm(wide);
    EXPECT_EQ(picture.width, 800);
    EXPECT_EQ(picture.height, 600);
    // The top edge follows the picture's proportion: -7 + 14 * 600 / 800.
    TSetup written;
    // All five render settings are written together, to check each one's key.
    const Outcome setup = Run({"--size", "800x600", "--grid", "160x40", "--depth", "exact", "--smooth", "2",
                               "--undefined", "skip", "--write-setup", "-"});
    ASSERT_EQ(setup.status, 0) << setup.err;
    ASSERT_EQ(ReadSetupText(setup.out, "-", written), std::nullopt);
    // For 800x600 the top edge is derived as 3.50, following the picture's proportion.
    EXPECT_EQ(written.Fields[IndexOf(Field::Y2)], "3.50");
    EXPECT_EQ(written.Size, "800x600");
    EXPECT_EQ(written.Grid, "160x40");
    EXPECT_EQ(written.Depth, "exact");
    EXPECT_EQ(written.Smooth, "2");
    EXPECT_EQ(written.Undefined, "skip");

    // The same settings from the setup file as from the options; options
    // beside it override it.
    std::ofstream(Dir / "s.json") << setup.out;
    const auto render = [&](const char* name, std::vector<std::string> args) {
        args.insert(args.end(), {"-o", (Dir / name).string()});
        const Outcome o = Run(args);
        EXPECT_EQ(o.status, 0) << name << ": " << o.err;
        return ReadFile(Dir / name);
    };
    // The reference picture is drawn from the options themselves.
    const std::string fromOptions = render("a.ppm", {"--size", "800x600", "--grid", "160x40", "--depth", "exact",
                                                     "--smooth", "2", "--undefined", "skip"});
    // The setup file has to reproduce the picture exactly.
    EXPECT_EQ(render("b.ppm", {"--setup", (Dir / "s.json").string()}), fromOptions);
    // A --smooth beside --setup overrides the file's value and changes the picture.
    EXPECT_NE(render("c.ppm", {"--setup", (Dir / "s.json").string(), "--smooth", "1"}), fromOptions);
    EXPECT_NE(fromOptions, render("d.ppm", {"--size", "800x600"})) << "the settings change the picture";

    // Skipping undefined points draws what the stopping run refuses.
    const std::vector<std::string> hemisphere = {"--x", "4*r", "--y", "4*s", "--z", "4*sqrt(1-r*r-s*s)",
                                                 "--r1", "-1", "--r2", "1", "--s1", "-1", "--s2", "1"};
    // At the corner r = s = -1 the term 1 - r*r - s*s is -1, so the square root has no value
    // there.
    std::vector<std::string> stop = hemisphere, skip = hemisphere;
    stop.insert(stop.end(), {"-o", (Dir / "stop.png").string()});
    skip.insert(skip.end(), {"--undefined", "skip", "-o", (Dir / "skip.png").string()});
    // The stopping run names the first grid point, r = -1 and s = -1, where the square root is
    // undefined.
    EXPECT_EQ(FirstLine(Run(stop).err), "Záporný argument odmocniny (--z, at r = -1, s = -1)");
    EXPECT_EQ(Run(skip).status, 0);
    EXPECT_TRUE(fs::exists(Dir / "skip.png"));
}

TEST_F(Render, BadSettingsAreRefusedBeforeAnythingIsDrawn) {
    // Each setting's message gives the allowed values and repeats the refused text in quotes.
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"--size", "abc"}, "The picture size must be WIDTHxHEIGHT, each from 16 to 8192, not \"abc\""},
        {{"--size", "0x0"}, "The picture size must be WIDTHxHEIGHT, each from 16 to 8192, not \"0x0\""},
        {{"--size", "9000x500"}, "The picture size must be WIDTHxHEIGHT, each from 16 to 8192, not \"9000x500\""},
        {{"--grid", "2001x1"}, "The grid must be COLUMNSxCELLS, each from 1 to 2000, not \"2001x1\""},
        {{"--grid", "80x0"}, "The grid must be COLUMNSxCELLS, each from 1 to 2000, not \"80x0\""},
        {{"--depth", "deep"}, "The depth must be painter or exact, not \"deep\""},
        {{"--smooth", "5"}, "The smoothing must be 1, 2, 3 or 4, not \"5\""},
        {{"--undefined", "ignore"}, "Undefined points must be stop or skip, not \"ignore\""},
        {{"--colormap", "jet"},
         "The colour map must be viridis, cividis, magma, plasma, inferno, gray or coolwarm, not \"jet\""},
        {{"--color-range", "1,0"}, "The colour range must be auto or LO,HI with LO below HI, not \"1,0\""},
        {{"--shade", "no"}, "The shading by the light must be on or off, not \"no\""},
        {{"--front-color", "#FFF"}, "The front colour must be #RRGGBB or a CSS colour name, not \"#FFF\""},
        {{"--back-color", "blu"}, "The back colour must be #RRGGBB or a CSS colour name, not \"blu\""},
        {{"--mesh-lines", "10"},
         "The mesh lines must be R,S: lines of constant r and of constant s, each from 0 to 1000, not \"10\""},
        {{"--mesh-width", "200"},
         "The mesh lines' width must be a number of pixels from 0.1 to 100, or auto, not \"200\""},
        {{"--style", "wire"}, "The style must be surface or lines, not \"wire\""},
        {{"--opacity", "0"}, "The opacity must be a number from 0.05 to 1, not \"0\""},
        // Settings that are each a value but cannot go together.
        {{"--depth", "exact", "--shading", "smooth", "--depth", "painter"},
         "Smooth shading needs exact depth: the normals are interpolated across each triangle at every pixel, "
         "which the painter does not do (choose exact depth or smoothing)"},
    };
    // Traced by the last argument, which is the refused value in each case.
    for (const auto& [args, message] : cases) {
        SCOPED_TRACE(args.back());
        std::vector<std::string> all = args;
        all.insert(all.end(), {"-o", (Dir / "never.png").string()});
        const Outcome o = Run(all);
        EXPECT_EQ(o.status, 2);
        EXPECT_EQ(FirstLine(o.err), "vorlane-render: " + message);
        EXPECT_FALSE(fs::exists(Dir / "never.png"));
    }
    std::ofstream(Dir / "bad.json") << "{\n  \"size\": \"10x10\"\n}";
    const Outcome o = Run({"--setup", (Dir / "bad.json").string(), "-o", (Dir / "never.png").string()});
    EXPECT_EQ(o.status, 2);
    // A bad value from a setup file is reported with the file and line in front of the same
    // message an option gets.
    EXPECT_EQ(o.err, "vorlane-render: " + (Dir / "bad.json").string() +
                         ":2: The picture size must be WIDTHxHEIGHT, each from 16 to 8192, not \"10x10\"\n");
}

// Refused before anything is drawn, with the same message whatever the
// output: a picture's cells and samples, a vector picture's triangles as
// cairo holds them (about 2.4 KB each), a mesh's points, cells and
// triangles (about 160 bytes a cell, 330 with a wall).
TEST_F(Render, AGridThatCannotFitInMemoryIsRefusedWithAMessage) {
#ifdef __SANITIZE_ADDRESS__
    // Skipped under AddressSanitizer, which reserves more address space than these limits allow.
    GTEST_SKIP() << "AddressSanitizer reserves more address space than any limit leaves";
#else
    struct Case {
        const char* grid;
        const char* name;
        rlim_t limit;
        std::vector<std::string> more;
    };
    // Each limit is in bytes: 256u << 20 is 256 MiB and 1024u << 20 is 1 GiB, each below what the
    // grid would need for that output.
    const Case cases[] = {
        {"2000x2000", "never.png", 256u << 20, {}},  // about half a gigabyte
        {"600x600", "never.svg", 1024u << 20, {}},   // about 1.7 GB
        {"600x600", "never.pdf", 1024u << 20, {}},
        {"2000x2000", "never.stl", 384u << 20, {}},  // about 640 MB
        {"2000x2000", "never.obj", 384u << 20, {}},
        {"2000x2000", "never.stl", 1024u << 20, {"--thickness", "1.2"}},  // about 1.3 GB
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto start = std::chrono::steady_clock::now();
        std::vector<std::string> args{"--grid", c.grid, "-o", (Dir / c.name).string()};
        args.insert(args.end(), c.more.begin(), c.more.end());
        // No file size limit, only the address space limit.
        const Outcome o = Run(args, std::nullopt, c.limit);
        EXPECT_EQ(o.status, 1);
        // rfind with position 0 matches only at the start, so this checks that the first line
        // starts with the message.
        EXPECT_EQ(FirstLine(o.err).rfind("Not enough memory for this picture size, smoothing and grid (needs ", 0), 0u)
            << o.err;
        // The refusal has to come within 5 seconds, before any drawing.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5)) << "refused up front";
        EXPECT_EQ(Names(), std::vector<std::string>{});
    }
#endif
}

// --- Meshes -------------------------------------------------------------------

// A mesh whose coordinates, as scaled, do not fit the format's numbers is
// refused before anything is written: beyond STL's and PLY's floats, or so
// small, or so far from the origin for its size, that its points collapse.
TEST_F(Render, AMeshTheFormatsNumbersCannotHoldIsRefused) {
    // Each case gives the arguments, the output name, the expected status and a part of standard
    // error that has to appear.
    struct Case {
        std::vector<std::string> args;
        const char* name;
        int status;
        const char* says;
    };
    // x is shifted by 1e14, so a mesh 1 unit across lies at 1e14 from the origin.
    const std::vector<std::string> far = {"--x", "r+100000000000000", "--y", "s", "--z", "r*s",
                                          "--r1", "0", "--r2", "1", "--s1", "0", "--s2", "1"};
    // Near 1e14, which lies between 2^46 and 2^47, single-precision floats are 2^23 = 8388608
    // apart, the 8.4e+06 in the STL message.
    const Case cases[] = {
        {{"--mesh-size", "fa(170)"}, "m.stl", 3, "the mesh's coordinates reach 3.6e+306, beyond the 3.4e+38 an STL file's numbers hold"},
        {{"--mesh-size", "fa(170)"}, "m.ply", 3, "beyond the 3.4e+38 a PLY file's numbers hold"},
        {{"--x", "sin(r)*(4+2*cos(s))*10^39"}, "m.stl", 3, "the mesh's coordinates reach 6e+39, beyond"},
        {{"--mesh-size", "0.0000000000000000000000000000000000000000000000000001"}, "m.stl", 3,
         "the mesh is 1e-52 across, too small for an STL file's numbers: its points would collapse"},
        {far, "m.stl", 3, "the mesh is 1 across at 1e+14 from the origin, where an STL file's numbers are 8.4e+06 apart"},
        {far, "m.obj", 3, "from the origin, where an OBJ file's numbers are 1e+06 apart"},
        // OBJ writes doubles; a mesh of a few units anywhere near the origin fits every format.
        {{"--mesh-size", "fa(170)"}, "m.obj", 0, ""},
        {{"--mesh-size", "0.001"}, "m.stl", 0, ""},
        {{}, "m.ply", 0, ""},
    };
    for (const Case& c : cases) {
        // Traced by the output name and the second argument when there is one.
        SCOPED_TRACE(c.name + (" " + (c.args.empty() ? "" : c.args[1])));
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"-o", (Dir / c.name).string()});
        const Outcome o = Run(args);
        EXPECT_EQ(o.status, c.status) << o.err;
        // find on an empty string always succeeds, so the passing cases check the status only.
        EXPECT_NE(o.err.find(c.says), std::string::npos) << o.err;
        // The file may exist only when the run succeeded.
        EXPECT_EQ(fs::exists(Dir / c.name), c.status == 0);
        // Removed after each case, so the next one starts in an empty folder.
        fs::remove(Dir / c.name);
        EXPECT_EQ(Names(), std::vector<std::string>{});
    }
}

// admesh's report on a binary STL, read independently of the writer: the
// figure after each label.
class TAdmesh {
public:
    // Runs admesh on the STL and keeps its whole report, standard error included, as text; the
    // report file is written next to the STL, inside Dir.
    explicit TAdmesh(const fs::path& Stl) {
        const fs::path report = Stl.string() + ".admesh.txt";
        // The command has to succeed; the path is not quoted, which is enough for the names these
        // tests use.
        EXPECT_EQ(std::system(("admesh " + Stl.string() + " >" + report.string() + " 2>&1").c_str()), 0);
        Text = ReadFile(report);
    }
    // Returns the number after the first ":" or "=" that follows the first occurrence of the
    // label; stod skips the spaces in front of it.
    double operator()(const std::string& Label) const {
        const std::size_t at = Text.find(Label);
        EXPECT_NE(at, std::string::npos) << Label << "\n" << Text;
        // A missing label gives -1, after EXPECT_NE has already reported the failure.
        return at == std::string::npos ? -1.0 : std::stod(Text.substr(Text.find_first_of(":=", at) + 1));
    }

private:
    std::string Text;
};

// A torus closed in both parameters, written as binary STL and checked by admesh.
TEST_F(Render, MeshesOfAClosedTorusPassAnIndependentCheck) {
    const fs::path stl = Dir / "torus.stl";
    // Both parameters run over the full 0..2π, so the grid closes on itself in r and in s.
    const std::vector<std::string> closed = {"--r2", "6.283185307179586", "--s1", "0", "--s2", "6.283185307179586"};
    std::vector<std::string> args = closed;
    args.insert(args.end(), {"--mesh-size", "60", "-o", stl.string()});
    const Outcome o = Run(args);
    ASSERT_EQ(o.status, 0) << o.err;
    // admesh reads the binary STL itself: one part, every edge matched, no
    // facet facing against its neighbours, a positive volume.
    const TAdmesh figure(stl);
    // The default grid of 80 by 20 cells with two triangles each gives 80 * 20 * 2 = 3200 facets.
    EXPECT_EQ(figure("Number of facets"), 3200);
    EXPECT_EQ(figure("Number of parts"), 1);
    EXPECT_EQ(figure("Backwards edges"), 0);
    EXPECT_EQ(figure("Degenerate facets"), 0);
    EXPECT_EQ(figure("Edges fixed"), 0);
    EXPECT_EQ(figure("Facets reversed"), 0);
    EXPECT_EQ(figure("Normals fixed"), 0);
    // A positive volume means the facets face outwards.
    EXPECT_GT(figure("Volume"), 0);
    // --mesh-size 60: the torus's 12 units across become 60 mm.
    EXPECT_NEAR(figure("Max X"), 30, 0.01);

    // The other formats hold the same mesh.
    for (const char* name : {"torus.obj", "torus.ply"}) {
        SCOPED_TRACE(name);
        std::vector<std::string> other = closed;
        other.insert(other.end(), {"-o", (Dir / name).string()});
        ASSERT_EQ(Run(other).status, 0);
    }
    // The OBJ file has to have one face line, starting with "f ", for each facet.
    std::istringstream obj(ReadFile(Dir / "torus.obj"));
    int faces = 0;
    // The comparison is true or false, adding 1 for each line that starts with "f ".
    for (std::string line; std::getline(obj, line);) faces += line.rfind("f ", 0) == 0;
    EXPECT_EQ(faces, 3200) << "one face line per facet";
    // The PLY header declares the same 3200 faces.
    EXPECT_NE(ReadFile(Dir / "torus.ply").find("element face 3200\n"), std::string::npos);
}

// The examples that are closed surfaces export closed meshes: admesh joins no
// edge and adds no facet, at the classic grid and a finer one; those with
// two sides wound alike and outwards.
TEST_F(Render, ClosedExamplesExportClosedMeshes) {
    // Two closed examples, each at the default grid of 80x20 and at one twice as fine.
    for (const char* name : {"sphere", "ring"}) {
        for (const char* grid : {"80x20", "160x40"}) {
            SCOPED_TRACE(std::string(name) + " " + grid);
            const fs::path stl = Dir / (std::string(name) + ".stl");
            const Outcome o = Run({"--example", name, "--grid", grid, "-o", stl.string()});
            ASSERT_EQ(o.status, 0) << o.err;
            const TAdmesh figure(stl);
            // admesh has to find nothing to repair: no loose facets, no edges joined, no facets
            // added.
            EXPECT_EQ(figure("Total disconnected facets"), 0);
            EXPECT_EQ(figure("Edges fixed"), 0);
            EXPECT_EQ(figure("Facets added"), 0);
            EXPECT_EQ(figure("Number of parts"), 1);
            EXPECT_EQ(figure("Facets reversed"), 0);
            EXPECT_EQ(figure("Normals fixed"), 0);
            EXPECT_GT(figure("Volume"), 0);
        }
    }
}

// The corners of a binary STL's facets, lowest and highest along x, y, z.
struct TBox {
    // The starting values are beyond any coordinate the meshes hold, so the first corner replaces
    // them.
    float Low[3] = {1e30f, 1e30f, 1e30f}, High[3] = {-1e30f, -1e30f, -1e30f};
};
// A binary STL is an 80-byte header, a little-endian uint32 facet count at byte 80, then 50 bytes
// for each facet: a 12-byte normal, three 12-byte corners and a 2-byte attribute.
TBox StlBox(const std::string& Stl) {
    TBox box;
    std::uint32_t facets = 0;
    std::memcpy(&facets, Stl.data() + 80, 4);
    // The size has to match the count exactly; for example, 3200 facets give 84 + 50 * 3200 =
    // 160084 bytes.
    EXPECT_EQ(Stl.size(), 84 + 50 * std::size_t{facets});
    for (std::uint32_t f = 0; f < facets; ++f)
        for (int corner = 1; corner <= 3; ++corner)
            for (int k = 0; k < 3; ++k) {
                float v;
                // Corner numbers 1 to 3 skip the normal at offset 0; for example, facet 2, corner
                // 3, z is at 84 + 100 + 36 + 8 = 228.
                std::memcpy(&v, Stl.data() + 84 + 50 * std::size_t{f} + 12 * corner + 4 * k, 4);
                box.Low[k] = std::min(box.Low[k], v);
                box.High[k] = std::max(box.High[k], v);
            }
    return box;
}

// A mesh samples exactly the typed limits, at any grid.
TEST_F(Render, MeshesKeepToTheTypedLimits) {
    // The plane z = 0 over 0..1 in both parameters, on a grid of 4 by 4 cells.
    const fs::path obj = Dir / "plane.obj";
    ASSERT_EQ(Run({"--x", "r", "--y", "s", "--z", "0", "--r1", "0", "--r2", "1", "--s1", "0", "--s2", "1", "--grid",
                   "4x4", "-o", obj.string()})
                  .status,
              0);
    std::istringstream lines(ReadFile(obj));
    std::set<std::pair<double, double>> vertices;
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("v ", 0) == 0) {
            std::istringstream v(line.substr(2));
            double x, y, z;
            v >> x >> y >> z;
            vertices.insert({x, y});
            EXPECT_EQ(z, 0);
        }
    std::set<std::pair<double, double>> grid;
    // The expected grid points are i / 4 and j / 4, exact in binary, so the parsed values can be
    // compared exactly.
    for (int i = 0; i <= 4; ++i)
        for (int j = 0; j <= 4; ++j) grid.insert({i / 4.0, j / 4.0});
    // A set of pairs, so shared vertices count once and the comparison ignores order.
    EXPECT_EQ(vertices, grid) << "the 5 x 5 grid points of 0..1, no column or row beyond";

    // A saddle over -1..1, in both directions of r: as wide as deep as high.
    for (const char* r1 : {"-1", "1"}) {
        SCOPED_TRACE(r1);
        const fs::path stl = Dir / "saddle.stl";
        // r runs from -1 to 1 or from 1 to -1, so a reversed range has to give the same box.
        ASSERT_EQ(Run({"--x", "r", "--y", "s", "--z", "r*s", "--r1", r1, "--r2", r1[0] == '-' ? "1" : "-1", "--s1",
                       "-1", "--s2", "1", "--mesh-size", "60", "-o", stl.string()})
                      .status,
                  0);
        // With --mesh-size 60, the 2 units across become 60 mm, so each axis, z = r*s included,
        // spans -30 to 30.
        const TBox box = StlBox(ReadFile(stl));
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(box.Low[k], -30, 1e-4) << "axis " << k;
            EXPECT_NEAR(box.High[k], 30, 1e-4) << "axis " << k;
        }
    }
}

TEST_F(Render, MeshRefusalsWriteNothing) {
    // The limits case has r running from 0 to 0, which gives no grid.
    const std::pair<std::vector<std::string>, int> cases[] = {
        {{"--z", "ln(s-10)"}, 1},
        {{"--x", "exp(1000)"}, 3},
        {{"--mesh-size", "0"}, 2},
        {{"--mesh-size", "big"}, 2},
        {{"--r2", "0", "--r1", "0", "--s1", "1", "--s2", "1", "--grid", "1x1"}, 1},
    };
    for (const auto& [args, status] : cases) {
        SCOPED_TRACE(::testing::PrintToString(args));
        std::vector<std::string> all = args;
        all.insert(all.end(), {"-o", (Dir / "never.stl").string()});
        EXPECT_EQ(Run(all).status, status);
        EXPECT_FALSE(fs::exists(Dir / "never.stl"));
    }
    // --mesh-size is for meshes only, so with a PNG output it is a usage error.
    EXPECT_EQ(Run({"--mesh-size", "10", "-o", (Dir / "never.png").string()}).status, 2) << "a picture has no millimetres";
    EXPECT_FALSE(fs::exists(Dir / "never.png"));
}

// Meshes written without the options to print are the bytes they always
// were: FNV-1a digests of the files written before the wall, the report
// and the faster builder and writers came.
TEST_F(Render, MeshesAreTheBytesTheyWere) {
    // Each case gives the arguments, the file name, the expected FNV-1a digest and the file size.
    const struct {
        std::vector<std::string> Args;
        const char* Name;
        std::uint64_t Digest;
        std::size_t Size;
    } cases[] = {
        {{}, "torus.stl", 0x6d18b118cd775ef0, 160084},
        {{}, "torus.obj", 0xc0a4bbfdc72d6d4f, 233780},
        {{}, "torus.ply", 0xb4ac5dcda6c1a8e9, 71885},
        {{"--example", "sphere", "--grid", "123x77", "--mesh-size", "60"}, "sphere.stl", 0xfd0939fda8f46a3a, 934884},
        {{"--example", "mobius", "--grid", "200x50"}, "mobius.ply", 0x25033d0d98d45f0e, 442675},
        {{"--example", "klein", "--grid", "90x45"}, "klein.obj", 0x87087939b4416321, 585673},
        {{"--r2", "6.283185307179586", "--s1", "0", "--s2", "6.283185307179586", "--grid", "300x200"}, "ring.stl",
         0x5e965b35a8074965, 6000084},
        {{"--x", "r", "--y", "s", "--z", "sqrt(1-r*r-s*s)", "--r1", "-1", "--r2", "1", "--s1", "-1", "--s2", "1",
          "--grid", "50x50", "--undefined", "skip"},
         "dome.stl", 0x3a34850118a0ddd2, 185284},
        {{"--example", "dini", "--grid", "400x100", "--mesh-size", "80"}, "dini.ply", 0x86358067b4ae2d86, 1766287},
        // Grids large enough to be built on several threads.
        {{"--example", "sphere", "--grid", "600x300"}, "big-sphere.stl", 0x55bc33b4bec5fdca, 17940084},
        {{"--r2", "6.283185307179586", "--s1", "0", "--s2", "6.283185307179586", "--grid", "700x200", "--mesh-size",
          "90"},
         "big-ring.stl", 0x8a7e695e1f263547, 14000084},
        {{"--example", "mobius", "--grid", "800x100"}, "big-mobius.ply", 0x23ed03c9b434012d, 3529876},
        {{"--x", "r", "--y", "s", "--z", "sqrt(1-r*r-s*s)", "--r1", "-1", "--r2", "1", "--s1", "-1", "--s2", "1",
          "--grid", "400x400", "--undefined", "skip"},
         "big-dome.obj", 0x228f24ec8c915e15, 18791455},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<std::string> args = c.Args;
        args.insert(args.end(), {"-o", (Dir / c.Name).string()});
        ASSERT_EQ(Run(args).status, 0);
        const std::string bytes = ReadFile(Dir / c.Name);
        // 0xcbf29ce484222325 and 0x100000001b3 are the 64-bit FNV-1a offset basis and prime; each
        // byte is XORed in, then the hash is multiplied modulo 2^64.
        std::uint64_t digest = 0xcbf29ce484222325;
        for (const char b : bytes) digest = (digest ^ static_cast<unsigned char>(b)) * 0x100000001b3;
        // The size is checked separately, so a failure shows whether the length or only the
        // content changed.
        EXPECT_EQ(bytes.size(), c.Size);
        EXPECT_EQ(digest, c.Digest) << std::hex << digest;
    }
}

// --- Meshes to print -----------------------------------------------------------

// An open or one-sided surface with a wall is a closed solid admesh need not
// mend: one part, no edge joined, no facet added or turned, a positive
// volume. The sheet it was has open edges admesh would join.
TEST_F(Render, ThickSurfacesAreSolidsAdmeshLeavesAlone) {
    // An open saddle, two one-sided surfaces and a surface with two sides; with a wall, each has
    // to become one closed solid.
    const std::pair<const char*, std::vector<std::string>> cases[] = {
        {"saddle", {"--x", "r", "--y", "s", "--z", "r*r-s*s", "--r1", "-1", "--r2", "1", "--s1", "-1", "--s2", "1"}},
        {"mobius", {"--example", "mobius"}},
        {"helicoid", {"--example", "helicoid"}},
        {"klein", {"--example", "klein"}},
    };
    for (const auto& [name, surface] : cases) {
        SCOPED_TRACE(name);
        const fs::path stl = Dir / (std::string(name) + ".stl");
        std::vector<std::string> args = surface;
        // A wall of 1.2 mm on a mesh 60 mm across.
        args.insert(args.end(), {"--thickness", "1.2", "--mesh-size", "60", "-o", stl.string()});
        const Outcome o = Run(args);
        ASSERT_EQ(o.status, 0) << o.err;
        // A surface with a wall gives no warning in the report.
        EXPECT_EQ(o.err.find("warning"), std::string::npos) << o.err;
        const TAdmesh figure(stl);
        EXPECT_EQ(figure("Number of parts"), 1);
        EXPECT_EQ(figure("Total disconnected facets"), 0);
        EXPECT_EQ(figure("Degenerate facets"), 0);
        EXPECT_EQ(figure("Edges fixed"), 0);
        EXPECT_EQ(figure("Facets removed"), 0);
        EXPECT_EQ(figure("Facets added"), 0);
        EXPECT_EQ(figure("Facets reversed"), 0);
        EXPECT_EQ(figure("Backwards edges"), 0);
        EXPECT_EQ(figure("Normals fixed"), 0);
        EXPECT_GT(figure("Volume"), 0);
    }
    const fs::path sheet = Dir / "sheet.stl";
    ASSERT_EQ(Run({"--example", "mobius", "-o", sheet.string()}).status, 0);
    // Two admesh runs on the same sheet; their sum is positive when admesh joins edges or adds
    // facets in either.
    EXPECT_GT(TAdmesh(sheet)("Edges fixed") + TAdmesh(sheet)("Facets added"), 0) << "the sheet alone is open";
}

// The sphere with its exact limits has poles of one point: none of its
// facets' normals is zero, nor of the solid about its southern half,
// whose pole's wall is as thick as the rest.
TEST_F(Render, TheSphereHasNoZeroNormal) {
    // The whole sphere, and the southern half with a wall and a size of 60 mm.
    const std::vector<std::string> cases[] = {{}, {"--s2", "0", "--thickness", "1.2", "--mesh-size", "60"}};
    for (const auto& more : cases) {
        SCOPED_TRACE(::testing::PrintToString(more));
        const fs::path stl = Dir / "sphere.stl";
        std::vector<std::string> args{"--example", "sphere", "--grid", "60x30", "-o", stl.string()};
        args.insert(args.end(), more.begin(), more.end());
        ASSERT_EQ(Run(args).status, 0);
        const std::string bytes = ReadFile(stl);
        std::uint32_t facets = 0;
        std::memcpy(&facets, bytes.data() + 80, 4);
        // The file size has to match the facet count, as in StlBox.
        ASSERT_EQ(bytes.size(), 84 + 50 * std::size_t{facets});
        float lowest = 1e30f, highest = -1e30f;
        for (std::uint32_t f = 0; f < facets; ++f) {
            // The first 48 bytes of a facet as 12 floats: the normal, then the three corners.
            float n[12];
            std::memcpy(n, bytes.data() + 84 + 50 * std::size_t{f}, sizeof n);
            // Each normal has to have length 1 within 1e-5, so no facet at a pole may have a zero
            // normal.
            ASSERT_NEAR(std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]), 1, 1e-5) << "facet " << f;
            // Indices 5, 8 and 11 are the z coordinates of the three corners.
            for (int k = 5; k < 12; k += 3) lowest = std::min(lowest, n[k]), highest = std::max(highest, n[k]);
        }
        EXPECT_EQ(TAdmesh(stl)("Degenerate facets"), 0);
        if (!more.empty()) {
            // The half sphere is 60 mm across; its south pole 30 mm below the
            // equator, the wall 0.6 mm either side of it.
            EXPECT_NEAR(lowest, -30.6, 1e-3);
            // The tolerance of 0.05 allows for the last row of cells leaning up to the rim.
            EXPECT_NEAR(highest, 0, 0.05) << "the rim leans as the last row of cells does";
        }
    }
}

// Every mesh export reports on standard error, a finding a line after the
// file's name; --quiet keeps the warnings; --strict turns a warning into
// exit status 5 with no file, an old one left as it was.
TEST_F(Render, TheReportWarnsAndStrictWritesNothing) {
    // The report lines start with the output's name.
    const fs::path stl = Dir / "strip.stl";
    const std::string name = stl.string();
    const Outcome sheet = Run({"--example", "mobius", "--mesh-size", "60", "-o", name});
    ASSERT_EQ(sheet.status, 0) << sheet.err;
    // The report: size in mm, triangle count and parts; where the sheet is open, the edges along s
    // = ±1.45; that it is one-sided; and the warning, each on its own line.
    EXPECT_EQ(sheet.err, name + ": size 60 x 56.52 x 17.23 mm, 3200 triangles, 1 part\n" + name +
                             ": open: 160 edges of one triangle, along s = -1.45 and s = 1.45\n" + name +
                             ": not orientable: one-sided\n" + name +
                             ": warning: a sheet without thickness, which a slicer cannot print: a thickness of 1.2 "
                             "to 1.6 mm makes it a solid\n");
    const std::string written = ReadFile(stl);
    // --quiet leaves out the findings and keeps only the warning.
    const Outcome quiet = Run({"--example", "mobius", "--mesh-size", "60", "--quiet", "-o", name});
    EXPECT_EQ(quiet.err, name + ": warning: a sheet without thickness, which a slicer cannot print: a thickness of "
                                "1.2 to 1.6 mm makes it a solid\n");

    // Each case gives the arguments and the start of the warning that --strict has to refuse.
    const std::pair<std::vector<std::string>, std::string> strict[] = {
        {{"--example", "mobius"}, "a sheet without thickness"},
        {{"--example", "mobius", "--thickness", "0.4"}, "the wall of 0.4 mm is under 0.8 mm"},
        {{"--example", "torus", "--thickness", "30", "--mesh-size", "60"}, "the inner sheet crosses itself at r 0"},
    };
    for (const auto& [args, warning] : strict) {
        SCOPED_TRACE(warning);
        std::vector<std::string> all = args;
        // The output is the strip.stl written above, so --strict has to leave that old file as it
        // was.
        all.insert(all.end(), {"--strict", "-o", name});
        const Outcome o = Run(all);
        // Status 5 is the strict refusal.
        EXPECT_EQ(o.status, 5) << o.err;
        EXPECT_NE(o.err.find(name + ": warning: " + warning), std::string::npos) << o.err;
        EXPECT_NE(o.err.find("vorlane-render: --strict: nothing written, as the printability report warns\n"),
                  std::string::npos);
        // The old file's bytes are unchanged.
        EXPECT_EQ(ReadFile(stl), written) << "the old file stays";
        // No hidden temporary is left beside the file.
        EXPECT_EQ(Names(), std::vector<std::string>{"strip.stl"}) << "and no temporary file";
    }
    // With a wall of 1.2 mm the report gives no warning, so --strict writes and the file is
    // replaced.
    const Outcome solid = Run({"--example", "mobius", "--thickness", "1.2", "--strict", "-o", name});
    EXPECT_EQ(solid.status, 0) << solid.err;
    EXPECT_NE(ReadFile(stl), written);
}

TEST_F(Render, PrintOptionsAreForMeshesAndTakeTheirValues) {
    // The last argument of each case is a bare output name, turned into a path in Dir below.
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"--thickness", "1.2", "-o", "x.png"}, "vorlane-render: --thickness is for meshes (.stl, .obj, .ply)"},
        {{"--strict", "-o", "x.svg"}, "vorlane-render: --strict is for meshes (.stl, .obj, .ply)"},
        {{"--thicken", "out", "-o", "x.stl"}, "vorlane-render: --thicken is for a wall: give --thickness MM"},
        {{"--thickness", "0", "-o", "x.stl"},
         "vorlane-render: The thickness must be a number of millimetres above 0, at most 1000, or off, not \"0\""},
        {{"--thickness", "1,2", "-o", "x.stl"},
         "vorlane-render: The thickness must be a number of millimetres above 0, at most 1000, or off, not \"1,2\""},
        {{"--thickness", "nan", "-o", "x.stl"},
         "vorlane-render: The thickness must be a number of millimetres above 0, at most 1000, or off, not \"nan\""},
        {{"--thickness", "1", "--thicken", "up", "-o", "x.stl"},
         "vorlane-render: The side to thicken must be both, out or in, not \"up\""},
    };
    for (const auto& [args, line] : cases) {
        SCOPED_TRACE(line);
        std::vector<std::string> all = args;
        // Replacing the last argument keeps the runs' outputs inside Dir.
        all.back() = (Dir / all.back()).string();
        const Outcome o = Run(all);
        EXPECT_EQ(o.status, 2);
        EXPECT_EQ(FirstLine(o.err), line);
        // Nothing is written for any of these refusals.
        EXPECT_EQ(Names(), std::vector<std::string>{});
    }
    // A setup file keeps the wall, which its picture leaves alone.
    const fs::path setup = Dir / "wall.json";
    // The wall settings go into the setup file even though no mesh is written.
    ASSERT_EQ(Run({"--thickness", "1.5", "--thicken", "in", "--strict", "--write-setup", setup.string()}).status, 0);
    const std::string text = ReadFile(setup);
    // The three keys are written in this order, with four spaces of indentation.
    EXPECT_NE(text.find("\"thickness\": \"1.5\",\n    \"thicken\": \"in\",\n    \"strict\": \"on\"\n"),
              std::string::npos)
        << text;
    ASSERT_EQ(Run({"--setup", setup.string(), "-o", (Dir / "plain.png").string()}).status, 0);
    ASSERT_EQ(Run({"-o", (Dir / "classic.png").string()}).status, 0);
    // A PNG drawn from a setup with a wall equals the classic picture, so the wall does not change
    // a picture.
    EXPECT_EQ(ReadFile(Dir / "plain.png"), ReadFile(Dir / "classic.png"));
    ASSERT_EQ(Run({"--setup", setup.string(), "-o", (Dir / "a.stl").string()}).status, 0);
    ASSERT_EQ(Run({"--thickness", "1.5", "--thicken", "in", "-o", (Dir / "b.stl").string()}).status, 0);
    // A mesh from the setup file equals a mesh from the same options.
    EXPECT_EQ(ReadFile(Dir / "a.stl"), ReadFile(Dir / "b.stl"));
    // --no-strict overrides the setup's strict.
    EXPECT_EQ(Run({"--setup", setup.string(), "--thickness", "0.5", "--no-strict", "-o", (Dir / "c.stl").string()}).status,
              0);
}

// --- Vector pictures -----------------------------------------------------------

// How a picture rendered back from a vector file compares with the raster
// picture inside the surface (pixels whose 5 x 5 neighbourhood is painted in
// the raster): the pixels of the same colour (each channel within 8), and
// the light seams, pixels lighter than both neighbours across them.
struct Likeness {
    // Inside counts pixels deep inside the raster's surface, Alike those among them with matching
    // colour, and Seams and RasterSeams the light seams in each picture.
    int Inside = 0, Alike = 0, Seams = 0, RasterSeams = 0;
};

// Back has to be at least as large as Raster, since both are read at the same coordinates.
Likeness Compare(const TPicture& Back, const TPicture& Raster) {
    Likeness l;
    // The sum of the three channels, 765 for white.
    const auto sum = [](const TPicture& p, int x, int y) {
        const std::uint8_t* q = p.Pixel(x, y);
        return q[0] + q[1] + q[2];
    };
    // A seam is a pixel more than 24 brighter in sum than both neighbours on the left and right,
    // or both above and below.
    const auto seam = [&](const TPicture& p, int x, int y) {
        constexpr int Lighter = 24;
        const int s = sum(p, x, y);
        return (s > sum(p, x - 1, y) + Lighter && s > sum(p, x + 1, y) + Lighter) ||
               (s > sum(p, x, y - 1) + Lighter && s > sum(p, x, y + 1) + Lighter);
    };
    // Starting and stopping 2 pixels from the edges keeps the 5x5 window, and the neighbours the
    // seam test reads, inside the picture.
    for (int y = 2; y < Raster.Height - 2; ++y)
        for (int x = 2; x < Raster.Width - 2; ++x) {
            bool inside = true;
            for (int dy = -2; dy <= 2 && inside; ++dy)
                for (int dx = -2; dx <= 2 && inside; ++dx) inside = sum(Raster, x + dx, y + dy) != 3 * 255;
            if (!inside) continue;
            ++l.Inside;
            const std::uint8_t *a = Back.Pixel(x, y), *b = Raster.Pixel(x, y);
            // The comparison is true or false, so Alike grows by 1 when every channel is within 8.
            l.Alike += std::abs(a[0] - b[0]) <= 8 && std::abs(a[1] - b[1]) <= 8 && std::abs(a[2] - b[2]) <= 8;
            // Seams are counted in both pictures at the same pixels, so the raster's own seams can
            // be allowed for.
            l.Seams += seam(Back, x, y);
            l.RasterSeams += seam(Raster, x, y);
        }
    return l;
}

TEST_F(Render, VectorPicturesRenderedBackLookLikeThePicture) {
    const auto file = [&](const char* name) { return (Dir / name).string(); };
    // Three sizes, each written as PNG, SVG and PDF.
    const std::pair<std::vector<std::string>, std::string> runs[] = {
        {{}, "500x500"}, {{"--size", "1000x1000"}, "1000x1000"}, {{"--size", "300x200"}, "300x200"}};
    for (const auto& [options, size] : runs)
        for (const char* format : {"png", "svg", "pdf"}) {
            std::vector<std::string> args = options;
            // Nothing lies behind the eye: cut at the near plane, the exact
            // walk is the painter's.
            if (size == "300x200" && format != std::string("png")) args.insert(args.end(), {"--depth", "exact"});
            // Each file is named after its size and format, such as 300x200.svg.
            args.insert(args.end(), {"-o", file((size + "." + format).c_str())});
            ASSERT_EQ(Run(args).status, 0) << size << format;
        }
    // One point a pixel, the white background first.
    const std::string svg = ReadFile(Dir / "300x200.svg");
    // One point per pixel: the SVG is 300 by 200 points with a viewBox of the same size.
    EXPECT_NE(svg.find("width=\"300pt\" height=\"200pt\" viewBox=\"0 0 300 200\""), std::string::npos);
    // A white rectangle right after the svg element, so the background comes before the surface.
    EXPECT_NE(svg.find("viewBox=\"0 0 300 200\">\n<rect width=\"300\" height=\"200\" fill=\"#fff\"/>\n"),
              std::string::npos);
    // A PDF starts with "%PDF-".
    EXPECT_EQ(ReadFile(Dir / "500x500.pdf").substr(0, 5), "%PDF-");

    struct Back {
        const char* name;
        std::string command;
        const char* raster;
    };
    // pdftoppm at 72 dpi gives one pixel per point, 500x500; at 144 dpi it gives 1000x1000,
    // compared with the 1000x1000 raster; -singlefile writes back.png without a page number.
    const Back backs[] = {
        {"svg 1x", "rsvg-convert -w 500 -h 500 " + file("500x500.svg") + " -b white -o " + file("back.png"), "500x500"},
        {"svg 2x", "rsvg-convert -w 1000 -h 1000 " + file("500x500.svg") + " -b white -o " + file("back.png"),
         "1000x1000"},
        {"svg exact", "rsvg-convert -w 300 -h 200 " + file("300x200.svg") + " -b white -o " + file("back.png"),
         "300x200"},
        {"pdf 1x", "pdftoppm -r 72 -png -singlefile " + file("500x500.pdf") + " " + file("back"), "500x500"},
        {"pdf 2x", "pdftoppm -r 144 -png -singlefile " + file("500x500.pdf") + " " + file("back"), "1000x1000"},
    };
    for (const Back& back : backs) {
        SCOPED_TRACE(back.name);
        // The external renderers have to succeed; they write back.png, read just below.
        ASSERT_EQ(std::system(back.command.c_str()), 0) << back.command;
        // ReadPng gives nothing when the file cannot be read, checked on the line after next.
        const std::optional<TPicture> picture = ReadPng(file("back.png"));
        const std::optional<TPicture> raster = ReadPng(file((std::string(back.raster) + ".png").c_str()));
        ASSERT_TRUE(picture && raster);
        ASSERT_EQ(picture->Width, raster->Width);
        ASSERT_EQ(picture->Height, raster->Height);
        const Likeness l = Compare(*picture, *raster);
        // More than a fifth of the picture has to be inside the surface, so the comparison covers
        // enough pixels.
        EXPECT_GT(l.Inside, raster->Width * raster->Height / 5);
        // Integer arithmetic: at least 92 % of the inside pixels match within 8 per channel.
        EXPECT_GT(l.Alike, l.Inside * 92 / 100) << "the same colours almost everywhere";
        // The raster has a few of its own, where a lit cell is a pixel wide.
        EXPECT_LE(l.Seams, l.RasterSeams + 30) << "no light seams inside the surface";
    }
}

TEST_F(Render, VectorRefusalsWriteNothing) {
    const std::pair<std::vector<std::string>, int> cases[] = {
        {{"--z", "ln(s-10)"}, 1},
        {{"--x2", "-7", "--y2", "7"}, 3},
        {{"--r2", "6.28x"}, 1},
    };
    for (const char* name : {"never.svg", "never.pdf"})
        for (const auto& [args, status] : cases) {
            SCOPED_TRACE(std::string(name) + " " + args.front());
            std::vector<std::string> all = args;
            all.insert(all.end(), {"-o", (Dir / name).string()});
            EXPECT_EQ(Run(all).status, status);
            EXPECT_EQ(Names(), std::vector<std::string>{});
        }
    const Outcome full = Run({"-o", "/dev/full", "--format", "svg"});
    EXPECT_EQ(full.status, 4);
    EXPECT_EQ(full.err, std::string("vorlane-render: cannot write /dev/full: ") + std::strerror(ENOSPC) + "\n");
    const fs::path old = Dir / "old.pdf";
    std::ofstream(old) << "an older picture";
    EXPECT_EQ(Run({"-o", old.string()}, 8 * 1024).status, 4);
    EXPECT_EQ(ReadFile(old), "an older picture");
    EXPECT_EQ(Names(), std::vector<std::string>{"old.pdf"});
}

// --- Turntables -------------------------------------------------------------------

TEST_F(Render, TurntableFramesAreTheSingleRendersAtTheirAngles) {
    // Builds paths in Dir from names.
    const auto file = [&](const std::string& name) { return (Dir / name).string(); };
    struct Case {
        const char* name;
        std::vector<std::string> options;
        // Where every frame has at most 256 colours, a GIF can hold it exactly.
        bool exact;  // every frame has at most 256 colours
    };
    // A coarse grid with few colours, and the default torus with shading.
    const Case cases[] = {
        {"few colours", {"--grid", "10x5", "--size", "200x150"}, true},
        {"the torus", {"--size", "250x250"}, false},
    };
    // Five frames share 360 degrees, 72 apart, starting at the default alpha of 30.
    const char* const angles[] = {"30", "102", "174", "246", "318"};  // 30 + k * 360 / 5
    // The light is 30 degrees ahead of the eye in every frame.
    const char* const lights[] = {"60", "132", "204", "276", "348"};  // the light turns with the eye
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* name : {"spin.gif", "spin.webp"}) {
            std::vector<std::string> args = c.options;
            args.insert(args.end(), {"--turntable", "5", "-o", file(name)});
            const Outcome o = Run(args);
            ASSERT_EQ(o.status, 0) << o.err;
            // Standard error is a file here, so no progress is shown.
            EXPECT_EQ(o.err, "") << "no progress line where standard error is not a terminal";
        }
        const auto gif = ReadGif(ReadFile(Dir / "spin.gif"));
        const auto webp = ReadWebp(ReadFile(Dir / "spin.webp"));
        ASSERT_TRUE(gif && webp);
        // Both animations have to hold the same five frames, loop indefinitely (0) and show each
        // frame for the default 40 ms.
        for (const TAnimation* animation : {&*gif, &*webp}) {
            ASSERT_EQ(animation->Frames.size(), 5u);
            EXPECT_EQ(animation->Loops, 0);
            EXPECT_EQ(animation->DelaysMs, std::vector<int>(5, 40));
        }
        for (int k = 0; k < 5; ++k) {
            SCOPED_TRACE(angles[k]);
            std::vector<std::string> single = c.options;
            single.insert(single.end(), {"--alpha", angles[k], "--light-alpha", lights[k], "-o", file("single.png")});
            ASSERT_EQ(Run(single).status, 0);
            const auto picture = ReadPng(file("single.png"));
            ASSERT_TRUE(picture);
            // WebP is lossless, so each frame has to equal the single render pixel for pixel.
            EXPECT_EQ(DifferingPixels(webp->Frames[k], *picture), 0) << "WebP: lossless";
            if (c.exact) {
                EXPECT_EQ(DifferingPixels(gif->Frames[k], *picture), 0);
            } else {
                // A GIF frame of the shaded torus needs a palette, so differences of up to 16 are
                // allowed, with a mean below 0.5.
                EXPECT_LE(LargestDifference(gif->Frames[k], *picture), 16);
                EXPECT_LT(MeanDifference(gif->Frames[k], *picture), 0.5);
            }
        }
    }
    // With --fixed-light the light stays where it is.
    ASSERT_EQ(Run({"--grid", "10x5", "--size", "200x150", "--turntable", "5", "--fixed-light", "-o", file("fixed.webp")})
                  .status,
              0);
    // With the light fixed, frames follow only alpha, while the light keeps its default.
    const auto fixed = ReadWebp(ReadFile(Dir / "fixed.webp"));
    ASSERT_TRUE(fixed);
    // Each frame is compared with a single render at the same alpha and no light option.
    for (int k = 0; k < 5; ++k) {
        ASSERT_EQ(Run({"--grid", "10x5", "--size", "200x150", "--alpha", angles[k], "-o", file("single.png")}).status, 0);
        EXPECT_EQ(DifferingPixels(fixed->Frames[k], *ReadPng(file("single.png"))), 0) << angles[k];
    }
    // GIF counts hundredths of a second.
    ASSERT_EQ(Run({"--grid", "4x2", "--turntable", "2", "--frame-ms", "95", "-o", file("slow.gif")}).status, 0);
    // 95 ms is stored as 10 hundredths of a second, read back as 100 ms.
    EXPECT_EQ(ReadGif(ReadFile(Dir / "slow.gif"))->DelaysMs, (std::vector<int>{100, 100}));
}

// --set gives a letter a value: the picture of the number written in; a
// letter read without one holds 0, and a note says so on standard error
// (not with --quiet), the exit status 0.
TEST_F(Render, SetLettersAreTheNumbersWrittenInAndUnsetOnesAreNoted) {
    // Runs at 100x80 and returns both the picture's bytes and standard error.
    const auto picture = [&](const char* name, std::vector<std::string> args) {
        args.insert(args.end(), {"--size", "100x80", "-o", (Dir / name).string()});
        const Outcome o = Run(args);
        EXPECT_EQ(o.status, 0) << o.err;
        return std::pair{ReadFile(Dir / name), o.err};
    };
    // "k=-1,5" takes a comma as the decimal point, giving -1.5; K in the formula and k in --set
    // are the same letter.
    const auto [set, setErr] = picture("set.ppm", {"--z", "t*sin(s)+K", "--set", "t=pi/4", "--set", "k=-1,5"});
    EXPECT_EQ(setErr, "");
    // The picture has to equal the formula with the values written in.
    EXPECT_TRUE(set == picture("written.ppm", {"--z", "pi/4*sin(s)+(-1.5)"}).first);
    // The last value of a letter counts, in either case.
    EXPECT_TRUE(set == picture("again.ppm", {"--z", "t*sin(s)+k", "--set", "T=2", "--set", "t=pi/4", "--set", "K=-1.5"}).first);

    // t is never set, so it holds 0 and a note is printed.
    const auto [unset, unsetErr] = picture("unset.ppm", {"--x", "cos(t)", "--y", "sin(t)", "--z", "s"});
    // The note names the letter and how to give it a value; the run still succeeds.
    EXPECT_EQ(unsetErr, "vorlane-render: t is 0 here (no value set); --set t=VALUE gives it one\n");
    EXPECT_TRUE(unset == picture("zero.ppm", {"--x", "cos(0)", "--y", "sin(0)", "--z", "s"}).first);
    EXPECT_EQ(picture("quiet.ppm", {"--x", "cos(t)", "--y", "sin(t)", "--z", "s", "--quiet"}).second, "");
    // The note comes before the message it may explain.
    const Outcome divided = Run({"--z", "1/n", "-o", (Dir / "never.ppm").string()});
    // 1/n with n at 0 is a division by zero, status 1.
    EXPECT_EQ(divided.status, 1);
    // The note comes first, so its explanation precedes the fault.
    EXPECT_EQ(FirstLine(divided.err), "vorlane-render: n is 0 here (no value set); --set n=VALUE gives it one");
    // The fault's message follows, naming --z.
    EXPECT_NE(divided.err.find("Dělení nulou (--z"), std::string::npos);

    // A setup file carries the values.
    const Outcome written = Run({"--z", "t*sin(s)+K", "--set", "t=pi/4", "--set", "k=-1,5", "--size", "100x80",
                                 "--write-setup", "-"});
    // The written setup has to carry the two letters' values.
    ASSERT_EQ(written.status, 0);
    std::ofstream(Dir / "p.json") << written.out;
    const auto [fromSetup, setupErr] = picture("setup.ppm", {"--setup", (Dir / "p.json").string()});
    // The picture from the setup equals the one from --set, with no note.
    EXPECT_TRUE(fromSetup == set);
    EXPECT_EQ(setupErr, "");
}

TEST_F(Render, BadParametersAreUsageErrors) {
    const std::string gif = (Dir / "never.gif").string(), png = (Dir / "never.png").string();
    // Each case's first line names the fault and quotes the refused text.
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"--set", "r=1", "-o", png},
         "vorlane-render: r and s are the surface's own parameters, stepped between its limits: values are set for k, "
         "n, t, x, y and z, not \"r\""},
        {{"--set", "w=1", "-o", png}, "vorlane-render: A parameter is one of the letters k, n, t, x, y and z, not \"w\""},
        {{"--set", "t", "-o", png}, "vorlane-render: A parameter is set as LETTER=VALUE, such as t=0.5, not \"t\""},
        {{"--set=t=", "-o", png},
         "vorlane-render: The value of t must be a number or a constant formula such as pi/4, not \"\""},
        {{"--set", "t=2r", "-o", png},
         "vorlane-render: The value of t must be a number or a constant formula such as pi/4, not \"2r\""},
        {{"--animate", "t=0:1", "-o", png},
         "vorlane-render: --animate writes an animation (.gif, .webp) or numbered frames (-o FOLDER/), not a single "
         "picture or mesh"},
        {{"--animate", "t=0", "-o", gif}, "vorlane-render: --animate takes LETTER=FROM:TO, such as t=0:2, not \"t=0\""},
        {{"--animate", "s=0:1", "-o", gif},
         "vorlane-render: r and s are the surface's own parameters, stepped between its limits: values are set for k, "
         "n, t, x, y and z, not \"s\""},
        {{"--animate", "t=0:x", "-o", gif},
         "vorlane-render: The value of t must be a number or a constant formula such as pi/4, not \"x\""},
        {{"--animate", "t=0:1", "--frames", "0", "-o", gif},
         "vorlane-render: --frames takes a number of frames from 1 to 3600, not \"0\""},
        {{"--animate", "t=0:1", "--frames", "1802", "--bounce", "-o", gif},
         "vorlane-render: --bounce doubles the frames beyond 3600: give fewer --frames"},
        {{"--frames", "5", "-o", png}, "vorlane-render: --frames is for an animated parameter (--animate LETTER=FROM:TO)"},
        {{"--bounce", "--turntable", "4", "-o", gif},
         "vorlane-render: --bounce is for an animated parameter (--animate LETTER=FROM:TO)"},
        {{"--animate", "t=0:1", "--frames", "5", "--turntable", "8", "-o", gif},
         "vorlane-render: --turntable 8 and --frames 5 disagree: together they draw the same frames, turning and "
         "animating at once"},
        {{"--animate", "t=0:1", "--fixed-light", "-o", gif}, "vorlane-render: --fixed-light is for a turntable (--turntable N)"},
    };
    // Traced by the whole argument list, printed by gtest.
    for (const auto& [args, firstLine] : cases) {
        SCOPED_TRACE(::testing::PrintToString(args));
        const Outcome o = Run(args);
        // Each refusal is a usage error, and nothing is written.
        EXPECT_EQ(o.status, 2);
        EXPECT_EQ(FirstLine(o.err), firstLine);
        EXPECT_EQ(Names(), std::vector<std::string>{});
    }
}

// --animate's frames are the single pictures --set draws at their values;
// with --turntable, at their angles too; a frame's message names its value.
TEST_F(Render, AnimationFramesAreTheSinglePicturesAtTheirValues) {
    // A surface using t and k, small so that many renders stay quick.
    const std::vector<std::string> surface = {"--size", "90x70", "--z", "t*2*sin(s)", "--x", "sin(r)*(4+2*cos(s))+k"};
    const auto run = [&](std::vector<std::string> args) {
        args.insert(args.begin(), surface.begin(), surface.end());
        const Outcome o = Run(args);
        EXPECT_EQ(o.status, 0) << o.err;
        return o;
    };
    // Five frames from 0 to 2 with --bounce, written as numbered PNGs in a folder made for them;
    // no note is printed, because k is set.
    EXPECT_EQ(run({"--set", "k=1", "--animate", "t=0:2", "--frames", "5", "--bounce", "-o", (Dir / "a/").string()}).err,
              "");
    // --bounce goes forward, then back without repeating the ends: 5 frames give 8.
    const char* values[] = {"0", "0.5", "1", "1.5", "2", "1.5", "1", "0.5"};
    for (int k = 0; k < 8; ++k) {
        SCOPED_TRACE(k);
        run({"--set", "k=1", "--set", std::string("t=") + values[k], "-o", (Dir / "one.png").string()});
        char name[32];
        // Frames are numbered from 1 with four digits, such as frame-0001.png.
        std::snprintf(name, sizeof name, "frame-%04d.png", k + 1);
        EXPECT_TRUE(ReadFile(Dir / "a" / name) == ReadFile(Dir / "one.png"));
    }
    // No ninth frame.
    EXPECT_FALSE(fs::exists(Dir / "a" / "frame-0009.png"));

    // Turning too: frame k at 30 + 90 k degrees, the light with the eye.
    const Outcome both = run({"--animate", "t=0:1", "--turntable", "4", "-o", (Dir / "b/").string()});
    // The note for k is printed once for the whole animation, not once per frame.
    EXPECT_EQ(both.err, "vorlane-render: k is 0 here (no value set); --set k=VALUE gives it one\n") << "said once";
    // Four frames from 0 to 1 step t by 1/3, alpha by 90 from 30 and the light by 90 from 60.
    const char* at[][3] = {{"0", "30", "60"}, {"1/3", "120", "150"}, {"2/3", "210", "240"}, {"1", "300", "330"}};
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        run({"--set", std::string("t=") + at[k][0], "--alpha", at[k][1], "--light-alpha", at[k][2], "--quiet", "-o",
             (Dir / "one.png").string()});
        char name[32];
        std::snprintf(name, sizeof name, "frame-%04d.png", k + 1);
        EXPECT_TRUE(ReadFile(Dir / "b" / name) == ReadFile(Dir / "one.png"));
    }

    // 1/(t-1) with t stepping 0, 1 and 2 divides by zero at the second frame.
    const Outcome stopped = Run({"--z", "1/(t-1)", "--animate", "t=0:2", "--frames", "3", "-o", (Dir / "c.gif").string()});
    EXPECT_EQ(stopped.status, 1);
    // The line naming the frame and its value follows the fault's message on its own line.
    EXPECT_NE(stopped.err.find("\nvorlane-render: the animation stopped at frame 2 of 3, t = 1\n"), std::string::npos)
        << stopped.err;
    EXPECT_FALSE(fs::exists(Dir / "c.gif"));
}

TEST_F(Render, TurntableRefusalsWriteNothing) {
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string firstLine;
    };
    const std::string gif = (Dir / "never.gif").string(), png = (Dir / "never.png").string();
    // Each case gives the arguments, the status and the exact first line of standard error; none
    // may leave a file or folder behind.
    const Case cases[] = {
        {{"-o", gif}, 2, "vorlane-render: an animation or a folder of frames is a turntable or an animated parameter: give --turntable N or --animate LETTER=FROM:TO"},
        {{"-o", (Dir / "frames/").string()}, 2,
         "vorlane-render: an animation or a folder of frames is a turntable or an animated parameter: give --turntable N or --animate LETTER=FROM:TO"},
        {{"--turntable", "2", "--frame-ms", "40", "-o", (Dir / "frames/").string()}, 2,
         "vorlane-render: --frame-ms is for animations: frames have no timing"},
        {{"--turntable", "2", "--format", "bmp", "-o", (Dir / "frames/").string()}, 2,
         "vorlane-render: a folder takes numbered PNG frames, not --format bmp"},
        {{"--turntable", "0", "-o", gif}, 2,
         "vorlane-render: --turntable takes a number of frames from 1 to 3600, not \"0\""},
        {{"--turntable", "3601", "-o", gif}, 2,
         "vorlane-render: --turntable takes a number of frames from 1 to 3600, not \"3601\""},
        {{"--turntable", "2.5", "-o", gif}, 2,
         "vorlane-render: --turntable takes a number of frames from 1 to 3600, not \"2.5\""},
        {{"--turntable", "4", "--frame-ms", "0", "-o", gif}, 2,
         "vorlane-render: --frame-ms takes milliseconds from 1 to 65535, not \"0\""},
        {{"--turntable", "4", "--frame-ms", "65536", "-o", gif}, 2,
         "vorlane-render: --frame-ms takes milliseconds from 1 to 65535, not \"65536\""},
        {{"--turntable", "4", "-o", png}, 2,
         "vorlane-render: --turntable writes an animation (.gif, .webp) or numbered frames (-o FOLDER/), not a "
         "single picture or mesh"},
        {{"--frame-ms", "40", "-o", png}, 2,
         "vorlane-render: --frame-ms is for a turntable animation (--turntable N, -o x.gif or x.webp)"},
        {{"--fixed-light", "-o", png}, 2, "vorlane-render: --fixed-light is for a turntable (--turntable N)"},
        {{"--turntable", "4", "--y", "cos(r", "-o", gif}, 1, "Chybny vyraz (--y, at character 4)"},
        {{"--turntable", "4", "--alpha", "3O", "-o", gif}, 1, "Chybne cislo (--alpha)"},
        {{"--turntable", "3", "--x2", "-7", "--y2", "7", "-o", gif}, 3, "Floating point division by zero."},
        {{"--turntable", "4", "-o", (Dir / "missing" / "x.gif").string()}, 4,
         "vorlane-render: cannot write " + (Dir / "missing" / "x.gif").string() + ": " + std::strerror(ENOENT)},
        {{"--turntable", "4", "-o", "/dev/full", "--format", "gif"}, 4,
         std::string("vorlane-render: cannot write /dev/full: ") + std::strerror(ENOSPC)},
    };
    // Traced by the whole argument list.
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        const Outcome o = Run(c.args);
        EXPECT_EQ(o.status, c.status);
        EXPECT_EQ(FirstLine(o.err), c.firstLine);
        EXPECT_EQ(Names(), std::vector<std::string>{});
    }

    // A frame's message names the frame and its angle: seen from 90 degrees
    // the far surface's distances overflow.
    const Outcome far = Run({"--x", "10^154+r", "--y", "s", "--z", "r*s", "--r1", "0", "--r2", "1", "--s1", "0",
                             "--s2", "1", "--alpha", "0", "--beta", "0", "--distance", "1" + std::string(154, '0'),
                             "--turntable", "4", "-o", gif});
    // With alpha at 0 and four frames 90 degrees apart, the second frame is at alpha 90, where the
    // message places the fault.
    EXPECT_EQ(far.status, 3);
    // The whole standard error: the fault's message, then the line naming the frame and its angle.
    EXPECT_EQ(far.err, "Floating point overflow.\nvorlane-render: the turntable stopped at frame 2 of 4, --alpha 90\n");
    EXPECT_EQ(Names(), std::vector<std::string>{});
}

TEST_F(Render, AFolderTakesNumberedPngFramesAndAFailureLeavesNoneBehind) {
    // made does not exist yet and kept is made now, holding files of its own.
    const fs::path made = Dir / "made", kept = Dir / "kept";
    // A folder named with "/" is made; an existing one keeps its other files.
    fs::create_directory(kept);
    // A file that is not a frame, which must survive.
    std::ofstream(kept / "notes.txt") << "mine";
    // An old frame with the same name as one the turntable writes, which must be replaced.
    std::ofstream(kept / "frame-0002.png") << "an older frame";
    // Three frames, 120 degrees apart.
    const std::vector<std::string> few = {"--grid", "10x5", "--size", "120x90", "--turntable", "3"};
    // A trailing "/" asks for a folder to be made; an existing folder is named without one.
    for (const std::string& target : {made.string() + "/", kept.string()}) {
        SCOPED_TRACE(target);
        std::vector<std::string> args = few;
        args.insert(args.end(), {"-o", target});
        const Outcome o = Run(args);
        ASSERT_EQ(o.status, 0) << o.err;
    }
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(made)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    // The made folder holds exactly the three frames.
    EXPECT_EQ(names, (std::vector<std::string>{"frame-0001.png", "frame-0002.png", "frame-0003.png"}));
    EXPECT_EQ(ReadFile(kept / "notes.txt"), "mine");
    // Three frames from alpha 30 are 120 degrees apart, with the light 30 degrees ahead.
    const char* const angles[] = {"30", "150", "270"};
    const char* const lights[] = {"60", "180", "300"};  // the light turns with the eye
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(angles[k]);
        const std::vector<std::string> single = {"--grid", "10x5", "--size", "120x90", "--alpha", angles[k],
                                                 "--light-alpha", lights[k], "-o", (Dir / "single.png").string()};
        ASSERT_EQ(Run(single).status, 0);
        const std::string name = "frame-000" + std::to_string(k + 1) + ".png";
        EXPECT_TRUE(ReadFile(made / name) == ReadFile(Dir / "single.png"));
        // Both folders' frames equal the single renders, so the old frame-0002.png in kept was
        // replaced.
        EXPECT_TRUE(ReadFile(kept / name) == ReadFile(Dir / "single.png"));
    }

    // A frame's message, or a write cut short: no frame, no hidden folder,
    // the folder made for them gone, an existing one as it was.
    const fs::path other = Dir / "other";
    // Holds an old frame that both failures must leave as it was.
    fs::create_directory(other);
    std::ofstream(other / "frame-0001.png") << "an older frame";
    // The overflowing surface from the refusal test, which stops at its second frame.
    const std::vector<std::string> far = {"--x", "10^154+r", "--y", "s", "--z", "r*s", "--r1", "0", "--r2", "1",
                                          "--s1", "0", "--s2", "1", "--alpha", "0", "--beta", "0", "--distance",
                                          "1" + std::string(154, '0'), "--turntable", "4"};
    struct Failure {
        std::vector<std::string> args;
        std::optional<rlim_t> limit;
        int status;
    };
    // Frames of about 14, 22 and 16 KiB with the light fixed: the second is cut short.
    const std::vector<std::string> cut = {"--alpha", "270", "--turntable", "3", "--fixed-light"};
    // Each failure goes once to a folder that has to be made and once to an existing one.
    for (const std::string& target : {(Dir / "new").string() + "/", other.string()})
        for (const Failure& f : {Failure{far, std::nullopt, 3}, Failure{cut, 18 * 1024, 4}}) {
            SCOPED_TRACE(target + " " + std::to_string(f.status));
            std::vector<std::string> args = f.args;
            args.insert(args.end(), {"-o", target});
            // The file size limit applies to every file the program writes, frames included.
            EXPECT_EQ(Run(args, f.limit).status, f.status);
            // The folder made for the frames is removed after a failure.
            EXPECT_FALSE(fs::exists(Dir / "new"));
            std::vector<std::string> left;
            for (const auto& e : fs::directory_iterator(other)) left.push_back(e.path().filename().string());
            // The existing folder holds only its old frame, with no hidden folder or new frames.
            EXPECT_EQ(left, std::vector<std::string>{"frame-0001.png"});
            EXPECT_EQ(ReadFile(other / "frame-0001.png"), "an older frame");
        }
    // The parent folder does not exist, so the frames' folder cannot be made.
    const Outcome missing = Run({"--turntable", "2", "-o", (Dir / "no" / "frames/").string()});
    EXPECT_EQ(missing.status, 4);
    // The message names the folder with its trailing slash.
    EXPECT_EQ(missing.err, "vorlane-render: cannot write " + (Dir / "no" / "frames/").string() + ": " +
                               std::strerror(ENOENT) + "\n");
}

// A turntable that cannot start one thread to draw on is a fault of its
// own, not a failed write: threads' stacks of 64 TiB cannot be had.
TEST_F(Render, ATurntableWithoutADrawingThreadIsAFaultOfItsOwn) {
    // 1 << 46 bytes is 64 TiB.
    StackLimit = rlim_t{1} << 46;
    for (const char* name : {"t.gif", "t.webp", "frames/"}) {
        SCOPED_TRACE(name);
        const Outcome o = Run({"--turntable", "3", "--size", "32x32", "-o", (Dir / name).string()});
        // 125 is the status Start gives when setrlimit refuses the limit, so the test skips.
        if (o.status == 125) GTEST_SKIP() << "the stack's limit cannot be raised so far";
        EXPECT_EQ(o.status, 3);
        EXPECT_EQ(FirstLine(o.err).rfind("vorlane-render: cannot start a drawing thread: ", 0), 0u) << o.err;
        EXPECT_EQ(Names(), std::vector<std::string>{});
    }
}

// The names in a folder, hidden ones included, sorted.
std::vector<std::string> NamesIn(const fs::path& Folder) {
    // Unlike Names, this lists every entry, hidden ones and the stream files included, so
    // leftovers cannot hide.
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(Folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// After a successful write the folder holds exactly this turntable's
// frames (and the files that are not frames); a commit that finds a name
// it cannot take changes nothing.
TEST_F(Render, AFolderHoldsExactlyTheFramesOfItsTurntable) {
    // The frames folder, named with a "/" below so that it is made.
    const fs::path frames = Dir / "fr";
    const std::vector<std::string> small = {"--grid", "4x4", "--size", "32x32", "-o", frames.string() + "/"};
    const auto turntable = [&](int N) {
        std::vector<std::string> args = small;
        args.insert(args.end(), {"--turntable", std::to_string(N)});
        return Run(args);
    };
    // Twelve frames first, so the later run of four has eight frames of its own turntable's names
    // to remove.
    ASSERT_EQ(turntable(12).status, 0);
    std::ofstream(frames / "notes.txt") << "mine";
    // Five digits, so not a name this turntable writes, and it must stay.
    std::ofstream(frames / "frame-00013.png") << "not a name of ours";
    // A folder with a frame's name but no frame in it, which must stay.
    fs::create_directory(frames / "frame-0020.png");  // a folder, not a frame
    const Outcome four = turntable(4);
    ASSERT_EQ(four.status, 0) << four.err;
    // Frames 5 to 12 are gone; the sorted order puts frame-0001.png before frame-00013.png, since
    // '.' sorts before '3', and frame-00013.png before frame-0002.png, since '1' sorts before '2'.
    EXPECT_EQ(NamesIn(frames), (std::vector<std::string>{"frame-0001.png", "frame-00013.png", "frame-0002.png",
                                                         "frame-0003.png", "frame-0004.png", "frame-0020.png",
                                                         "notes.txt"}));

    // frame-0003.png a folder: refused before any frame moves.
    std::map<std::string, std::string> before;
    for (const char* name : {"frame-0001.png", "frame-0002.png", "frame-0004.png"})
        before[name] = ReadFile(frames / name);
    // frame-0003.png becomes a folder, which a frame cannot replace.
    fs::remove(frames / "frame-0003.png");
    fs::create_directory(frames / "frame-0003.png");
    std::vector<std::string> other = small;
    other.insert(other.end(), {"--alpha", "77", "--turntable", "5"});
    // A new turntable of five frames at another angle.
    const Outcome refused = Run(other);
    EXPECT_EQ(refused.status, 4);
    // The message names the folder and then the name it could not take, with EISDIR.
    EXPECT_EQ(refused.err, "vorlane-render: cannot write " + frames.string() + "/: frame-0003.png: " +
                               std::strerror(EISDIR) + "\n");
    // Frames 1, 2 and 4 keep their old bytes, so no frame was moved before the refusal.
    for (const auto& [name, bytes] : before) EXPECT_TRUE(ReadFile(frames / name) == bytes) << name << " changed";
    EXPECT_EQ(NamesIn(frames), (std::vector<std::string>{"frame-0001.png", "frame-00013.png", "frame-0002.png",
                                                         "frame-0003.png", "frame-0004.png", "frame-0020.png",
                                                         "notes.txt"}));
}

// SIGINT, SIGTERM and SIGHUP while an output is being made: the temporary
// file or folder is removed, an existing target is as it was, and the
// process ends as the signal ends it (a shell's status 128 + n).
TEST_F(Render, ASignalToEndRemovesWhatTheOutputLeft) {
    struct Case {
        int signal;
        std::vector<std::string> args;
        const char* target;  // in Dir; a folder where it ends in "/"
    };
    // Long runs: 400 frames, a 500x500 mesh grid, a 4000x4000 picture, so each is still running
    // when the signal arrives.
    const Case cases[] = {
        {SIGINT, {"--turntable", "400", "--size", "120x90"}, "fr/"},
        {SIGTERM, {"--turntable", "400", "--size", "120x90"}, "fr/"},
        {SIGHUP, {"--turntable", "400", "--size", "120x90"}, "fr/"},
        {SIGTERM, {"--grid", "500x500"}, "k.stl"},
        {SIGINT, {"--size", "4000x4000"}, "k.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(strsignal(c.signal)) + ", " + c.target);
        const std::string target = c.target;
        // A target ending in "/" is a folder of frames; any other target is a file with old
        // content.
        const bool folder = target.ends_with('/');
        if (!folder) std::ofstream(Dir / target) << "the old file";
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"-o", (Dir / target).string()});
        const pid_t child = Start(args);
        // The temporary, hidden beside the target or inside the folder.
        const fs::path where = folder ? Dir / target : Dir;
        // A name starting with "." in the folder that will hold the output means the temporary
        // exists.
        bool seen = false;
        // Polls every millisecond for up to 60000 steps, one minute.
        for (int i = 0; i < 60000 && !seen; ++i) {
            std::error_code error;
            // The error_code overload makes a folder that does not exist yet count as empty
            // instead of throwing.
            for (const auto& e : fs::directory_iterator(where, error))
                seen = seen || e.path().filename().string().starts_with(".");
            if (!seen) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // Fails when no temporary appeared, but the signal is still sent so the child ends.
        EXPECT_TRUE(seen) << "no temporary seen";
        ::kill(child, c.signal);
        const Outcome o = Finish(child);
        // The status is 128 + n, so the program ended by the signal itself.
        EXPECT_EQ(o.status, 128 + c.signal) << o.err;
        // For a folder, the one made for the frames has to be gone; for a file, the old content
        // has to remain.
        if (folder) {
            EXPECT_FALSE(fs::exists(Dir / target)) << "the folder made for the frames";
        } else {
            EXPECT_EQ(ReadFile(Dir / target), "the old file");
            fs::remove(Dir / target);
        }
        EXPECT_EQ(Names(), std::vector<std::string>{});
    }
}

// Replacing a file as cp and the shell would: a file the caller could not
// write in place is refused; the owner and group stay where the caller may
// give them; a link in a sticky folder everyone may write to is followed
// only where the folder's owner or the caller owns it.
TEST_F(Render, AReplacedFileKeepsItsOwnerAndOnlyWhatTheCallerMayWriteIsReplaced) {
    // Skipped unless running as root, which is needed to switch users and hand files to them.
    if (::geteuid() != 0) GTEST_SKIP() << "needs root, to act as other users and own their files";
    // 65534 is commonly the nobody user, and 12345 is any other user id.
    constexpr uid_t Nobody = 65534, Other = 12345;
    // Anyone may create files in Dir, so the unprivileged runs can write their temporaries.
    fs::permissions(Dir, fs::perms::all);
    // Creates a file holding "old" with the given owner, group and mode.
    const auto file = [&](const char* Name, uid_t Owner, mode_t Mode) {
        std::ofstream(Dir / Name) << "old";
        EXPECT_EQ(::chown((Dir / Name).c_str(), Owner, Owner), 0);
        EXPECT_EQ(::chmod((Dir / Name).c_str(), Mode), 0);
        return (Dir / Name).string();
    };
    // The link is owned by the given user; lchown changes the link itself, not what it points to.
    const auto link = [&](const fs::path& At, const char* To, uid_t Owner) {
        fs::create_symlink(To, At);
        EXPECT_EQ(::lchown(At.c_str(), Owner, Owner), 0);
        return At.string();
    };
    // Reads the owner, group and permission bits.
    const auto ownerOf = [](const std::string& Path) {
        struct stat st {};
        ::stat(Path.c_str(), &st);
        // & 07777 keeps the permission, setuid, setgid and sticky bits and drops the file type.
        return std::tuple{st.st_uid, st.st_gid, st.st_mode & 07777};
    };

    // Read-only, the caller's own: refused, untouched.
    User = Nobody;
    // Mode 0444: even its owner may not write it.
    const std::string readOnly = file("read-only.png", Nobody, 0444);
    const Outcome refused = Run({"-o", readOnly});
    EXPECT_EQ(refused.status, 4);
    // EACCES, as a direct write would give.
    EXPECT_EQ(refused.err, "vorlane-render: cannot write " + readOnly + ": " + std::strerror(EACCES) + "\n");
    EXPECT_EQ(ReadFile(readOnly), "old");
    // Writable: replaced, still the caller's.
    const std::string writable = file("writable.png", Nobody, 0640);
    // Mode 0640 lets its owner write, so it is replaced.
    EXPECT_EQ(Run({"-o", writable}).status, 0);
    // The replacement keeps the owner, group and mode.
    EXPECT_EQ(ownerOf(writable), std::tuple(Nobody, Nobody, 0640u));

    // Root replacing another user's file: theirs still, with its mode.
    User.reset();
    // Owned by another user, mode 0604.
    const std::string theirs = file("theirs.png", Other, 0604);
    EXPECT_EQ(Run({"-o", theirs}).status, 0);
    EXPECT_NE(ReadFile(theirs), "old");
    // Root's replacement leaves the file with the other user and its mode.
    EXPECT_EQ(ownerOf(theirs), std::tuple(Other, Other, 0604u));

    // Links in a sticky folder everyone may write to (root's, as /tmp is).
    const fs::path shared = Dir / "shared";
    // Shared folder owned by root.
    fs::create_directory(shared);
    // Everyone may write, and the sticky bit is set.
    fs::permissions(shared, fs::perms::all | fs::perms::sticky_bit);
    // The link is owned by neither the folder's owner nor the caller, so following it would write
    // where the caller did not mean to.
    const std::string planted = link(shared / "planted.png", "../victim.png", Other);
    const Outcome notFollowed = Run({"-o", planted});
    EXPECT_EQ(notFollowed.status, 4);
    // The link is not followed: EACCES, as for a direct write.
    EXPECT_EQ(notFollowed.err, "vorlane-render: cannot write " + planted + ": " + std::strerror(EACCES) + "\n");
    EXPECT_FALSE(fs::exists(Dir / "victim.png"));
    // The folder's owner's link, and the caller's own, are followed.
    EXPECT_EQ(Run({"-o", link(shared / "roots.png", "../by-root.png", 0)}).status, 0);
    EXPECT_TRUE(fs::exists(Dir / "by-root.png"));
    User = Nobody;
    // A link owned by the caller is followed too.
    EXPECT_EQ(Run({"-o", link(shared / "mine.png", "../by-nobody.png", Nobody)}).status, 0);
    EXPECT_TRUE(fs::exists(Dir / "by-nobody.png"));
    // The link stays a link: the file it points to was written, not the link itself.
    EXPECT_TRUE(fs::is_symlink(shared / "mine.png"));
}

// What vorlane-render writes on standard error when that is a terminal
// (a pseudo-terminal passing bytes as they are).
std::string StandardErrorOnATerminal(const std::vector<std::string>& Args) {
    // The master side is read by the test; the slave side becomes the child's standard error.
    int master = -1, slave = -1;
    termios raw{};
    // Raw mode leaves output as it is: no newline turns into "\r\n".
    cfmakeraw(&raw);
    // When no pseudo-terminal can be had, the returned text makes the caller's comparison fail.
    if (::openpty(&master, &slave, nullptr, &raw, nullptr) != 0) return "no pseudo-terminal";
    std::vector<char*> argv{const_cast<char*>(VORLANE_RENDER)};
    for (const auto& a : Args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // Only standard error is the terminal; standard output stays the test's own.
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(master);
        ::dup2(slave, STDERR_FILENO);
        ::execv(VORLANE_RENDER, argv.data());
        ::_exit(127);
    }
    ::close(slave);
    // Everything read from the master side.
    std::string err;
    char buffer[256];
    // Reading ends at end of file or at an error; on Linux, reading the master once the last slave
    // is closed gives an error, which also ends the loop.
    for (ssize_t n; (n = ::read(master, buffer, sizeof buffer)) > 0;) err.append(buffer, static_cast<std::size_t>(n));
    ::close(master);
    ::waitpid(child, nullptr, 0);
    // The parent closed its own slave, so the child's exit closed the last one and ended the
    // reads.
    return err;
}

TEST_F(Render, OnATerminalATurntableShowsItsProgressOnOneLine) {
    // A GIF animation, so progress is shown.
    const std::string gif = (Dir / "x.gif").string();
    const std::vector<std::string> small = {"--grid", "4x2", "--size", "64x64", "--turntable", "3", "-o", gif};
    // Each count starts with "\r", overwriting the line, and a newline ends the last one.
    EXPECT_EQ(StandardErrorOnATerminal(small), "\r1 of 3 frames\r2 of 3 frames\r3 of 3 frames\n");
    std::vector<std::string> quiet = small;
    quiet.push_back("--quiet");
    EXPECT_EQ(StandardErrorOnATerminal(quiet), "");
    // A message starts a line of its own.
    const std::vector<std::string> far = {"--x", "10^154+r", "--y", "s", "--z", "r*s", "--r1", "0", "--r2", "1",
                                          "--s1", "0", "--s2", "1", "--alpha", "0", "--beta", "0", "--distance",
                                          "1" + std::string(154, '0'), "--turntable", "4", "-o", gif};
    // The newline after the first count starts the fault's message on a line of its own.
    EXPECT_EQ(StandardErrorOnATerminal(far),
              "\r1 of 4 frames\nFloating point overflow.\nvorlane-render: the turntable stopped at frame 2 of 4, "
              "--alpha 90\n");
}

// The libraries the dynamic loader starts in a run of vorlane-render with
// the arguments ("LD_DEBUG=libs" names each as it calls its init).
std::string LibrariesStarted(const std::string& Arguments) {
    // The shell applies the redirections from left to right: standard error goes to the pipe, then
    // standard output to /dev/null.
    const std::string command = std::string("LD_DEBUG=libs '") + VORLANE_RENDER + "' " + Arguments + " 2>&1 >/dev/null";
    std::string out;
    // When popen fails, the output stays empty and no library is listed.
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        // Reads everything the dynamic loader wrote.
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
        ::pclose(pipe);
    }
    std::string started;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);)
        if (line.find("calling init:") != std::string::npos) started += line.substr(line.rfind('/') + 1) + " ";
    return started;
}

// No font library at start-up: linked, cairo with fontconfig and FreeType
// would slow every run; loaded, only a picture with text or a PDF pays for
// them. The box alone needs no font, and an SVG is written without cairo.
TEST_F(Render, FontLibrariesLoadOnlyForTextAndPdf) {
    // The paths are quoted for the shell.
    const std::string png = "-o '" + (Dir / "x.png").string() + "'", svg = "-o '" + (Dir / "x.svg").string() + "'";
    // A plain PNG, a PNG with a box and a label, and SVGs with and without a box: none starts
    // cairo, fontconfig or FreeType.
    for (const std::string& plain : {png, "--box --xlabel height " + png, svg, "--box " + svg}) {
        SCOPED_TRACE(plain);
        const std::string started = LibrariesStarted(plain);
        EXPECT_NE(started.find("libc.so"), std::string::npos) << started;
        for (const char* library : {"libcairo", "libfontconfig", "libfreetype"})
            EXPECT_EQ(started.find(library), std::string::npos) << started;
    }
    // Axes on a PNG, a title on an SVG, and any PDF start all three libraries.
    for (const std::string& cairo : {"--axes " + png, "--title torus " + svg, "-o '" + (Dir / "x.pdf").string() + "'"}) {
        SCOPED_TRACE(cairo);
        const std::string started = LibrariesStarted(cairo);
        for (const char* library : {"libcairo", "libfontconfig", "libfreetype"})
            EXPECT_NE(started.find(library), std::string::npos) << started;
    }
}

}  // namespace
