// Integer rasterisation straight into the rows of the pixel surface.
#pragma once

#include <cstdint>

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
