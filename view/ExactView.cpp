// TDraw3D's exact-depth painting: the projection of a corner into the
// homogeneous coordinates the depth rasteriser clips and fills.
#include <cmath>

#include "Draw3D.h"

void TDraw3D::BeginExact(int SamplesPerSide) { Exact.Begin(Rows, SamplesPerSide, {255, 255, 255}); }

// With the eye at d N, u and v the picture's axes and w the distance of P
// in front of the eye along the line of sight, P's window coordinates are
// (u.P, v.P) d / (d - N.P) (the classic projection, written as one
// quotient); w = d - N.P for an eye on the normal's side, N.P - d for one on
// the other. The pixel mapping and the K x K sample grid (sample centres at
// K (x + 1/2) - 1/2 for a pixel coordinate x) are folded in, so the
// division by W comes last, after clipping. Extended precision keeps every
// product of the model's doubles finite.
TClipVertex TDraw3D::ClipVertexOf(TVector P, int K) const {
    const auto& m = ProjMatrix;
    const Extended d = CenterDist, D = std::fabs(d);
    const Extended u = static_cast<Extended>(m[0]) * P.x + static_cast<Extended>(m[2]) * P.y +
                       static_cast<Extended>(m[4]) * P.z;
    const Extended v = static_cast<Extended>(m[1]) * P.x + static_cast<Extended>(m[3]) * P.y +
                       static_cast<Extended>(m[5]) * P.z;
    const Extended height = static_cast<Extended>(PlaneNormal.x) * P.x + static_cast<Extended>(PlaneNormal.y) * P.y +
                            static_cast<Extended>(PlaneNormal.z) * P.z;
    const Extended w = d > 0 ? d - height : height - d;
    const Extended k = K, centre = (k - 1) / 2;
    return {k * (ScaleX * u * D + ShiftX * w) + centre * w, k * (ShiftY * w - ScaleY * v * D) + centre * w, w};
}

// A cell's corner made ready for the rasteriser. Most corners lie in front
// of the eye well inside the picture: those are projected in doubles, which
// hold every product there; the rest in extended precision. A corner always
// takes the same way, so the cells that share it agree on it.
TPreparedCorner TDraw3D::ExactCorner(const TVector& P, long double Near, const TSampleGeometry& Geometry) const {
    const auto& m = ProjMatrix;
    const double d = CenterDist, D = std::fabs(d);
    const double u = m[0] * P.x + m[2] * P.y + m[4] * P.z;
    const double v = m[1] * P.x + m[3] * P.y + m[5] * P.z;
    const double height = PlaneNormal.x * P.x + PlaneNormal.y * P.y + PlaneNormal.z * P.z;
    const double w = d > 0 ? d - height : height - d;
    const int K = Geometry.SamplesPerSide();
    const double k = K, centre = (k - 1) / 2;
    const double X = k * (ScaleX * u * D + ShiftX * w) + centre * w, Y = k * (ShiftY * w - ScaleY * v * D) + centre * w;
    TPreparedCorner corner;
    if (Geometry.PrepareInDoubles(X, Y, w, static_cast<double>(Near), corner)) return corner;
    return Geometry.Prepare(ClipVertexOf(P, K), Near);
}

Extended TDraw3D::ExactNear() const { return std::fabs(static_cast<Extended>(CenterDist)) / 1000; }

void TDraw3D::DrawCellExact(const TVector& P0, const TVector& P1, const TVector& P2, const TVector& P3,
                            std::uint8_t Red, std::uint8_t Green, std::uint8_t Blue) {
    // An eye at the origin has no direction to look in.
    if (CenterDist == 0) return;
    const Extended Near = ExactNear();
    const TSampleGeometry& grid = Exact.Geometry();
    const TPreparedCorner c0 = ExactCorner(P0, Near, grid), c1 = ExactCorner(P1, Near, grid),
                          c2 = ExactCorner(P2, Near, grid), c3 = ExactCorner(P3, Near, grid);
    const TColor color{Red, Green, Blue};
    Exact.DrawTriangle(c0, c1, c2, Near, color);
    Exact.DrawTriangle(c2, c3, c0, Near, color);
    // A corner far beyond the double range overflows on its way to the
    // rasteriser, which then takes the extended way: the flag it leaves is
    // no fault of the run.
    if (RaisedFaults()) [[unlikely]]
        ClearFaults();
}

int TDraw3D::NearPart(TVector P1, TVector P2, TVector P3, double (&X)[4], double (&Y)[4]) const {
    if (CenterDist == 0) return 0;
    const Extended Near = ExactNear();
    // One sample a pixel: the sample grid is the picture's pixels.
    const TClipVertex corners[3] = {ClipVertexOf(P1, 1), ClipVertexOf(P2, 1), ClipVertexOf(P3, 1)};
    TClipVertex part[4];
    const int count = ClipPolygon({0, 0, 1, -Near}, corners, 3, part);
    if (count < 3) return 0;
    for (int i = 0; i < count; ++i) {
        X[i] = static_cast<double>(part[i].X / part[i].W);
        Y[i] = static_cast<double>(part[i].Y / part[i].W);
        // Beyond the double range only for coordinates near its end.
        if (!std::isfinite(X[i]) || !std::isfinite(Y[i])) return 0;
    }
    return count;
}
