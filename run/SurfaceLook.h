// How the surface itself is drawn, beside its colours: mesh lines over it
// (lines of constant r and of constant s), the style (the shaded surface,
// or its mesh lines alone on white), the shading (flat cells or smooth)
// and the opacity. The defaults draw none of it: the classic picture.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "Raster.h"

enum class TSurfaceStyle {
    Surface,  // the shaded cells, with the mesh lines over them where there are any
    Lines,    // the mesh lines alone on white, the cells hiding what lies behind them
};

enum class TShading {
    Flat,    // each cell one colour, as ever
    Smooth,  // a normal at every grid point, lit at every pixel (exact depth only)
};

struct TSurfaceLook {
    std::int32_t LinesR = 0, LinesS = 0;  // mesh lines of constant r, of constant s; 0: none
    TColor LineColor{0, 0, 0};            // red, green, blue
    double LineWidth = 0;                 // pixels; 0: 1 at 500 pixels, in proportion
    TSurfaceStyle Style = TSurfaceStyle::Surface;
    TShading Shading = TShading::Flat;
    double Opacity = 1;  // of the cells, 0.05 to 1

    static constexpr std::int32_t MaxLines = 1000;
    static constexpr double MinWidth = 0.1, MaxWidth = 100;
    static constexpr double MinOpacity = 0.05;

    // The mesh lines drawn: those asked for; with the lines style and none
    // asked for, the grid's own lines.
    bool HasLines() const { return LinesR > 0 || LinesS > 0 || Style == TSurfaceStyle::Lines; }
    bool Translucent() const { return Opacity < 1; }
    friend bool operator==(const TSurfaceLook&, const TSurfaceLook&) = default;
};

// The mesh lines' width in pixels in a picture of Width x Height: the width
// given, or 1 at 500 pixels (the smaller side) in proportion, 1 at least.
double MeshLinePixels(const TSurfaceLook& Look, int Width, int Height);

// The look's settings as options and setup-file keys name them
// ("mesh-lines", "mesh-color", "mesh-width", "style", "shading",
// "opacity"), each read from its text: R,S with each from 0 to 1000;
// #RRGGBB or a CSS colour name; a width from 0.1 to 100 pixels or auto;
// surface or lines; flat or smooth; an opacity from 0.05 to 1. A text that
// is not such a value leaves the settings alone and gives the message to
// show. Text gives the setting's text back, as Set takes it.
struct TRenderSettings;
struct TLookKey {
    std::string_view Name;
    std::optional<std::string> (*Set)(TRenderSettings&, std::string_view);
    std::string (*Text)(const TRenderSettings&);
};
inline constexpr std::size_t LookKeyCount = 6;
std::span<const TLookKey, LookKeyCount> LookKeys();

// Why settings that are each a value cannot go together (smooth shading
// without exact depth), or nothing.
std::optional<std::string> LookRefusal(const TRenderSettings& Settings);
