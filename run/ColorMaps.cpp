/*
 * Looks a map up by its exact name, and reads a colour off a map's table by scaling T to 0..255
 * and mixing the two entries on either side of it.
 */
#include "ColorMaps.h"

#include <cmath>

std::optional<TColorMap> ColorMapNamed(std::string_view Name) {
    for (std::size_t i = 0; i < ColorMapNames.size(); ++i)
        if (ColorMapNames[i] == Name) return static_cast<TColorMap>(i);
    return std::nullopt;
}

TColor MapColor(TColorMap Map, double T) {
    const TMapTable& table = ColorMapTable(Map);
    // NaN fails both tests and stays at the first entry.
    const double at = T > 0 ? (T < 1 ? T * 255 : 255) : 0;
    // T = 0.5 gives at = 127.5, mixing entries 127 and 128 equally; at T = 1, i and j are both 255
    // and f is 0, so the last entry is taken whole.
    const auto i = static_cast<std::size_t>(at);
    const std::size_t j = i < 255 ? i + 1 : 255;
    const double f = at - static_cast<double>(i);
    const auto channel = [&](int c) {
        const double v = (table[i][c] + (table[j][c] - table[i][c]) * f) * 255;
        return static_cast<std::uint8_t>(std::lround(v < 0 ? 0 : v > 255 ? 255 : v));
    };
    return {channel(0), channel(1), channel(2)};
}
