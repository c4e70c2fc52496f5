// Sampling the surface on the grid of cells, and ordering the cells by their
// distance from the eye.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "Draw3D.h"

// One sampled cell: corners P0..P3 walk once around it; Depth is the squared
// distance from the eye to P0 alone, the sort key.
struct TQuad {
    TVector P0, P1, P2, P3;
    double Depth = 0;
};

inline constexpr std::int32_t QuadCapacity = 50001;
// Lives for the whole process and is refilled from index 0 by every run.
extern std::array<TQuad, QuadCapacity> QuadBuffer;

// dR and dS: 80 steps of r and 20 of s between the limits.
void SetSteps(TDraw3D& View);

// Samples the grid into QuadBuffer and returns the number of cells, or 0
// with the first evaluation message (or "Nepřípustné meze parametrů" when
// the steps cannot cover the limits within the buffer) in Message.
std::int32_t SampleSurface(TDraw3D& View, const TPostfixProgram& ProgramX, const TPostfixProgram& ProgramY,
                           const TPostfixProgram& ProgramZ, std::string& Message);

// Sorts QuadBuffer[Lo..Hi] in place by ascending Depth.
void SortQuads(std::int32_t Lo, std::int32_t Hi);
