// A mesh for printing: the wall it is thickened into, and whether a warning
// of its printability report refuses it. Off by default: a mesh is the
// sampled surface as it always was.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

// Which side of the surface the wall is on: both (half the thickness each
// side), out (along the normal) or in (against it).
enum class TThicken { Both, Out, In };

struct TPrintSettings {
    double Thickness = 0;  // the wall, millimetres of the mesh as written; 0: no wall
    TThicken Thicken = TThicken::Both;
    bool Strict = false;   // a warning of the printability report writes nothing

    friend bool operator==(const TPrintSettings&, const TPrintSettings&) = default;
};

// The thinnest wall that prints: two perimeters of a 0.4 mm nozzle.
inline constexpr double ThinnestWall = 0.8;

// The settings as options and setup-file keys name them ("thickness",
// "thicken", "strict"), each read from its text as typed after its option
// or in a setup file: a number of millimetres above 0 (at most 1000) or
// "off"; "both", "out" or "in"; "on" or "off". A text that is not such a
// value leaves the settings alone and gives the message to show. Text
// gives the setting's text back, as Set takes it.
struct TRenderSettings;
struct TPrintKey {
    std::string_view Name;
    bool Flag;  // on or off: an option without a value
    std::optional<std::string> (*Set)(TRenderSettings&, std::string_view);
    std::string (*Text)(const TRenderSettings&);
};
inline constexpr std::size_t PrintKeyCount = 3;
std::span<const TPrintKey, PrintKeyCount> PrintKeys();

// "both", "out" or "in".
std::string_view ThickenText(TThicken Thicken);
