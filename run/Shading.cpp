#include "Shading.h"

#include <cmath>

namespace {

std::uint8_t ClampChannel(Extended v) {
    // The integer part clamped to a byte; values between are stored as a
    // double first, as the light term is.
    if (!(v > 0)) return 0;
    if (v > 255) return 255;
    return static_cast<std::uint8_t>(static_cast<double>(v));
}

}  // namespace

void ShadeCell(TDraw3D& View, const TQuad& Cell, const TLighting& Lighting) {
    TVector E1, E2, N, V;
    VecSub(Cell.P1, Cell.P2, E1);
    VecSub(Cell.P1, Cell.P0, E2);
    VecCross(E1, E2, N);
    VecSub(Cell.P1, View.Center, V);
    const double FacingCos = VecCos(V, N);
    const bool front = FacingCos > 0;
    const TColor base = front ? FrontColor : BackColor;
    const double LightCos = VecCos(N, View.LightDir);
    const bool lit = front ? LightCos > 0 : LightCos < 0;

    if (!lit) {
        const std::uint8_t grey = ClampChannel(Lighting.Disp);
        View.ColorR = View.ColorG = View.ColorB = grey;
        return;
    }
    // |LightCos| ^ (0.025 Gloss) * (0.02 Light) * b + Disp in this order.
    // Clamped, the colour cannot fault: an overflowing power with no gain
    // (0 * inf) contributes nothing, and the flags it leaves are cleared.
    const Extended power = std::exp(std::log(std::fabs(static_cast<Extended>(LightCos))) * (0.025L * Lighting.Gloss));
    const Extended gain = 0.02L * Lighting.Light;
    auto channel = [&](std::uint8_t b) {
        Extended term = power * gain * b;
        if (std::isnan(term)) term = 0;
        return ClampChannel(term + Lighting.Disp);
    };
    View.ColorR = channel(base.R);
    View.ColorG = channel(base.G);
    View.ColorB = channel(base.B);
    if (RaisedFaults()) [[unlikely]]
        ClearFaults();
}

void PaintCell(TDraw3D& View, const TQuad& Cell, const TLighting& Lighting) {
    ShadeCell(View, Cell, Lighting);
    View.DrawTriangle3D(Cell.P0, Cell.P1, Cell.P2, View.ColorR, View.ColorG, View.ColorB);
    View.DrawTriangle3D(Cell.P2, Cell.P3, Cell.P0, View.ColorR, View.ColorG, View.ColorB);
}

namespace {

// The distinct corners of a grid of cells are about as many as its cells,
// plus a column and a row.
std::size_t ExpectedCorners(const TDraw3D& View, std::int32_t Cells) {
    if (View.PaintMethod == TPaintMethod::Marker || Cells <= 0) return 0;
    return static_cast<std::size_t>(Cells) + static_cast<std::size_t>(Cells) / 8 + 64;
}

}  // namespace

TCellPainter::TCellPainter(TDraw3D& View, const TLighting& Lighting, std::int32_t Cells)
    : View(View), Lighting(Lighting), Corners(ExpectedCorners(View, Cells)) {}

void TCellPainter::Paint(const TQuad& Cell) {
    if (View.PaintMethod == TPaintMethod::Marker) return PaintCell(View, Cell, Lighting);
    ShadeCell(View, Cell, Lighting);
    // DrawTriangle3D's triangles P0 P1 P2 and P2 P3 P0: each painted when
    // its three corners have pixels.
    TPixelPoint q[4];
    const bool ok0 = Corners.Pixel(View, Cell.P0, q[0]);
    const bool ok1 = Corners.Pixel(View, Cell.P1, q[1]);
    const bool ok2 = Corners.Pixel(View, Cell.P2, q[2]);
    const bool ok3 = Corners.Pixel(View, Cell.P3, q[3]);
    if (ok0 && ok1 && ok2) View.FillTriangle(q[0], q[1], q[2], View.ColorR, View.ColorG, View.ColorB);
    if (ok2 && ok3 && ok0) View.FillTriangle(q[2], q[3], q[0], View.ColorR, View.ColorG, View.ColorB);
}
