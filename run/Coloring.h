// How the cells are coloured: the classic pair of colours by which side
// faces the eye (or a pair chosen instead), or a value of each cell (its
// height, its r or s, or a formula c(r,s)) through a colour map over a range
// of values; and whether the light shades the colour. The defaults are the
// classic colouring, drawn by exactly the classic code.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "ColorMaps.h"
#include "Raster.h"

// Colours, red, green, blue.
inline constexpr TColor FrontColor{143, 235, 255};  // light blue: the normal faces the eye
inline constexpr TColor BackColor{255, 188, 112};   // light orange: every other cell

enum class TColorBy {
    Classic,  // FrontColor and BackColor (or Front and Back) by the side that faces the eye
    Height,   // z: the mean of the cell's corners'
    R,        // r at the cell's centre
    S,        // s at the cell's centre
    Formula,  // c(r,s) at the cell's centre
};

struct TColoring {
    TColorBy By = TColorBy::Classic;
    std::string Formula;  // c(r,s), where By is Formula
    TColorMap Map = TColorMap::Viridis;
    bool AutoRange = true;  // the range of the values sampled; otherwise Low to High
    double Low = 0, High = 1;
    bool Shade = true;  // the light term over the colour; off: the colour alone
    TColor Front = FrontColor, Back = BackColor;

    static constexpr std::size_t MaxFormulaBytes = 1000;

    // A colour map colours the cells (and a colour bar can show it).
    bool Mapped() const { return By != TColorBy::Classic; }
    // Nothing but the classic colouring.
    bool Classic() const { return !Mapped() && Shade && Front == FrontColor && Back == BackColor; }
    friend bool operator==(const TColoring&, const TColoring&) = default;
};

// The value's name, as a colour bar shows it: "z", "r", "s" or "c(r,s)";
// empty for the classic colours.
std::string ColorValueName(const TColoring& Coloring);

// The colouring's settings as options and setup-file keys name them
// ("color-by", "colormap", "color-range", "shade", "front-color",
// "back-color"), each read from its text: classic, height, r, s or any
// other text as the formula c(r,s) (compiled when a run starts, which
// reports its faults); a map's name; auto or LO,HI with LO below HI; on or
// off; #RRGGBB or a CSS colour name. A text that is not such a value leaves
// the settings alone and gives the message to show. Text gives the
// setting's text back, as Set takes it.
struct TRenderSettings;
struct TColoringKey {
    std::string_view Name;
    std::optional<std::string> (*Set)(TRenderSettings&, std::string_view);
    std::string (*Text)(const TRenderSettings&);
};
inline constexpr std::size_t ColoringKeyCount = 6;
std::span<const TColoringKey, ColoringKeyCount> ColoringKeys();

// A colour as #RRGGBB (either case) or a CSS colour name (any case).
std::optional<TColor> ColorNamed(std::string_view Text);
// "#RRGGBB", upper case.
std::string ColorText(TColor Color);
