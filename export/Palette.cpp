/*
 * Builds GIF palettes by median cut and finds the nearest palette entry for a colour. MedianCut
 * copies the counts into a working list and keeps each box as a range of it; a split sorts the
 * worst box's range in place and replaces it with its two halves, so boxes never overlap.
 * TNearestEntry sorts the palette by green once, and each lookup walks outwards from the colour's
 * green.
 */
#include "Palette.h"

#include <algorithm>
#include <array>
#include <limits>

namespace {

// k 0 is red, 1 green, 2 blue: for 0x102030 and k 1 the shift is 8, giving 0x20.
int Channel(TRgb c, int k) { return static_cast<int>((c >> (16 - 8 * k)) & 0xFF); }

struct TBox {
    std::size_t Begin, End;  // its colours in the working list
    double Error;            // weighted squared distance from its mean
    int Widest;              // the channel of the largest weighted variance
    TRgb Mean;
};

TBox BoxOf(const std::vector<TColorCount>& Colors, std::size_t Begin, std::size_t End) {
    double weight = 0, sum[3] = {}, squares[3] = {};
    for (std::size_t i = Begin; i < End; ++i) {
        const double w = Colors[i].Count;
        weight += w;
        for (int k = 0; k < 3; ++k) {
            const double v = Channel(Colors[i].Color, k);
            sum[k] += w * v;
            squares[k] += w * v * v;
        }
    }
    TBox box{Begin, End, 0, 0, 0};
    double widest = -1;
    TRgb mean = 0;
    for (int k = 0; k < 3; ++k) {
        const double m = sum[k] / weight;
        // The weighted sum of squares less sum times mean is the weighted squared deviation:
        // weights 1 and 1 at 0 and 10 give 100 - 10*5 = 50.
        const double error = squares[k] - sum[k] * m;
        box.Error += error;
        if (error > widest) {
            widest = error;
            box.Widest = k;
        }
        // Channels are packed red first, so the mean ends as 0xRRGGBB, each rounded by adding 0.5
        // and clamped.
        mean = mean << 8 | static_cast<TRgb>(std::clamp(m + 0.5, 0.0, 255.0));
    }
    box.Mean = mean;
    // Zeroed outright so a one-colour box, which cannot be split, is never picked as the worst.
    if (End - Begin < 2) box.Error = 0;  // a single colour is exact
    return box;
}

}  // namespace

std::vector<TRgb> MedianCut(std::span<const TColorCount> Counted, int Size) {
    std::vector<TColorCount> colors(Counted.begin(), Counted.end());
    if (colors.empty() || Size <= 0) return {};
    std::vector<TBox> boxes{BoxOf(colors, 0, colors.size())};
    while (static_cast<int>(boxes.size()) < Size) {
        const auto worst = std::max_element(boxes.begin(), boxes.end(),
                                            [](const TBox& a, const TBox& b) { return a.Error < b.Error; });
        // The largest error is 0 only when all are, so fewer than Size colours may come back.
        if (worst->Error <= 0) break;  // every box is one colour
        const TBox box = *worst;
        const int k = box.Widest;
        const auto first = colors.begin() + static_cast<std::ptrdiff_t>(box.Begin);
        const auto last = colors.begin() + static_cast<std::ptrdiff_t>(box.End);
        // By the channel, then by the colour: one number of 32 bits.
        const auto key = [k](const TColorCount& c) { return static_cast<std::uint32_t>(Channel(c.Color, k)) << 24 | c.Color; };
        // Ties on the channel fall back to the whole colour, which fits below bit 24, so the order
        // does not depend on the input's order.
        std::sort(first, last, [&](const TColorCount& a, const TColorCount& b) { return key(a) < key(b); });
        double total = 0;
        for (auto it = first; it != last; ++it) total += it->Count;
        // The weighted median, leaving at least one colour on each side.
        std::size_t split = box.Begin + 1;
        // The left side starts with the first colour and grows while its weight stays within half
        // the total, one colour always left over: counts 1,1,1,5 (total 8) give 3 on the left and
        // the 5 alone.
        double below = colors[box.Begin].Count;
        while (split + 1 < box.End && below + colors[split].Count <= total / 2) below += colors[split++].Count;
        *worst = BoxOf(colors, box.Begin, split);
        // Pushed only after *worst is written, since growing the vector can move its boxes.
        boxes.push_back(BoxOf(colors, split, box.End));
    }
    std::vector<TRgb> palette;
    for (const TBox& b : boxes) palette.push_back(b.Mean);
    return palette;
}

TNearestEntry::TNearestEntry(std::span<const TRgb> Palette) {
    for (std::size_t i = 0; i < Palette.size(); ++i)
        ByGreen.push_back({Channel(Palette[i], 1), Channel(Palette[i], 0), Channel(Palette[i], 2), static_cast<int>(i)});
    // Equal greens keep palette order, so a search meets equals in index order.
    std::sort(ByGreen.begin(), ByGreen.end(),
              [](const TEntry& a, const TEntry& b) { return a.G != b.G ? a.G < b.G : a.Index < b.Index; });
}

int TNearestEntry::operator()(TRgb Color) const {
    const int r = Channel(Color, 0), g = Channel(Color, 1), b = Channel(Color, 2);
    // The first entry whose green is not below the colour's.
    const auto start = std::lower_bound(ByGreen.begin(), ByGreen.end(), g,
                                        [](const TEntry& e, int green) { return e.G < green; });
    int best = -1, bestDistance = std::numeric_limits<int>::max();
    const auto consider = [&](const TEntry& e) {
        const int dr = e.R - r, dg = e.G - g, db = e.B - b;
        const int d = dr * dr + dg * dg + db * db;
        // Equal distances keep the lower index, so the result is the first of equals whichever way
        // it was found.
        if (d < bestDistance || (d == bestDistance && e.Index < best)) {
            bestDistance = d;
            best = e.Index;
        }
    };
    // Entries are sorted by green, so once green's square alone exceeds the best, every later
    // entry is farther; <= still admits equals for the index tie.
    for (auto up = start; up != ByGreen.end() && (up->G - g) * (up->G - g) <= bestDistance; ++up) consider(*up);
    for (auto down = start; down != ByGreen.begin();) {
        const int dg = g - (down - 1)->G;
        if (dg * dg > bestDistance) break;
        consider(*--down);
    }
    // -1 for an empty palette.
    return best;
}
