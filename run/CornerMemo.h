// The corners a sampling has evaluated, by their exact stored R and S.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Projection.h"

// Within one sampling every formula is a pure function of R and S, and each
// corner is shared by up to four cells: of the same column, and of the
// column before or after. The sampling walks the grid column by column, so
// only the points of the current column and the one before can come again:
// the memo keeps two tables, one a column, and a new column forgets the
// points of the column before the last. Its size follows the column's
// length, not the grid's, and so does the cost of starting a column.
class TCornerMemo {
public:
    // PointsPerColumn: how many distinct points one column is expected to
    // insert; more are evaluated again instead of being kept.
    explicit TCornerMemo(std::size_t PointsPerColumn) {
        std::size_t size = 64;
        while (size < 2 * PointsPerColumn) size *= 2;
        for (Table& t : Tables) t.Entries.resize(size);
        Mask = size - 1;
    }

    // The column after the current one starts: its table is the one the
    // column before the current one used.
    void NextColumn() {
        ++Column;
        Table& t = Tables[Column & 1];
        t.Used = 0;
    }

    const TVector* Find(double R, double S) const {
        const auto r = std::bit_cast<std::uint64_t>(R), s = std::bit_cast<std::uint64_t>(S);
        const std::size_t slot = Hash(r, s);
        for (std::uint64_t column : {Column, Column - 1}) {
            const Table& t = Tables[column & 1];
            for (std::size_t i = slot;; i = (i + 1) & Mask) {
                const Entry& e = t.Entries[i];
                if (e.Column != column + 1) break;
                if (e.R == r && e.S == s) return &e.Point;
            }
            if (Column == 0) break;
        }
        return nullptr;
    }

    void Insert(double R, double S, const TVector& P) {
        Table& t = Tables[Column & 1];
        if (t.Used >= (Mask + 1) / 2) return;  // keep probes short; the rest is evaluated
        const auto r = std::bit_cast<std::uint64_t>(R), s = std::bit_cast<std::uint64_t>(S);
        std::size_t i = Hash(r, s);
        while (t.Entries[i].Column == Column + 1) i = (i + 1) & Mask;
        t.Entries[i] = Entry{r, s, Column + 1, P};
        ++t.Used;
    }

private:
    // Column + 1 marks an entry written while that column was current; 0,
    // as every entry starts, is never current.
    struct Entry {
        std::uint64_t R = 0, S = 0;
        std::uint64_t Column = 0;
        TVector Point;
    };
    struct Table {
        std::vector<Entry> Entries;
        std::size_t Used = 0;
    };
    std::size_t Hash(std::uint64_t r, std::uint64_t s) const {
        const std::uint64_t h = (r * 0x9E3779B97F4A7C15ull) ^ (s * 0xC2B2AE3D27D4EB4Full);
        return static_cast<std::size_t>(h ^ (h >> 29) ^ (h >> 47)) & Mask;
    }
    Table Tables[2];
    std::size_t Mask = 0;
    std::uint64_t Column = 0;
};
