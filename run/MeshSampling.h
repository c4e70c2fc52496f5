// Sampling a mesh's grid on several threads at once: the columns of cells
// shared out among them, each thread's run on its own view, the points and
// cells put together as one run would have found them.
#pragma once

#include <functional>

#include "Mesh.h"
#include "Run.h"

// Samples GridOf(Settings, true) into Sink as SampleForExport does, with the
// same points, cells, messages and faults, and false once the host was told
// one. The calling thread samples the first columns itself and calls
// Progress now and then with the share of the cells done (0 to 1); Progress
// may throw to end the sampling, which stops the other threads at their
// next cells and passes the throw on once they have. Threads: how many
// share the columns (0: one a processor, at most MostThreads); a thread
// that cannot be started leaves its columns to the calling thread. With
// Values, each cell's value is sampled as the colouring asks, as
// SampleForExport's Values.
bool SampleMeshGrid(TDraw3D& View, const PanelTexts& Texts, RunHost& Host, const TRenderSettings& Settings,
                    TMeshSink& Sink, const std::function<void(double Done)>& Progress = {}, int Threads = 0,
                    bool Values = false);

inline constexpr int MostThreads = 8;
