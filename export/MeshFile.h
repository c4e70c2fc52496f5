// The mesh writers: binary STL, OBJ with vertex normals, binary PLY with the
// picture's front and back colours per face. No Qt.
#pragma once

#include <optional>
#include <string>

#include "AtomicFile.h"
#include "Mesh.h"
#include "OutputFormat.h"

// Writes the mesh into the sink in that format (STL, OBJ or PLY), every
// coordinate multiplied by Scale. Nothing when every byte was formed, the
// reason otherwise.
std::optional<std::string> WriteMesh(TByteSink& Sink, const TMesh& Mesh, TOutputFormat Format, double Scale = 1);
