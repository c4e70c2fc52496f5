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
