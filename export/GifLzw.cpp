#include "GifLzw.h"

#include <algorithm>

namespace {

constexpr std::uint32_t Empty = 0xFFFFFFFF;

}  // namespace

TGifLzw::TGifLzw()
    : Slots(new std::uint32_t[std::size_t{1} << SlotBits]), RunOf(MaxCodes), RunIndex(MaxCodes), Longest(256),
      RunCodes(new std::uint16_t[256 * MaxCodes]) {
    std::fill(Slots.get(), Slots.get() + (std::size_t{1} << SlotBits), Empty);
    Filled.reserve(MaxCodes);
}

void TGifLzw::Encode(const std::uint8_t* Indices, std::size_t Count, int MinCodeSize, std::vector<std::uint8_t>& Out) {
    const std::uint32_t clear = 1u << MinCodeSize, end = clear + 1;
    Codes.clear();
    Codes.reserve(Count + Count / 2 + 16);
    // Codes go in least significant bit first.
    std::uint64_t bits = 0;
    int held = 0;
    const auto put = [&](std::uint32_t Code, int Width) {
        bits |= std::uint64_t{Code} << held;
        held += Width;
        while (held >= 8) {
            Codes.push_back(static_cast<std::uint8_t>(bits));
            bits >>= 8;
            held -= 8;
        }
    };
    // Only the single indices: each a run of one.
    const auto reset = [&] {
        for (const std::uint32_t at : Filled) Slots[at] = Empty;
        Filled.clear();
        for (std::uint32_t v = 0; v < clear; ++v) {
            RunOf[v] = 1;
            RunIndex[v] = static_cast<std::uint8_t>(v);
            Longest[v] = 1;
            RunCodes[v * MaxCodes + 1] = static_cast<std::uint16_t>(v);
        }
    };
    reset();
    int width = MinCodeSize + 1;
    std::uint32_t free = end + 1;  // the next code to give a string
    put(clear, width);
    if (Count > 0) {
        constexpr std::uint32_t Mask = (1u << SlotBits) - 1;
        std::uint32_t* const slots = Slots.get();
        std::uint32_t code = Indices[0];
        std::size_t i = 1;
        while (i < Count) {
            const std::uint32_t v = Indices[i];
            std::uint32_t at = 0, key = 0;
            const std::uint32_t run = RunOf[code];
            if (run != 0 && RunIndex[code] == v) {
                // The string is a run of v and v follows: as many more as
                // the runs made reach, at once.
                const std::size_t more = std::min<std::size_t>(Longest[v] - run, Count - i);
                std::size_t n = 0;
                while (n < more && Indices[i + n] == v) ++n;
                if (n > 0) {
                    i += n;
                    code = RunCodes[v * MaxCodes + run + n];
                    continue;
                }
            } else {
                key = code << 8 | v;
                // Fibonacci hashing of the 20-bit key, then the next slots.
                at = (key * 0x9E3779B1u) >> (32 - SlotBits);
                std::uint32_t entry;
                while ((entry = slots[at]) != Empty && entry >> 12 != key) at = (at + 1) & Mask;
                if (entry != Empty) {
                    code = entry & 0xFFF;
                    ++i;
                    continue;
                }
            }
            put(code, width);
            // The string and v get the next code: one run longer, or in the table.
            const std::uint32_t given = free;
            if (run != 0 && RunIndex[code] == v) {
                RunOf[given] = static_cast<std::uint16_t>(run + 1);
                RunIndex[given] = static_cast<std::uint8_t>(v);
                Longest[v] = static_cast<std::uint16_t>(run + 1);
                RunCodes[v * MaxCodes + run + 1] = static_cast<std::uint16_t>(given);
            } else {
                RunOf[given] = 0;
                slots[at] = key << 12 | given;
                Filled.push_back(at);
            }
            // A decoder reads codes a bit wider once the codes given out
            // fill the width; after the last of 4095 the table starts again.
            if (given >= (1u << width)) ++width;
            if (given == MaxCodes - 1) {
                put(clear, width);
                reset();
                width = MinCodeSize + 1;
                free = end + 1;
            } else {
                free = given + 1;
            }
            code = v;
            ++i;
        }
        put(code, width);
        // The decoder widens after this code as it would have had a code been given.
        if (free >= (1u << width) && width < 12) ++width;
    }
    put(end, width);
    if (held > 0) Codes.push_back(static_cast<std::uint8_t>(bits));

    Out.push_back(static_cast<std::uint8_t>(MinCodeSize));
    for (std::size_t at = 0; at < Codes.size(); at += 255) {
        const std::size_t n = std::min<std::size_t>(255, Codes.size() - at);
        Out.push_back(static_cast<std::uint8_t>(n));
        Out.insert(Out.end(), Codes.begin() + static_cast<std::ptrdiff_t>(at),
                   Codes.begin() + static_cast<std::ptrdiff_t>(at + n));
    }
    Out.push_back(0);
}
