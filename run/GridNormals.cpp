#include "GridNormals.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>
#include <utility>

#include "Parallel.h"

namespace {

// Normals need no more than doubles: they are a direction, not a place.
struct TDirection {
    double x = 0, y = 0, z = 0;
    TDirection& operator+=(const TDirection& o) {
        x += o.x, y += o.y, z += o.z;
        return *this;
    }
    TDirection operator-() const { return {-x, -y, -z}; }
    bool Zero() const { return x == 0 && y == 0 && z == 0; }
};

double Dot(const TDirection& a, const TDirection& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

TDirection Difference(const TVector& a, const TVector& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }

TDirection Cross(const TDirection& a, const TDirection& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// The direction at unit length, or zero where it has none to scale.
TDirection Unit(const TDirection& v) {
    const double length = std::sqrt(Dot(v, v));
    if (!(length > 0) || !std::isfinite(length)) return {};
    return {v.x / length, v.y / length, v.z / length};
}

class TNormals {
public:
    TNormals(const TGridPoints& Grid, std::span<const TVector> Points) : Grid(Grid), Points(Points) {}

    // The differences of the neighbours either side along s and along r,
    // each grid point itself where the neighbour is missing; neighbours that
    // are one point differ by nothing.
    void Differences(std::int32_t c, std::int32_t r, TDirection& ds, TDirection& dr) const {
        const std::int32_t self = Grid.At(c, r);
        const auto orSelf = [&](std::int32_t v) { return v < 0 ? self : v; };
        const std::int32_t up = orSelf(Grid.At(c, r + 1)), down = orSelf(Grid.At(c, r - 1));
        const std::int32_t right = orSelf(Grid.At(c + 1, r)), left = orSelf(Grid.At(c - 1, r));
        ds = up == down ? TDirection{} : Difference(Points[up], Points[down]);
        dr = right == left ? TDirection{} : Difference(Points[right], Points[left]);
    }

    // The unit normal from the neighbours where they span a plane. At a
    // pole the points either side along one direction are one point: there
    // the triangles between it and the neighbouring row (or column) give
    // the normal, by their areas and not yet at unit length, so that the
    // pole's grid points together count each triangle alike.
    TDirection Raw(std::int32_t c, std::int32_t r) const {
        TDirection ds, dr;
        Differences(c, r, ds, dr);
        if (TDirection own = Unit(Cross(ds, dr)); !own.Zero()) return own;
        TDirection fan;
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

TVector AsVector(const TDirection& d) { return {d.x, d.y, d.z}; }

}  // namespace

std::vector<TVector> GridNormals(const TGridPoints& Grid, std::span<const TVector> Points) {
    const std::int32_t columns = Grid.Columns, rows = Grid.Rows;
    const std::size_t count = Grid.Vertex.size();
    const TNormals normals(Grid, Points);
    std::vector<TVector> out(count);

    // How many grid points each point has: 1, or 2 for more.
    std::vector<std::uint8_t> points(Points.size(), 0);
    for (const std::int32_t v : Grid.Vertex)
        if (v >= 0) points[v] = static_cast<std::uint8_t>(std::min(points[v] + 1, 2));

    // A grid point that is its point alone has its own normal; those that
    // share their point wait for the others. Columns in parts on threads,
    // each part's shared points in grid order.
    const std::size_t parts = PartsFor(static_cast<std::size_t>(columns), std::max(1, 65536 / std::max(rows, 1)));
    std::vector<std::vector<std::int32_t>> sharedIn(parts);
    std::vector<std::vector<TDirection>> sharedRawIn(parts);
    std::vector<std::uint8_t> zeroIn(parts, 0);
    InParts(static_cast<std::size_t>(columns), parts, [&](std::size_t First, std::size_t Last, std::size_t Part) {
        for (auto c = static_cast<std::int32_t>(First); c < static_cast<std::int32_t>(Last); ++c)
            for (std::int32_t r = 0; r < rows; ++r) {
                const std::int32_t v = Grid.At(c, r);
                if (v < 0) continue;
                const TDirection raw = normals.Raw(c, r);
                if (points[v] == 1) {
                    const TDirection n = Unit(raw);
                    out[Grid.IndexOf(c, r)] = AsVector(n);
                    if (n.Zero()) zeroIn[Part] = 1;
                } else {
                    sharedIn[Part].push_back(static_cast<std::int32_t>(Grid.IndexOf(c, r)));
                    sharedRawIn[Part].push_back(raw);
                }
            }
    });
    bool anyZero = std::count(zeroIn.begin(), zeroIn.end(), 1) > 0;
    std::vector<std::int32_t> shared;  // by grid index, in grid order
    std::vector<TDirection> sharedRaw;
    for (std::size_t k = 0; k < parts; ++k) {
        shared.insert(shared.end(), sharedIn[k].begin(), sharedIn[k].end());
        sharedRaw.insert(sharedRaw.end(), sharedRawIn[k].begin(), sharedRawIn[k].end());
    }

    // A point of several grid points: those next to each other in the grid
    // (along a pole's row) are one run of the same side; runs apart (the
    // two sides of a seam) are on the same side where the cells either side
    // of an edge they share lie either side of it, and turned over where the
    // cells lie on one side (a Moebius strip's seam); runs no shared edge
    // joins are put on the side of the runs before them, or turned over
    // where their normals point the other way.
    const auto positionOf = [&](std::size_t g) {
        const auto at = std::lower_bound(shared.begin(), shared.end(), static_cast<std::int32_t>(g));
        return at != shared.end() && *at == static_cast<std::int32_t>(g) ? static_cast<std::size_t>(at - shared.begin())
                                                                          : shared.size();
    };
    std::vector<std::size_t> run(shared.size());
    std::iota(run.begin(), run.end(), std::size_t{0});
    const auto find = [&](std::size_t i) {
        while (run[i] != i) i = run[i] = run[run[i]];
        return i;
    };
    for (std::size_t i = 0; i < shared.size(); ++i) {
        const auto g = static_cast<std::size_t>(shared[i]);
        const auto c = static_cast<std::int32_t>(g / static_cast<std::size_t>(rows));
        const auto r = static_cast<std::int32_t>(g % static_cast<std::size_t>(rows));
        for (const auto& [dc, dr] : {std::pair{1, 0}, {0, 1}}) {
            if (Grid.At(c + dc, r + dr) != Grid.Vertex[g]) continue;
            const std::size_t j = positionOf(Grid.IndexOf(c + dc, r + dr));
            const std::size_t a = find(i), b = find(j);
            if (a != b) run[std::max(a, b)] = std::min(a, b);
        }
    }
    // Each run's side against another's, by the edges between shared
    // points: a union-find of the runs, with whether each is turned against
    // its root.
    std::vector<std::size_t> sideOf(shared.size());
    std::iota(sideOf.begin(), sideOf.end(), std::size_t{0});
    std::vector<std::uint8_t> flipped(shared.size(), 0);
    const auto sideRoot = [&](std::size_t i, std::uint8_t& flip) {
        flip = 0;
        while (sideOf[i] != i) flip ^= flipped[i], i = sideOf[i];
        return i;
    };
    {
        // An edge from the smaller point v to the larger w, through the
        // grid edge from g to its neighbour h: at each end (0 at v, 1 at w)
        // the run of the grid point there, and on which side of the edge
        // (going from v to w) each of the grid edge's cells lies.
        struct TUse {
            std::uint64_t Edge;
            std::uint8_t End;
            std::size_t Run;
            int Side;
            bool operator<(const TUse& o) const {
                return Edge < o.Edge || (Edge == o.Edge && (End < o.End || (End == o.End && Run < o.Run)));
            }
        };
        std::vector<TUse> uses;
        const auto there = [&](std::int32_t c, std::int32_t r) {
            return Grid.At(c, r) >= 0 && Grid.At(c, r + 1) >= 0 && Grid.At(c + 1, r) >= 0 && Grid.At(c + 1, r + 1) >= 0;
        };
        for (std::size_t i = 0; i < shared.size(); ++i) {
            const auto g = static_cast<std::size_t>(shared[i]);
            const auto c = static_cast<std::int32_t>(g / static_cast<std::size_t>(rows));
            const auto r = static_cast<std::int32_t>(g % static_cast<std::size_t>(rows));
            const std::int32_t v = Grid.Vertex[g];
            for (const auto& [dc, dr] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
                const std::int32_t w = Grid.At(c + dc, r + dr);
                if (w < 0 || w <= v || points[w] < 2) continue;  // only a shared point's edges can be glued
                // The cells either side of the grid edge, each by where it lies from the edge.
                using TCell = std::array<std::int32_t, 4>;  // column, row, and where from the edge
                const std::array<TCell, 2> cells =
                    dc != 0 ? std::array<TCell, 2>{TCell{std::min(c, c + dc), r - 1, 0, -1},
                                                   TCell{std::min(c, c + dc), r, 0, 1}}
                            : std::array<TCell, 2>{TCell{c - 1, std::min(r, r + dr), -1, 0},
                                                   TCell{c, std::min(r, r + dr), 1, 0}};
                for (const auto& [ci, ri, oc, orow] : cells) {
                    if (!there(ci, ri)) continue;
                    // Left of the direction (dc, dr) is (-dr, dc).
                    const int side = oc * -dr + orow * dc > 0 ? 1 : -1;
                    const std::uint64_t edge = static_cast<std::uint64_t>(v) << 32 | static_cast<std::uint32_t>(w);
                    uses.push_back({edge, 0, find(i), side});
                    uses.push_back({edge, 1, find(positionOf(Grid.IndexOf(c + dc, r + dr))), side});
                }
            }
        }
        std::sort(uses.begin(), uses.end());
        for (std::size_t a = 0; a < uses.size();) {
            std::size_t b = a;
            while (b < uses.size() && uses[b].Edge == uses[a].Edge && uses[b].End == uses[a].End) ++b;
            // An edge of two cells of two runs joins the runs.
            if (b - a == 2 && uses[a].Run != uses[a + 1].Run) {
                std::uint8_t fa = 0, fb = 0;
                const std::size_t ra = sideRoot(uses[a].Run, fa), rb = sideRoot(uses[a + 1].Run, fb);
                const std::uint8_t turn = uses[a].Side == uses[a + 1].Side;
                if (ra != rb) {
                    sideOf[std::max(ra, rb)] = std::min(ra, rb);
                    flipped[std::max(ra, rb)] = static_cast<std::uint8_t>(fa ^ fb ^ turn);
                }
            }
            a = b;
        }
    }
    // The shared grid points by their point, each point's in grid order.
    std::vector<std::size_t> byPoint(shared.size());
    std::iota(byPoint.begin(), byPoint.end(), std::size_t{0});
    std::stable_sort(byPoint.begin(), byPoint.end(),
                     [&](std::size_t a, std::size_t b) { return Grid.Vertex[shared[a]] < Grid.Vertex[shared[b]]; });
    std::vector<TDirection> runSum(shared.size());
    std::vector<std::uint8_t> turned(shared.size(), 0);
    std::vector<std::size_t> roots;
    for (std::size_t first = 0; first < byPoint.size();) {
        const std::int32_t v = Grid.Vertex[shared[byPoint[first]]];
        std::size_t last = first;
        while (last < byPoint.size() && Grid.Vertex[shared[byPoint[last]]] == v) ++last;
        roots.clear();
        for (std::size_t m = first; m < last; ++m) {
            const std::size_t root = find(byPoint[m]);
            if (std::find(roots.begin(), roots.end(), root) == roots.end()) roots.push_back(root);
            runSum[root] += sharedRaw[byPoint[m]];
        }
        TDirection mean;
        std::uint8_t firstFlip = 0;
        const std::size_t firstSide = sideRoot(roots.front(), firstFlip);
        for (const std::size_t root : roots) {
            const TDirection side = Unit(runSum[root]);
            std::uint8_t flip = 0;
            if (sideRoot(root, flip) == firstSide) turned[root] = flip ^ firstFlip;
            else turned[root] = Dot(side, mean) < 0;
            mean += turned[root] ? -side : side;
        }
        mean = Unit(mean);
        anyZero = anyZero || mean.Zero();
        for (std::size_t m = first; m < last; ++m)
            out[shared[byPoint[m]]] = AsVector(turned[find(byPoint[m])] ? -mean : mean);
        first = last;
    }
    if (!anyZero) return out;

    // Points whose neighbours span no plane (a needle, a surface folded
    // flat) take the normal of a neighbour that has one, spreading out
    // from those that have.
    const auto zero = [&](std::size_t g) { return out[g].x == 0 && out[g].y == 0 && out[g].z == 0; };
    std::vector<std::uint8_t> without(count, 0);
    std::vector<std::int32_t> queue;
    for (std::size_t g = 0; g < count; ++g) {
        if (Grid.Vertex[g] < 0) continue;
        if (zero(g)) without[g] = 1;
        else queue.push_back(static_cast<std::int32_t>(g));
    }
    for (std::size_t q = 0; q < queue.size(); ++q) {
        const auto g = static_cast<std::size_t>(queue[q]);
        const auto c = static_cast<std::int32_t>(g / static_cast<std::size_t>(rows));
        const auto r = static_cast<std::int32_t>(g % static_cast<std::size_t>(rows));
        for (const auto& [dc, dr] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
            if (Grid.At(c + dc, r + dr) < 0) continue;
            const std::size_t n = Grid.IndexOf(c + dc, r + dr);
            if (!without[n]) continue;
            without[n] = 0;
            out[n] = out[g];
            queue.push_back(static_cast<std::int32_t>(n));
        }
    }
    for (std::size_t g = 0; g < count; ++g)
        if (without[g]) out[g] = {0, 0, 1};  // no point of the grid has a normal
    return out;
}
