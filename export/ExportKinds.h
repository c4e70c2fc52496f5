// The exports of each kind, which the table of formats (OutputFormat.cpp)
// names; everything outside export/ goes through Export (Exports.h).
#pragma once

#include "Exports.h"

// One export's request, as Export was given it.
struct TExportJob {
    const std::string& Path;
    TOutputFormat Format;
    const TExportOptions& Options;
    const PanelTexts& Texts;
    const TRenderSettings& Settings;
    RunHost& Host;
    const TExportProgress& Progress;
};

// One run, off screen, at the settings' size and smoothing.
TExportEnd ExportPicture(const TExportJob& Job);
// The run's painted triangles as SVG or PDF.
TExportEnd ExportVector(const TExportJob& Job);
// The sampled surface as a mesh.
TExportEnd ExportMesh(const TExportJob& Job);
// The turntable: an animation, or numbered PNG frames in the folder Path.
TExportEnd ExportTurntable(const TExportJob& Job);
