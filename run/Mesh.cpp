#include "Mesh.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <numeric>
#include <memory>
#include <set>
#include <vector>

#include "OpenMap.h"
#include "Shading.h"
#include "Parallel.h"

namespace {

using L = long double;

// Union-find over vertex indices; the smaller index becomes the root, so a
// welded vertex keeps the first place it was met.
// Its table set up on threads, so that its pages are first touched there.
struct TUnion {
    std::unique_ptr<std::int32_t[]> Parent;
    explicit TUnion(std::size_t n) : Parent(new std::int32_t[n]) {
        InParts(n, PartsFor(n, 262144), [&](std::size_t First, std::size_t Last, std::size_t) {
            std::iota(Parent.get() + First, Parent.get() + Last, static_cast<std::int32_t>(First));
        });
    }
    std::int32_t Find(std::int32_t i) {
        while (Parent[i] != i) i = Parent[i] = Parent[Parent[i]];
        return i;
    }
    void Join(std::int32_t a, std::int32_t b) {
        a = Find(a), b = Find(b);
        if (a != b) Parent[std::max(a, b)] = std::min(a, b);
    }
};

TVector Cross(const TVector& a, const TVector& b, const TVector& c) {
    const L ux = L(b.x) - a.x, uy = L(b.y) - a.y, uz = L(b.z) - a.z;
    const L vx = L(c.x) - a.x, vy = L(c.y) - a.y, vz = L(c.z) - a.z;
    return {static_cast<double>(uy * vz - uz * vy), static_cast<double>(uz * vx - ux * vz),
            static_cast<double>(ux * vy - uy * vx)};
}

// Whether Cross(a, b, c) has a component other than 0. Most triangles are
// told in doubles: a component above the bound on its rounding errors (and
// far from the doubles' least) is not 0 in extended precision either; the
// rest are worked out as Cross does.
bool HasArea(const TVector& a, const TVector& b, const TVector& c) {
    const double ux = b.x - a.x, uy = b.y - a.y, uz = b.z - a.z;
    const double vx = c.x - a.x, vy = c.y - a.y, vz = c.z - a.z;
    const auto clear = [](double p, double q) {
        const double d = p - q, bound = 1e-12 * (std::fabs(p) + std::fabs(q));
        return std::fabs(d) > bound && std::fabs(d) > 1e-280;
    };
    if (clear(uy * vz, uz * vy) || clear(uz * vx, ux * vz) || clear(ux * vy, uy * vx)) return true;
    const TVector n = Cross(a, b, c);
    return n.x != 0 || n.y != 0 || n.z != 0;
}

TVector Unit(const TVector& v) {
    const L length = std::sqrt(L(v.x) * v.x + L(v.y) * v.y + L(v.z) * v.z);
    if (!(length > 0) || !std::isfinite(length)) return {0, 0, 0};
    return {static_cast<double>(v.x / length), static_cast<double>(v.y / length), static_cast<double>(v.z / length)};
}

// A point's coordinates as a hash key, bit for bit; -0 is 0.
struct TExactKey {
    std::uint64_t x, y, z;
    bool operator==(const TExactKey&) const = default;
};
TExactKey ExactKeyOf(const TVector& v) {
    const auto bits = [](double c) { return std::bit_cast<std::uint64_t>(c == 0 ? 0.0 : c); };
    return {bits(v.x), bits(v.y), bits(v.z)};
}

// A cube of a grid of cubes of side 2^Level, by the cube's place along each
// axis (whole numbers held as doubles, so that no coordinate is beyond
// their range).
struct TCubeKey {
    int Level;
    double x, y, z;
    bool operator==(const TCubeKey&) const = default;
};

struct TKeyHash {
    static std::uint64_t Mix(std::uint64_t h, std::uint64_t v) {
        h ^= v * 0x9E3779B97F4A7C15ull + (h >> 29);
        return h * 0xC2B2AE3D27D4EB4Full;
    }
    std::size_t operator()(const TExactKey& k) const { return Mix(Mix(Mix(0, k.x), k.y), k.z); }
    std::size_t operator()(const TCubeKey& k) const {
        // floor gives -0 for a small negative place, equal to 0: hashed alike.
        const auto bits = [](double c) { return std::bit_cast<std::uint64_t>(c == 0 ? 0.0 : c); };
        return Mix(Mix(Mix(static_cast<std::uint64_t>(k.Level), bits(k.x)), bits(k.y)), bits(k.z));
    }
};

// The places of the cubes along one axis that [v - r, v + r] reaches into:
// up to three, fewer where the doubles cannot tell them apart.
int CubesAlong(double v, double r, double side, double (&places)[3]) {
    const double lo = std::floor((v - r) / side), hi = std::floor((v + r) / side);
    int n = 0;
    for (double p = lo; n < 3 && p <= hi; p = p + 1) {
        if (n > 0 && p == places[n - 1]) break;  // beyond the doubles' whole numbers
        places[n++] = p;
    }
    return n;
}

// Welds the points along the grid's edge that are the same point: first
// those with exactly the same coordinates (0 and -0 alike), then those
// closer than the smaller of their two tolerances. Seams where the surface
// closes on itself and poles meet the grid's edge, while inside the grid
// neighbouring cells share their corners already, and a point inside is
// never welded: where a surface crosses itself (the Klein bottle's figure
// eight), the points that meet there stay apart. Edge holds the edge
// points. Each point is filed in a grid of cubes about the size of its
// tolerance, one grid for each power of two, so that a point is compared
// only with the few others near it whatever the sizes of the cells around
// them.
void WeldEdgePoints(const std::vector<TVector>& Points, const std::vector<std::int32_t>& Edge,
                    const std::vector<double>& Tolerance, TUnion& Welds) {
    // Exactly alike: each point with the first edge point there.
    TOpenMap<TExactKey, std::int32_t, TKeyHash> exact(Edge.size());
    for (const std::int32_t p : Edge) {
        const auto [first, fresh] = exact.Insert(ExactKeyOf(Points[p]));
        if (fresh)
            *first = p;
        else
            Welds.Join(*first, p);
    }

    // Cubes of side 2^Level, Level the first power of two not below the
    // point's tolerance: a neighbour within it lies in the 3 x 3 x 3 cubes
    // around the point in every grid of cubes at least as large as it.
    TOpenMap<TCubeKey, std::vector<std::int32_t>, TKeyHash> cubes(Edge.size());
    std::vector<int> levels;
    const auto levelOf = [](double t) { return std::ilogb(t) + 1; };
    for (std::size_t e = 0; e < Edge.size(); ++e) {
        const double t = Tolerance[e];
        if (!(t > 0) || !std::isfinite(t)) continue;  // no neighbour apart from it: exact welds only
        const int level = levelOf(t);
        const double side = std::ldexp(1.0, level);
        const TVector& v = Points[Edge[e]];
        cubes[{level, std::floor(v.x / side), std::floor(v.y / side), std::floor(v.z / side)}].push_back(
            static_cast<std::int32_t>(e));
        if (std::find(levels.begin(), levels.end(), level) == levels.end()) levels.push_back(level);
    }
    for (std::size_t e = 0; e < Edge.size(); ++e) {
        const double t = Tolerance[e];
        if (!(t > 0) || !std::isfinite(t)) continue;
        const TVector& v = Points[Edge[e]];
        for (const int level : levels) {
            const double side = std::ldexp(1.0, level);
            // Neighbours filed at this level have tolerances up to side.
            const double reach = std::min(t, side);
            double xs[3], ys[3], zs[3];
            const int nx = CubesAlong(v.x, reach, side, xs), ny = CubesAlong(v.y, reach, side, ys),
                      nz = CubesAlong(v.z, reach, side, zs);
            for (int i = 0; i < nx; ++i)
                for (int j = 0; j < ny; ++j)
                    for (int k = 0; k < nz; ++k) {
                        const std::vector<std::int32_t>* found = cubes.Find({level, xs[i], ys[j], zs[k]});
                        if (!found) continue;
                        for (const std::int32_t f : *found) {
                            if (f <= static_cast<std::int32_t>(e)) continue;  // each pair once
                            const TVector& w = Points[Edge[f]];
                            const L dx = L(v.x) - w.x, dy = L(v.y) - w.y, dz = L(v.z) - w.z;
                            const L within = std::min(t, Tolerance[f]);
                            if (dx * dx + dy * dy + dz * dz <= within * within) Welds.Join(Edge[e], Edge[f]);
                        }
                    }
        }
    }
}

// Sorts a short run of distinct keys: up to eight by a network of
// comparisons that do not branch (the order of a vertex's uses is
// unforeseeable, and mispredicted branches would cost most of the time),
// more as ever.
void SortFew(std::uint64_t* First, std::uint64_t* Last) {
    const std::ptrdiff_t n = Last - First;
    if (n > 8) return std::sort(First, Last);
    std::uint64_t k[8];
    for (int i = 0; i < 8; ++i) k[i] = i < n ? First[i] : ~std::uint64_t{0};
    const auto order = [&](int a, int b) {
        const std::uint64_t low = std::min(k[a], k[b]), high = std::max(k[a], k[b]);
        k[a] = low, k[b] = high;
    };
    // Batcher's odd-even merge sort of eight.
    constexpr int Network[19][2] = {{0, 1}, {2, 3}, {4, 5}, {6, 7}, {0, 2}, {1, 3}, {4, 6}, {5, 7}, {1, 2}, {5, 6},
                                    {0, 4}, {1, 5}, {2, 6}, {3, 7}, {2, 4}, {3, 5}, {1, 2}, {3, 4}, {5, 6}};
    for (const auto& [a, b] : Network) order(a, b);
    for (std::ptrdiff_t i = 0; i < n; ++i) First[i] = k[i];
}

// Winds every triangle like its neighbours: across each edge two triangles
// share, they must run in opposite directions. Returns false where the
// surface allows no such winding (a Moebius strip). Component numbers the
// parts joined through shared edges; the mesh's counts of edges and parts
// are set, and Open (where given) lists the open edges.
bool Orient(TMesh& Mesh, std::unique_ptr<std::int32_t[]>& Component, std::vector<TMeshEdge>* Open) {
    const std::size_t n = Mesh.Triangles.size();
    // Each edge filed under its smaller vertex, so that the uses of one edge
    // meet in the same short list without sorting all of them: the larger
    // vertex in the high half, the triangle and whether it runs the edge
    // from the smaller vertex to the larger in the low half.
    const auto edges = [&](const TMesh::TTriangle& t, auto&& visit) {
        visit(t.A, t.B), visit(t.B, t.C), visit(t.C, t.A);
    };
    std::vector<std::uint32_t> start(Mesh.Vertices.size() + 1, 0);
    for (const auto& t : Mesh.Triangles) edges(t, [&](std::int32_t a, std::int32_t b) { ++start[std::min(a, b)]; });
    for (std::size_t v = 1; v < start.size(); ++v) start[v] += start[v - 1];
    const std::unique_ptr<std::uint64_t[]> uses(new std::uint64_t[start.back()]);
    for (std::size_t t = 0; t < n; ++t)
        edges(Mesh.Triangles[t], [&](std::int32_t a, std::int32_t b) {
            const auto other = static_cast<std::uint64_t>(std::max(a, b));
            uses[--start[std::min(a, b)]] = other << 32 | static_cast<std::uint64_t>(t) << 1 | (a < b);
        });
    const auto triangleOf = [](std::uint64_t use) { return static_cast<std::int32_t>((use & 0xffffffffu) >> 1); };

    // Each edge's uses: Visit(first, last) for each. A vertex files a few
    // uses (six inside a grid), sorted in place.
    for (std::size_t v = 0; v + 1 < start.size(); ++v) SortFew(uses.get() + start[v], uses.get() + start[v + 1]);
    const auto eachEdge = [&](auto&& visit) {
        for (std::size_t v = 0; v + 1 < start.size(); ++v) {
            const auto first = uses.get() + start[v], last = uses.get() + start[v + 1];
            for (auto i = first; i != last;) {
                auto j = i;
                while (j != last && (*j >> 32) == (*i >> 32)) ++j;
                visit(static_cast<std::int32_t>(v), i, j);
                i = j;
            }
        }
    };
    // Manifold edges, exactly two uses: their triangles are neighbours, and
    // they must run the edge in opposite directions. Visit(a, b, alike) for
    // each, alike when a and b run it the same way.
    const auto manifoldEdges = [&](auto&& visit) {
        eachEdge([&](std::int32_t, const std::uint64_t* i, const std::uint64_t* j) {
            if (j - i == 2) visit(triangleOf(*i), triangleOf(*(i + 1)), (*i & 1) == (*(i + 1) & 1));
        });
    };
    bool clashes = false;  // neighbours running an edge alike
    TUnion parts(n);
    Mesh.OpenEdges = Mesh.CrowdedEdges = 0;
    if (Open) Open->clear();
    eachEdge([&](std::int32_t v, const std::uint64_t* i, const std::uint64_t* j) {
        if (j - i == 1) {
            ++Mesh.OpenEdges;
            if (Open) Open->push_back({triangleOf(*i), v, static_cast<std::int32_t>(*i >> 32)});
            return;
        }
        if (j - i > 2) ++Mesh.CrowdedEdges;
        else clashes = clashes || (*i & 1) == (*(i + 1) & 1);
        for (auto k = i + 1; k != j; ++k) parts.Join(triangleOf(*i), triangleOf(*k));
    });
    Mesh.Closed = Mesh.OpenEdges == 0 && Mesh.CrowdedEdges == 0 && n > 0;
    // Parts numbered from 0 in the order of their first triangles.
    Component.reset(new std::int32_t[n]);
    Mesh.Parts = 0;
    for (std::size_t t = 0; t < n; ++t) {
        const std::int32_t root = parts.Find(static_cast<std::int32_t>(t));
        Component[t] = root == static_cast<std::int32_t>(t) ? Mesh.Parts++ : Component[root];
    }
    if (!clashes) return true;  // wound alike as sampled: the usual case

    // Otherwise flip triangles breadth first from each part's first triangle.
    std::vector<std::int32_t> neighbour(3 * n, -1);
    std::vector<std::uint8_t> neighbours(n, 0);
    manifoldEdges([&](std::int32_t a, std::int32_t b, bool alike) {
        neighbour[3 * a + neighbours[a]++] = b << 1 | alike;
        neighbour[3 * b + neighbours[b]++] = a << 1 | alike;
    });
    std::vector<std::int8_t> flip(n, -1);
    bool consistent = true;
    std::vector<std::int32_t> queue;
    for (std::size_t first = 0; first < n; ++first) {
        if (flip[first] != -1) continue;
        flip[first] = 0;
        queue.assign(1, static_cast<std::int32_t>(first));
        for (std::size_t q = 0; q < queue.size(); ++q) {
            const std::int32_t t = queue[q];
            for (int k = 0; k < neighbours[t]; ++k) {
                const std::int32_t u = neighbour[3 * t + k] >> 1;
                // The same direction along the shared edge: one of the two turns.
                const auto wanted = static_cast<std::int8_t>(flip[t] ^ (neighbour[3 * t + k] & 1));
                if (flip[u] == -1) {
                    flip[u] = wanted;
                    queue.push_back(u);
                } else if (flip[u] != wanted) {
                    consistent = false;
                }
            }
        }
    }
    for (std::size_t t = 0; t < n; ++t)
        if (flip[t] == 1) std::swap(Mesh.Triangles[t].B, Mesh.Triangles[t].C);
    return consistent;
}

// Whether each component's signed volume (the divergence theorem over its
// triangles, summed in extended precision) is negative, by the component's
// number. The sums are first taken in doubles beside a bound on their
// rounding errors; a part whose sum in doubles is within its bound of 0 is
// summed again in extended precision.
std::vector<std::uint8_t> Inside(const TMesh& Mesh, const std::int32_t* Component) {
    const std::size_t parts = static_cast<std::size_t>(Mesh.Parts);
    // Summed in parts of the triangles on threads, then the parts' sums.
    const std::size_t pieces = PartsFor(Mesh.Triangles.size(), 262144);
    std::vector<std::vector<double>> volumeIn(pieces, std::vector<double>(parts, 0)), boundIn = volumeIn;
    InParts(Mesh.Triangles.size(), pieces, [&](std::size_t First, std::size_t Last, std::size_t Piece) {
        // Summed apart from the other threads' sums, which lie near in memory.
        std::vector<double> volume(parts, 0), bound(parts, 0);
        for (std::size_t t = First; t < Last; ++t) {
            const auto& tr = Mesh.Triangles[t];
            const TVector &a = Mesh.Vertices[tr.A], &b = Mesh.Vertices[tr.B], &c = Mesh.Vertices[tr.C];
            const double terms[6] = {a.x * b.y * c.z, a.x * b.z * c.y, a.y * b.x * c.z,
                                     a.y * b.z * c.x, a.z * b.x * c.y, a.z * b.y * c.x};
            volume[Component[t]] += (terms[0] - terms[1]) - (terms[2] - terms[3]) + (terms[4] - terms[5]);
            bound[Component[t]] += std::fabs(terms[0]) + std::fabs(terms[1]) + std::fabs(terms[2]) +
                                   std::fabs(terms[3]) + std::fabs(terms[4]) + std::fabs(terms[5]);
        }
        volumeIn[Piece] = std::move(volume);
        boundIn[Piece] = std::move(bound);
    });
    std::vector<double> volume(parts, 0), bound(parts, 0);
    for (std::size_t k = 0; k < pieces; ++k)
        for (std::size_t p = 0; p < parts; ++p) volume[p] += volumeIn[k][p], bound[p] += boundIn[k][p];
    std::vector<std::uint8_t> inside(parts, 0);
    std::vector<std::uint8_t> again(parts, 0);
    bool anyAgain = false;
    for (std::size_t p = 0; p < parts; ++p) {
        // Each term and sum rounds once, and extended precision a little:
        // far below a millionth of the terms however many they are.
        // (Terms far below 1e-290 would lose digits below the normal doubles.)
        const bool certain = std::isfinite(bound[p]) && bound[p] > 1e-290 && std::fabs(volume[p]) > 1e-6 * bound[p];
        inside[p] = certain && volume[p] < 0;
        again[p] = !certain;
        anyAgain = anyAgain || !certain;
    }
    if (!anyAgain) return inside;
    std::vector<L> exact(parts, 0);
    for (std::size_t t = 0; t < Mesh.Triangles.size(); ++t) {
        if (!again[Component[t]]) continue;
        const auto& tr = Mesh.Triangles[t];
        const TVector &a = Mesh.Vertices[tr.A], &b = Mesh.Vertices[tr.B], &c = Mesh.Vertices[tr.C];
        const L det = L(a.x) * (L(b.y) * c.z - L(b.z) * c.y) - L(a.y) * (L(b.x) * c.z - L(b.z) * c.x) +
                      L(a.z) * (L(b.x) * c.y - L(b.y) * c.x);
        exact[Component[t]] += det / 6;
    }
    for (std::size_t p = 0; p < parts; ++p)
        if (again[p]) inside[p] = exact[p] < 0;
    return inside;
}

// The edge census where most neighbours are known: the known ones joined
// directly, the others through a table of their own. False where two
// neighbours run an edge alike, for Orient to turn triangles; otherwise the
// mesh's counts, Component and Open are set as Orient sets them.
bool CountKnown(TMesh& Mesh, const TKnownNeighbours& Known, std::unique_ptr<std::int32_t[]>& Component,
                std::vector<TMeshEdge>* Open) {
    const std::size_t n = Mesh.Triangles.size();
    TUnion parts(n);
    // An unknown edge's use: its vertices, smaller first, then its triangle
    // and whether it runs from the smaller to the larger.
    using TUse = std::pair<std::uint64_t, std::uint32_t>;
    // In parts of the triangles on threads: neighbours within a part joined
    // there (their roots stay within it), those across parts afterwards.
    const std::size_t pieces = PartsFor(n, 65536);
    std::vector<std::vector<TUse>> unknownIn(pieces);
    std::vector<std::vector<TMeshEdge>> openIn(pieces);
    std::vector<std::vector<std::pair<std::int32_t, std::int32_t>>> acrossIn(pieces);
    std::vector<std::int64_t> openCount(pieces, 0);
    InParts(n, pieces, [&](std::size_t First, std::size_t Last, std::size_t Piece) {
        std::int64_t open = 0;
        for (std::size_t t = First; t < Last; ++t) {
            std::int32_t across[3];
            Known.Across(static_cast<std::int32_t>(t), across);
            const TMesh::TTriangle& tr = Mesh.Triangles[t];
            const std::int32_t v[3] = {tr.A, tr.B, tr.C};
            for (int k = 0; k < 3; ++k) {
                const std::int32_t a = v[k], b = v[(k + 1) % 3], p = across[k];
                if (p >= 0) {
                    if (static_cast<std::size_t>(p) <= t) continue;
                    if (static_cast<std::size_t>(p) < Last) parts.Join(static_cast<std::int32_t>(t), p);
                    else acrossIn[Piece].push_back({static_cast<std::int32_t>(t), p});
                } else if (p == TKnownNeighbours::None) {
                    ++open;
                    if (Open) openIn[Piece].push_back({static_cast<std::int32_t>(t), std::min(a, b), std::max(a, b)});
                } else {
                    const auto key =
                        static_cast<std::uint64_t>(std::min(a, b)) << 32 | static_cast<std::uint32_t>(std::max(a, b));
                    unknownIn[Piece].push_back({key, static_cast<std::uint32_t>(t) << 1 | (a < b)});
                }
            }
        }
        openCount[Piece] = open;
    });
    std::int64_t open = 0, crowded = 0;
    if (Open) Open->clear();
    std::vector<TUse> unknown;
    for (std::size_t k = 0; k < pieces; ++k) {
        for (const auto& [a, b] : acrossIn[k]) parts.Join(a, b);
        open += openCount[k];
        if (Open) Open->insert(Open->end(), openIn[k].begin(), openIn[k].end());
        unknown.insert(unknown.end(), unknownIn[k].begin(), unknownIn[k].end());
    }
    std::sort(unknown.begin(), unknown.end());
    bool clashes = false;
    for (std::size_t i = 0; i < unknown.size();) {
        std::size_t j = i;
        while (j < unknown.size() && unknown[j].first == unknown[i].first) ++j;
        const auto triangle = [&](std::size_t k) { return static_cast<std::int32_t>(unknown[k].second >> 1); };
        if (j - i == 1) {
            ++open;
            if (Open)
                Open->push_back({triangle(i), static_cast<std::int32_t>(unknown[i].first >> 32),
                                 static_cast<std::int32_t>(unknown[i].first & 0xffffffffu)});
        } else {
            if (j - i > 2) ++crowded;
            else clashes = clashes || (unknown[i].second & 1) == (unknown[i + 1].second & 1);
            for (std::size_t k = i + 1; k < j; ++k) parts.Join(triangle(i), triangle(k));
        }
        i = j;
    }
    if (clashes) return false;
    Mesh.OpenEdges = open;
    Mesh.CrowdedEdges = crowded;
    Mesh.Closed = open == 0 && crowded == 0 && n > 0;
    // Parts numbered from 0 in the order of their first triangles (their
    // roots): each triangle's root found on threads without changing the
    // forest, the roots numbered in order, then each triangle's number.
    Component.reset(new std::int32_t[n]);
    const auto root = [&](std::int32_t t) {
        while (parts.Parent[t] != t) t = parts.Parent[t];
        return t;
    };
    InParts(n, pieces, [&](std::size_t First, std::size_t Last, std::size_t) {
        for (std::size_t t = First; t < Last; ++t) Component[t] = root(static_cast<std::int32_t>(t));
    });
    // Only the roots' numbers are set, and read.
    const std::unique_ptr<std::int32_t[]> number(new std::int32_t[n]);
    Mesh.Parts = 0;
    for (std::size_t t = 0; t < n; ++t)
        if (Component[t] == static_cast<std::int32_t>(t)) number[t] = Mesh.Parts++;
    InParts(n, pieces, [&](std::size_t First, std::size_t Last, std::size_t) {
        for (std::size_t t = First; t < Last; ++t) Component[t] = number[Component[t]];
    });
    return true;
}

}  // namespace

TVector TMesh::Normal(const TTriangle& T) const { return Unit(Cross(Vertices[T.A], Vertices[T.B], Vertices[T.C])); }

std::vector<TVector> TMesh::VertexNormals() const {
    std::vector<TVector> sum(Vertices.size());
    for (const TTriangle& t : Triangles) {
        const TVector n = Cross(Vertices[t.A], Vertices[t.B], Vertices[t.C]);  // length: twice the area
        for (const std::int32_t v : {t.A, t.B, t.C}) sum[v] = {sum[v].x + n.x, sum[v].y + n.y, sum[v].z + n.z};
    }
    for (TVector& n : sum) n = Unit(n);
    return sum;
}

double TMesh::LargestExtent() const {
    if (Vertices.empty()) return 0;
    TVector lo = Vertices[0], hi = Vertices[0];
    for (const TVector& v : Vertices) {
        lo = {std::min(lo.x, v.x), std::min(lo.y, v.y), std::min(lo.z, v.z)};
        hi = {std::max(hi.x, v.x), std::max(hi.y, v.y), std::max(hi.z, v.z)};
    }
    return std::max({hi.x - lo.x, hi.y - lo.y, hi.z - lo.z});
}

TMeshSink::TMeshSink(const TDraw3D& View, const TRenderSettings& Settings, bool Facing)
    : Columns(Settings.Columns + 1), Rows(Settings.Cells + 1),
      Points(static_cast<std::size_t>(Columns) * Rows), Sampled(Points.size(), 0), Coloring(Settings.Coloring),
      Facing(Facing), View(View) {
    Cells.reserve(Capacity());
}

// As many cells as the grid's buffer in a run holds.
std::size_t TMeshSink::Capacity() const { return static_cast<std::size_t>(Columns - 1) * (Rows - 1); }

void TMeshSink::Keep(TGridPlace Place) {
    const std::size_t at = static_cast<std::size_t>(Place.Column) * Rows + Place.Cell;
    const std::size_t points[4] = {at, at + 1, at + Rows + 1, at + Rows};  // P0 P1 P2 P3
    const TVector* corners[4] = {&Scratch.P0, &Scratch.P1, &Scratch.P2, &Scratch.P3};
    for (int i = 0; i < 4; ++i)
        if (!Sampled[points[i]]) {
            Sampled[points[i]] = 1;
            Points[points[i]] = *corners[i];
        }
    Cells.push_back({Place, !Facing || CellFacesEye(View, Scratch), Scratch.Value});
}

// The facing test of the picture's shading.
bool CellFacesEye(const TDraw3D& View, const TQuad& Cell) {
    TVector toEye;
    VecSub(Cell.P1, View.Center, toEye);
    return VecCos(toEye, Cross(Cell.P1, Cell.P2, Cell.P0)) > 0;
}

void WindOutwards(TMesh& Mesh, std::vector<TMeshEdge>* Open, const TKnownNeighbours* Known) {
    std::unique_ptr<std::int32_t[]> component;
    Mesh.Oriented = Known && CountKnown(Mesh, *Known, component, Open);
    if (!Mesh.Oriented) Mesh.Oriented = Orient(Mesh, component, Open);
    if (Mesh.Oriented && Mesh.Closed) {
        const std::vector<std::uint8_t> inside = Inside(Mesh, component.get());
        for (std::size_t t = 0; t < Mesh.Triangles.size(); ++t)
            if (inside[component[t]]) std::swap(Mesh.Triangles[t].B, Mesh.Triangles[t].C);
    }
}

TGridNeighbours::TGridNeighbours(const TMesh& Mesh, const TMeshGrid& Grid)
    : Mesh(Mesh), Grid(Grid), Single(Mesh.Vertices.size(), 0) {
    // Set up on threads, where its pages are first touched.
    const std::size_t slots = 2 * static_cast<std::size_t>(std::max(Grid.Points.Columns - 1, 0)) *
                              static_cast<std::size_t>(std::max(Grid.Points.Rows - 1, 0));
    TriangleOf.reset(new std::int32_t[slots]);
    InParts(slots, PartsFor(slots, 262144), [&](std::size_t First, std::size_t Last, std::size_t) {
        std::fill(TriangleOf.get() + First, TriangleOf.get() + Last, None);
    });
    InParts(Grid.Cells.size(), PartsFor(Grid.Cells.size(), 262144), [&](std::size_t First, std::size_t Last, std::size_t) {
        for (std::size_t t = First; t < Last; ++t) TriangleOf[Grid.Cells[t]] = static_cast<std::int32_t>(t);
    });
    // 1 for a vertex of one grid point, 2 for more.
    for (const std::int32_t v : Grid.Points.Vertex)
        if (v >= 0) Single[v] = static_cast<std::uint8_t>(std::min(Single[v] + 1, 2));
    for (std::uint8_t& one : Single) one = one == 1;
}

void TGridNeighbours::Across(std::int32_t T, std::int32_t (&Neighbours)[3]) const {
    const std::uint32_t code = Grid.Cells[T], cell = code / 2;
    const std::int32_t along = Grid.Points.Rows - 1, columns = Grid.Points.Columns - 1;
    const auto c = static_cast<std::int32_t>(cell / static_cast<std::uint32_t>(along));
    const auto r = static_cast<std::int32_t>(cell % static_cast<std::uint32_t>(along));
    // The corners as the cell has them, however the mesh has turned the triangle since.
    const std::array<std::int32_t, 3> corners = Grid.Corners(static_cast<std::size_t>(T));
    const std::int32_t v[3] = {Grid.Points.Vertex[corners[0]], Grid.Points.Vertex[corners[1]],
                               Grid.Points.Vertex[corners[2]]};
    // The cell P0 P1 P2 P3 (P1 a row on, P3 a column on): the first
    // triangle P0 P1 P2 has the cell's left and upper sides and the diagonal,
    // the second P2 P3 P0 its right and lower sides and the diagonal.
    static constexpr std::int32_t Step[2][3][3] = {{{-1, 0, 1}, {0, 1, 1}, {0, 0, 1}},
                                                   {{1, 0, 0}, {0, -1, 0}, {0, 0, 0}}};
    const int half = static_cast<int>(code % 2);
    for (int k = 0; k < 3; ++k) {
        if (!Single[v[k]] || !Single[v[(k + 1) % 3]]) {
            Neighbours[k] = Unknown;
            continue;
        }
        const std::int32_t nc = c + Step[half][k][0], nr = r + Step[half][k][1];
        Neighbours[k] = nc < 0 || nr < 0 || nc >= columns || nr >= along
                            ? None
                            : TriangleOf[(static_cast<std::size_t>(nc) * along + nr) * 2 + Step[half][k][2]];
    }
}

TMesh BuildMesh(TMeshSink&& Sampled, TMeshGrid* Grid) {
    TMesh mesh;
    const std::int32_t rows = Sampled.Rows;
    // Every sampled grid point is a vertex; the corners neighbouring cells
    // share are one grid point, whatever the last bits of their stored
    // parameters did. The points close up in place, in grid order.
    std::vector<std::int32_t> gridPoint(Sampled.Points.size(), -1);
    mesh.Vertices = std::move(Sampled.Points);
    std::size_t count = 0;
    for (std::size_t p = 0; p < mesh.Vertices.size(); ++p)
        if (Sampled.Sampled[p]) {
            gridPoint[p] = static_cast<std::int32_t>(count);
            mesh.Vertices[count++] = mesh.Vertices[p];
        }
    mesh.Vertices.resize(count);
    const auto cornerPoints = [&](const TGridPlace& p) {
        const std::size_t at = static_cast<std::size_t>(p.Column) * rows + p.Cell;
        return std::array<std::size_t, 4>{at, at + 1, at + rows + 1, at + rows};  // P0 P1 P2 P3
    };

    // Then points that are the same in space: seams and poles. All lie on
    // the grid's edge: sampled points with a neighbour that was not. Each
    // may move by a tiny part of the cells it is a corner of, its
    // tolerance: a part of the longest way to a neighbour.
    const auto there = [&](std::int32_t c, std::int32_t r) {
        return c >= 0 && r >= 0 && c < Sampled.Columns && r < rows && Sampled.Sampled[static_cast<std::size_t>(c) * rows + r];
    };
    // Found in parts of the columns on threads, then put together in grid order.
    const std::size_t columnParts = PartsFor(static_cast<std::size_t>(Sampled.Columns), std::max(1, 65536 / rows));
    std::vector<std::vector<std::int32_t>> edgeIn(columnParts);
    std::vector<std::vector<double>> toleranceIn(columnParts);
    InParts(static_cast<std::size_t>(Sampled.Columns), columnParts, [&](std::size_t First, std::size_t Last, std::size_t Part) {
        for (auto column = static_cast<std::int32_t>(First); column < static_cast<std::int32_t>(Last); ++column)
            for (std::int32_t row = 0; row < rows; ++row) {
                if (!there(column, row)) continue;
                const std::pair<std::int32_t, std::int32_t> around[4] = {
                    {column - 1, row}, {column + 1, row}, {column, row - 1}, {column, row + 1}};
                bool onEdge = false;
                for (const auto& [c, r] : around) onEdge = onEdge || !there(c, r);
                if (!onEdge) continue;
                L longest = 0;
                const TVector& p = mesh.Vertices[gridPoint[static_cast<std::size_t>(column) * rows + row]];
                for (const auto& [c, r] : around) {
                    if (!there(c, r)) continue;
                    const TVector& q = mesh.Vertices[gridPoint[static_cast<std::size_t>(c) * rows + r]];
                    const L dx = L(p.x) - q.x, dy = L(p.y) - q.y, dz = L(p.z) - q.z;
                    longest = std::max(longest, std::sqrt(dx * dx + dy * dy + dz * dz));
                }
                edgeIn[Part].push_back(gridPoint[static_cast<std::size_t>(column) * rows + row]);
                toleranceIn[Part].push_back(static_cast<double>(longest * WeldTolerance));
            }
    });
    std::vector<std::int32_t> edge;
    std::vector<double> tolerance;
    for (std::size_t k = 0; k < columnParts; ++k) {
        edge.insert(edge.end(), edgeIn[k].begin(), edgeIn[k].end());
        tolerance.insert(tolerance.end(), toleranceIn[k].begin(), toleranceIn[k].end());
    }
    TUnion welds(mesh.Vertices.size());
    WeldEdgePoints(mesh.Vertices, edge, tolerance, welds);

    // A root is never after the points welded to it, so the vertices close
    // up in place.
    std::vector<std::int32_t> renumber(mesh.Vertices.size(), -1);
    std::vector<std::uint8_t> weldedAway(mesh.Vertices.size(), 0);
    std::vector<TVector>& vertices = mesh.Vertices;
    std::size_t kept = 0;
    for (std::size_t v = 0; v < vertices.size(); ++v) {
        const std::int32_t root = welds.Find(static_cast<std::int32_t>(v));
        if (renumber[root] < 0) {
            renumber[root] = static_cast<std::int32_t>(kept);
            vertices[kept++] = vertices[root];
        }
        if (root != static_cast<std::int32_t>(v)) weldedAway[root] = weldedAway[v] = 1;
        renumber[v] = renumber[root];
    }
    vertices.resize(kept);

    // Triangles, each cell once and without the ones that have no area. Only
    // a cell with a corner welded with another grid point can repeat another
    // cell; those are remembered by their corners.
    const std::vector<TMeshSink::TCell>& cells = Sampled.Cells;
    // Each cell's colour as the picture starts from it, before the light.
    TCellColors colors;
    if (!Sampled.Coloring.Classic()) {
        colors.Coloring = &Sampled.Coloring;
        if (Sampled.Coloring.AutoRange && !cells.empty()) {
            colors.Low = colors.High = cells.front().Value;
            for (const TMeshSink::TCell& cell : cells) {
                colors.Low = std::min(colors.Low, cell.Value);
                colors.High = std::max(colors.High, cell.Value);
            }
        } else if (!Sampled.Coloring.AutoRange) {
            colors.Low = Sampled.Coloring.Low;
            colors.High = Sampled.Coloring.High;
        }
    }
    const auto cellIndex = [&](const TGridPlace& p) {
        return static_cast<std::size_t>(p.Column) * static_cast<std::size_t>(rows - 1) + static_cast<std::size_t>(p.Cell);
    };
    const auto cornersOf = [&](const TMeshSink::TCell& cell, bool& touchesWeld) {
        const auto at = cornerPoints(cell.Place);
        std::array<std::int32_t, 4> v{};
        touchesWeld = false;
        for (int i = 0; i < 4; ++i) {
            v[i] = renumber[gridPoint[at[i]]];
            touchesWeld = touchesWeld || weldedAway[gridPoint[at[i]]];
        }
        return v;
    };
    constexpr std::array<std::array<int, 3>, 2> Halves = {{{0, 1, 2}, {2, 3, 0}}};
    // The triangles' tables set up for two a cell while the cells are
    // looked at, then cut to those kept.
    TMeshGrid grid;
    TBeside tables([&] {
        mesh.Triangles.resize(2 * cells.size());
        grid.Cells.resize(2 * cells.size());
    });
    // Which of each cell's two triangles it keeps (1 and 2), and 4 where a
    // corner is welded; worked out in parts of the cells on threads.
    std::vector<std::uint8_t> keeps(cells.size(), 0);
    const std::size_t parts = PartsFor(cells.size(), 65536);
    std::vector<std::size_t> keptIn(parts, 0);
    std::vector<std::size_t> from(parts + 1, 0);  // where each part's cells start
    InParts(cells.size(), parts, [&](std::size_t First, std::size_t Last, std::size_t Part) {
        from[Part] = First;
        if (Part + 1 == parts) from[parts] = cells.size();
        std::size_t kept = 0;
        for (std::size_t i = First; i < Last; ++i) {
            bool touchesWeld = false;
            const std::array<std::int32_t, 4> v = cornersOf(cells[i], touchesWeld);
            std::uint8_t keep = touchesWeld ? 4 : 0;
            for (int h = 0; h < 2; ++h) {
                const auto& [a, b, d] = Halves[h];
                if (v[a] == v[b] || v[b] == v[d] || v[a] == v[d]) continue;
                if (!HasArea(vertices[v[a]], vertices[v[b]], vertices[v[d]])) continue;
                keep |= static_cast<std::uint8_t>(1 << h);
                ++kept;
            }
            keeps[i] = keep;
        }
        keptIn[Part] = kept;
    });
    // A cell with a welded corner can repeat another cell: the first of
    // them is kept, in the cells' order.
    std::set<std::array<std::int32_t, 4>> welded;
    for (std::size_t k = 0; k < parts; ++k)
        for (std::size_t i = from[k]; i < from[k + 1]; ++i) {
            if (!(keeps[i] & 4)) continue;
            bool touchesWeld = false;
            std::array<std::int32_t, 4> sorted = cornersOf(cells[i], touchesWeld);
            std::sort(sorted.begin(), sorted.end());
            if (welded.insert(sorted).second) continue;
            keptIn[k] -= static_cast<std::size_t>((keeps[i] & 1) + ((keeps[i] >> 1) & 1));
            keeps[i] = 0;
        }
    // The triangles in the cells' order, each part's from its place.
    std::vector<std::size_t> at(parts + 1, 0);
    for (std::size_t k = 0; k < parts; ++k) at[k + 1] = at[k] + keptIn[k];
    tables.Wait();
    InParts(cells.size(), parts, [&](std::size_t First, std::size_t Last, std::size_t Part) {
        std::size_t t = at[Part];
        for (std::size_t i = First; i < Last; ++i) {
            if (!(keeps[i] & 3)) continue;
            bool touchesWeld = false;
            const std::array<std::int32_t, 4> v = cornersOf(cells[i], touchesWeld);
            for (int h = 0; h < 2; ++h) {
                if (!(keeps[i] & (1 << h))) continue;
                const auto& [a, b, d] = Halves[h];
                TQuad valued;
                valued.Value = cells[i].Value;
                mesh.Triangles[t] = {v[a], v[b], v[d], cells[i].Front, colors.Base(valued, cells[i].Front)};
                grid.Cells[t++] = static_cast<std::uint32_t>(cellIndex(cells[i].Place) * 2 + h);
            }
        }
    });
    mesh.Triangles.resize(at[parts]);
    grid.Cells.resize(at[parts]);
    grid.Points.Columns = Sampled.Columns;
    grid.Points.Rows = rows;
    grid.Points.Vertex.resize(gridPoint.size());
    InParts(gridPoint.size(), PartsFor(gridPoint.size(), 262144), [&](std::size_t First, std::size_t Last, std::size_t) {
        for (std::size_t p = First; p < Last; ++p) grid.Points.Vertex[p] = gridPoint[p] < 0 ? -1 : renumber[gridPoint[p]];
    });
    const TDraw3D& view = Sampled.SampledView();
    grid.R1 = view.R1, grid.R2 = view.R2, grid.S1 = view.S1, grid.S2 = view.S2;
    // What only the building needed goes before the winding's tables come,
    // which may then take its memory.
    std::vector<std::uint8_t>().swap(keeps);
    std::vector<std::int32_t>().swap(gridPoint);
    std::vector<std::int32_t>().swap(renumber);
    std::vector<std::uint8_t>().swap(weldedAway);
    std::vector<TMeshSink::TCell>().swap(Sampled.Cells);

    // Consistent winding, outwards on every closed part; the grid's cells
    // tell most triangles' neighbours.
    const TGridNeighbours known(mesh, grid);
    WindOutwards(mesh, Grid ? &grid.OpenEdges : nullptr, &known);
    if (Grid) *Grid = std::move(grid);
    return mesh;
}
