// Colours of a picture and palettes for them, for GIF: a small hash table
// from colour to a number (a count, an index), and median cut for when a
// picture has more colours than a palette holds. No Qt.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

// A colour as 0xRRGGBB.
using TRgb = std::uint32_t;

// Colours to numbers by open addressing: flat-shaded pictures hold a few
// hundred colours, smoothed ones some thousands.
class TColorTable {
public:
    TColorTable() { Reset(10); }
    // The colour's number, a new colour starting at 0.
    std::uint32_t& operator[](TRgb Color);
    // The colour's number, or nothing.
    const std::uint32_t* Find(TRgb Color) const;
    std::size_t Size() const { return Count; }
    void Clear();
    template <class Visit>
    void ForEach(Visit&& visit) const {
        for (const TSlot& s : Slots)
            if (s.Key != Empty) visit(s.Key, s.Value);
    }

private:
    static constexpr TRgb Empty = 0xFFFFFFFF;  // never a colour: those have 24 bits
    struct TSlot {
        TRgb Key;
        std::uint32_t Value;
    };
    std::size_t SlotOf(TRgb Color) const { return (Color * 0x9E3779B1u) >> Shift; }
    void Reset(int Bits);
    void Grow();
    std::vector<TSlot> Slots;
    std::size_t Count = 0;
    int Shift = 0;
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
