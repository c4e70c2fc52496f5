#include "Mesh.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <numeric>
#include <set>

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

TVector Unit(const TVector& v) {
    const L length = std::sqrt(L(v.x) * v.x + L(v.y) * v.y + L(v.z) * v.z);
    if (!(length > 0) || !std::isfinite(length)) return {0, 0, 0};
    return {static_cast<double>(v.x / length), static_cast<double>(v.y / length), static_cast<double>(v.z / length)};
}

// Welds points that are the same point: first by their exact coordinates
// (0 and -0 alike), then within Tolerance of each other. Points are hashed
// into cubes far larger than the tolerance, so almost every point is
// compared only with the few others in its own cube.
void WeldPoints(const std::vector<TVector>& Points, double Tolerance, TUnion& Welds) {
    if (Points.empty()) return;
    const double cube = Tolerance > 0 ? Tolerance * 1024 : 1;
    struct TKey {
        std::int64_t x, y, z;
        bool operator==(const TKey&) const = default;
    };
    const auto keyOf = [&](double x, double y, double z) {
        return TKey{static_cast<std::int64_t>(std::floor(x / cube)), static_cast<std::int64_t>(std::floor(y / cube)),
                    static_cast<std::int64_t>(std::floor(z / cube))};
    };
    const auto hashOf = [](const TKey& k) {
        std::uint64_t h = static_cast<std::uint64_t>(k.x) * 0x9E3779B97F4A7C15ull;
        h ^= static_cast<std::uint64_t>(k.y) * 0xC2B2AE3D27D4EB4Full + (h >> 29);
        h ^= static_cast<std::uint64_t>(k.z) * 0x165667B19E3779F9ull + (h >> 31);
        return h ^ (h >> 32);
    };
    // Open addressing: each slot holds a cube and the first point in it;
    // Next links the points of one cube.
    std::size_t size = 16;
    while (size < 2 * Points.size()) size *= 2;
    std::vector<TKey> keys(size);
    std::vector<std::int32_t> head(size, -1), next(Points.size(), -1);
    const auto slotOf = [&](const TKey& k, bool insert) -> std::int64_t {
        for (std::size_t i = hashOf(k) & (size - 1);; i = (i + 1) & (size - 1)) {
            if (head[i] == -1) return insert ? static_cast<std::int64_t>(i) : -1;
            if (keys[i] == k) return static_cast<std::int64_t>(i);
        }
    };
    const auto same = [&](const TVector& a, const TVector& b) {
        if (a.x == b.x && a.y == b.y && a.z == b.z) return true;
        const L dx = L(a.x) - b.x, dy = L(a.y) - b.y, dz = L(a.z) - b.z;
        return dx * dx + dy * dy + dz * dz <= L(Tolerance) * Tolerance;
    };
    for (std::int32_t p = 0; p < static_cast<std::int32_t>(Points.size()); ++p) {
        const TVector& v = Points[p];
        // The cubes the tolerance box around the point reaches into.
        const TKey lo = keyOf(v.x - Tolerance, v.y - Tolerance, v.z - Tolerance);
        const TKey hi = keyOf(v.x + Tolerance, v.y + Tolerance, v.z + Tolerance);
        for (std::int64_t x = lo.x; x <= hi.x; ++x)
            for (std::int64_t y = lo.y; y <= hi.y; ++y)
                for (std::int64_t z = lo.z; z <= hi.z; ++z) {
                    const std::int64_t slot = slotOf({x, y, z}, false);
                    if (slot < 0) continue;
                    for (std::int32_t q = head[slot]; q != -1; q = next[q])
                        if (same(v, Points[q])) Welds.Join(p, q);
                }
        const TKey own = keyOf(v.x, v.y, v.z);
        const std::int64_t slot = slotOf(own, true);
        keys[slot] = own;
        next[p] = head[slot];
        head[slot] = p;
    }
}

// Winds every triangle like its neighbours: across each edge two triangles
// share, they must run in opposite directions. Returns false where the
// surface allows no such winding (a Moebius strip).
bool Orient(TMesh& Mesh, std::vector<std::int32_t>& Component) {
    const std::size_t n = Mesh.Triangles.size();
    // Each triangle's three directed edges, sorted by their undirected key.
    struct TEdgeUse {
        std::uint64_t Key;
        std::int32_t Triangle;
        bool Forward;  // runs from the smaller vertex to the larger
    };
    std::vector<TEdgeUse> uses;
    uses.reserve(3 * n);
    for (std::size_t t = 0; t < n; ++t) {
        const auto& tr = Mesh.Triangles[t];
        const std::int32_t v[3] = {tr.A, tr.B, tr.C};
        for (int i = 0; i < 3; ++i) {
            const std::int32_t a = v[i], b = v[(i + 1) % 3];
            const auto lo = static_cast<std::uint64_t>(std::min(a, b)), hi = static_cast<std::uint64_t>(std::max(a, b));
            uses.push_back({lo << 32 | hi, static_cast<std::int32_t>(t), a < b});
        }
    }
    std::sort(uses.begin(), uses.end(), [](const TEdgeUse& a, const TEdgeUse& b) { return a.Key < b.Key; });

    // Neighbours across manifold edges (exactly two uses).
    std::vector<std::vector<std::pair<std::int32_t, bool>>> neighbours(n);  // (triangle, same direction)
    Mesh.Closed = !uses.empty();
    for (std::size_t i = 0; i < uses.size();) {
        std::size_t j = i;
        while (j < uses.size() && uses[j].Key == uses[i].Key) ++j;
        if (j - i == 2) {
            const bool sameDirection = uses[i].Forward == uses[i + 1].Forward;
            neighbours[uses[i].Triangle].push_back({uses[i + 1].Triangle, sameDirection});
            neighbours[uses[i + 1].Triangle].push_back({uses[i].Triangle, sameDirection});
        } else {
            Mesh.Closed = false;
        }
        i = j;
    }

    // Breadth first from each unvisited triangle, flipping where needed.
    std::vector<std::int8_t> flip(n, -1);
    Component.assign(n, -1);
    bool consistent = true;
    std::vector<std::int32_t> queue;
    std::int32_t components = 0;
    for (std::size_t start = 0; start < n; ++start) {
        if (flip[start] != -1) continue;
        flip[start] = 0;
        Component[start] = components;
        queue.assign(1, static_cast<std::int32_t>(start));
        for (std::size_t q = 0; q < queue.size(); ++q) {
            const std::int32_t t = queue[q];
            for (const auto& [u, sameDirection] : neighbours[t]) {
                // Same direction along the shared edge: one of the two turns.
                const std::int8_t wanted = static_cast<std::int8_t>(flip[t] ^ (sameDirection ? 1 : 0));
                if (flip[u] == -1) {
                    flip[u] = wanted;
                    Component[u] = components;
                    queue.push_back(u);
                } else if (flip[u] != wanted) {
                    consistent = false;
                }
            }
        }
        ++components;
    }
    for (std::size_t t = 0; t < n; ++t)
        if (flip[t] == 1) std::swap(Mesh.Triangles[t].B, Mesh.Triangles[t].C);
    return consistent;
}

// Signed volume of each component (the divergence theorem over its triangles).
std::vector<L> Volumes(const TMesh& Mesh, const std::vector<std::int32_t>& Component) {
    std::vector<L> volume;
    for (std::size_t t = 0; t < Mesh.Triangles.size(); ++t) {
        const auto& tr = Mesh.Triangles[t];
        const TVector &a = Mesh.Vertices[tr.A], &b = Mesh.Vertices[tr.B], &c = Mesh.Vertices[tr.C];
        const L det = L(a.x) * (L(b.y) * c.z - L(b.z) * c.y) - L(a.y) * (L(b.x) * c.z - L(b.z) * c.x) +
                      L(a.z) * (L(b.x) * c.y - L(b.y) * c.x);
        if (static_cast<std::size_t>(Component[t]) >= volume.size()) volume.resize(Component[t] + 1, 0);
        volume[Component[t]] += det / 6;
    }
    return volume;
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

TMesh BuildMesh(std::span<const TQuad> Cells, std::span<const TGridPlace> Places, const TVector& Eye) {
    TMesh mesh;
    // Grid points first: the corners neighbouring cells share by their place
    // in the grid, whatever the last bits of their stored parameters did.
    std::int32_t columns = 0, rows = 0;
    for (const TGridPlace& p : Places) columns = std::max(columns, p.Column + 2), rows = std::max(rows, p.Cell + 2);
    std::vector<std::int32_t> gridPoint(static_cast<std::size_t>(columns) * rows, -1);
    std::vector<std::array<std::int32_t, 4>> corners(Cells.size());
    for (std::size_t c = 0; c < Cells.size(); ++c) {
        const TQuad& q = Cells[c];
        const TGridPlace& p = Places[c];
        const TGridPlace at[4] = {{p.Column, p.Cell}, {p.Column, p.Cell + 1}, {p.Column + 1, p.Cell + 1},
                                  {p.Column + 1, p.Cell}};
        const TVector* points[4] = {&q.P0, &q.P1, &q.P2, &q.P3};
        for (int i = 0; i < 4; ++i) {
            std::int32_t& index = gridPoint[static_cast<std::size_t>(at[i].Column) * rows + at[i].Cell];
            if (index < 0) {
                index = static_cast<std::int32_t>(mesh.Vertices.size());
                mesh.Vertices.push_back(*points[i]);
            }
            corners[c][i] = index;
        }
    }

    // Then points that are the same in space: seams, poles, a row sampled twice.
    TVector lo{}, hi{};
    if (!mesh.Vertices.empty()) lo = hi = mesh.Vertices[0];
    for (const TVector& v : mesh.Vertices) {
        lo = {std::min(lo.x, v.x), std::min(lo.y, v.y), std::min(lo.z, v.z)};
        hi = {std::max(hi.x, v.x), std::max(hi.y, v.y), std::max(hi.z, v.z)};
    }
    const double diagonal = static_cast<double>(
        std::sqrt(L(hi.x - lo.x) * (hi.x - lo.x) + L(hi.y - lo.y) * (hi.y - lo.y) + L(hi.z - lo.z) * (hi.z - lo.z)));
    TUnion welds(mesh.Vertices.size());
    WeldPoints(mesh.Vertices, WeldTolerance * diagonal, welds);

    // Renumber the welded vertices densely, in order of first use.
    std::vector<std::int32_t> renumber(mesh.Vertices.size(), -1);
    std::vector<TVector> vertices;
    for (std::size_t v = 0; v < mesh.Vertices.size(); ++v) {
        const std::int32_t root = welds.Find(static_cast<std::int32_t>(v));
        if (renumber[root] < 0) {
            renumber[root] = static_cast<std::int32_t>(vertices.size());
            vertices.push_back(mesh.Vertices[root]);
        }
        renumber[v] = renumber[root];
    }

    // Triangles, each cell once and without the ones that have no area. Only
    // a cell with a corner welded to another grid point can repeat another
    // cell; those are remembered by their corners.
    std::vector<std::int32_t> groupSize(mesh.Vertices.size(), 0);
    for (std::size_t v = 0; v < mesh.Vertices.size(); ++v) ++groupSize[welds.Find(static_cast<std::int32_t>(v))];
    std::set<std::array<std::int32_t, 4>> welded;
    for (std::size_t c = 0; c < Cells.size(); ++c) {
        std::array<std::int32_t, 4> v{};
        bool touchesWeld = false;
        for (int i = 0; i < 4; ++i) {
            v[i] = renumber[corners[c][i]];
            touchesWeld = touchesWeld || groupSize[welds.Find(corners[c][i])] > 1;
        }
        if (touchesWeld) {
            std::array<std::int32_t, 4> sorted = v;
            std::sort(sorted.begin(), sorted.end());
            if (!welded.insert(sorted).second) continue;
        }
        // The cell's colour in the picture: its normal towards the eye or not.
        const TQuad& q = Cells[c];
        TVector toEye;
        VecSub(q.P1, Eye, toEye);
        const bool front = VecCos(toEye, Cross(q.P1, q.P2, q.P0)) > 0;
        for (const auto& [a, b, d] : {std::array{v[0], v[1], v[2]}, std::array{v[2], v[3], v[0]}}) {
            if (a == b || b == d || a == d) continue;
            const TVector n = Cross(vertices[a], vertices[b], vertices[d]);
            if (n.x == 0 && n.y == 0 && n.z == 0) continue;
            mesh.Triangles.push_back({a, b, d, front});
        }
    }
    mesh.Vertices = std::move(vertices);

    // Consistent winding, outwards on every closed part.
    std::vector<std::int32_t> component;
    mesh.Oriented = Orient(mesh, component);
    if (mesh.Oriented && mesh.Closed) {
        const std::vector<L> volume = Volumes(mesh, component);
        for (std::size_t t = 0; t < mesh.Triangles.size(); ++t)
            if (volume[component[t]] < 0) std::swap(mesh.Triangles[t].B, mesh.Triangles[t].C);
    }
    return mesh;
}
