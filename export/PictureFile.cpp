#include "PictureFile.h"

#include <png.h>
#include <zlib.h>

#include <array>
#include <cstdint>
#include <vector>

// --- PNG -------------------------------------------------------------------

// No filtering at zlib's level 3 (its fast matcher, which finds the runs of
// flat cells a pixel and a row back) is the fastest of the choices measured
// and within a fifth of level 1's bytes. Beyond 2000 x 2000 the up filter
// with Z_RLE gives a fifth fewer bytes for a fifth more time.
TPngOptions PngOptionsFor(std::int32_t Width, std::int32_t Height) {
    constexpr std::int64_t Large = 2000 * 2000;
    if (static_cast<std::int64_t>(Width) * Height > Large) return {PNG_FILTER_UP, 6, Z_RLE};
    return {PNG_FILTER_NONE, 3, Z_DEFAULT_STRATEGY};
}

namespace {

struct TPngState {
    TByteSink* Sink;
    std::string Error;
};

void PngWrite(png_structp Png, png_bytep Data, png_size_t Size) {
    static_cast<TPngState*>(png_get_io_ptr(Png))->Sink->Write(Data, Size);
}
void PngFlush(png_structp) {}
void PngWarning(png_structp, png_const_charp) {}
[[noreturn]] void PngError(png_structp Png, png_const_charp Message) {
    static_cast<TPngState*>(png_get_error_ptr(Png))->Error = Message;
    png_longjmp(Png, 1);
}

// libpng reports errors by longjmp back here, so this function holds no
// object with a destructor.
bool EncodePng(png_structp Png, png_infop Info, const TPixelRows& Rows, const TPngOptions& Options) {
    if (setjmp(png_jmpbuf(Png))) return false;
    png_set_IHDR(Png, Info, static_cast<png_uint_32>(Rows.Width()), static_cast<png_uint_32>(Rows.Height()), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_filter(Png, PNG_FILTER_TYPE_BASE, Options.Filters);
    png_set_compression_level(Png, Options.Level);
    png_set_compression_strategy(Png, Options.Strategy);
    png_write_info(Png, Info);
    png_set_bgr(Png);
    for (std::int32_t y = 0; y < Rows.Height(); ++y) png_write_row(Png, Rows.ScanLine(y));
    png_write_end(Png, nullptr);
    return true;
}

}  // namespace

std::optional<std::string> WritePng(TByteSink& Sink, const TPixelRows& Rows, const TPngOptions& Options) {
    TPngState state{&Sink, {}};
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &state, PngError, PngWarning);
    if (!png) return "out of memory";
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return "out of memory";
    }
    png_set_write_fn(png, &state, PngWrite, PngFlush);
    const bool encoded = EncodePng(png, info, Rows, Options);
    png_destroy_write_struct(&png, &info);
    if (!encoded) return state.Error;
    return std::nullopt;
}

// --- BMP and PPM -----------------------------------------------------------

namespace {

void PutLittleEndian(std::uint8_t* At, std::uint32_t Value, int Bytes) {
    for (int i = 0; i < Bytes; ++i) At[i] = static_cast<std::uint8_t>(Value >> (8 * i));
}

// A 24-bit BMP with the 40-byte info header, rows bottom up and padded to
// four bytes, 100 dots per inch: the bytes Qt's writer gave before.
std::optional<std::string> WriteBmp(TByteSink& Sink, const TPixelRows& Rows) {
    const std::uint64_t rowBytes = (3 * static_cast<std::uint64_t>(Rows.Width()) + 3) / 4 * 4;
    const std::uint64_t imageBytes = rowBytes * static_cast<std::uint64_t>(Rows.Height());
    if (54 + imageBytes > 0xFFFFFFFFu) return "the picture is too large for BMP";
    constexpr std::uint32_t DotsPerMeter = 3937;
    std::array<std::uint8_t, 54> header{'B', 'M'};
    PutLittleEndian(&header[2], static_cast<std::uint32_t>(54 + imageBytes), 4);
    PutLittleEndian(&header[10], 54, 4);  // where the pixels start
    PutLittleEndian(&header[14], 40, 4);  // the info header's size
    PutLittleEndian(&header[18], static_cast<std::uint32_t>(Rows.Width()), 4);
    PutLittleEndian(&header[22], static_cast<std::uint32_t>(Rows.Height()), 4);
    PutLittleEndian(&header[26], 1, 2);   // planes
    PutLittleEndian(&header[28], 24, 2);  // bits per pixel
    PutLittleEndian(&header[34], static_cast<std::uint32_t>(imageBytes), 4);
    PutLittleEndian(&header[38], DotsPerMeter, 4);
    PutLittleEndian(&header[42], DotsPerMeter, 4);
    Sink.Write(header.data(), header.size());
    // The rows' own padding may hold anything; the file's is zeros.
    const std::size_t pixelBytes = 3 * static_cast<std::size_t>(Rows.Width());
    const std::uint8_t zeros[3] = {};
    for (std::int32_t y = Rows.Height() - 1; y >= 0; --y) {
        Sink.Write(Rows.ScanLine(y), pixelBytes);
        Sink.Write(zeros, rowBytes - pixelBytes);
    }
    return std::nullopt;
}

// Binary PPM (P6): the header, then rows top down of red, green, blue.
std::optional<std::string> WritePpm(TByteSink& Sink, const TPixelRows& Rows) {
    Sink.Write("P6\n" + std::to_string(Rows.Width()) + " " + std::to_string(Rows.Height()) + "\n255\n");
    std::vector<std::uint8_t> rgb(3 * static_cast<std::size_t>(Rows.Width()));
    for (std::int32_t y = 0; y < Rows.Height(); ++y) {
        const std::uint8_t* bgr = Rows.ScanLine(y);
        for (std::size_t i = 0; i < rgb.size(); i += 3) {
            rgb[i] = bgr[i + 2];
            rgb[i + 1] = bgr[i + 1];
            rgb[i + 2] = bgr[i];
        }
        Sink.Write(rgb.data(), rgb.size());
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> WritePicture(TByteSink& Sink, const TPixelRows& Rows, TOutputFormat Format) {
    switch (Format) {
    case TOutputFormat::Png: return WritePng(Sink, Rows, PngOptionsFor(Rows.Width(), Rows.Height()));
    case TOutputFormat::Bmp: return WriteBmp(Sink, Rows);
    case TOutputFormat::Ppm: return WritePpm(Sink, Rows);
    default: return "not a picture format";
    }
}

std::optional<std::string> WritePictureFile(const std::string& Path, const TPixelRows& Rows, TOutputFormat Format) {
    return WriteFileSafely(Path, [&](TByteSink& Sink) { return WritePicture(Sink, Rows, Format); });
}
