// Normals of a sampled grid: against the surfaces' own normals worked out
// in C++, shared across seams and poles, and never zero.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <utility>

#include "Examples.h"
#include "GridNormals.h"
#include "Mesh.h"
#include "RecordingHost.h"
#include "Run.h"

namespace {

using L = long double;
// Coordinates in long double, so that the small differences in TrueNormal keep their precision.
struct TPoint {
    L x, y, z;
};
using TSurfaceFunction = std::function<TPoint(L r, L s)>;

// One sampling's mesh, with the grid that maps each grid point to a mesh vertex through
// Grid.Points.Vertex.
struct TSampled {
    TMesh Mesh;
    TMeshGrid Grid;
};

// Starts from the default panel texts, applies the named example when Example is not null, then
// overrides single fields with Changes. Columns and Rows size the grid, with Rows going to Cells.
// Sampling must succeed without any message from the host. BuildMesh then fills out.Grid as it
// builds the mesh.
TSampled Sample(const char* Example, std::initializer_list<std::pair<Field, const char*>> Changes, int Columns,
                int Rows) {
    PanelTexts texts = DefaultPanelTexts();
    if (Example) ApplyExample(*FindExample(Example), texts);
    for (const auto& [field, text] : Changes) texts[field] = text;
    TRenderSettings settings;
    settings.Columns = Columns;
    settings.Cells = Rows;
    TDraw3D view;
    view.SetViewSize(16, 16);
    RecordingHost host;
    TMeshSink sampled(view, settings);
    EXPECT_TRUE(SampleForExport(view, texts, host, settings, sampled, GridOf(settings, true)));
    EXPECT_EQ(host.Said(), "");
    TSampled out;
    out.Mesh = BuildMesh(std::move(sampled), &out.Grid);
    return out;
}

// The unit normal ds x dr of the surface itself, from derivatives taken
// in extended precision, a hair inside the grid so that a pole's is the
// limit of its neighbours'.
TPoint TrueNormal(const TSurfaceFunction& F, L r, L s, L r1, L r2, L s1, L s2) {
    // Each parameter moves 1e-7 toward the middle of its range. For example, r = R1 = 0 with R2 =
    // 2*pi has a midpoint of pi > 0, so r becomes 1e-7. A pole at a range end thus gets the normal
    // just inside it.
    const L hair = 1e-7L;
    r += (r1 + r2) / 2 > r ? hair : -hair;
    s += (s1 + s2) / 2 > s ? hair : -hair;
    // Central differences with step h. They are not divided by 2h, because only the direction
    // survives the normalisation below.
    const L h = 1e-6L;
    const TPoint a = F(r + h, s), b = F(r - h, s), c = F(r, s + h), d = F(r, s - h);
    const TPoint dr{a.x - b.x, a.y - b.y, a.z - b.z}, ds{c.x - d.x, c.y - d.y, c.z - d.z};
    // The normal is ds × dr, the orientation that the grid's normals are expected to share.
    const TPoint n{ds.y * dr.z - ds.z * dr.y, ds.z * dr.x - ds.x * dr.z, ds.x * dr.y - ds.y * dr.x};
    const L length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
    return {n.x / length, n.y / length, n.z / length};
}

struct TNormalCase {
    const char* Name;
    const char* Example;
    std::initializer_list<std::pair<Field, const char*>> Changes;
    TSurfaceFunction F;
};

const char* const TwoPi = "2*pi";

TEST(GridNormals, FollowTheSurfacesOwnNormalsAcrossSeamsAndPoles) {
    const TNormalCase cases[] = {
        {"sphere: two poles and a seam", "sphere", {},
         [](L r, L s) { return TPoint{5 * std::cos(s) * std::sin(r), 5 * std::cos(s) * std::cos(r), 5 * std::sin(s)}; }},
        {"closed torus: seams along r and s", nullptr, {{Field::R2, TwoPi}, {Field::S1, "0"}, {Field::S2, TwoPi}},
         [](L r, L s) {
             return TPoint{std::sin(r) * (4 + 2 * std::cos(s)), std::cos(r) * (4 + 2 * std::cos(s)), 2 * std::sin(s)};
         }},
        {"Moebius strip: a seam that turns the surface over", "mobius", {},
         [](L r, L s) {
             return TPoint{std::sin(r) * (4 + s * std::cos(r / 2)), std::cos(r) * (4 + s * std::cos(r / 2)),
                           s * std::sin(r / 2)};
         }},
        {"saddle: open on every side",
         nullptr,
         {{Field::RovX, "r"}, {Field::RovY, "s"}, {Field::RovZ, "r*r-s*s"}, {Field::R1, "-1"}, {Field::R2, "1"},
          {Field::S1, "-1"}, {Field::S2, "1"}},
         [](L r, L s) { return TPoint{r, s, r * r - s * s}; }},
    };
    // Each case is sampled on a 60 × 40 grid. Every grid point's normal must have unit length and
    // must lie close to the surface's own normal at the same parameters.
    for (const TNormalCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const TSampled sampled = Sample(c.Example, c.Changes, 60, 40);
        const TGridPoints& grid = sampled.Grid.Points;
        const std::vector<TVector> normals = GridNormals(grid, sampled.Mesh.Vertices);
        ASSERT_EQ(normals.size(), grid.Vertex.size());
        const auto& g = sampled.Grid;
        // The smallest cosine seen so far. It starts at 1, a perfect match, and drops toward -1 as
        // normals disagree.
        double worst = 1;
        for (std::int32_t i = 0; i < grid.Columns; ++i)
            for (std::int32_t j = 0; j < grid.Rows; ++j) {
                const TVector& n = normals[grid.IndexOf(i, j)];
                ASSERT_NEAR(std::hypot(n.x, n.y, n.z), 1, 1e-12) << i << ", " << j;
                // The parameters of grid point (i, j) are taken from the grid's own ranges, so
                // they line up with the sampled points.
                const TPoint t = TrueNormal(c.F, GridValue(g.R1, g.R2, i, grid.Columns - 1),
                                            GridValue(g.S1, g.S2, j, grid.Rows - 1), g.R1, g.R2, g.S1, g.S2);
                // Both vectors have unit length, so their dot product is the cosine of the angle
                // between them. A flipped normal gives a value near -1 and fails.
                worst = std::min(worst, static_cast<double>(n.x * t.x + n.y * t.y + n.z * t.z));
            }
        // Central differences on these grids are within a degree or two.
        EXPECT_GT(worst, std::cos(2.5 * M_PI / 180)) << "the worst point is " << std::acos(worst) * 180 / M_PI << " degrees off";
    }
}

// Grid points that are one vertex (a seam, a pole) have one normal, turned
// over only across the Moebius strip's seam.
TEST(GridNormals, GridPointsOfOneVertexShareTheirNormal) {
    // Turns tells whether some grid points that share a vertex are expected to carry opposite
    // normals.
    const struct {
        const char* Name;
        const char* Example;
        std::initializer_list<std::pair<Field, const char*>> Changes;
        bool Turns;
    } cases[] = {
        {"sphere", "sphere", {}, false},
        {"closed torus", nullptr, {{Field::R2, TwoPi}, {Field::S1, "0"}, {Field::S2, TwoPi}}, false},
        {"Moebius strip", "mobius", {}, true},
        {"Klein bottle", "klein", {}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const TSampled sampled = Sample(c.Example, c.Changes, 40, 30);
        const TGridPoints& grid = sampled.Grid.Points;
        const std::vector<TVector> normals = GridNormals(grid, sampled.Mesh.Vertices);
        // For each mesh vertex, the first grid point that maps to it, or -1 while none has.
        std::vector<std::int64_t> firstOf(sampled.Mesh.Vertices.size(), -1);
        int shared = 0, turned = 0;
        for (std::size_t p = 0; p < grid.Vertex.size(); ++p) {
            const std::int32_t v = grid.Vertex[p];
            if (firstOf[v] < 0) {
                firstOf[v] = static_cast<std::int64_t>(p);
                continue;
            }
            const TVector &a = normals[firstOf[v]], &b = normals[p];
            ++shared;
            // A shared normal must match the first one exactly or be its exact negation. Anything
            // in between fails.
            if (a == b) continue;
            EXPECT_EQ(a, (TVector{-b.x, -b.y, -b.z})) << "grid point " << p;
            ++turned;
        }
        // Each case has at least one seam or pole, and turned > 0 must agree with Turns.
        EXPECT_GT(shared, 0);
        EXPECT_EQ(turned > 0, c.Turns) << turned << " of " << shared;
    }
}

// The apex of a cone and a fold flat along a column have no plane of
// neighbours on one side; a needle none at all. None is left without a
// normal, and the apex's lies along the axis.
TEST(GridNormals, NoPointIsLeftWithoutANormal) {
    const struct {
        const char* Name;
        std::initializer_list<std::pair<Field, const char*>> Changes;
    } cases[] = {
        {"cone, apex at r = 0", {{Field::RovX, "r*cos(s)"}, {Field::RovY, "r*sin(s)"}, {Field::RovZ, "2*r"},
                                 {Field::R1, "0"}, {Field::R2, "1"}, {Field::S1, "0"}, {Field::S2, TwoPi}}},
        {"pinched flat at r = 0", {{Field::RovX, "r"}, {Field::RovY, "s*abs(r)"}, {Field::RovZ, "0"},
                                   {Field::R1, "-1"}, {Field::R2, "1"}, {Field::S1, "0"}, {Field::S2, "1"}}},
        {"a needle", {{Field::RovX, "r"}, {Field::RovY, "0"}, {Field::RovZ, "0"}, {Field::R1, "0"},
                      {Field::R2, "1"}, {Field::S1, "0"}, {Field::S2, "1"}}},
    };
    // These degenerate cases use a 20 × 16 grid. Each normal must still have unit length, even
    // where neighbours are collinear or all coincide.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const TSampled sampled = Sample(nullptr, c.Changes, 20, 16);
        const TGridPoints& grid = sampled.Grid.Points;
        const std::vector<TVector> normals = GridNormals(grid, sampled.Mesh.Vertices);
        for (std::size_t p = 0; p < normals.size(); ++p)
            ASSERT_NEAR(std::hypot(normals[p].x, normals[p].y, normals[p].z), 1, 1e-12) << "grid point " << p;
    }
    // The cone is sampled again so that grid point 0, taken as the apex, can be checked. fabs
    // accepts either orientation along the z axis.
    const TSampled cone = Sample(nullptr, cases[0].Changes, 20, 16);
    const TVector apex = GridNormals(cone.Grid.Points, cone.Mesh.Vertices)[0];
    EXPECT_NEAR(std::fabs(apex.z), 1, 1e-9);
}

}  // namespace
