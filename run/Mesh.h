// The sampled surface as a triangle mesh for other programs: corners that
// are the same point welded into one vertex, degenerate triangles and cells
// sampled twice left out, and the triangles wound consistently, outwards
// where the surface is closed.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "Draw3D.h"
#include "GridNormals.h"
#include "Projection.h"
#include "Sampling.h"
#include "Settings.h"

struct TMesh {
    struct TTriangle {
        std::int32_t A, B, C;  // vertex indices, counter-clockwise seen from the normal's side
        bool Front;            // the cell faced the eye: drawn in the front colour in the picture
        TColor Color{};        // the cell's colour before the light: the colouring's, red, green, blue
    };
    std::vector<TVector> Vertices;
    std::vector<TTriangle> Triangles;
    bool Closed = false;    // every edge is shared by exactly two triangles
    bool Oriented = false;  // neighbouring triangles run along their shared edges in opposite directions
    std::int64_t OpenEdges = 0;     // edges of one triangle only
    std::int64_t CrowdedEdges = 0;  // edges of more than two triangles
    std::int32_t Parts = 0;         // sets of triangles joined through shared edges

    // Unit normal of a triangle, by the right-hand rule on its winding (0 for
    // a triangle without area).
    TVector Normal(const TTriangle& T) const;
    // Unit normal at each vertex: the area-weighted mean of its triangles'.
    std::vector<TVector> VertexNormals() const;
    // The largest of the extents along x, y and z.
    double LargestExtent() const;
};

// Points of the grid's edge closer together than this part of the longest
// way from either to its neighbours in the grid are one vertex (after those
// that are exactly equal): far below a gap that shows, far above what the
// last bits of a sampled seam or pole differ by.
inline constexpr double WeldTolerance = 1e-6;

// The sampled grid as a mesh needs its points, not its cells: a sink for
// SampleSurface that keeps each grid point once (the first value sampled
// there) and each cell's place and facing.
class TMeshSink : public TCellSink {
public:
    // The grid of the settings, seen from the view's eye. Without Facing
    // every cell counts as facing it (for files without the picture's colours).
    TMeshSink(const TDraw3D& View, const TRenderSettings& Settings, bool Facing = true);
    std::size_t Capacity() const override;
    TQuad& Next() override { return Scratch; }
    void Keep(TGridPlace Place) override;

    struct TCell {
        TGridPlace Place;
        bool Front;    // the normal faces the eye: the front colour in the picture
        double Value;  // what the colouring colours it by, where it was sampled
    };
    std::int32_t Columns = 0, Rows = 0;  // grid points across and along
    std::vector<TVector> Points;         // by Column * Rows + Row
    std::vector<std::uint8_t> Sampled;   // whether Points holds that point
    std::vector<TCell> Cells;
    TColoring Coloring;  // the settings'
    // The view sampled from: its limits are the grid's.
    const TDraw3D& SampledView() const { return View; }
    const bool Facing;  // whether cells are told apart by the side they show the eye

private:
    const TDraw3D& View;
    TQuad Scratch;
};

// Whether the sampled cell's normal faces the view's eye, as the picture's
// shading tells its front colour from its back.
bool CellFacesEye(const TDraw3D& View, const TQuad& Cell);

// An edge of a mesh: the triangle that has it and its two vertices.
struct TMeshEdge {
    std::int32_t Triangle, A, B;
};

// Where a mesh's triangles lie in the grid they were sampled on, for
// thickening the mesh and naming places of it by their parameters.
struct TMeshGrid {
    TGridPoints Points;  // each grid point's vertex of the mesh
    // Each triangle's cell (Column * cells along + Row) twice, and 1 more
    // for the cell's second triangle.
    std::vector<std::uint32_t> Cells;
    // The triangle's corners as grid points (Column * Rows + Row), in the
    // winding it was sampled with (P0 P1 P2, P2 P3 P0), however the mesh
    // winds it.
    std::array<std::int32_t, 3> Corners(std::size_t Triangle) const {
        const std::uint32_t code = Cells[Triangle], cell = code / 2;
        const std::int32_t along = Points.Rows - 1;
        const auto p0 = static_cast<std::int32_t>(Points.IndexOf(static_cast<std::int32_t>(cell / along),
                                                                 static_cast<std::int32_t>(cell % along)));
        const std::int32_t p1 = p0 + 1, p2 = p0 + Points.Rows + 1, p3 = p0 + Points.Rows;
        return code % 2 == 0 ? std::array{p0, p1, p2} : std::array{p2, p3, p0};
    }
    std::vector<TMeshEdge> OpenEdges;       // the edges of one triangle only
    double R1 = 0, R2 = 0, S1 = 0, S2 = 0;  // the parameters at the grid's first and last points
};

// Neighbours of a mesh's triangles already known from how it was made (a
// grid, the sheets of a wall), so that only the other edges need a table.
class TKnownNeighbours {
public:
    static constexpr std::int32_t None = -1, Unknown = -2;
    virtual ~TKnownNeighbours() = default;
    // The triangles across T's edges from A to B, B to C and C to A (as the
    // triangles stand before any is turned), each a triangle that runs the
    // edge the other way, None where no triangle shares it, or Unknown for
    // an edge to be looked up among all the mesh's. An edge's answer is the
    // same from both its triangles, and Unknown from all or none of its
    // triangles.
    virtual void Across(std::int32_t T, std::int32_t (&Neighbours)[3]) const = 0;
};

// Winds every triangle like its neighbours where the surface allows it,
// and every closed part outwards (a positive volume); counts the open and
// crowded edges and the parts, Open (where given) listing the open edges.
// Known neighbours spare the table of every edge where no triangle needs
// turning.
void WindOutwards(TMesh& Mesh, std::vector<TMeshEdge>* Open = nullptr, const TKnownNeighbours* Known = nullptr);

// The neighbours a grid's cells give the triangles of a mesh made of them
// (as the cells wind them, whatever the mesh has turned since): across an
// edge between two grid points that are vertices of their own (welded with
// no other), the triangle of the neighbouring cell that has it, or the
// cell's other triangle; edges with a welded end are Unknown.
class TGridNeighbours : public TKnownNeighbours {
public:
    TGridNeighbours(const TMesh& Mesh, const TMeshGrid& Grid);
    void Across(std::int32_t T, std::int32_t (&Neighbours)[3]) const override;

private:
    const TMesh& Mesh;
    const TMeshGrid& Grid;
    std::unique_ptr<std::int32_t[]> TriangleOf;  // by cell twice, and 1 more for its second triangle
    std::vector<std::uint8_t> Single;      // by vertex: the vertex of one grid point only
};

// The mesh of the sampled cells (the sink's points move into it): each cell's triangles P0 P1 P2 and P2 P3 P0
// as in the picture. Corners at one grid point are one vertex; points of the
// grid's edge that are the same in space as another point along the edge
// (seams, poles) are welded by exact equality and then within WeldTolerance
// of their neighbouring cells' size; points inside the grid are never
// welded. Grid, where given, is where its triangles lie in the grid.
TMesh BuildMesh(TMeshSink&& Sampled, TMeshGrid* Grid = nullptr);
