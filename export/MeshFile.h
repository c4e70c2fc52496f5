// The mesh writers: binary STL, OBJ with vertex normals, binary PLY with the
// picture's front and back colours per face. No Qt.
#pragma once

#include <optional>
#include <string>

#include "AtomicFile.h"
#include "Mesh.h"
#include "OutputFormat.h"

// Nothing when the mesh, every coordinate multiplied by Scale, fits the
// format's numbers (STL's and PLY's floats, OBJ's nine significant digits);
// otherwise why not: a coordinate beyond their range, or a mesh so small,
// or so small beside its distance from the origin, that the numbers cannot
// tell its points apart and it would collapse.
std::optional<std::string> MeshNumbersRefusal(const TMesh& Mesh, TOutputFormat Format, double Scale = 1);

// Writes the mesh into the sink in that format (STL, OBJ or PLY), every
// coordinate multiplied by Scale. Nothing when every byte was formed, the
// reason otherwise.
std::optional<std::string> WriteMesh(TByteSink& Sink, const TMesh& Mesh, TOutputFormat Format, double Scale = 1);
