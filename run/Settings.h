// The render settings beside the panel's fields: picture size, grid, depth,
// smoothing, what to do where a formula is undefined, how the cells are
// coloured and drawn (mesh lines, style, shading, opacity), what is drawn
// around the surface, and how a mesh is made to print. The defaults are
// the classic picture, drawn by exactly the classic code.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "Coloring.h"
#include "Decorations.h"
#include "Parameters.h"
#include "SurfaceLook.h"
#include "PrintSettings.h"

enum class TDepthMode { Painter, Exact };
enum class TUndefinedPoints { Stop, Skip };

struct TRenderSettings {
    std::int32_t Width = 500, Height = 500;  // the picture, pixels
    std::int32_t Columns = 80, Cells = 20;   // steps of r, steps of s
    TDepthMode Depth = TDepthMode::Painter;
    int Smooth = 1;                          // samples a pixel along each side
    TUndefinedPoints Undefined = TUndefinedPoints::Stop;
    TDecorations Decorations;                // box, axes, labels, title: none by default
    TColoring Coloring;                      // the classic colours by default
    // The values of the letters K N T X Y Z, the picture's parameters: every
    // surface reads the same. None by default: every letter holds 0.
    TParameters Parameters;
    TSurfaceLook Look;                       // no mesh lines, the shaded surface, flat, opaque
    TPrintSettings Print;                    // a mesh's wall and strictness: none by default

    static constexpr std::int32_t MinSide = 16, MaxSide = 8192;
    static constexpr std::int32_t MaxGrid = 2000;
    static constexpr int MaxSmooth = 4;

    bool ClassicGrid() const { return Columns == 80 && Cells == 20; }
    // Smoothing draws with the exact depth rules.
    bool ExactDepth() const { return Depth == TDepthMode::Exact || Smooth > 1; }
    friend bool operator==(const TRenderSettings&, const TRenderSettings&) = default;
};

// Each setting read from its text, as typed after its option or in a setup
// file: "800x600" (also "800X600" or "800×600"), "160x40", "painter" or
// "exact", "1" to "4", "stop" or "skip". A text that is not such a value
// leaves the settings alone and gives the message to show.
std::optional<std::string> SetSize(TRenderSettings& Settings, std::string_view Text);
std::optional<std::string> SetGrid(TRenderSettings& Settings, std::string_view Text);
std::optional<std::string> SetDepth(TRenderSettings& Settings, std::string_view Text);
std::optional<std::string> SetSmooth(TRenderSettings& Settings, std::string_view Text);
std::optional<std::string> SetUndefined(TRenderSettings& Settings, std::string_view Text);

// The texts the readers above take back.
std::string SizeText(const TRenderSettings& Settings);
std::string GridText(const TRenderSettings& Settings);
std::string DepthText(const TRenderSettings& Settings);
std::string SmoothText(const TRenderSettings& Settings);
std::string UndefinedText(const TRenderSettings& Settings);

// The memory a run with these settings needs beyond the program itself, in
// bytes: the cells of the grid and the picture's samples and depths.
std::uint64_t RunMemory(const TRenderSettings& Settings);

// The memory of an export of a run with these settings, in bytes: a vector
// picture's triangles as cairo holds them, a mesh's points, cells and
// triangles and the tables that weld and wind them (twice as much and more
// for the solid of a wall).
std::uint64_t VectorMemory(const TRenderSettings& Settings);
std::uint64_t MeshMemory(const TRenderSettings& Settings);

// What the system can give now without swapping, in bytes; 0 when unknown.
std::uint64_t AvailableMemory();

// The message to show when the run (or an export needing Needed bytes)
// would need more memory than Available bytes, or nothing (also when
// Available is 0, unknown).
std::optional<std::string> MemoryRefusal(const TRenderSettings& Settings, std::uint64_t Available);
std::optional<std::string> MemoryRefusal(std::uint64_t Needed, std::uint64_t Available);
