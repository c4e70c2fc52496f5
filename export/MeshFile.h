// The mesh writers: binary STL, OBJ with vertex normals, binary PLY with the
// picture's front and back colours per face. No Qt.
#pragma once

#include <optional>
#include <string>

#include "AtomicFile.h"
#include "Mesh.h"

enum class TMeshFormat { Stl, Obj, Ply };

// Writes the mesh into the sink, every coordinate multiplied by Scale.
// Nothing when every byte was formed, the reason otherwise.
std::optional<std::string> WriteMesh(TByteSink& Sink, const TMesh& Mesh, TMeshFormat Format, double Scale = 1);
