// GIF's LZW compression of a frame's palette indices. The strings found so
// far are in an open hash table small enough to stay in the processor's
// nearest caches (a direct table of 4096 codes by 256 indices, 2 MiB, did
// not, and measured slower than giflib), looked up inline; runs of one
// index, which flat-shaded frames are full of, skip the table: the strings
// of a run of index v are v, vv, vvv, ..., made in that order, so the
// longest made for v and each one's code are kept apart and a run is
// matched at once. The output is the one the plain algorithm gives. No Qt.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class TGifLzw {
public:
    TGifLzw();
    // Appends the image data of Count indices, each below 2^MinCodeSize
    // (2 to 8): the code size, the codes in sub-blocks of at most 255
    // bytes, and the empty block that ends them.
    void Encode(const std::uint8_t* Indices, std::size_t Count, int MinCodeSize, std::vector<std::uint8_t>& Out);

private:
    static constexpr int MaxCodes = 4096;
    // Each entry is a string's code (low 12 bits) and the key it is found
    // by, its first part's code and its last index (the 20 bits above):
    // 4096 codes at most fill a quarter of the slots. Empty is all ones;
    // the places filled since the table was last cleared are kept.
    static constexpr int SlotBits = 14;
    std::unique_ptr<std::uint32_t[]> Slots;
    std::vector<std::uint32_t> Filled;
    // Runs: for each code the length of the run it stands for (0 for a
    // string of more than one index) and the index; for each index the
    // longest run made and the codes of its runs by length.
    std::vector<std::uint16_t> RunOf;
    std::vector<std::uint8_t> RunIndex;
    std::vector<std::uint16_t> Longest;
    std::unique_ptr<std::uint16_t[]> RunCodes;  // 256 rows of MaxCodes
    std::vector<std::uint8_t> Codes;  // the code bytes before they are cut into sub-blocks
};
