// Colours of a picture and palettes for them, for GIF: a small hash table
// from colour to a number (a count, an index), and median cut for when a
// picture has more colours than a palette holds. No Qt.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "OpenMap.h"

// A colour as 0xRRGGBB.
using TRgb = std::uint32_t;

// Colours to numbers (a count, an index): flat-shaded pictures hold a few
// hundred colours, smoothed ones some thousands. ForEach visits them in the
// order of their slots, which is the order of a GIF's palette: the hash
// (the colour times a 32-bit constant, its top bits the slot) decides the
// bytes of the files written.
struct TRgbHash {
    std::uint64_t operator()(TRgb Color) const { return std::uint64_t{Color * 0x9E3779B1u} << 32; }
};
class TColorTable : public TOpenMap<TRgb, std::uint32_t, TRgbHash> {
public:
    TColorTable() : TOpenMap(512) {}
};

struct TColorCount {
    TRgb Color;
    std::uint32_t Count;
};

// At most Size colours standing for the counted ones: median cut, always
// splitting the box with the largest squared error at the weighted median
// of its widest channel, each box's colour the weighted mean of its own.
std::vector<TRgb> MedianCut(std::span<const TColorCount> Colors, int Size);

// The palette entry nearest to a colour (squared distance in RGB; the
// first of equals). The entries are searched outwards in order of green,
// stopping where green alone is farther than the best found.
class TNearestEntry {
public:
    explicit TNearestEntry(std::span<const TRgb> Palette);
    int operator()(TRgb Color) const;

private:
    struct TEntry {
        int G, R, B, Index;
    };
    std::vector<TEntry> ByGreen;
};
