// The corners a sampling has evaluated, by their exact stored R and S.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

#include "OpenMap.h"
#include "Projection.h"

// Within one sampling every formula is a pure function of R and S, and each
// corner is shared by up to four cells: of the same column, and of the
// column before or after. The sampling walks the grid column by column, so
// only the points of the current column and the one before can come again:
// the memo keeps two tables, one a column, and a new column forgets the
// points of the column before the last. Its size follows the column's
// length, not the grid's; starting a column costs nothing more.
class TCornerMemo {
public:
    // PointsPerColumn: how many distinct points one column is expected to
    // insert; more are evaluated again instead of being kept.
    explicit TCornerMemo(std::size_t PointsPerColumn) : Tables{TTable(PointsPerColumn), TTable(PointsPerColumn)} {}

    // The column after the current one starts: its table is the one the
    // column before the current one used.
    void NextColumn() {
        ++Column;
        Tables[Column & 1].Clear();
    }

    const TVector* Find(double R, double S) const {
        const TKey key{std::bit_cast<std::uint64_t>(R), std::bit_cast<std::uint64_t>(S)};
        if (const TVector* p = Tables[Column & 1].Find(key)) return p;
        return Column == 0 ? nullptr : Tables[(Column - 1) & 1].Find(key);
    }

    void Insert(double R, double S, const TVector& P) {
        TTable& t = Tables[Column & 1];
        if (t.Full()) return;  // the table keeps its size; the rest is evaluated
        t[{std::bit_cast<std::uint64_t>(R), std::bit_cast<std::uint64_t>(S)}] = P;
    }

private:
    struct TKey {
        std::uint64_t R = 0, S = 0;
        bool operator==(const TKey&) const = default;
    };
    struct THash {
        std::uint64_t operator()(const TKey& k) const {
            return k.R * 0x9E3779B97F4A7C15ull ^ k.S * 0xC2B2AE3D27D4EB4Full;
        }
    };
    using TTable = TOpenMap<TKey, TVector, THash>;
    TTable Tables[2];
    std::uint64_t Column = 0;
};
