// vorlane-render's vector output: the run's painted triangles as SVG or PDF.
#pragma once

#include <string>

#include "Outputs.h"
#include "Settings.h"
#include "VectorFile.h"

// Walks the run of the texts and settings and writes its triangles to Path
// ("-": standard output). Returns the exit status; messages and faults as
// for a picture, and then no file.
int WriteVectorOutput(const std::string& Path, TVectorFormat Format, const PanelTexts& Texts,
                      const TRenderSettings& Settings);
