// Integer rasterisation straight into the rows of the pixel surface.
#pragma once

#include <cstdint>
#include <cstring>

struct TPixelPoint {
    std::int32_t X = 0;  // column, 0 at the left
    std::int32_t Y = 0;  // row, 0 at the top
    friend bool operator==(const TPixelPoint&, const TPixelPoint&) = default;
};

// Reserved for the outlines of the triangle fill: red, green, blue all 254,
// one below the white a run clears to.
struct TColor {
    std::uint8_t R, G, B;
};
inline constexpr TColor MarkerColor{254, 254, 254};

// Writes the pixels from column First to Last of a row (three bytes blue,
// green, red each): a grey is one memset, any other colour goes four pixels
// at a time.
inline void FillPixels(std::uint8_t* Row, std::int32_t First, std::int32_t Last, std::uint8_t Red,
                       std::uint8_t Green, std::uint8_t Blue) {
    std::uint8_t* p = Row + 3 * static_cast<std::ptrdiff_t>(First);
    std::uint8_t* const end = Row + 3 * (static_cast<std::ptrdiff_t>(Last) + 1);
    if (p >= end) return;
    if (Red == Green && Green == Blue) {
        std::memset(p, Blue, static_cast<std::size_t>(end - p));
        return;
    }
    const std::uint8_t four[12] = {Blue, Green, Red, Blue, Green, Red, Blue, Green, Red, Blue, Green, Red};
    for (; end - p >= 12; p += 12) std::memcpy(p, four, 12);
    for (; p < end; p += 3) {
        p[0] = Blue;
        p[1] = Green;
        p[2] = Red;
    }
}
