// The colour of a cell: which side of it the eye sees, and the light term.
#pragma once

#include "PixelMemo.h"
#include "Sampling.h"

// Colours, red, green, blue.
inline constexpr TColor FrontColor{143, 235, 255};  // light blue: the normal faces the eye
inline constexpr TColor BackColor{255, 188, 112};   // light orange: every other cell

// Coefficients read from the panel for one run.
struct TLighting {
    double Light = 0;  // typed Light + 10: gain of the light term
    double Gloss = 0;  // typed Shine + 10: sharpness of the light term
    double Disp = 0;   // the ambient term
};

// Chooses the cell's colour into View.ColorR/G/B: facing colour, light term.
void ShadeCell(TDraw3D& View, const TQuad& Cell, const TLighting& Lighting);

// Shades the cell and paints its two triangles, P0 P1 P2 and P2 P3 P0.
void PaintCell(TDraw3D& View, const TQuad& Cell, const TLighting& Lighting);

// Paints the cells of one run, in the order they are handed in, as PaintCell
// paints them, by View.PaintMethod: Marker calls PaintCell; Spans takes each
// corner's pixel from a memo of the run's corners and fills the triangles
// by spans while the picture holds no MarkerColor. The view's projection,
// window and light must not change while a painter lives.
class TCellPainter {
public:
    // Cells: how many cells the run paints, for sizing the memo.
    TCellPainter(TDraw3D& View, const TLighting& Lighting, std::int32_t Cells);
    void Paint(const TQuad& Cell);

private:
    TDraw3D& View;
    TLighting Lighting;
    TPixelMemo Corners;
};
