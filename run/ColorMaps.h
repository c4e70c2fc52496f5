// Colour maps: a value from 0 to 1 onto a colour, from the maps' published
// tables of 256 entries, interpolated between entries.
#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "Raster.h"

enum class TColorMap { Viridis, Cividis, Magma, Plasma, Inferno, Gray, Coolwarm };

// The maps' names, as options and setup files take them, by TColorMap.
inline constexpr std::array<std::string_view, 7> ColorMapNames = {"viridis", "cividis", "magma", "plasma",
                                                                  "inferno", "gray",    "coolwarm"};

inline std::string_view ColorMapName(TColorMap Map) { return ColorMapNames[static_cast<std::size_t>(Map)]; }
std::optional<TColorMap> ColorMapNamed(std::string_view Name);

// The map's colour at T: 0 the first entry, 1 the last, between them the
// two nearest entries mixed linearly, each channel rounded to a byte. T
// outside 0 to 1 is clamped; NaN is taken as 0.
TColor MapColor(TColorMap Map, double T);

// An entry of a map's table: red, green, blue from 0 to 1.
using TMapEntry = std::array<float, 3>;
using TMapTable = std::array<TMapEntry, 256>;
// The table behind a map (gray's is made: entry i is i / 255 in each channel).
const TMapTable& ColorMapTable(TColorMap Map);
