#include "Draw3D.h"

#include <cfenv>
#include <cmath>
#include <limits>
#include <stdexcept>

void TDraw3D::ClearView(std::uint8_t Red, std::uint8_t Green, std::uint8_t Blue) { Rows.Fill(Red, Green, Blue); }

// Each field is computed into a local and checked before it is stored, so a
// fault leaves the failing field and those after it as they were.
void TDraw3D::SetWindow(double X1, double X2, double Y1, double Y2) {
    const double scaleX = StoreDouble(static_cast<Extended>(Rows.Width()) / (static_cast<Extended>(X2) - X1));
    ScaleX = scaleX;
    const double scaleY = StoreDouble(static_cast<Extended>(Rows.Height()) / (static_cast<Extended>(Y2) - Y1));
    ScaleY = scaleY;
    const double shiftX = StoreDouble(-static_cast<Extended>(X1) * ScaleX);
    ShiftX = shiftX;
    const double shiftY = StoreDouble(static_cast<Extended>(Y2) * ScaleY);
    ShiftY = shiftY;
}

Extended TDraw3D::ColumnOf(double x) const { return static_cast<Extended>(ScaleX) * x + ShiftX; }

Extended TDraw3D::RowOf(double y) const { return static_cast<Extended>(ShiftY) - static_cast<Extended>(ScaleY) * y; }

std::int32_t TDraw3D::MapX(double x) const { return RoundToInt32(Checked(ColumnOf(x))); }

std::int32_t TDraw3D::MapY(double y) const { return RoundToInt32(Checked(RowOf(y))); }

namespace {

// The range RoundToInt32 takes: -2^31 - 0.5 rounds to even -2^31, 2^31 - 0.5 up, beyond.
bool FitsInt32(Extended x) { return x >= -2147483648.5L && x < 2147483647.5L; }

}  // namespace

bool TDraw3D::WindowToPixel(double U, double V, TPixelPoint& Q) const {
    // A product and a sum of finite doubles cannot fault in extended precision.
    const Extended column = ColumnOf(U), row = RowOf(V);
    if (!FitsInt32(column) || !FitsInt32(row)) return false;
    Q = {RoundToInt32(column), RoundToInt32(row)};
    return true;
}

bool TDraw3D::PixelPosition(TVector P, double& X, double& Y) const {
    TVector projected;
    double u, v;
    if (ProjectToPlaneFaults(P, projected) || PlaneCoordsFaults(projected, u, v)) return false;
    const Extended column = ColumnOf(u), row = RowOf(v);
    if (!FitsInt32(column) || !FitsInt32(row)) return false;
    X = static_cast<double>(column);
    Y = static_cast<double>(row);
    return true;
}
