// Whole pictures for the tests: a digest of the pixel rows, and PNG files to
// keep a reference picture beside its digest and to show a differing one.
#pragma once

#include <png.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Draw3D.h"

// A picture as tightly packed rows of blue, green, red.
struct TPicture {
    int Width = 0, Height = 0;
    std::vector<std::uint8_t> Bgr;
    const std::uint8_t* Pixel(int x, int y) const {
        return Bgr.data() + (static_cast<std::size_t>(y) * Width + x) * 3;
    }
    friend bool operator==(const TPicture&, const TPicture&) = default;
};

inline TPicture PictureOf(const TDraw3D& View) {
    TPicture p{View.ViewWidth(), View.ViewHeight(), {}};
    for (int y = 0; y < p.Height; ++y)
        p.Bgr.insert(p.Bgr.end(), View.ScanLine(y), View.ScanLine(y) + 3 * p.Width);
    return p;
}

// FNV-1a, 64 bits, over the rows' pixel bytes (row padding left out).
inline std::uint64_t Digest(const TPicture& P) {
    std::uint64_t h = 0xcbf29ce484222325ull;
    for (const std::uint8_t b : P.Bgr) h = (h ^ b) * 0x100000001b3ull;
    return h;
}

inline int DifferingPixels(const TPicture& A, const TPicture& B) {
    if (A.Width != B.Width || A.Height != B.Height) return A.Width * A.Height;
    int n = 0;
    for (std::size_t i = 0; i < A.Bgr.size(); i += 3)
        n += A.Bgr[i] != B.Bgr[i] || A.Bgr[i + 1] != B.Bgr[i + 1] || A.Bgr[i + 2] != B.Bgr[i + 2];
    return n;
}

inline bool WritePng(const std::string& Path, const TPicture& P) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(P.Width);
    image.height = static_cast<png_uint_32>(P.Height);
    image.format = PNG_FORMAT_BGR;
    return png_image_write_to_file(&image, Path.c_str(), 0, P.Bgr.data(), 0, nullptr) != 0;
}

inline std::optional<TPicture> ReadPng(const std::string& Path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, Path.c_str())) return std::nullopt;
    image.format = PNG_FORMAT_BGR;
    TPicture p{static_cast<int>(image.width), static_cast<int>(image.height), {}};
    p.Bgr.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, p.Bgr.data(), 0, nullptr)) {
        png_image_free(&image);
        return std::nullopt;
    }
    return p;
}
