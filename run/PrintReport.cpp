/*
 * Builds the mesh to be printed from a sampled grid, and a report of findings about that mesh. The
 * surface is built first; when a wall thickness is asked for and the surface is not already closed
 * and two-sided, it is thickened into a solid. Tables for the solid are set up on other threads
 * while the surface is being built. The report gives the size in millimetres, whether the mesh is
 * closed and orientable, and where its open edges lie on the grid. It then warns about sheets that
 * cross themselves, walls too thin to print, and meshes a slicer cannot fill.
 */
#include "PrintReport.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>

#include "Parallel.h"
#include "Sampling.h"
#include "Thickness.h"
#include "Turning.h"

namespace {

// Lengths and parameters as the report writes them: four significant digits.
std::string Number(double Value) { return RoundedText(Value == 0 ? 0.0 : Value, 4); }

// N of 1 takes One and any other count takes Many, so 0 gives "0 triangles".
std::string Count(std::int64_t N, std::string_view One, std::string_view Many) {
    return std::to_string(N) + " " + std::string(N == 1 ? One : Many);
}

// "a, b and c".
std::string Listed(const std::vector<std::string>& Items) {
    // An empty list gives "", one item stands alone, two give "a and b", and more put commas
    // before the last " and ".
    std::string text;
    for (std::size_t i = 0; i < Items.size(); ++i) {
        if (i > 0) text += i + 1 == Items.size() ? " and " : ", ";
        text += Items[i];
    }
    return text;
}

// The extents along x, y and z, the vertices looked at in parts on threads.
std::array<double, 3> Extents(const TMesh& Mesh) {
    // With no vertices the extents are all zero, and the vertices[0] used below is never read.
    const std::vector<TVector>& vertices = Mesh.Vertices;
    if (vertices.empty()) return {0, 0, 0};
    // Parts are at most the vertex count over 262144, and at least one. A million vertices on
    // eight processors gives 3 parts, [0, 333333), [333333, 666666) and [666666, 1000000). Each
    // part is therefore non-empty, so vertices[First] exists.
    const std::size_t parts = PartsFor(vertices.size(), 262144);
    std::vector<TVector> lows(parts, vertices[0]), highs(parts, vertices[0]);
    InParts(vertices.size(), parts, [&](std::size_t First, std::size_t Last, std::size_t Part) {
        TVector lo = vertices[First], hi = vertices[First];
        for (std::size_t i = First; i < Last; ++i) {
            const TVector& v = vertices[i];
            lo = {std::min(lo.x, v.x), std::min(lo.y, v.y), std::min(lo.z, v.z)};
            hi = {std::max(hi.x, v.x), std::max(hi.y, v.y), std::max(hi.z, v.z)};
        }
        lows[Part] = lo, highs[Part] = hi;
    });
    // Each part writes only its own slot of lows and highs, so they are merged here on the calling
    // thread once InParts has joined all of them.
    TVector lo = lows[0], hi = highs[0];
    for (std::size_t k = 1; k < parts; ++k) {
        lo = {std::min(lo.x, lows[k].x), std::min(lo.y, lows[k].y), std::min(lo.z, lows[k].z)};
        hi = {std::max(hi.x, highs[k].x), std::max(hi.y, highs[k].y), std::max(hi.z, highs[k].z)};
    }
    return {hi.x - lo.x, hi.y - lo.y, hi.z - lo.z};
}

// The grid's cells by their parameters: "r 0.2 to 0.4, s 1 to 1.2".
class TPlaces {
public:
    // Holds a reference to the grid, which must outlive it.
    explicit TPlaces(const TMeshGrid& Grid) : Grid(Grid) {}
    double R(std::int32_t Column) const { return GridValue(Grid.R1, Grid.R2, Column, Grid.Points.Columns - 1); }
    double S(std::int32_t Row) const { return GridValue(Grid.S1, Grid.S2, Row, Grid.Points.Rows - 1); }
    // The cells from one column and row to another, inclusive.
    std::string Region(const TCellRegion& Cells) const {
        // A cell spans from its own grid line to the next one, so the region's upper ends use
        // LastColumn + 1 and LastRow + 1.
        return "r " + Range(R(Cells.FirstColumn), R(Cells.LastColumn + 1)) + ", s " +
               Range(S(Cells.FirstRow), S(Cells.LastRow + 1));
    }

private:
    static std::string Range(double A, double B) {
        // The ends are swapped when R2 or S2 lies below R1 or S1, so the lower value is always
        // written first.
        if (A > B) std::swap(A, B);
        return Number(A) + " to " + Number(B);
    }
    const TMeshGrid& Grid;
};

// Where the surface's open edges lie: the sides of the grid they run
// along, and the regions of the grid around the others (holes where the
// surface was undefined).
std::string OpenEdgePlaces(const TMeshGrid& Grid) {
    const TGridPoints& points = Grid.Points;
    const std::int32_t lastColumn = points.Columns - 1, lastRow = points.Rows - 1;
    bool sides[4] = {};  // r = R1, r = R2, s = S1, s = S2
    // There is one slot for each cell, column by column with lastRow slots per column; the max
    // keeps the table non-empty on a grid one point wide.
    std::vector<float> inside(static_cast<std::size_t>(std::max(lastColumn, 1)) * std::max(lastRow, 1), 0);
    bool anyInside = false;
    for (const TMeshEdge& edge : Grid.OpenEdges) {
        const auto corners = Grid.Corners(edge.Triangle);
        std::int32_t ends[2] = {0, 0}, n = 0;
        // Grid point indices are column * Rows + row. The edge's two ends are found among the
        // triangle's corners by comparing vertex indices.
        for (const std::int32_t g : corners)
            if ((points.Vertex[g] == edge.A || points.Vertex[g] == edge.B) && n < 2) ends[n++] = g;
        const auto column = [&](std::int32_t g) { return g / points.Rows; };
        const auto row = [&](std::int32_t g) { return g % points.Rows; };
        const std::int32_t c0 = column(ends[0]), c1 = column(ends[1]), r0 = row(ends[0]), r1 = row(ends[1]);
        // An edge whose two ends both lie on the first or last column, or on the first or last
        // row, runs along that side of the grid; any other open edge marks a hole inside.
        if (c0 == 0 && c1 == 0) sides[0] = true;
        else if (c0 == lastColumn && c1 == lastColumn) sides[1] = true;
        else if (r0 == 0 && r1 == 0) sides[2] = true;
        else if (r0 == lastRow && r1 == lastRow) sides[3] = true;
        else {
            // The triangle's cell stands for the edge.
            const std::int32_t c = std::min({column(corners[0]), column(corners[1]), column(corners[2])});
            const std::int32_t r = std::min({row(corners[0]), row(corners[1]), row(corners[2])});
            inside[static_cast<std::size_t>(c) * lastRow + r] = 1;
            anyInside = true;
        }
    }
    const TPlaces places(Grid);
    std::vector<std::string> along;
    if (sides[0]) along.push_back("r = " + Number(Grid.R1));
    if (sides[1]) along.push_back("r = " + Number(Grid.R2));
    if (sides[2]) along.push_back("s = " + Number(Grid.S1));
    if (sides[3]) along.push_back("s = " + Number(Grid.S2));
    std::string text;
    if (!along.empty()) text = "along " + Listed(along);
    if (anyInside) {
        // Regions of neighbouring cells, as the sheets' crossings are found.
        std::vector<std::string> around;
        // A breadth-first walk gathers each group of marked cells that touch, and takes their
        // bounding columns and rows as the region.
        std::vector<std::uint8_t> seen(inside.size(), 0);
        for (std::size_t first = 0; first < inside.size(); ++first) {
            if (!(inside[first] > 0) || seen[first]) continue;
            TCellRegion region{static_cast<std::int32_t>(first / lastRow), static_cast<std::int32_t>(first / lastRow),
                               static_cast<std::int32_t>(first % lastRow), static_cast<std::int32_t>(first % lastRow), 0};
            std::vector<std::size_t> queue{first};
            seen[first] = 1;
            for (std::size_t q = 0; q < queue.size(); ++q) {
                const auto c = static_cast<std::int32_t>(queue[q] / lastRow), r = static_cast<std::int32_t>(queue[q] % lastRow);
                region.FirstColumn = std::min(region.FirstColumn, c), region.LastColumn = std::max(region.LastColumn, c);
                region.FirstRow = std::min(region.FirstRow, r), region.LastRow = std::max(region.LastRow, r);
                // Cells of one hole's rim touch at a corner at least.
                for (int dc = -1; dc <= 1; ++dc)
                    for (int dr = -1; dr <= 1; ++dr) {
                        // Neighbours outside the grid's cells are skipped, which also covers the
                        // cell itself once it has been seen.
                        if (c + dc < 0 || r + dr < 0 || c + dc >= lastColumn || r + dr >= lastRow) continue;
                        const std::size_t next = static_cast<std::size_t>(c + dc) * lastRow + (r + dr);
                        if (inside[next] > 0 && !seen[next]) seen[next] = 1, queue.push_back(next);
                    }
            }
            // Only the first three regions are named; a fourth adds "elsewhere" once, and any
            // after that add nothing.
            if (around.size() < 3) around.push_back(places.Region(region));
            else if (around.size() == 3) around.push_back("elsewhere");
        }
        text += (text.empty() ? "around " : " and around ") + Listed(around);
    }
    return text;
}

}  // namespace

std::string LineOf(const TPrintFinding& Finding) {
    return Finding.Warning ? "warning: " + Finding.Text : Finding.Text;
}

bool Warns(const TPrintReport& Report) {
    return std::any_of(Report.begin(), Report.end(), [](const TPrintFinding& f) { return f.Warning; });
}

// Sampled is consumed by BuildMesh. Between, where given, is called after the surface is built and
// again after the thickening.
TPrintMesh BuildPrintMesh(TMeshSink&& Sampled, const TPrintSettings& Print, std::optional<double> MeshSize,
                          const std::function<void()>& Between) {
    TPrintMesh out;
    TMeshGrid grid;
    // The colouring is copied out first because Sampled is moved into BuildMesh below.
    const TColoring coloring = Sampled.Coloring;
    // A wall's solid needs tables of twice the surface's points and cells
    // and more: set up beside the building of the surface, where their
    // fresh pages are first touched, for Thicken to take.
    TMesh room;
    // These are declared after room, so they are destroyed first, and their destructors join the
    // threads before room goes away, even on the early return.
    std::optional<TBeside> preparingPoints, preparingTriangles;
    if (Print.Thickness > 0) {
        const std::size_t points = Sampled.Points.size(), cells = Sampled.Cells.size();
        // The extra triangles reserved here cover the wall's rim around the grid, four per grid
        // point along the sides.
        const std::size_t around = 4 * static_cast<std::size_t>(Sampled.Columns + Sampled.Rows);
        preparingPoints.emplace([&room, points] { room.Vertices.resize(2 * points); });
        preparingTriangles.emplace([&room, cells, around] {
            room.Triangles.reserve(4 * cells + around);
            room.Triangles.resize(4 * cells);
        });
    }
    TMesh surface = BuildMesh(std::move(Sampled), &grid);
    if (Between) Between();
    if (surface.Triangles.empty()) {
        out.Mesh = std::move(surface);
        return out;
    }
    const double extent = surface.LargestExtent();
    // Scale turns model units into millimetres. A MeshSize of 100 with a largest extent of 4 gives
    // 25, and a 2 mm thickness then becomes 2 / 25 = 0.08 model units for Thicken.
    out.Scale = MeshSize && extent > 0 ? *MeshSize / extent : 1;
    TPrintReport& report = out.Report;
    const auto note = [&](std::string Text) { report.push_back({false, std::move(Text)}); };
    const auto warn = [&](std::string Text) { report.push_back({true, std::move(Text)}); };

    // A surface that is already closed and oriented is a solid as it stands, so no wall is added
    // to it even when a thickness is set.
    const bool solidAlready = surface.Closed && surface.Oriented;
    const bool thicken = Print.Thickness > 0 && !solidAlready;
    std::optional<TThickened> thick;
    if (thicken) {
        // Both waits must come before room is moved into Thicken. Wait also throws again anything
        // that setting up the tables threw.
        preparingPoints->Wait();
        preparingTriangles->Wait();
        thick = Thicken(surface, grid, Print.Thickness / out.Scale, Print.Thicken, coloring, std::move(room));
        out.Mesh = std::move(thick->Solid);
        if (Between) Between();
    } else {
        out.Mesh = std::move(surface);
    }
    const TMesh& mesh = out.Mesh;

    const std::array<double, 3> size = Extents(mesh);
    note("size " + Number(size[0] * out.Scale) + " x " + Number(size[1] * out.Scale) + " x " +
         Number(size[2] * out.Scale) + " mm, " + Count(static_cast<std::int64_t>(mesh.Triangles.size()), "triangle", "triangles") +
         ", " + Count(mesh.Parts, "part", "parts"));
    if (mesh.Closed) {
        note("closed: every edge joins two triangles");
    } else {
        std::vector<std::string> open;
        if (mesh.OpenEdges > 0) {
            // Open-edge places are found only on the unthickened surface, because the grid's
            // triangles describe the surface and not the solid.
            std::string places = thicken ? std::string() : OpenEdgePlaces(grid);
            open.push_back(Count(mesh.OpenEdges, "edge", "edges") + " of one triangle" +
                           (places.empty() ? "" : ", " + places));
        }
        if (mesh.CrowdedEdges > 0) open.push_back(Count(mesh.CrowdedEdges, "edge", "edges") + " of more than two triangles");
        note("open: " + Listed(open));
    }
    note(mesh.Oriented ? "orientable: two-sided, neighbouring triangles wound alike" : "not orientable: one-sided");

    if (Print.Thickness > 0) {
        const std::string wall = Number(Print.Thickness) + " mm";
        if (!thicken) {
            note("wall not needed: the surface is closed and two-sided, a solid as it is");
        } else {
            const std::string half = Number(Print.Thickness / 2) + " mm";
            // When the wall extends on both sides, half the thickness lies on each side; otherwise
            // the wall lies along or against the normals, depending on which offset is positive.
            note("wall " + wall +
                 (thick->Out > 0 && thick->In > 0 ? ", " + half + " each side of the surface"
                  : thick->Out > 0                ? ", along the surface's normals"
                                                  : ", against the surface's normals") +
                 (thick->OneSided ? ", its two sheets joined across the seam that turns the surface over" : ""));
            if (thick->OneSided && Print.Thicken != TThicken::Both)
                warn("one-sided: a seam turns the surface over, so the wall lies " + half +
                     " each side of it rather than all " + std::string(ThickenText(Print.Thicken)));
            const TPlaces places(grid);
            // For each sheet, at most four crossings are listed with their places and radii, and
            // the rest are only counted.
            for (const bool outer : {true, false}) {
                int shown = 0, more = 0;
                const std::string sheet = outer ? "the outer sheet" : "the inner sheet";
                const double offset = (outer ? thick->Out : thick->In) * out.Scale;
                for (const TSheetCrossing& c : thick->Crossings) {
                    if (c.Outer != outer) continue;
                    if (shown == 4) {
                        ++more;
                        continue;
                    }
                    ++shown;
                    warn(sheet + " crosses itself at " + places.Region(c.Region) + ": its offset of " + Number(offset) +
                         " mm is beyond the surface's radius of curvature there (" + Number(c.Radius * out.Scale) +
                         " mm)");
                }
                if (more > 0)
                    warn(sheet + " crosses itself in " + Count(more, "region", "regions") + " more");
            }
            if (Print.Thickness < ThinnestWall)
                warn("the wall of " + wall + " is under " + Number(ThinnestWall) +
                     " mm (two 0.4 mm perimeters), which does not print");
        }
    }
    // Any mesh that is still open or not orientable gets exactly one warning, phrased for whether
    // it was thickened or left as a bare sheet.
    if (!mesh.Closed || !mesh.Oriented) {
        if (thicken)
            warn("not a closed solid: a slicer may not print it");
        else if (!mesh.Closed)
            warn("a sheet without thickness, which a slicer cannot print: a thickness of 1.2 to 1.6 mm makes it a "
                 "solid");
        else
            warn("one-sided and closed, without an inside a slicer can fill: a thickness makes it a solid");
    }
    return out;
}
