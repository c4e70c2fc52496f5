#include "Thickness.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>

#include "GridNormals.h"
#include "Parallel.h"

namespace {

TVector Offset(const TVector& P, const TVector& N, double By) { return {P.x + By * N.x, P.y + By * N.y, P.z + By * N.z}; }

double Dot(const TVector& a, const TVector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
TVector Minus(const TVector& a, const TVector& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }

// How the normal turns along a triangle: the least and greatest rate (in
// radians a unit of length) at which it turns towards or away from the
// directions along the triangle, the principal curvatures of a surface
// through its corners whose normals are the corners'. Positive where the
// normal spreads as on the outside of a sphere. Both 0 for a triangle
// without area.
void Curvatures(const TVector (&P)[3], const TVector (&N)[3], double& Least, double& Greatest) {
    const TVector e1 = Minus(P[1], P[0]), e2 = Minus(P[2], P[0]);
    const TVector d1 = Minus(N[1], N[0]), d2 = Minus(N[2], N[0]);
    // The normal's derivative W (dn = W dp) as a matrix in the basis e1, e2:
    // G W = D, with G the edges' products and D those of edges and turns.
    const double g11 = Dot(e1, e1), g12 = Dot(e1, e2), g22 = Dot(e2, e2);
    const double d11 = Dot(e1, d1), d12 = (Dot(e1, d2) + Dot(e2, d1)) / 2, d22 = Dot(e2, d2);
    const double det = g11 * g22 - g12 * g12;
    Least = Greatest = 0;
    if (!(det > 0)) return;
    const double half = (g22 * d11 - 2 * g12 * d12 + g11 * d22) / det / 2;
    const double product = (d11 * d22 - d12 * d12) / det;
    const double spread = std::sqrt(std::max(0.0, half * half - product));
    Least = half - spread;
    Greatest = half + spread;
}

// Union of 4-neighbouring flagged cells into regions, in grid order.
std::vector<TCellRegion> Regions(const std::vector<float>& Flagged, std::int32_t Columns, std::int32_t Rows,
                                 std::vector<float>& Worst) {
    std::vector<TCellRegion> regions;
    std::vector<std::uint8_t> seen(Flagged.size(), 0);
    std::vector<std::size_t> queue;
    for (std::size_t first = 0; first < Flagged.size(); ++first) {
        if (!(Flagged[first] > 0) || seen[first]) continue;
        TCellRegion region;
        region.FirstColumn = region.LastColumn = static_cast<std::int32_t>(first / static_cast<std::size_t>(Rows));
        region.FirstRow = region.LastRow = static_cast<std::int32_t>(first % static_cast<std::size_t>(Rows));
        float worst = 0;
        seen[first] = 1;
        queue.assign(1, first);
        for (std::size_t q = 0; q < queue.size(); ++q) {
            const std::size_t cell = queue[q];
            const auto c = static_cast<std::int32_t>(cell / static_cast<std::size_t>(Rows));
            const auto r = static_cast<std::int32_t>(cell % static_cast<std::size_t>(Rows));
            region.FirstColumn = std::min(region.FirstColumn, c), region.LastColumn = std::max(region.LastColumn, c);
            region.FirstRow = std::min(region.FirstRow, r), region.LastRow = std::max(region.LastRow, r);
            ++region.Cells;
            worst = std::max(worst, Flagged[cell]);
            for (const auto& [dc, dr] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
                if (c + dc < 0 || r + dr < 0 || c + dc >= Columns || r + dr >= Rows) continue;
                const std::size_t next = static_cast<std::size_t>(c + dc) * static_cast<std::size_t>(Rows) +
                                         static_cast<std::size_t>(r + dr);
                if (Flagged[next] > 0 && !seen[next]) {
                    seen[next] = 1;
                    queue.push_back(next);
                }
            }
        }
        regions.push_back(region);
        Worst.push_back(worst);
    }
    return regions;
}

// The sheets' triangles have their neighbours across the surface's inner
// edges in the same sheet: the outer sheet's triangle T is the surface's
// T wound alike, the inner sheet's Count + T wound the other way, and the
// rims' triangles come after both; every other edge is looked up.
class TSheetNeighbours : public TKnownNeighbours {
public:
    // The surface's neighbours worked out once for both sheets, on threads.
    TSheetNeighbours(const TGridNeighbours& Surface, std::int32_t Count)
        : Count(Count), OnSurface(new std::array<std::int32_t, 3>[static_cast<std::size_t>(Count)]) {
        const auto n = static_cast<std::size_t>(Count);
        InParts(n, PartsFor(n, 65536), [&](std::size_t First, std::size_t Last, std::size_t) {
            for (std::size_t t = First; t < Last; ++t) {
                std::int32_t across[3];
                Surface.Across(static_cast<std::int32_t>(t), across);
                OnSurface[t] = {across[0], across[1], across[2]};
            }
        });
    }
    void Across(std::int32_t T, std::int32_t (&Neighbours)[3]) const override {
        if (T >= 2 * Count) {
            Neighbours[0] = Neighbours[1] = Neighbours[2] = Unknown;
            return;
        }
        const bool inner = T >= Count;
        std::array<std::int32_t, 3> across = OnSurface[static_cast<std::size_t>(inner ? T - Count : T)];
        // Where the surface has no neighbour the rim does.
        const auto sheet = [&](std::int32_t N) { return N < 0 ? Unknown : inner ? N + Count : N; };
        // The inner triangle A C B runs A to C, C to B, B to A.
        if (inner) std::swap(across[0], across[2]);
        for (int k = 0; k < 3; ++k) Neighbours[k] = sheet(across[k]);
    }

private:
    std::int32_t Count;
    std::unique_ptr<std::array<std::int32_t, 3>[]> OnSurface;  // the surface's triangles' neighbours
};

}  // namespace

TThickened Thicken(const TMesh& Surface, const TMeshGrid& Grid, double Thickness, TThicken Side,
                   const TColoring& Coloring, TMesh Room) {
    TThickened out;
    // The colour of a cell's other side: the pair's other colour, or the
    // colour map's own on both.
    const auto OtherSide = [&](const TMesh::TTriangle& T) {
        return Coloring.Mapped() ? T.Color : T.Front ? Coloring.Back : Coloring.Front;
    };
    const TGridPoints& points = Grid.Points;
    // The solid's tables in the room given, set up beside the normals
    // where it is too small.
    TMesh& solid = out.Solid;
    solid = std::move(Room);
    const std::size_t vertices = Surface.Vertices.size(), triangles = Surface.Triangles.size();
    TBeside tables([&] {
        solid.Vertices.resize(2 * vertices);
        solid.Triangles.reserve(2 * triangles + 2 * Grid.OpenEdges.size());
        solid.Triangles.resize(2 * triangles);
    });
    const std::vector<TVector> normals = GridNormals(points, Surface.Vertices);

    // Each vertex's normal is its first grid point's; the vertex's other
    // grid points face the same way, or across a seam that turns the
    // surface over the other way, and take the other sheet's vertex there.
    std::vector<std::int32_t> first(vertices, -1);
    std::vector<std::uint8_t> turned(points.Vertex.size(), 0);
    for (std::size_t g = 0; g < points.Vertex.size(); ++g) {
        const std::int32_t v = points.Vertex[g];
        if (v < 0) continue;
        if (first[v] < 0) first[v] = static_cast<std::int32_t>(g);
        else if (Dot(normals[g], normals[first[v]]) < 0) turned[g] = 1, out.OneSided = true;
    }
    const TThicken side = out.OneSided ? TThicken::Both : Side;
    out.Out = side == TThicken::Both ? Thickness / 2 : side == TThicken::Out ? Thickness : 0;
    out.In = side == TThicken::Both ? Thickness / 2 : side == TThicken::In ? Thickness : 0;

    // Vertex v of the surface is 2v on the sheet along its normal and 2v + 1
    // on the one against it.
    tables.Wait();
    InParts(vertices, PartsFor(vertices, 65536), [&](std::size_t First, std::size_t Last, std::size_t) {
        for (std::size_t v = First; v < Last; ++v) {
            const TVector& p = Surface.Vertices[v];
            const TVector& n = first[v] < 0 ? TVector{} : normals[first[v]];
            solid.Vertices[2 * v] = Offset(p, n, out.Out);
            solid.Vertices[2 * v + 1] = Offset(p, n, -out.In);
        }
    });
    const auto outer = [&](std::int32_t g) { return 2 * points.Vertex[g] + turned[g]; };
    const auto inner = [&](std::int32_t g) { return 2 * points.Vertex[g] + 1 - turned[g]; };

    // The outer sheet wound as the surface was sampled, the inner the other
    // way round; each takes the colour of the side it faces.
    InParts(triangles, PartsFor(triangles, 65536), [&](std::size_t First, std::size_t Last, std::size_t) {
        for (std::size_t t = First; t < Last; ++t) {
            const auto [a, b, c] = Grid.Corners(t);
            const TMesh::TTriangle& on = Surface.Triangles[t];
            solid.Triangles[t] = {outer(a), outer(b), outer(c), on.Front, on.Color};
            solid.Triangles[triangles + t] = {inner(a), inner(c), inner(b), !on.Front, OtherSide(on)};
        }
    });
    // A rim along each open edge: the quad between the sheets' copies of
    // the edge, run against both sheets' triangles there.
    for (const TMeshEdge& edge : Grid.OpenEdges) {
        const auto corners = Grid.Corners(edge.Triangle);
        int at = 0;
        while (points.Vertex[corners[at]] != edge.A) ++at;
        // The edge as the sampled winding runs it, from x to y.
        const bool forwards = points.Vertex[corners[(at + 1) % 3]] == edge.B;
        const std::int32_t x = forwards ? corners[at] : corners[(at + 2) % 3];
        const std::int32_t y = forwards ? corners[(at + 1) % 3] : corners[at];
        const TMesh::TTriangle& on = Surface.Triangles[edge.Triangle];
        solid.Triangles.push_back({outer(x), inner(x), inner(y), on.Front, on.Color});
        solid.Triangles.push_back({inner(y), outer(y), outer(x), on.Front, on.Color});
    }
    const TGridNeighbours surfaceNeighbours(Surface, Grid);
    const TSheetNeighbours sheetNeighbours(surfaceNeighbours, static_cast<std::int32_t>(triangles));
    WindOutwards(solid, nullptr, &sheetNeighbours);

    // Where a sheet's offset is beyond the radius of curvature on its side,
    // it folds over and crosses itself: flagged by cell, with how sharply
    // the surface curves there.
    const std::int32_t columns = points.Columns - 1, rows = points.Rows - 1;
    const std::size_t cells = static_cast<std::size_t>(std::max(columns, 0)) * static_cast<std::size_t>(std::max(rows, 0));
    std::vector<float> outerFlags(cells, 0), innerFlags(cells, 0);
    // In parts of whole cells, each cell's flags written by one thread.
    const auto cellOf = [&](std::size_t t) { return Grid.Cells[t] / 2; };
    const std::size_t parts = PartsFor(triangles, 65536);
    std::vector<std::uint8_t> anyOuterIn(parts, 0), anyInnerIn(parts, 0);
    InParts(
        triangles, parts,
        [&](std::size_t First, std::size_t Last, std::size_t Part) {
            for (std::size_t t = First; t < Last; ++t) {
                const auto corners = Grid.Corners(t);
                TVector p[3], n[3];
                for (int k = 0; k < 3; ++k) {
                    p[k] = Surface.Vertices[points.Vertex[corners[k]]];
                    n[k] = normals[corners[k]];
                }
                double least = 0, greatest = 0;
                Curvatures(p, n, least, greatest);
                const std::size_t cell = cellOf(t);
                if (out.Out > 0 && out.Out * -least >= 1) {
                    outerFlags[cell] = std::max(outerFlags[cell], static_cast<float>(-least));
                    anyOuterIn[Part] = 1;
                }
                if (out.In > 0 && out.In * greatest >= 1) {
                    innerFlags[cell] = std::max(innerFlags[cell], static_cast<float>(greatest));
                    anyInnerIn[Part] = 1;
                }
            }
        },
        [&](std::size_t Point) {
            while (Point > 0 && Point < triangles && cellOf(Point) == cellOf(Point - 1)) ++Point;
            return Point;
        });
    const bool anyOuter = std::count(anyOuterIn.begin(), anyOuterIn.end(), 1) > 0;
    const bool anyInner = std::count(anyInnerIn.begin(), anyInnerIn.end(), 1) > 0;
    for (const bool isOuter : {true, false}) {
        if (!(isOuter ? anyOuter : anyInner)) continue;
        std::vector<float> worst;
        const std::vector<TCellRegion> regions = Regions(isOuter ? outerFlags : innerFlags, columns, rows, worst);
        for (std::size_t i = 0; i < regions.size(); ++i)
            out.Crossings.push_back({isOuter, regions[i], 1 / static_cast<double>(worst[i])});
    }
    return out;
}
