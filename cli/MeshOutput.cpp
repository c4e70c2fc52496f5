/*
 * Samples the surface into a mesh without drawing a picture, refuses a mesh with no triangles,
 * scales it and writes it in the chosen format, returning the exit status.
 */
#include "MeshOutput.h"

#include <cstdio>

#include <utility>

#include "Mesh.h"

int WriteMeshOutput(const std::string& Path, TMeshFormat Format, const PanelTexts& Texts,
                    const TRenderSettings& Settings, std::optional<double> MeshSize) {
    // The picture is not drawn: a small view holds the run's set-up.
    TDraw3D view;
    view.SetViewSize(TRenderSettings::MinSide, TRenderSettings::MinSide);
    ConsoleHost host;
    TMeshSink sampled(view, Settings);
    // The host has already printed why the sampling failed, and its status is returned.
    if (!SampleForExport(view, Texts, host, Settings, sampled)) return host.Status;
    const TMesh mesh = BuildMesh(std::move(sampled));
    if (mesh.Triangles.empty()) {
        std::fprintf(stderr, "vorlane-render: the surface has no triangle with an area, no mesh to write\n");
        return RunMessage;
    }
    const double extent = mesh.LargestExtent();
    // With MeshSize 100 and a largest extent of 4, the scale is 25; with no size, or a zero
    // extent, the scale stays 1.
    const double scale = MeshSize && extent > 0 ? *MeshSize / extent : 1;
    const auto write = [&](TByteSink& sink) { return WriteMesh(sink, mesh, Format, scale); };
    if (const auto failed = WriteOutput(Path, write)) return WriteError(Path, *failed);
    return Written;
}
