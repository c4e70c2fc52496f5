// The colour of a cell: which side of it the eye sees, and the light term.
#pragma once

#include <array>

#include "PixelMemo.h"
#include "Sampling.h"

// Coefficients read from the panel for one run.
struct TLighting {
    double Light = 0;  // typed Light + 10: gain of the light term
    double Gloss = 0;  // typed Shine + 10: sharpness of the light term
    double Disp = 0;   // the ambient term
};

// A run's colouring with its range of values known: the colour a cell
// starts from before the light term. Without a colouring, the classic
// FrontColor and BackColor.
struct TCellColors {
    const TColoring* Coloring = nullptr;
    double Low = 0, High = 1;  // the values at the map's ends; equal: every value in the middle
    // Every cell the white of the background: the surface hides what lies
    // behind it, and its mesh lines alone show.
    bool White = false;
    TColor Base(const TQuad& Cell, bool Front) const;
    // Where Value falls in the map, 0 to 1 within the range.
    double Position(double Value) const;
    bool Shaded() const { return !Coloring || Coloring->Shade; }
};

// Chooses the cell's colour into View.ColorR/G/B: facing colour, light term.
void ShadeCell(TDraw3D& View, const TQuad& Cell, const TLighting& Lighting, const TCellColors& Colors = {});
// The colour ShadeCell chooses, leaving the view alone.
TColor CellColor(const TDraw3D& View, const TQuad& Cell, const TLighting& Lighting, const TCellColors& Colors = {});

// ShadeCell's light term for a lit cell, into Bytes red, green, blue:
// |LightCos| ^ (0.025 Gloss) * (0.02 Light) * b + Disp for each channel b of
// Base, in extended precision, clamped to a byte. It may leave fault flags
// raised (an overflowing power); ShadeCell clears them.
void LightTerm(double LightCos, TColor Base, const TLighting& Lighting, std::uint8_t Bytes[3]);

// Shades the cell and paints its two triangles, P0 P1 P2 and P2 P3 P0.
void PaintCell(TDraw3D& View, const TQuad& Cell, const TLighting& Lighting, const TCellColors& Colors = {});

// ShadeCell's colours for the cells of one run, with less of its costly
// arithmetic: which side faces the eye from the sign of the dot product
// alone, and the light term's bytes from the power in double precision,
// wherever a bound on the difference makes them certain; ShadeCell's own
// arithmetic everywhere else, and for any cell or lighting beyond the
// magnitudes the bounds are made for. The light and the eye must not change
// while a shader lives.
class TShader {
public:
    TShader(const TDraw3D& View, const TLighting& Lighting, const TCellColors& Colors = {});
    void Shade(TDraw3D& View, const TQuad& Cell) const;
    // The colour Shade gives, leaving the view alone: several threads may
    // ask at once.
    TColor Color(const TDraw3D& View, const TQuad& Cell) const;

    // How the light term's bytes of one lit cell came out, for the tests.
    enum class TLightPath { Double, Extended };
    TLightPath LightBytes(double LightCos, bool Front, std::uint8_t Bytes[3]) const;
    TLightPath LightBytes(double LightCos, TColor Base, std::uint8_t Bytes[3]) const;

private:
    TLighting Lighting;
    TCellColors Colors;
    bool Fast = false;         // the bounds hold for the light and the lighting
    double LengthL = 0;        // VecLength(LightDir), when Fast
    double Power = 0;          // 0.025 Gloss
    double Gain = 0;           // 0.02 Light
    std::uint8_t Unlit = 0;    // the grey of a cell the light does not reach
};

// Paints the cells of one run, in the order they are handed in, as PaintCell
// paints them, by View.PaintMethod: Marker calls PaintCell; Spans shades with
// a TShader, takes each corner's pixel from a memo of the run's corners and
// fills the triangles by spans while the picture holds no MarkerColor. The
// view's projection, window and light must not change while a painter lives.
// The pixel a point of a grid is projected to, for painting the cells of
// a compact grid (TSampledGrid): each point projected once beforehand.
struct TGridPixel {
    TPixelPoint Q;
    bool Mapped = false;  // whether the point could be projected (TDraw3D::CornerPixel)
};

class TCellPainter {
public:
    // Cells: how many cells the run paints, for sizing the memo (0 where
    // the cells come with their corners' pixels).
    TCellPainter(TDraw3D& View, const TLighting& Lighting, std::int32_t Cells, const TCellColors& Colors = {});
    void Paint(const TQuad& Cell);
    // Of 256: below it each cell is blended over what is there (BlendCell)
    // instead of painted, by either method.
    int Alpha = 256;
    // The cell whose corners P0..P3 have the pixels given: the same pixels
    // as Paint, without the memo.
    void Paint(const TQuad& Cell, const std::array<const TGridPixel*, 4>& Corners);
    // The same with the cell's colour found already (TShader::Color). It
    // leaves the view's ColorR, ColorG and ColorB alone, which threads
    // shading cells meanwhile read beside the eye and the light.
    void Fill(TColor Color, const std::array<const TGridPixel*, 4>& Corners);

private:
    void Blend(const TQuad& Cell);

    TDraw3D& View;
    TLighting Lighting;
    TCellColors Colors;
    TShader Shader;
    TPixelMemo Corners;
};
