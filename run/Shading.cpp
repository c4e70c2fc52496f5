#include "Shading.h"

#include <cmath>
#include <limits>

namespace {

std::uint8_t ClampChannel(Extended v) {
    // The integer part clamped to a byte; values between are stored as a
    // double first, as the light term is.
    if (!(v > 0)) return 0;
    if (v > 255) return 255;
    return static_cast<std::uint8_t>(static_cast<double>(v));
}

// A colour other than the classic ones never takes MarkerColor, which
// the painter keeps for its outlines: the grey next to it instead.
TColor OffMarker(TColor c) {
    return IsMarkerColor(c.R, c.G, c.B) ? TColor{MarkerColor.R - 1, MarkerColor.G - 1, MarkerColor.B - 1} : c;
}

}  // namespace

TColor TCellColors::Base(const TQuad& Cell, bool Front) const {
    if (!Coloring) return Front ? FrontColor : BackColor;
    if (!Coloring->Mapped()) return Front ? Coloring->Front : Coloring->Back;
    return MapColor(Coloring->Map, Position(Cell.Value));
}

double TCellColors::Position(double Value) const {
    if (!(Low < High)) return 0.5;
    // In extended precision no difference of doubles overflows.
    return static_cast<double>((static_cast<Extended>(Value) - Low) / (static_cast<Extended>(High) - Low));
}

void LightTerm(double LightCos, TColor Base, const TLighting& Lighting, std::uint8_t Bytes[3]) {
    // |LightCos| ^ (0.025 Gloss) * (0.02 Light) * b + Disp in this order.
    // Clamped, the colour cannot fault: an overflowing power with no gain
    // (0 * inf) contributes nothing.
    const Extended power = std::exp(std::log(std::fabs(static_cast<Extended>(LightCos))) * (0.025L * Lighting.Gloss));
    const Extended gain = 0.02L * Lighting.Light;
    auto channel = [&](std::uint8_t b) {
        Extended term = power * gain * b;
        if (std::isnan(term)) term = 0;
        return ClampChannel(term + Lighting.Disp);
    };
    Bytes[0] = channel(Base.R);
    Bytes[1] = channel(Base.G);
    Bytes[2] = channel(Base.B);
}

TColor CellColor(const TDraw3D& View, const TQuad& Cell, const TLighting& Lighting, const TCellColors& Colors) {
    if (Colors.White) [[unlikely]]
        return {255, 255, 255};
    TVector E1, E2, N, V;
    VecSub(Cell.P1, Cell.P2, E1);
    VecSub(Cell.P1, Cell.P0, E2);
    VecCross(E1, E2, N);
    VecSub(Cell.P1, View.Center, V);
    const double FacingCos = VecCos(V, N);
    const bool front = FacingCos > 0;
    const TColor base = Colors.Base(Cell, front);
    if (!Colors.Shaded()) return OffMarker(base);
    const double LightCos = VecCos(N, View.LightDir);
    const bool lit = front ? LightCos > 0 : LightCos < 0;

    if (!lit) {
        const std::uint8_t grey = ClampChannel(Lighting.Disp);
        return Colors.Coloring ? OffMarker({grey, grey, grey}) : TColor{grey, grey, grey};
    }
    std::uint8_t bytes[3];
    LightTerm(LightCos, base, Lighting, bytes);
    if (RaisedFaults()) [[unlikely]]
        ClearFaults();
    const TColor shaded{bytes[0], bytes[1], bytes[2]};
    return Colors.Coloring ? OffMarker(shaded) : shaded;
}

void ShadeCell(TDraw3D& View, const TQuad& Cell, const TLighting& Lighting, const TCellColors& Colors) {
    const TColor c = CellColor(View, Cell, Lighting, Colors);
    View.ColorR = c.R;
    View.ColorG = c.G;
    View.ColorB = c.B;
}

void PaintCell(TDraw3D& View, const TQuad& Cell, const TLighting& Lighting, const TCellColors& Colors) {
    ShadeCell(View, Cell, Lighting, Colors);
    View.DrawTriangle3D(Cell.P0, Cell.P1, Cell.P2, View.ColorR, View.ColorG, View.ColorB);
    View.DrawTriangle3D(Cell.P2, Cell.P3, Cell.P0, View.ColorR, View.ColorG, View.ColorB);
}

// ------------------------------------------------------------ TShader

namespace {

// Below this magnitude in every component, a vector's squares, dot products
// and length stay far inside the double range: none of them faults, so none
// throws, and the order they are formed in does not matter. A NaN fails it.
constexpr double Moderate = 1e100;
bool IsModerate(const TVector& P) {
    return std::fabs(P.x) < Moderate && std::fabs(P.y) < Moderate && std::fabs(P.z) < Moderate;
}

// VecCos(V, N) > 0, for moderate V and N with VecLength(N) = LengthN not
// below 1e-25, without VecCos's square root of V and its two divisions
// where their outcome is certain.
bool Faces(const TVector& V, const TVector& N, double LengthN) {
    // VecLength(V) < 1e-25 exactly when V's sum of squares is below 1e-50;
    // formed in double it differs from the extended one by a few units in
    // the last place, far inside the margin of 1e-9.
    const double squares = V.x * V.x + V.y * V.y + V.z * V.z;
    constexpr double Floor = 1e-50;
    if (squares < Floor * (1 - 1e-9)) return false;  // VecCos gives 0
    if (squares > Floor * (1 + 1e-9)) {
        // Both lengths pass VecCos's test; its quotient has the sign of the
        // dot product unless it is so small that it rounds to 0. It cannot
        // be: VecLength(V) <= (squares + 1) / 2, so the quotient is at least
        // 1e-280 when the dot product is at least 1e-280 LengthN (squares + 1).
        const double dot = VecDot(V, N);
        if (dot <= 0) return false;
        if (dot >= 1e-280 * LengthN * (squares + 1)) return true;
    }
    return VecCos(V, N) > 0;
}

}  // namespace

TShader::TShader(const TDraw3D& View, const TLighting& Lighting, const TCellColors& Colors)
    : Lighting(Lighting), Colors(Colors), Power(0.025 * Lighting.Gloss), Gain(0.02 * Lighting.Light),
      Unlit(ClampChannel(Lighting.Disp)) {
    // The light term's bounds hold for a power that is positive and not
    // huge, and a gain and an ambient term of no more than a million.
    Fast = IsModerate(View.LightDir) && Power > 0 && Power <= 1e6 && std::fabs(Gain) <= 1e6 &&
           std::fabs(Lighting.Disp) <= 1e6;
    if (Fast) LengthL = VecLength(View.LightDir);
}

TShader::TLightPath TShader::LightBytes(double LightCos, bool Front, std::uint8_t Bytes[3]) const {
    return LightBytes(LightCos, Front ? FrontColor : BackColor, Bytes);
}

TShader::TLightPath TShader::LightBytes(double LightCos, TColor base, std::uint8_t Bytes[3]) const {
    if (Fast) {
        // The power in double. Against ShadeCell's extended one: log, the
        // product and exp in double differ from the exact values by at most
        // |arg| 2^-50 + 2^-52 in all, expl and logl by far less; rel bounds
        // that with a margin of 16. The gain in double differs by 2^-51 at
        // most, each product and sum by a unit in its last place; the
        // absolute terms cover a power below the double range, and 2^-30
        // the rounding of the extended sum to the double that is truncated.
        const double arg = std::log(std::fabs(LightCos)) * Power;
        const double power = std::exp(arg);
        const double rel = (std::fabs(arg) + 1) * 0x1p-46 + 0x1p-46;
        const double channels[3] = {static_cast<double>(base.R), static_cast<double>(base.G),
                                    static_cast<double>(base.B)};
        bool certain = true;
        for (int i = 0; i < 3 && certain; ++i) {
            const double term = power * Gain * channels[i];
            const double v = term + Lighting.Disp;
            const double err =
                std::fabs(term) * rel + std::fabs(Gain) * channels[i] * 1e-290 + std::fabs(v) * 0x1p-50 + 0x1p-30;
            // lo and hi bound the extended sum and so its double, which
            // ClampChannel truncates; the exact term has the sign of the
            // gain, so the sum lies on that side of Disp.
            double lo = v - err, hi = v + err;
            if (Lighting.Light >= 0 && lo < Lighting.Disp) lo = Lighting.Disp;
            if (Lighting.Light <= 0 && hi > Lighting.Disp) hi = Lighting.Disp;
            if (hi < 1) {
                Bytes[i] = 0;  // not above 0, or truncated to 0
            } else if (lo >= 255) {
                Bytes[i] = 255;  // above 255, or 255 itself
            } else if (lo >= 0 && static_cast<int>(lo) == static_cast<int>(hi)) {
                Bytes[i] = static_cast<std::uint8_t>(static_cast<int>(lo));
            } else {
                certain = false;
            }
        }
        if (certain) return TLightPath::Double;
    }
    LightTerm(LightCos, base, Lighting, Bytes);
    return TLightPath::Extended;
}

TColor TShader::Color(const TDraw3D& View, const TQuad& Cell) const {
    if (!Fast || Colors.White) return CellColor(View, Cell, Lighting, Colors);
    TVector E1, E2, N, V;
    VecSub(Cell.P1, Cell.P2, E1);
    VecSub(Cell.P1, Cell.P0, E2);
    VecCross(E1, E2, N);
    VecSub(Cell.P1, View.Center, V);
    if (!IsModerate(N) || !IsModerate(V)) [[unlikely]]
        return CellColor(View, Cell, Lighting, Colors);

    // ShadeCell's two cosines share VecLength(N); the light's length is the
    // run's. With the vectors moderate nothing here faults.
    const double lengthN = VecLength(N);
    bool front = false;
    double LightCos = 0;
    if (!(lengthN < 1e-25L)) {
        front = Faces(V, N, lengthN);
        if (!(LengthL < 1e-25L))
            LightCos = StoreFinite(static_cast<Extended>(VecDot(N, View.LightDir)) / lengthN / LengthL);
    }
    if (!Colors.Shaded()) return OffMarker(Colors.Base(Cell, front));
    const bool lit = front ? LightCos > 0 : LightCos < 0;
    if (!lit) return Colors.Coloring ? OffMarker({Unlit, Unlit, Unlit}) : TColor{Unlit, Unlit, Unlit};
    std::uint8_t bytes[3];
    LightBytes(LightCos, Colors.Base(Cell, front), bytes);
    if (RaisedFaults()) [[unlikely]]
        ClearFaults();
    const TColor c{bytes[0], bytes[1], bytes[2]};
    return Colors.Coloring ? OffMarker(c) : c;
}

void TShader::Shade(TDraw3D& View, const TQuad& Cell) const {
    const TColor c = Color(View, Cell);
    View.ColorR = c.R;
    View.ColorG = c.G;
    View.ColorB = c.B;
}

// --------------------------------------------------------- TCellPainter

namespace {

// The distinct corners of a grid of cells are about as many as its cells,
// plus a column and a row.
std::size_t ExpectedCorners(const TDraw3D& View, std::int32_t Cells) {
    if (View.PaintMethod == TPaintMethod::Marker || Cells <= 0) return 0;
    return static_cast<std::size_t>(Cells) + static_cast<std::size_t>(Cells) / 8 + 64;
}

}  // namespace

TCellPainter::TCellPainter(TDraw3D& View, const TLighting& Lighting, std::int32_t Cells, const TCellColors& Colors)
    : View(View), Lighting(Lighting), Colors(Colors), Shader(View, Lighting, Colors),
      Corners(ExpectedCorners(View, Cells)) {}

void TCellPainter::Paint(const TQuad& Cell) {
    if (Alpha < 256) [[unlikely]]
        return Blend(Cell);
    if (View.PaintMethod == TPaintMethod::Marker) return PaintCell(View, Cell, Lighting, Colors);
    Shader.Shade(View, Cell);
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

void TCellPainter::Blend(const TQuad& Cell) {
    const TColor c = Shader.Color(View, Cell);
    double x[4], y[4];
    bool known[4];
    const TVector* corners[4] = {&Cell.P0, &Cell.P1, &Cell.P2, &Cell.P3};
    for (int k = 0; k < 4; ++k) known[k] = View.PixelPosition(*corners[k], x[k], y[k]);
    BlendCell(View.Pixels(), x, y, known, c, Alpha);
}

void TCellPainter::Paint(const TQuad& Cell, const std::array<const TGridPixel*, 4>& Corners) {
    if (Alpha < 256) [[unlikely]]
        return Blend(Cell);
    if (View.PaintMethod == TPaintMethod::Marker) return PaintCell(View, Cell, Lighting, Colors);
    Shader.Shade(View, Cell);
    Fill({View.ColorR, View.ColorG, View.ColorB}, Corners);
}

void TCellPainter::Fill(TColor Color, const std::array<const TGridPixel*, 4>& Corners) {
    const TGridPixel &q0 = *Corners[0], &q1 = *Corners[1], &q2 = *Corners[2], &q3 = *Corners[3];
    if (q0.Mapped && q1.Mapped && q2.Mapped) View.FillTriangle(q0.Q, q1.Q, q2.Q, Color.R, Color.G, Color.B);
    if (q2.Mapped && q3.Mapped && q0.Mapped) View.FillTriangle(q2.Q, q3.Q, q0.Q, Color.R, Color.G, Color.B);
}
