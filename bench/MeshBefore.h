// The mesh export as it was before its speed work, the baseline of
// bench_mesh (see MeshBefore.cpp).
#pragma once

#include "AtomicFile.h"
#include "Mesh.h"

TMesh BuildMeshBefore(TMeshSink&& Sampled);
void WriteStlBefore(TByteSink& Sink, const TMesh& Mesh, double Scale);
