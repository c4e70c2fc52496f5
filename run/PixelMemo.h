// The pixels of the corners one run has projected, by the exact bits of the
// corner.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

#include "Draw3D.h"
#include "OpenMap.h"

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
    explicit TPixelMemo(std::size_t Corners) : Pixels(Corners) {}

    // View.CornerPixel(P, Q), projected on the first request for P only.
    bool Pixel(const TDraw3D& View, const TVector& P, TPixelPoint& Q) {
        const auto [known, fresh] = Pixels.Insert(
            {std::bit_cast<std::uint64_t>(P.x), std::bit_cast<std::uint64_t>(P.y), std::bit_cast<std::uint64_t>(P.z)});
        if (fresh) known->Mapped = View.CornerPixel(P, known->Q);
        if (known->Mapped) Q = known->Q;
        return known->Mapped;
    }

private:
    struct TKey {
        std::uint64_t X = 0, Y = 0, Z = 0;
        bool operator==(const TKey&) const = default;
    };
    struct THash {
        std::uint64_t operator()(const TKey& k) const {
            return k.X * 0x9E3779B97F4A7C15ull ^ k.Y * 0xC2B2AE3D27D4EB4Full ^ k.Z * 0x165667B19E3779F9ull;
        }
    };
    struct TPixel {
        TPixelPoint Q;
        bool Mapped = false;  // whether the corner could be projected
    };
    TOpenMap<TKey, TPixel, THash> Pixels;
};
