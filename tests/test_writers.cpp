// The writers: pictures read back and compared with the rows they came from,
// safe writing when a write fails, setup files, escaped echoes.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "AtomicFile.h"
#include "PictureFile.h"
#include "PictureFiles.h"
#include "Printable.h"
#include "SetupFile.h"
#include "TempFolder.h"

namespace fs = std::filesystem;

namespace {

// Reads the whole file byte for byte; binary mode keeps line endings as written. A file that
// cannot be opened gives an empty string rather than an error, so a check on its content then
// fails.
std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The temporary stream truncates or creates the file, and closes it at the end of the statement,
// before the caller goes on.
void WriteText(const fs::path& p, const std::string& Text) { std::ofstream(p, std::ios::binary) << Text; }

// The fixtures below use its Dir and Names(). The tests compare Names() with every entry they
// expect, so a temporary left beside the target makes a test fail.
class TempDir : public TempFolder {};

// Rows where every channel of every pixel differs from its neighbours, and
// the rows' padding holds bytes that must not reach a file.
TPixelRows Pattern(int Width, int Height) {
    // Width and Height are in pixels; each pixel takes three bytes, blue first, and a row may be
    // followed by padding up to Stride().
    TPixelRows rows;
    rows.SetSize(Width, Height);
    for (int y = 0; y < Height; ++y) {
        std::uint8_t* p = rows.ScanLine(y);
        for (int x = 0; x < Width; ++x) {
            // The three multipliers differ, so neighbouring pixels and channels differ: at x=1,
            // y=0 the bytes are 7, 12 and 15, and a swapped channel or shifted row shows up in the
            // comparison.
            p[3 * x] = static_cast<std::uint8_t>(7 * x + 3 * y);        // blue
            p[3 * x + 1] = static_cast<std::uint8_t>(11 * x + 5 * y + 1);  // green
            p[3 * x + 2] = static_cast<std::uint8_t>(13 * x + 17 * y + 2);  // red
        }
        // Fills what lies between the last pixel and Stride() with 0xAB. A writer that copies
        // whole strided lines would carry these bytes into the file, and ReadBmp would catch them
        // where it expects zeros.
        for (int i = 3 * Width; i < rows.Stride(); ++i) p[i] = 0xAB;
    }
    return rows;
}

// Packs the rows top first, with exactly 3*Width bytes each and no stride padding, into the tight
// BGR layout the readers return.
TPicture PictureOfRows(const TPixelRows& Rows) {
    TPicture p{Rows.Width(), Rows.Height(), {}};
    for (int y = 0; y < p.Height; ++y) p.Bgr.insert(p.Bgr.end(), Rows.ScanLine(y), Rows.ScanLine(y) + 3 * p.Width);
    return p;
}

std::uint32_t LittleEndian(const std::string& Bytes, std::size_t At, int Size) {
    std::uint32_t v = 0;
    // Builds the value from the highest byte down, so the first byte ends up lowest: the bytes 36
    // 00 00 00 read with Size 4 give 0x36, which is 54.
    for (int i = Size - 1; i >= 0; --i) v = v << 8 | static_cast<std::uint8_t>(Bytes[At + i]);
    return v;
}

// A 24-bit BMP read back: checks its header and the zeros padding its rows.
TPicture ReadBmp(const std::string& Bytes) {
    EXPECT_EQ(Bytes.substr(0, 2), "BM");
    // Offset 2 holds the whole file size, so trailing or missing bytes fail here.
    EXPECT_EQ(LittleEndian(Bytes, 2, 4), Bytes.size());
    // Pixel data starts at 54, just after the 14-byte file header and the 40-byte info header that
    // offset 14 checks next.
    EXPECT_EQ(LittleEndian(Bytes, 10, 4), 54u);
    EXPECT_EQ(LittleEndian(Bytes, 14, 4), 40u);
    EXPECT_EQ(LittleEndian(Bytes, 28, 2), 24u);
    TPicture p{static_cast<int>(LittleEndian(Bytes, 18, 4)), static_cast<int>(LittleEndian(Bytes, 22, 4)), {}};
    // Each BMP row is rounded up to a multiple of four bytes: width 5 takes 15 bytes, and
    // (15+3)/4*4 gives 18.
    const std::size_t rowBytes = (3 * p.Width + 3) / 4 * 4;
    EXPECT_EQ(LittleEndian(Bytes, 34, 4), rowBytes * p.Height);
    for (int y = 0; y < p.Height; ++y) {
        // With a positive height the last row stored is the top row, so picture row y comes from
        // stored row Height-1-y.
        const std::size_t row = 54 + (p.Height - 1 - y) * rowBytes;  // bottom up
        p.Bgr.insert(p.Bgr.end(), Bytes.begin() + row, Bytes.begin() + row + 3 * p.Width);
        for (std::size_t i = 3 * p.Width; i < rowBytes; ++i) EXPECT_EQ(Bytes[row + i], 0) << "padding of row " << y;
    }
    return p;
}

// A binary PPM read back, its red, green, blue turned into blue, green, red.
TPicture ReadPpm(const std::string& Bytes) {
    int width = 0, height = 0, maxval = 0, consumed = 0;
    // %n records how far the header reached, and sscanf does not count it, so 3 means all three
    // numbers were read.
    EXPECT_EQ(std::sscanf(Bytes.c_str(), "P6\n%d %d\n%d\n%n", &width, &height, &maxval, &consumed), 3);
    EXPECT_EQ(maxval, 255);
    TPicture p{width, height, {}};
    // The data must be exactly width*height pixels of three bytes after the header, with no
    // trailer.
    EXPECT_EQ(Bytes.size(), consumed + 3u * width * height);
    // Reverses each byte triple, so the result compares directly with the BGR rows.
    for (std::size_t i = consumed; i + 2 < Bytes.size(); i += 3)
        p.Bgr.insert(p.Bgr.end(), {std::uint8_t(Bytes[i + 2]), std::uint8_t(Bytes[i + 1]), std::uint8_t(Bytes[i])});
    return p;
}

// --- Pictures ---------------------------------------------------------------

using PictureWriters = TempDir;

TEST_F(PictureWriters, EveryFormatReadsBackAsTheRowsAtOddAndEvenWidths) {
    // Widths 1, 2, 3 and 4 give rows of 3, 6, 9 and 12 bytes, which need 1, 2, 3 and 0 bytes of
    // BMP padding; 501 gives 1503 bytes and a long row with 1 padding byte again.
    const std::pair<int, int> sizes[] = {{1, 1}, {2, 3}, {3, 2}, {5, 4}, {7, 1}, {4, 4}, {501, 3}};
    for (const auto& [width, height] : sizes) {
        const TPixelRows rows = Pattern(width, height);
        const TPicture expected = PictureOfRows(rows);
        for (const auto& [name, format] : {std::pair{"p.png", TOutputFormat::Png},
                                          {"p.bmp", TOutputFormat::Bmp}, {"p.ppm", TOutputFormat::Ppm}}) {
            SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height) + " " + name);
            const fs::path path = Dir / name;
            // An empty optional means success; otherwise it holds the reason for the failure.
            ASSERT_EQ(WritePictureFile(path.string(), rows, format), std::nullopt);
            const std::string bytes = ReadFile(path);
            TPicture read;
            if (format == TOutputFormat::Png) {
                EXPECT_EQ(bytes.substr(0, 8), "\x89PNG\r\n\x1a\n");
                // If reading back fails, an empty picture stands in, and the size and content
                // checks below then report the failure.
                read = ReadPng(path.string()).value_or(TPicture{});
            } else {
                read = format == TOutputFormat::Bmp ? ReadBmp(bytes) : ReadPpm(bytes);
            }
            EXPECT_EQ(read.Width, width);
            EXPECT_EQ(read.Height, height);
            // Compares the whole byte vectors at once; a mismatch is reported as false, not as
            // thousands of printed bytes.
            EXPECT_TRUE(read.Bgr == expected.Bgr);
        }
    }
}

// Zero by zero cannot be encoded as PNG. The writer must return libpng's message, and Names()
// being empty shows that neither the target nor a temporary was left.
TEST_F(PictureWriters, AnEmptyPictureIsAnErrorForPngNotACrash) {
    TPixelRows rows;
    rows.SetSize(0, 0);
    const auto failed = WritePictureFile((Dir / "empty.png").string(), rows, TOutputFormat::Png);
    ASSERT_TRUE(failed);
    EXPECT_EQ(*failed, "Invalid IHDR data");  // libpng's own reason
    EXPECT_TRUE(Names().empty());
}

TEST(PictureFormats, NamedBySuffixInAnyCase) {
    // The suffix is matched without regard to case and only in the last path component: ".png"
    // alone counts, but "dir.png/picture" and a trailing dot do not.
    const std::pair<const char*, std::optional<TOutputFormat>> cases[] = {
        {"a.png", TOutputFormat::Png}, {"dir/A.PNG", TOutputFormat::Png},  {"x.Bmp", TOutputFormat::Bmp},
        {"a.b.ppm", TOutputFormat::Ppm}, {".png", TOutputFormat::Png},     {"x.gif", std::nullopt},
        {"picture", std::nullopt},        {"dir.png/picture", std::nullopt}, {"x.png.", std::nullopt},
    };
    for (const auto& [name, format] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(PictureFormatOfName(name), format);
    }
}

// --- Safe writing -----------------------------------------------------------

using SafeWriting = TempDir;

// The writer captures Text by value, so it stays valid after Bytes returns. It always reports
// success.
TFileWriter Bytes(const std::string& Text) {
    return [Text](TByteSink& sink) {
        sink.Write(Text);
        return std::optional<std::string>();
    };
}

TEST_F(SafeWriting, ReplacesTheFileKeepingItsPermissions) {
    const fs::path path = Dir / "a.txt";
    WriteText(path, "old");
    ::chmod(path.c_str(), 0640);
    ASSERT_EQ(WriteFileSafely(path.string(), Bytes("new")), std::nullopt);
    EXPECT_EQ(ReadFile(path), "new");
    struct stat st;
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // Masking with 07777 keeps the permission and special bits and drops the file type bits.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(Names(), std::vector<std::string>{"a.txt"});
}

TEST_F(SafeWriting, AWriterThatFailsLeavesTheOldFileAndNoTemporary) {
    const fs::path path = Dir / "a.png";
    WriteText(path, "old");
    // The writer puts a large amount into the sink before it fails, so the half-written output
    // exists somewhere before it is thrown away.
    const auto failed = WriteFileSafely(path.string(), [](TByteSink& sink) {
        sink.Write(std::string(100000, 'x'));
        return std::optional<std::string>("the encoder gave up");
    });
    // The writer's own message is passed back as the result, unchanged.
    EXPECT_EQ(failed, "the encoder gave up");
    EXPECT_EQ(ReadFile(path), "old");
    EXPECT_EQ(Names(), std::vector<std::string>{"a.png"});
}

// A write that hits a file size limit fails as one that fills the disk:
// the system's reason, the old picture whole, nothing left behind.
TEST_F(SafeWriting, AWriteCutShortLeavesTheOldPictureInEveryFormat) {
    // 500 by 500 pixels take 750000 bytes raw, far beyond the 12 KiB limit set below for BMP and
    // PPM.
    const TPixelRows rows = Pattern(500, 500);
    for (const auto& [name, format] : {std::pair{"p.png", TOutputFormat::Png}, {"p.bmp", TOutputFormat::Bmp},
                                      {"p.ppm", TOutputFormat::Ppm}}) {
        SCOPED_TRACE(name);
        const fs::path path = Dir / name;
        // The old content is three bytes, well under the limit, and must survive the failed write.
        WriteText(path, "old");
        rlimit saved{};
        ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
        // With SIGXFSZ ignored, a write past the limit fails with EFBIG instead of the signal
        // ending the test process.
        const auto handler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = saved;
        small.rlim_cur = 12 * 1024;
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
        const auto failed = WritePictureFile(path.string(), rows, format);
        ::setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, handler);
        EXPECT_EQ(failed, std::string(std::strerror(EFBIG)));
        EXPECT_EQ(ReadFile(path), "old");
        EXPECT_EQ(Names(), std::vector<std::string>{name});
        // Removes the target so that the next format starts from a fresh "old" file and Names()
        // again lists only that one name.
        fs::remove(path);
    }
}

// A missing parent folder gives ENOENT, and a regular file used as a folder gives ENOTDIR. A
// target that is itself a folder gives EISDIR, and none of these cases may add an entry to Dir.
TEST_F(SafeWriting, AFolderThatCannotHoldTheFileGivesTheReason) {
    WriteText(Dir / "file", "");
    const std::pair<fs::path, int> cases[] = {
        {Dir / "missing" / "a.png", ENOENT},
        {Dir / "file" / "a.png", ENOTDIR},
    };
    for (const auto& [path, error] : cases) {
        SCOPED_TRACE(path.string());
        EXPECT_EQ(WriteFileSafely(path.string(), Bytes("x")), std::string(std::strerror(error)));
    }
    fs::create_directory(Dir / "folder");
    EXPECT_EQ(WriteFileSafely((Dir / "folder").string(), Bytes("x")), std::string(std::strerror(EISDIR)));
    EXPECT_EQ(Names(), (std::vector<std::string>{"file", "folder"}));
}

TEST_F(SafeWriting, AFullDeviceIsWrittenDirectlyAndReportsNoSpace) {
    ASSERT_TRUE(fs::exists("/dev/full"));
    // Every write to /dev/full fails with ENOSPC, and that reason comes back as the message.
    EXPECT_EQ(WriteFileSafely("/dev/full", Bytes("x")), std::string(std::strerror(ENOSPC)));
    // The device is still a character file, so it was written in place, not replaced by a new
    // regular file.
    EXPECT_TRUE(fs::is_character_file("/dev/full"));
}

TEST_F(SafeWriting, AFifoIsWrittenDirectlyNotReplaced) {
    const fs::path fifo = Dir / "pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Opening a FIFO for writing blocks until it has a reader. Since the data exceeds the pipe
    // buffer, the writes also block until the reader thread drains it.
    const std::string sent(200000, 'v');  // more than a pipe holds at once
    std::string received;
    std::thread reader([&] { received = ReadFile(fifo); });
    const auto failed = WriteFileSafely(fifo.string(), Bytes(sent));
    reader.join();
    EXPECT_EQ(failed, std::nullopt);
    EXPECT_TRUE(received == sent);
    // The node is still a FIFO and no other entry appeared, so nothing was renamed over it.
    EXPECT_TRUE(fs::is_fifo(fifo));
    EXPECT_EQ(Names(), std::vector<std::string>{"pipe"});
}

TEST_F(SafeWriting, ASymbolicLinkStaysALinkToTheNewFile) {
    fs::create_directory(Dir / "real");
    // The link target is relative to the link's folder, so it points to Dir/real/a.png, which is
    // still missing when the first write runs.
    fs::create_symlink("real/a.png", Dir / "link.png");  // the file is not there yet
    ASSERT_EQ(WriteFileSafely((Dir / "link.png").string(), Bytes("first")), std::nullopt);
    ASSERT_EQ(WriteFileSafely((Dir / "link.png").string(), Bytes("second")), std::nullopt);
    EXPECT_TRUE(fs::is_symlink(Dir / "link.png"));
    // The second write must replace the file the link points to, not the link itself.
    EXPECT_EQ(ReadFile(Dir / "real" / "a.png"), "second");
    EXPECT_EQ(Names(), (std::vector<std::string>{"link.png", "real"}));
}

// --- Setup files ------------------------------------------------------------

TEST(SetupFiles, RoundTripInThePanelsOrder) {
    PanelTexts texts = DefaultPanelTexts();
    // Quotes and backslashes must be escaped in the JSON, and the empty text must survive as an
    // empty value.
    texts[Field::RovX] = "r*\"quoted\"\\back";
    texts[Field::Disp] = "čárka, 5";
    texts[Field::Y2] = "";
    const std::optional<std::string> text = SetupText(SetupOf(texts));
    ASSERT_TRUE(text);
    // A key found at a position after the previous one proves AllFields order. The first key is
    // always after the opening brace, so starting from 0 works.
    std::size_t last = 0;
    for (const Field f : AllFields) {
        const std::size_t at = text->find("\"" + std::string(FieldName(f)) + "\":");
        ASSERT_NE(at, std::string::npos) << FieldName(f);
        EXPECT_GT(at, last) << FieldName(f) << " out of order";
        last = at;
    }
    EXPECT_NE(text->find("čárka, 5"), std::string::npos) << "written as UTF-8, not escaped";
    TSetup read;
    ASSERT_EQ(ReadSetupText(*text, "s.json", read), std::nullopt);
    PanelTexts back;
    // Reading into an empty PanelTexts shows that every field came back from the file, including
    // the empty one.
    ApplySetup(read, back);
    EXPECT_EQ(back, texts);
}

TEST(SetupFiles, AFileMayNameSomeKeys) {
    TSetup setup;
    ASSERT_EQ(ReadSetupText("{\"\\u0045ditD\": \"20\", \"EditRovZ\": \"0\"}", "s.json", setup), std::nullopt);
    PanelTexts texts = DefaultPanelTexts();
    ApplySetup(setup, texts);
    PanelTexts expected = DefaultPanelTexts();
    expected[Field::D] = "20";
    expected[Field::RovZ] = "0";
    EXPECT_EQ(texts, expected);
}

TEST(SetupFiles, ATextThatIsNotUtf8CannotBeWritten) {
    PanelTexts texts = DefaultPanelTexts();
    // 0xff never occurs in UTF-8, so SetupText must refuse the text and name the field by its key.
    texts[Field::RovY] = "cos(r)\xff";
    std::string why;
    EXPECT_EQ(SetupText(SetupOf(texts), &why), std::nullopt);
    EXPECT_EQ(why, "the text of EditRovY is not UTF-8");
}

TEST(SetupFiles, ErrorsNameTheFileAndTheLine) {
    const std::pair<const char*, const char*> cases[] = {
        {"{\"EditX1\": \"1\",\n \"EditFoo\": \"2\"}", "s.json:2: unknown key \"EditFoo\""},
        {"{\n\"EditD\": 15\n}", "s.json:2: the value of \"EditD\" is a number, not a string"},
        {"{\"EditX1\": {\"EditFoo\": 1}}", "s.json:1: the value of \"EditX1\" is an object, not a string"},
        {"{\"EditX1\": null}", "s.json:1: the value of \"EditX1\" is a null, not a string"},
        {"{\"EditX1\": \"1\",\n\n \"EditX1\": \"2\"}", "s.json:3: \"EditX1\" is given twice"},
        {"\n[\"EditX1\"]", "s.json:2: a setup file holds a JSON object, not an array"},
        {"{\"Edit\\u001bX\": \"1\"}", "s.json:1: unknown key \"Edit\\x1bX\""},
        // Keys, braces and quotes inside a value are not keys.
        {"{\"EditRovX\": \"a\\\"b{,\\\"EditFoo\\\": [\",\n\"EditBar\": \"1\"}", "s.json:2: unknown key \"EditBar\""},
        // Whatever the JSON library refuses is the file's message.
        {"{\"EditX1\": \"1\",\n\"EditX2\": 1e999}", "s.json:2: number overflow parsing '1e999'"},
        {"{\"EditX1\": [1, {\"a\": -1e400}]}", "s.json:1: number overflow parsing '-1e400'"},
        {"[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]",
         "s.json:1: a setup file holds a JSON object, not an array"},
        {"{\"EditX1\": \"1\", \"EditX2\": [[[[[[[[[[[[[[[[[[[[[[[[[[[[[[]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]}",
         "s.json:1: the value of \"EditX2\" is an array, not a string"},
    };
    for (const auto& [text, message] : cases) {
        SCOPED_TRACE(text);
        TSetup setup;
        // Several cases give EditX1 a valid value before the fault, and "kept" must remain, so a
        // read either applies everything or nothing.
        setup.Fields[IndexOf(Field::X1)] = "kept";
        EXPECT_EQ(ReadSetupText(text, "s.json", setup), std::string(message));
        EXPECT_EQ(setup.Fields[IndexOf(Field::X1)], "kept") << "a failed read changes nothing";
    }
}

// The parser stops at a NUL byte as at the end of the text: what follows
// would be read by no one, or by something else than the parser.
TEST(SetupFiles, ANulByteIsRefusedWithItsLine) {
    // The explicit lengths keep the bytes after the NUL, which constructing from a plain C string
    // would drop.
    const std::pair<std::string, const char*> cases[] = {
        {std::string("{}\0{\"EditX1\":\"-7\"}", 17), "s.json:1: a NUL byte, which a setup file cannot hold"},
        {std::string("{\"EditX1\": \"-7\"}\n\0", 18), "s.json:2: a NUL byte, which a setup file cannot hold"},
        {std::string("{\"EditX1\": \"-\0\"}", 16), "s.json:1: a NUL byte, which a setup file cannot hold"},
    };
    for (const auto& [text, message] : cases) {
        SCOPED_TRACE(Printable(text));
        TSetup setup;
        EXPECT_EQ(ReadSetupText(text, "s.json", setup), std::string(message));
        // The field stays unset even where EditX1 appears after the NUL, so nothing past it was
        // applied.
        EXPECT_FALSE(setup.Fields[IndexOf(Field::X1)]) << "nothing read";
    }
}

TEST(SetupFiles, TextsThatAreNotJsonGiveTheLineOfTheFault) {
    // These wordings come from the JSON library, so only the file and line prefix is fixed. The
    // cases cover an empty text, a trailing comma, a missing comma, a raw line feed, and a BOM
    // followed by an invalid byte.
    const std::pair<const char*, const char*> cases[] = {
        {"", "s.json:1: "},
        {"{\n\"EditX1\": \"1\",\n}", "s.json:3: "},
        {"{\"EditX1\": \"1\"\n\n\"EditX2\": \"2\"}", "s.json:3: "},
        {"{\"EditX1\": \"a\nb\"}", "s.json:1: "},  // a raw line feed in a string
        {"\xef\xbb\xbf{\"EditX1\": \xff}", "s.json:1: "},
    };
    for (const auto& [text, prefix] : cases) {
        SCOPED_TRACE(text);
        TSetup setup;
        const auto failed = ReadSetupText(text, "s.json", setup);
        ASSERT_TRUE(failed);
        EXPECT_EQ(failed->substr(0, std::strlen(prefix)), prefix) << *failed;
        EXPECT_GT(failed->size(), std::strlen(prefix) + 10) << "says what is wrong";
        EXPECT_EQ(failed->find("json.exception"), std::string::npos) << *failed;
        // If Printable leaves the message unchanged, it holds no control character or invalid
        // byte.
        EXPECT_EQ(Printable(*failed), *failed) << "no raw control character or stray byte";
    }
}

using SetupFileReading = TempDir;

TEST_F(SetupFileReading, AFileThatCannotBeReadGivesTheReason) {
    TSetup setup;
    const fs::path missing = Dir / "missing.json";
    EXPECT_EQ(ReadSetupFile(missing.string(), setup), missing.string() + ": " + std::strerror(ENOENT));
    EXPECT_EQ(ReadSetupFile(Dir.string(), setup), Dir.string() + ": " + std::strerror(EISDIR));
    // 2 << 20 gives 2 MiB of digits, twice the limit, so the size is refused before any parsing.
    WriteText(Dir / "big.json", "{\"EditX1\": \"" + std::string(2 << 20, '1') + "\"}");
    EXPECT_EQ(ReadSetupFile((Dir / "big.json").string(), setup),
              (Dir / "big.json").string() + ": larger than 1 MiB, not a setup file");
    WriteText(Dir / "s.json", "{\"EditBeta\": \"90\"}");
    // The same setup object, after three failed reads, still takes a valid file.
    EXPECT_EQ(ReadSetupFile((Dir / "s.json").string(), setup), std::nullopt);
    EXPECT_EQ(setup.Fields[IndexOf(Field::Beta)], "90");
}

// A named pipe without a writer would keep open() waiting, a device could
// give bytes without end: both are refused at once, for what they are.
TEST_F(SetupFileReading, AFileThatIsNotARegularFileIsRefusedWithoutWaiting) {
    const fs::path fifo = Dir / "pipe.json";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::pair<std::string, std::string> cases[] = {
        {fifo.string(), fifo.string() + ": a named pipe, not a setup file"},
        {"/dev/zero", "/dev/zero: a device, not a setup file"},
    };
    for (const auto& [path, message] : cases) {
        SCOPED_TRACE(path);
        std::optional<std::string> failed;
        std::atomic<bool> finished = false;
        // The path is copied into the thread, so it does not depend on the loop variable. The
        // results are shared through failed and the atomic flag.
        std::thread reader([&, path = path] {
            TSetup setup;
            failed = ReadSetupFile(path, setup);
            finished = true;
        });
        // A reader still waiting after a while is let go by a writer.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        bool done = false;
        while (!done && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            done = finished;
        }
        if (!done && path == fifo.string()) {
            // Opening the FIFO for writing releases a reader blocked in open(); the test then
            // still fails on done.
            const int writer = ::open(fifo.c_str(), O_WRONLY);
            if (writer >= 0) ::close(writer);
        }
        reader.join();
        EXPECT_TRUE(done) << "the reader waited";
        EXPECT_EQ(failed, message);
    }
}

// --- Echoed texts -----------------------------------------------------------

TEST(PrintableText, EscapesControlsAndStrayBytesOnly) {
    struct Case {
        std::string text, printed;
        bool utf8;
    };
    const Case cases[] = {
        {"Möbius strip", "Möbius strip", true},
        {"cu\x1b[2Jbe", "cu\\x1b[2Jbe", true},
        {"a\nb\tc\r", "a\\nb\\tc\\r", true},
        {std::string("nul\0x", 5), "nul\\x00x", true},
        {"del\x7f", "del\\x7f", true},
        {"csi\xc2\x9b", "csi\\u009b", true},
        {"\xff\xfe.png", "\\xff\\xfe.png", false},
        {"overlong\xc0\xaf", "overlong\\xc0\\xaf", false},
        {"surrogate\xed\xa0\x80", "surrogate\\xed\\xa0\\x80", false},
        {"cut\xe2\x82", "cut\\xe2\\x82", false},
        {"beyond\xf4\x90\x80\x80", "beyond\\xf4\\x90\\x80\\x80", false},
        {"emoji\xf0\x9f\x99\x82", "emoji\xf0\x9f\x99\x82", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.printed);
        EXPECT_EQ(Printable(c.text), c.printed);
        // IsUtf8 is checked separately: text with only escaped controls is still valid UTF-8.
        EXPECT_EQ(IsUtf8(c.text), c.utf8);
    }
}

}  // namespace
