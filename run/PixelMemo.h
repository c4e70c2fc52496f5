// The pixels of the corners one run has projected, by the exact bits of the
// corner.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Draw3D.h"

// Within a run a corner's pixel (TDraw3D::CornerPixel) is a pure function
// of the corner, and each corner of the grid is shared by up to four cells,
// two triangles each, painted in depth order: the memo projects each
// distinct corner once, the first time any cell asks for it, and remembers
// whether it could be projected at all. Corners are told apart by their
// bits, so -0 and 0 are projected apart, and so would be two NaNs.
class TPixelMemo {
public:
    // Corners: how many distinct corners are expected; more make the table
    // grow.
    explicit TPixelMemo(std::size_t Corners) {
        std::size_t size = 64;
        while (size < 2 * Corners) size *= 2;
        Entries.resize(size);
        Mask = size - 1;
    }

    // View.CornerPixel(P, Q), projected on the first request for P only.
    bool Pixel(const TDraw3D& View, const TVector& P, TPixelPoint& Q) {
        const auto x = std::bit_cast<std::uint64_t>(P.x), y = std::bit_cast<std::uint64_t>(P.y),
                   z = std::bit_cast<std::uint64_t>(P.z);
        std::size_t i = Hash(x, y, z);
        for (;; i = (i + 1) & Mask) {
            const Entry& e = Entries[i];
            if (e.State == Empty) break;
            if (e.X == x && e.Y == y && e.Z == z) {
                if (e.State != Mapped) return false;
                Q = e.Q;
                return true;
            }
        }
        TPixelPoint q;
        const bool mapped = View.CornerPixel(P, q);
        Entries[i] = Entry{x, y, z, q, mapped ? Mapped : Unmapped};
        if (++Used > (Mask + 1) / 2) Grow();
        if (mapped) Q = q;
        return mapped;
    }

private:
    enum : std::uint32_t { Empty, Mapped, Unmapped };
    struct Entry {
        std::uint64_t X = 0, Y = 0, Z = 0;
        TPixelPoint Q;
        std::uint32_t State = Empty;
    };

    std::size_t Hash(std::uint64_t x, std::uint64_t y, std::uint64_t z) const {
        const std::uint64_t h = x * 0x9E3779B97F4A7C15ull ^ y * 0xC2B2AE3D27D4EB4Full ^ z * 0x165667B19E3779F9ull;
        return static_cast<std::size_t>(h ^ (h >> 29) ^ (h >> 47)) & Mask;
    }

    void Grow() {
        std::vector<Entry> old(2 * (Mask + 1));
        old.swap(Entries);
        Mask = Entries.size() - 1;
        for (const Entry& e : old) {
            if (e.State == Empty) continue;
            std::size_t i = Hash(e.X, e.Y, e.Z);
            while (Entries[i].State != Empty) i = (i + 1) & Mask;
            Entries[i] = e;
        }
    }

    std::vector<Entry> Entries;
    std::size_t Mask = 0;
    std::size_t Used = 0;
};
