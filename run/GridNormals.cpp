#include "GridNormals.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>

namespace {

using L = long double;

struct TWide {
    L x = 0, y = 0, z = 0;
    TWide& operator+=(const TWide& o) {
        x += o.x, y += o.y, z += o.z;
        return *this;
    }
    TWide operator*(L k) const { return {x * k, y * k, z * k}; }
    bool Zero() const { return x == 0 && y == 0 && z == 0; }
};

L Dot(const TWide& a, const TWide& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

TWide Difference(const TVector& a, const TVector& b) { return {L(a.x) - b.x, L(a.y) - b.y, L(a.z) - b.z}; }

TWide Cross(const TWide& a, const TWide& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// The vector at unit length, or zero where it has none to scale.
TWide Unit(const TWide& v) {
    const L length = std::sqrt(Dot(v, v));
    if (!(length > 0) || !std::isfinite(length)) return {};
    return {v.x / length, v.y / length, v.z / length};
}

class TNormals {
public:
    TNormals(const TGridPoints& Grid, std::span<const TVector> Points) : Grid(Grid), Points(Points) {}

    // The differences of the neighbours either side along s and along r,
    // each grid point itself where the neighbour is missing.
    void Differences(std::int32_t c, std::int32_t r, TWide& ds, TWide& dr) const {
        const std::int32_t self = Grid.At(c, r);
        const auto or_self = [&](std::int32_t v) { return v < 0 ? self : v; };
        const std::int32_t up = or_self(Grid.At(c, r + 1)), down = or_self(Grid.At(c, r - 1));
        const std::int32_t right = or_self(Grid.At(c + 1, r)), left = or_self(Grid.At(c - 1, r));
        ds = up == down ? TWide{} : Difference(Points[up], Points[down]);
        dr = right == left ? TWide{} : Difference(Points[right], Points[left]);
    }

    // The unit normal from the neighbours where they span a plane. At a
    // pole the points either side along one direction are one point: there
    // the triangles between it and the neighbouring row (or column) give
    // the normal, by their areas and not yet at unit length, so that the
    // pole's grid points together count each triangle alike.
    TWide Raw(std::int32_t c, std::int32_t r) const {
        TWide ds, dr;
        Differences(c, r, ds, dr);
        if (TWide own = Unit(Cross(ds, dr)); !own.Zero()) return own;
        TWide fan;
        for (const std::int32_t i : {c - 1, c})
            for (const std::int32_t j : {r - 1, r}) {
                // The cell's corners P0 P1 P2 P3 and its triangles as sampled.
                const std::int32_t p[4] = {Grid.At(i, j), Grid.At(i, j + 1), Grid.At(i + 1, j + 1), Grid.At(i + 1, j)};
                for (const auto& [a, b, d] : {std::array{0, 1, 2}, std::array{2, 3, 0}})
                    if (p[a] >= 0 && p[b] >= 0 && p[d] >= 0)
                        fan += Cross(Difference(Points[p[b]], Points[p[a]]), Difference(Points[p[d]], Points[p[a]]));
            }
        return fan;
    }

private:
    const TGridPoints& Grid;
    std::span<const TVector> Points;
};

// Union-find over grid points; the smaller index is the root.
struct TRuns {
    std::vector<std::int32_t> Parent;
    std::int32_t Find(std::int32_t i) {
        while (Parent[i] != i) i = Parent[i] = Parent[Parent[i]];
        return i;
    }
    void Join(std::int32_t a, std::int32_t b) {
        a = Find(a), b = Find(b);
        if (a != b) Parent[std::max(a, b)] = std::min(a, b);
    }
};

}  // namespace

std::vector<TVector> GridNormals(const TGridPoints& Grid, std::span<const TVector> Points) {
    const std::int32_t columns = Grid.Columns, rows = Grid.Rows;
    const std::size_t count = Grid.Vertex.size();
    const TNormals normals(Grid, Points);
    std::vector<TWide> raw(count);
    for (std::int32_t c = 0; c < columns; ++c)
        for (std::int32_t r = 0; r < rows; ++r)
            if (Grid.At(c, r) >= 0) raw[Grid.IndexOf(c, r)] = normals.Raw(c, r);

    // Grid points by their point: the members of each point together.
    std::vector<std::int32_t> start(Points.size() + 1, 0);
    for (const std::int32_t v : Grid.Vertex)
        if (v >= 0) ++start[v + 1];
    std::partial_sum(start.begin(), start.end(), start.begin());
    std::vector<std::int32_t> members(start.back());
    {
        std::vector<std::int32_t> next(start.begin(), start.end() - 1);
        for (std::size_t g = 0; g < count; ++g)
            if (Grid.Vertex[g] >= 0) members[next[Grid.Vertex[g]]++] = static_cast<std::int32_t>(g);
    }

    // A point of several grid points: those next to each other in the grid
    // (along a pole's row) are one run of the same side; runs apart (the
    // two sides of a seam) are put on the side of the runs before them, or
    // turned over where their normals point the other way.
    TRuns runs{std::vector<std::int32_t>(count)};
    std::iota(runs.Parent.begin(), runs.Parent.end(), 0);
    for (std::size_t g = 0; g < count; ++g) {
        const std::int32_t v = Grid.Vertex[g];
        if (v < 0 || start[v + 1] - start[v] < 2) continue;
        const auto c = static_cast<std::int32_t>(g / static_cast<std::size_t>(rows));
        const auto r = static_cast<std::int32_t>(g % static_cast<std::size_t>(rows));
        if (Grid.At(c + 1, r) == v) runs.Join(static_cast<std::int32_t>(g), static_cast<std::int32_t>(Grid.IndexOf(c + 1, r)));
        if (Grid.At(c, r + 1) == v) runs.Join(static_cast<std::int32_t>(g), static_cast<std::int32_t>(Grid.IndexOf(c, r + 1)));
    }
    std::vector<TVector> out(count);
    std::vector<TWide> runSum(count);
    std::vector<std::int8_t> turned(count, 0);
    std::vector<std::int32_t> roots;
    std::vector<std::uint8_t> zero(count, 0);  // still without a normal
    bool anyZero = false;
    for (std::size_t v = 0; v + 1 < start.size(); ++v) {
        const std::int32_t* first = members.data() + start[v];
        const std::int32_t* last = members.data() + start[v + 1];
        TWide mean;
        if (last - first == 1) {
            mean = raw[*first];
        } else {
            roots.clear();
            for (const std::int32_t* m = first; m != last; ++m) {
                const std::int32_t root = runs.Find(*m);
                if (runSum[root].Zero() && std::find(roots.begin(), roots.end(), root) == roots.end())
                    roots.push_back(root);
                runSum[root] += raw[*m];
            }
            for (const std::int32_t root : roots) {
                const TWide run = Unit(runSum[root]);
                turned[root] = Dot(run, mean) < 0;
                mean += run * (turned[root] ? -1 : 1);
            }
        }
        mean = Unit(mean);
        for (const std::int32_t* m = first; m != last; ++m) {
            const TWide n = last - first > 1 && turned[runs.Find(*m)] ? mean * -1 : mean;
            out[*m] = {static_cast<double>(n.x), static_cast<double>(n.y), static_cast<double>(n.z)};
            if (n.Zero()) zero[*m] = 1, anyZero = true;
        }
    }
    if (!anyZero) return out;

    // Points whose neighbours span no plane (a needle, a surface folded
    // flat) take the normal of a neighbour that has one, spreading out
    // from those that have.
    std::vector<std::int32_t> queue;
    for (std::size_t g = 0; g < count; ++g)
        if (Grid.Vertex[g] >= 0 && !zero[g]) queue.push_back(static_cast<std::int32_t>(g));
    for (std::size_t q = 0; q < queue.size(); ++q) {
        const auto g = static_cast<std::size_t>(queue[q]);
        const auto c = static_cast<std::int32_t>(g / static_cast<std::size_t>(rows));
        const auto r = static_cast<std::int32_t>(g % static_cast<std::size_t>(rows));
        for (const auto& [dc, dr] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
            if (Grid.At(c + dc, r + dr) < 0) continue;
            const std::size_t n = Grid.IndexOf(c + dc, r + dr);
            if (!zero[n]) continue;
            zero[n] = 0;
            out[n] = out[g];
            queue.push_back(static_cast<std::int32_t>(n));
        }
    }
    for (std::size_t g = 0; g < count; ++g)
        if (Grid.Vertex[g] >= 0 && zero[g]) out[g] = {0, 0, 1};  // no point of the grid has a normal
    return out;
}
