// vorlane-render's mesh output: the run's sampled surface as STL, OBJ or PLY.
#pragma once

#include <optional>
#include <string>

#include "MeshFile.h"
#include "Outputs.h"
#include "Settings.h"

// Samples the surface of the texts and settings and writes its mesh to Path
// ("-": standard output), every coordinate scaled so that the largest extent
// is MeshSize when given. Returns the exit status; messages and faults as
// for a picture, and then no file.
int WriteMeshOutput(const std::string& Path, TMeshFormat Format, const PanelTexts& Texts,
                    const TRenderSettings& Settings, std::optional<double> MeshSize);
