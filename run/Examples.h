// Example surfaces: classic parametric surfaces written in the formula
// language, each with the window that frames it in a 500 x 500 picture.
// Plain C++, shared by the window program and vorlane-render.
#pragma once

#include <span>
#include <string_view>

#include "Fields.h"

struct TExample {
    const char* Name;   // lower-case ASCII, as typed after --example
    const char* Title;  // for menus and listings, UTF-8
    const char *X, *Y, *Z;          // the formulas x(r,s), y(r,s), z(r,s)
    const char *R1, *R2, *S1, *S2;  // the parameter limits
    const char *X1, *X2, *Y1, *Y2;  // the window, Y2 given, not derived
    const char* Beta = nullptr;     // vertical view angle where the panel's does not show the shape
};

// Every example, the panel's own torus first.
std::span<const TExample> Examples();

// The example of that name, or nothing.
const TExample* FindExample(std::string_view Name);

// Writes the example's formulas, limits, window and, where it has one, its
// vertical view angle into the texts; the other view fields, the distance and
// the lighting keep what the texts already hold.
void ApplyExample(const TExample& Example, PanelTexts& Texts);
