// The mesh a file gets of a sampled surface, made ready to print where the
// settings ask (a wall about an open or one-sided surface), and what a
// slicer will make of it: its printability report.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Mesh.h"
#include "PrintSettings.h"

// One finding of the report: a measure of the mesh, or a warning of what
// will not print.
struct TPrintFinding {
    bool Warning = false;
    std::string Text;
    friend bool operator==(const TPrintFinding&, const TPrintFinding&) = default;
};
using TPrintReport = std::vector<TPrintFinding>;

bool Warns(const TPrintReport& Report);
// The finding as a line of the report: a warning's text after "warning: ".
std::string LineOf(const TPrintFinding& Finding);

struct TPrintMesh {
    TMesh Mesh;
    double Scale = 1;  // what every coordinate is multiplied by as written
    TPrintReport Report;
};

// The mesh of the sampled cells (BuildMesh), scaled so that the surface's
// largest extent is MeshSize millimetres where given, then with a
// thickness made the solid about the surface (Thicken; the thickness in
// millimetres as written), unless the surface is closed with two sides
// and so a solid already. Its report, a finding a line:
//   size 60 x 60 x 60 mm, 7200 triangles, 1 part
//   closed: every edge joins two triangles
//     (or open: 240 edges of one triangle, along r = -1, r = 1, s = -1 and s = 1
//      and around r 0.2 to 0.4, s 1 to 1.2, for a hole in the grid)
//   orientable: two-sided, neighbouring triangles wound alike
//     (or not orientable: one-sided)
//   wall 1.2 mm, 0.6 mm each side of the surface    (with a thickness)
// and warnings ("warning: " before them) for a sheet without thickness, a closed one-sided surface,
// a one-sided surface thickened to one side, a sheet crossing itself where
// its offset exceeds the radius of curvature (a line a region, named by
// its r and s), and a wall under ThinnestWall. A surface without a
// triangle of any area gives its empty mesh, unscaled, and no report.
// Between, where given, is called between the steps (it may throw to end
// the work there).
TPrintMesh BuildPrintMesh(TMeshSink&& Sampled, const TPrintSettings& Print, std::optional<double> MeshSize,
                          const std::function<void()>& Between = {});
