// Where two rows of three-byte pixels differ, for the animation writers,
// which write only what changed from one frame to the next. No Qt.
#pragma once

#include <cstdint>
#include <cstring>

// The first and last pixel where two rows of Width pixels differ, found a
// word at a time from either end; false where they are alike.
inline bool DifferingSpan(const std::uint8_t* a, const std::uint8_t* b, int Width, int& First, int& Last) {
    const std::size_t bytes = 3 * static_cast<std::size_t>(Width);
    std::size_t i = 0;
    for (std::uint64_t x, y; i + 8 <= bytes; i += 8) {
        std::memcpy(&x, a + i, 8);
        std::memcpy(&y, b + i, 8);
        if (x != y) break;
    }
    while (i < bytes && a[i] == b[i]) ++i;
    if (i == bytes) return false;
    std::size_t j = bytes;
    for (std::uint64_t x, y; j >= i + 8; j -= 8) {
        std::memcpy(&x, a + j - 8, 8);
        std::memcpy(&y, b + j - 8, 8);
        if (x != y) break;
    }
    while (a[j - 1] == b[j - 1]) --j;
    First = static_cast<int>(i / 3);
    Last = static_cast<int>((j - 1) / 3);
    return true;
}

