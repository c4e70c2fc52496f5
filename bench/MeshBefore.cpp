// The mesh export as it was before its speed work, kept to measure against
// in bench_mesh: the builder with its edge table sorted by std::sort, a map
// of the parts' volumes and every corner's tolerance worked out, and the
// STL writer working out every normal in extended precision and writing a
// record at a time. It gives the same bytes.
#include "MeshBefore.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <numeric>
#include <memory>
#include <set>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "OpenMap.h"

namespace {

using L = long double;

// Union-find over vertex indices; the smaller index becomes the root, so a
// welded vertex keeps the first place it was met.
struct TUnion {
    std::vector<std::int32_t> Parent;
    explicit TUnion(std::size_t n) : Parent(n) { std::iota(Parent.begin(), Parent.end(), 0); }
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

// Winds every triangle like its neighbours: across each edge two triangles
// share, they must run in opposite directions. Returns false where the
// surface allows no such winding (a Moebius strip). Component numbers the
// connected parts.
bool Orient(TMesh& Mesh, std::vector<std::int32_t>& Component) {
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

    // Manifold edges, exactly two uses: their triangles are neighbours, and
    // they must run the edge in opposite directions. Visit(a, b, alike) for
    // each, alike when a and b run it the same way; false when some edge
    // has another number of uses.
    for (std::size_t v = 0; v + 1 < start.size(); ++v) std::sort(uses.get() + start[v], uses.get() + start[v + 1]);
    const auto manifoldEdges = [&](auto&& visit) {
        bool manifold = true;
        for (std::size_t v = 0; v + 1 < start.size(); ++v) {
            const auto first = uses.get() + start[v], last = uses.get() + start[v + 1];
            for (auto i = first; i != last;) {
                auto j = i;
                while (j != last && (*j >> 32) == (*i >> 32)) ++j;
                if (j - i == 2)
                    visit(static_cast<std::int32_t>((*i & 0xffffffffu) >> 1),
                          static_cast<std::int32_t>((*(i + 1) & 0xffffffffu) >> 1), (*i & 1) == (*(i + 1) & 1));
                else
                    manifold = false;
                i = j;
            }
        }
        return manifold;
    };
    bool clashes = false;  // neighbours running an edge alike
    TUnion parts(n);
    Mesh.Closed = manifoldEdges([&](std::int32_t a, std::int32_t b, bool alike) {
        parts.Join(a, b);
        clashes = clashes || alike;
    }) && n > 0;
    Component.resize(n);
    for (std::size_t t = 0; t < n; ++t) Component[t] = parts.Find(static_cast<std::int32_t>(t));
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

// Signed volume of each component (the divergence theorem over its
// triangles), by the component's number.
std::unordered_map<std::int32_t, L> Volumes(const TMesh& Mesh, const std::vector<std::int32_t>& Component) {
    std::unordered_map<std::int32_t, L> volume;
    for (std::size_t t = 0; t < Mesh.Triangles.size(); ++t) {
        const auto& tr = Mesh.Triangles[t];
        const TVector &a = Mesh.Vertices[tr.A], &b = Mesh.Vertices[tr.B], &c = Mesh.Vertices[tr.C];
        const L det = L(a.x) * (L(b.y) * c.z - L(b.z) * c.y) - L(a.y) * (L(b.x) * c.z - L(b.z) * c.x) +
                      L(a.z) * (L(b.x) * c.y - L(b.y) * c.x);
        volume[Component[t]] += det / 6;
    }
    return volume;
}

}  // namespace

TMesh BuildMeshBefore(TMeshSink&& Sampled) {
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
    std::vector<std::int32_t> edge;
    std::vector<double> tolerance;
    for (std::int32_t column = 0; column < Sampled.Columns; ++column)
        for (std::int32_t row = 0; row < rows; ++row) {
            if (!there(column, row)) continue;
            const std::pair<std::int32_t, std::int32_t> around[4] = {
                {column - 1, row}, {column + 1, row}, {column, row - 1}, {column, row + 1}};
            bool onEdge = false;
            L longest = 0;
            const TVector& p = mesh.Vertices[gridPoint[static_cast<std::size_t>(column) * rows + row]];
            for (const auto& [c, r] : around) {
                if (!there(c, r)) {
                    onEdge = true;
                    continue;
                }
                const TVector& q = mesh.Vertices[gridPoint[static_cast<std::size_t>(c) * rows + r]];
                const L dx = L(p.x) - q.x, dy = L(p.y) - q.y, dz = L(p.z) - q.z;
                longest = std::max(longest, std::sqrt(dx * dx + dy * dy + dz * dz));
            }
            if (!onEdge) continue;
            edge.push_back(gridPoint[static_cast<std::size_t>(column) * rows + row]);
            tolerance.push_back(static_cast<double>(longest * WeldTolerance));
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
    std::set<std::array<std::int32_t, 4>> welded;
    mesh.Triangles.reserve(2 * Sampled.Cells.size());
    for (const TMeshSink::TCell& cell : Sampled.Cells) {
        const auto at = cornerPoints(cell.Place);
        std::array<std::int32_t, 4> v{};
        bool touchesWeld = false;
        for (int i = 0; i < 4; ++i) {
            v[i] = renumber[gridPoint[at[i]]];
            touchesWeld = touchesWeld || weldedAway[gridPoint[at[i]]];
        }
        if (touchesWeld) {
            std::array<std::int32_t, 4> sorted = v;
            std::sort(sorted.begin(), sorted.end());
            if (!welded.insert(sorted).second) continue;
        }
        for (const auto& [a, b, d] : {std::array{v[0], v[1], v[2]}, std::array{v[2], v[3], v[0]}}) {
            if (a == b || b == d || a == d) continue;
            const TVector n = Cross(vertices[a], vertices[b], vertices[d]);
            if (n.x == 0 && n.y == 0 && n.z == 0) continue;
            mesh.Triangles.push_back({a, b, d, cell.Front});
        }
    }

    // Consistent winding, outwards on every closed part.
    std::vector<std::int32_t> component;
    mesh.Oriented = Orient(mesh, component);
    if (mesh.Oriented && mesh.Closed) {
        const auto volume = Volumes(mesh, component);
        for (std::size_t t = 0; t < mesh.Triangles.size(); ++t)
            if (volume.at(component[t]) < 0) std::swap(mesh.Triangles[t].B, mesh.Triangles[t].C);
    }
    return mesh;
}

void WriteStlBefore(TByteSink& Sink, const TMesh& Mesh, double Scale) {
    char header[80] = {};
    constexpr std::string_view Title = "Vorlane binary STL: a parametric surface";
    std::memcpy(header, Title.data(), Title.size());
    Sink.Write(header, sizeof header);
    const auto count = static_cast<std::uint32_t>(Mesh.Triangles.size());
    Sink.Write(&count, sizeof count);
    const auto put = [](unsigned char*& at, const TVector& P, double S) {
        for (const double c : {P.x, P.y, P.z}) {
            const float f = static_cast<float>(c * S);
            std::memcpy(at, &f, sizeof f);
            at += sizeof f;
        }
    };
    for (const TMesh::TTriangle& t : Mesh.Triangles) {
        unsigned char record[50];
        unsigned char* at = record;
        put(at, Mesh.Normal(t), 1);
        put(at, Mesh.Vertices[t.A], Scale);
        put(at, Mesh.Vertices[t.B], Scale);
        put(at, Mesh.Vertices[t.C], Scale);
        const std::uint16_t attribute = 0;
        std::memcpy(at, &attribute, sizeof attribute);
        Sink.Write(record, sizeof record);
    }
}
