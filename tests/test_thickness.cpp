// Meshes made to print: open and one-sided surfaces thickened into closed,
// consistently wound solids of the wall asked for; closed two-sided ones
// left as they are; and the printability report's findings.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <utility>

#include "Examples.h"
#include "MeshChecks.h"
#include "PrintReport.h"
#include "RecordingHost.h"
#include "Shading.h"
#include "Run.h"

namespace {

struct TSurface {
    const char* Name;
    const char* Example;
    std::initializer_list<std::pair<Field, const char*>> Changes;
};

const TSurface Saddle{"saddle", nullptr,
                      {{Field::RovX, "r"}, {Field::RovY, "s"}, {Field::RovZ, "r*r-s*s"}, {Field::R1, "-1"},
                       {Field::R2, "1"}, {Field::S1, "-1"}, {Field::S2, "1"}}};

TPrintMesh PrintMesh(const TSurface& S, const TPrintSettings& Print, std::optional<double> MeshSize = 60,
                     int Grid = 40) {
    PanelTexts texts = DefaultPanelTexts();
    if (S.Example) ApplyExample(*FindExample(S.Example), texts);
    for (const auto& [field, text] : S.Changes) texts[field] = text;
    TRenderSettings settings;
    settings.Columns = settings.Cells = Grid;
    settings.Undefined = TUndefinedPoints::Skip;
    TDraw3D view;
    view.SetViewSize(16, 16);
    RecordingHost host;
    TMeshSink sampled(view, settings);
    EXPECT_TRUE(SampleForExport(view, texts, host, settings, sampled, GridOf(settings, true)));
    EXPECT_EQ(host.Said(), "");
    return BuildPrintMesh(std::move(sampled), Print, MeshSize);
}

TPrintSettings Wall(double Thickness, TThicken Side = TThicken::Both) {
    TPrintSettings print;
    print.Thickness = Thickness;
    print.Thicken = Side;
    return print;
}

double Area(const TMesh& M) {
    long double area = 0;
    for (const auto& t : M.Triangles) {
        const TVector &a = M.Vertices[t.A], &b = M.Vertices[t.B], &c = M.Vertices[t.C];
        const long double ux = b.x - a.x, uy = b.y - a.y, uz = b.z - a.z, vx = c.x - a.x, vy = c.y - a.y, vz = c.z - a.z;
        area += std::sqrt(std::pow(uy * vz - uz * vy, 2) + std::pow(uz * vx - ux * vz, 2) + std::pow(ux * vy - uy * vx, 2)) / 2;
    }
    return static_cast<double>(area);
}

std::string Lines(const TPrintReport& Report) {
    std::string text;
    for (const TPrintFinding& f : Report) text += LineOf(f) + "\n";
    return text;
}

// The four surfaces a maker would print, each open or one-sided, become
// closed two-manifolds wound alike: every edge of two triangles, running it
// opposite ways, enclosing a positive volume of about the wall times the
// surface's area.
TEST(Thickness, OpenAndOneSidedSurfacesBecomeClosedSolids) {
    const TSurface cases[] = {
        Saddle, {"Moebius strip", "mobius", {}}, {"helicoid", "helicoid", {}}, {"Klein bottle", "klein", {}}};
    for (const TSurface& c : cases) {
        for (const TThicken side : {TThicken::Both, TThicken::Out, TThicken::In}) {
            SCOPED_TRACE(std::string(c.Name) + ", " + std::string(ThickenText(side)));
            const TPrintMesh surface = PrintMesh(c, {});
            const TPrintMesh solid = PrintMesh(c, Wall(1.2, side));
            const TMesh& m = solid.Mesh;
            ASSERT_FALSE(m.Triangles.empty());
            for (const auto& [edge, uses] : EdgeUses(m)) ASSERT_EQ(uses, 2) << edge.first << "-" << edge.second;
            EXPECT_TRUE(EachDirectedEdgeOnce(m));
            EXPECT_TRUE(m.Closed && m.Oriented);
            EXPECT_EQ(m.Parts, 1);
            EXPECT_EQ(solid.Scale, surface.Scale) << "the surface is scaled, not the solid";
            // In the mesh's own units: the wall is 1.2 mm of the mesh as written.
            const double wall = 1.2 / solid.Scale;
            const double volume = SignedVolume(m), expected = wall * Area(surface.Mesh);
            EXPECT_GT(volume, 0.97 * expected);
            EXPECT_LT(volume, 1.03 * expected);
            // A one-sided surface has no side to thicken alone, and says so.
            EXPECT_EQ(Warns(solid.Report), side != TThicken::Both && !surface.Mesh.Oriented) << Lines(solid.Report);
        }
    }
}

// On grids of three steps the normals either side of a seam are more than a
// right angle apart (a torus's tube is a triangle): the sheets still join
// across the seam by which side of it the cells lie, so the torus stays
// two-sided and the Klein bottle turns over only where it does.
TEST(Thickness, CoarseGridsJoinTheirSheetsAcrossSeams) {
    const struct {
        TSurface Surface;
        bool OneSided;
    } cases[] = {{{"torus", "torus", {}}, false}, {{"Klein bottle", "klein", {}}, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Surface.Name);
        const TPrintMesh surface = PrintMesh(c.Surface, {}, 60, 3);
        ASSERT_EQ(surface.Mesh.Oriented, !c.OneSided);
        const TPrintMesh solid = PrintMesh(c.Surface, Wall(1.2), 60, 3);
        for (const auto& [edge, uses] : EdgeUses(solid.Mesh)) EXPECT_EQ(uses, 2) << edge.first << "-" << edge.second;
        EXPECT_TRUE(EachDirectedEdgeOnce(solid.Mesh));
        EXPECT_TRUE(solid.Mesh.Closed && solid.Mesh.Oriented);
        EXPECT_GT(SignedVolume(solid.Mesh), 0);
        EXPECT_FALSE(Warns(solid.Report)) << Lines(solid.Report);
    }
}

// On grids large enough to be built in parts on threads, the solid's
// winding and counts, which the sheets' known neighbours give, are those the
// table of every edge gives.
TEST(Thickness, LargeSolidsAreWoundAsTheTableOfEveryEdgeWinds) {
    const TSurface cases[] = {Saddle, {"Moebius strip", "mobius", {}}, {"Klein bottle", "klein", {}}};
    for (const TSurface& c : cases) {
        SCOPED_TRACE(c.Name);
        const TPrintMesh solid = PrintMesh(c, Wall(1.2), 60, 400);
        TMesh table = solid.Mesh;
        WindOutwards(table);
        EXPECT_TRUE(table.Closed && table.Oriented);
        EXPECT_EQ(table.Parts, solid.Mesh.Parts);
        EXPECT_EQ(table.OpenEdges, solid.Mesh.OpenEdges);
        std::size_t differ = 0;
        for (std::size_t t = 0; t < table.Triangles.size(); ++t) {
            const auto &a = table.Triangles[t], &b = solid.Mesh.Triangles[t];
            differ += a.A != b.A || a.B != b.B || a.C != b.C;
        }
        EXPECT_EQ(differ, 0u);
    }
}

// A wall out of the surface keeps the surface as its inner face; one both
// ways lies half the wall either side, so that its faces sit a wall apart.
TEST(Thickness, TheWallLiesOnTheSideAsked) {
    const TPrintMesh surface = PrintMesh(Saddle, {}, std::nullopt);
    const std::set<std::tuple<double, double, double>> points = [&] {
        std::set<std::tuple<double, double, double>> p;
        for (const TVector& v : surface.Mesh.Vertices) p.insert({v.x, v.y, v.z});
        return p;
    }();
    const auto onSurface = [&](const TMesh& M) {
        std::size_t n = 0;
        for (const TVector& v : M.Vertices) n += points.count({v.x, v.y, v.z});
        return n;
    };
    for (const TThicken side : {TThicken::Out, TThicken::In}) {
        SCOPED_TRACE(ThickenText(side));
        const TPrintMesh solid = PrintMesh(Saddle, Wall(0.1, side), std::nullopt);
        EXPECT_EQ(onSurface(solid.Mesh), surface.Mesh.Vertices.size());
    }
    const TPrintMesh both = PrintMesh(Saddle, Wall(0.1), std::nullopt);
    EXPECT_EQ(onSurface(both.Mesh), 0u);
    // The saddle's middle, z = 0 at r = s = 0 where its normal is the z axis:
    // the grid point there lies 0.05 above and below it.
    std::vector<double> atMiddle;
    for (const TVector& v : both.Mesh.Vertices)
        if (v.x == 0 && v.y == 0) atMiddle.push_back(v.z);
    std::sort(atMiddle.begin(), atMiddle.end());
    ASSERT_EQ(atMiddle.size(), 2u);
    EXPECT_NEAR(atMiddle[0], -0.05, 1e-15);
    EXPECT_NEAR(atMiddle[1], 0.05, 1e-15);
}

// In a PLY file each sheet takes the picture's colour of the side it faces:
// the pair's other colour on the inner sheet, a colour map's same colour.
TEST(Thickness, EachSheetTakesTheColourOfItsSide) {
    for (const bool mapped : {false, true}) {
        SCOPED_TRACE(mapped ? "coloured by height" : "the classic pair");
        PanelTexts texts = DefaultPanelTexts();
        ApplyExample(*FindExample("mobius"), texts);
        TRenderSettings settings;
        if (mapped) {
            ASSERT_EQ(ColoringKeys()[0].Name, "color-by");
            ASSERT_EQ(ColoringKeys()[0].Set(settings, "height"), std::nullopt);
        }
        TDraw3D view;
        view.SetViewSize(16, 16);
        RecordingHost host;
        TMeshSink sampled(view, settings);
        ASSERT_TRUE(SampleForExport(view, texts, host, settings, sampled, GridOf(settings, true), true));
        TMeshSink copy = sampled;
        const TMesh surface = BuildMesh(std::move(copy));
        const TPrintMesh solid = BuildPrintMesh(std::move(sampled), Wall(1.2), 60);
        const std::size_t n = surface.Triangles.size();
        ASSERT_GT(solid.Mesh.Triangles.size(), 2 * n);
        std::size_t fronts = 0;
        for (std::size_t t = 0; t < n; ++t) {
            const auto &on = surface.Triangles[t], &outer = solid.Mesh.Triangles[t], &inner = solid.Mesh.Triangles[n + t];
            fronts += on.Front;
            EXPECT_EQ(outer.Color, on.Color);
            const TColor other = mapped ? on.Color : on.Front ? BackColor : FrontColor;
            ASSERT_EQ(inner.Color, other) << "triangle " << t;
        }
        EXPECT_GT(fronts, 0u);
        EXPECT_LT(fronts, n) << "the strip shows both sides";
    }
}

// A closed two-sided surface is a solid already: a thickness leaves its
// mesh exactly as without one.
TEST(Thickness, ClosedTwoSidedSurfacesStayOneShell) {
    for (const char* name : {"ring", "sphere"}) {
        SCOPED_TRACE(name);
        const TPrintMesh plain = PrintMesh({name, name, {}}, {});
        const TPrintMesh thick = PrintMesh({name, name, {}}, Wall(1.2));
        EXPECT_EQ(thick.Mesh.Vertices, plain.Mesh.Vertices);
        ASSERT_EQ(thick.Mesh.Triangles.size(), plain.Mesh.Triangles.size());
        EXPECT_EQ(thick.Mesh.Parts, 1);
        EXPECT_NE(Lines(thick.Report).find("wall not needed: the surface is closed and two-sided"), std::string::npos)
            << Lines(thick.Report);
        EXPECT_FALSE(Warns(thick.Report));
    }
}

// The report, line by line: measures first, then warnings. Each case's
// lines must all appear, in their order.
TEST(Thickness, TheReportNamesWhatWillNotPrint) {
    const TSurface hole{"a hole where the surface is undefined", nullptr,
                        {{Field::RovX, "r"}, {Field::RovY, "s"}, {Field::RovZ, "sqrt(r*r+s*s-0.25)"}, {Field::R1, "-1"},
                         {Field::R2, "1"}, {Field::S1, "-1"}, {Field::S2, "1"}}};
    const struct {
        TSurface Surface;
        TPrintSettings Print;
        std::vector<std::string> Lines;
        bool Warns;
    } cases[] = {
        {Saddle, {}, {"size 60 x 60 x 60 mm, 3200 triangles, 1 part",
                      "open: 160 edges of one triangle, along r = -1, r = 1, s = -1 and s = 1",
                      "orientable: two-sided, neighbouring triangles wound alike",
                      "warning: a sheet without thickness, which a slicer cannot print: a thickness of 1.2 to 1.6 mm "
                      "makes it a solid"}, true},
        {hole, {}, {"open: 240 edges of one triangle, along r = -1, r = 1, s = -1 and s = 1 and around r -0.55 to "
                    "0.55, s -0.55 to 0.55"}, true},
        {{"Moebius strip", "mobius", {}}, {}, {"open: 80 edges of one triangle, along s = -1.45 and s = 1.45",
                                               "not orientable: one-sided", "warning: a sheet without thickness"}, true},
        {{"Klein bottle", "klein", {}}, {}, {"closed: every edge joins two triangles", "not orientable: one-sided",
                                             "warning: one-sided and closed, without an inside a slicer can fill"},
         true},
        {{"ring", "ring", {}}, {}, {"closed: every edge joins two triangles",
                                    "orientable: two-sided, neighbouring triangles wound alike"}, false},
        {Saddle, Wall(1.2), {"closed: every edge joins two triangles", "wall 1.2 mm, 0.6 mm each side of the surface"},
         false},
        {{"Moebius strip", "mobius", {}}, Wall(1.2, TThicken::Out),
         {"orientable: two-sided", "wall 1.2 mm, 0.6 mm each side of the surface, its two sheets joined across the seam",
          "warning: one-sided: a seam turns the surface over, so the wall lies 0.6 mm each side of it rather than all "
          "out"}, true},
        {Saddle, Wall(0.5, TThicken::In), {"wall 0.5 mm, against the surface's normals",
                                           "warning: the wall of 0.5 mm is under 0.8 mm (two 0.4 mm perimeters), "
                                           "which does not print"}, true},
        // The saddle curves most sharply at its middle: radius 1/2 across
        // 2, 15 mm of the 60 mm mesh. The sheets 20 mm off it fold over there.
        {Saddle, Wall(40), {"warning: the outer sheet crosses itself at r -0.45 to 0.45, s -0.25 to 0.25: its offset "
                            "of 20 mm is beyond the surface's radius of curvature there (15.07 mm)",
                            "warning: the inner sheet crosses itself at r -0.25 to 0.25, s -0.45 to 0.45"}, true},
    };
    for (const auto& c : cases) {
        const std::string text = Lines(PrintMesh(c.Surface, c.Print).Report);
        SCOPED_TRACE(std::string(c.Surface.Name) + " at " + std::to_string(c.Print.Thickness) + " mm:\n" + text);
        std::size_t at = 0;
        for (const std::string& line : c.Lines) {
            const std::size_t found = text.find(line, at);
            ASSERT_NE(found, std::string::npos) << line;
            EXPECT_TRUE(found == 0 || text[found - 1] == '\n') << line;
            at = found + line.size();
        }
        EXPECT_EQ(Warns(PrintMesh(c.Surface, c.Print).Report), c.Warns);
    }
}

}  // namespace
