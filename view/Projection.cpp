#include "Projection.h"

#include <cfenv>
#include <cmath>

#include "Draw3D.h"

namespace {

constexpr Extended Pi = 3.14159265358979323846264338327950288L;
constexpr Extended OneOver180 = 1.0L / 180;

// Degrees to radians: times pi, then times 1/180.
Extended Radians(Extended degrees) { return degrees * Pi * OneOver180; }

// The unit vector of the direction (a, b), angles in radians:
// (cos a cos b, sin a cos b, sin b).
TVector Direction(Extended a, Extended b) {
    const Extended cosB = CosX(b);
    return {StoreDouble(CosX(a) * cosB), StoreDouble(SinX(a) * cosB), StoreDouble(SinX(b))};
}

// Rounds x to a double into out and returns 0, or returns the fault flags
// raised on the way (cleared) and leaves out alone. x is formed from finite
// doubles by a few sums, products and one quotient, so a fault always shows
// as an infinity or a NaN: the status registers are read only then.
int StoreOrFaults(Extended x, double& out) {
    const double d = static_cast<double>(x);
    if (!std::isfinite(d)) [[unlikely]] {
        const int flags = RaisedFaults();
        ClearFaults();
        return flags ? flags : FE_INVALID;
    }
    out = d;
    return 0;
}

// The cosine between a and b without VecCos's guard against short vectors.
double CosUnguarded(TVector a, TVector b) {
    return StoreDouble(static_cast<Extended>(VecDot(a, b)) / VecLength(a) / VecLength(b));
}

// The sine of the angle whose cosine is c, sqrt(1 - c^2); a value a
// rounding below 0, as at the quarter angles, is taken as 0.
Extended SineFromCosine(double c) {
    const Extended square = 1.0L - static_cast<Extended>(c) * c;
    return square > 0 ? std::sqrt(square) : 0.0L;
}

struct TFrame {
    TVector Normal;
    std::array<double, 6> Matrix;  // u.x, v.x, u.y, v.y, u.z, v.z
};

// The frame built up from the first quadrant, for 0 < alpha <= 360 and
// 0 < beta <= 90. With a and b the angles after the quarter turns come off,
// n = (cos a cos b, sin a cos b, sin b) is the plane's normal and the
// picture's axes come out, up to rounding, as
//     u = (-sin a, cos a, 0),  v = (-cos a sin b, -sin a sin b, cos b).
// The construction reaches them through the intercepts ix, iy, iz of the
// tangent plane at n with the axes: c1 and c2 are the cosines of the angles
// at n between the edges to ix (iy) and to iz, c3 and c4 those at ix (iy)
// between the edges to the origin and to n. Then
//     m = (u.x, v.x, u.y, v.y, u.z, v.z)
//       = (-c3 sqrt(1 - c1^2), c3 c1, c4 sqrt(1 - c2^2), c4 c2, 0, cos b).
// A horizontal angle beyond the first quadrant turns u and v by the quarter
// turns taken off (or mirrors them for the fourth quadrant).
TFrame QuadrantFrame(double alpha, double beta) {
    // At most two quarter turns come off the horizontal angle.
    double reduced = alpha;
    int turns = 0;
    if (reduced > 90) {
        reduced -= 90;
        ++turns;
        if (reduced > 90) {
            reduced -= 90;
            ++turns;
        }
    }

    const double a = StoreDouble(Radians(reduced)), b = StoreDouble(Radians(beta));
    TFrame f;
    const TVector n = Direction(a, b);
    f.Normal = n;

    // Where the plane touching the unit sphere at n cuts the axes.
    const TVector ix{StoreDouble(1.0L / n.x), 0, 0};
    const TVector iy{0, StoreDouble(1.0L / n.y), 0};
    const TVector iz{0, 0, StoreDouble(1.0L / n.z)};
    const TVector o{};

    TVector p, q;
    VecSub(n, ix, p);
    VecSub(n, iz, q);
    const double c1 = CosUnguarded(p, q);
    VecSub(n, iy, p);
    const double c2 = CosUnguarded(p, q);
    VecSub(ix, o, p);
    VecSub(ix, n, q);
    const double c3 = CosUnguarded(p, q);
    VecSub(iy, o, p);
    VecSub(iy, n, q);
    const double c4 = CosUnguarded(p, q);

    auto& m = f.Matrix;
    m[0] = StoreDouble(-static_cast<Extended>(c3) * SineFromCosine(c1));
    m[1] = StoreDouble(static_cast<Extended>(c3) * c1);
    m[2] = StoreDouble(static_cast<Extended>(c4) * SineFromCosine(c2));
    m[3] = StoreDouble(static_cast<Extended>(c4) * c2);
    m[4] = 0;
    m[5] = StoreDouble(CosX(b));

    if (alpha > 90) {
        f.Normal = Direction(Radians(alpha), Radians(beta));
        if (alpha >= 270) {
            m[0] = -m[0];
            m[3] = -m[3];
        } else {
            for (int i = 0; i < turns; ++i) {  // a quarter turn about z
                const double ux = m[0], vx = m[1];
                m[0] = -m[2];
                m[2] = ux;
                m[1] = -m[3];
                m[3] = vx;
            }
        }
    }
    return f;
}

// The frame formed straight from the angles.
TFrame DirectFrame(double alpha, double beta) {
    const Extended a = Radians(alpha), b = Radians(beta);
    const Extended sinA = SinX(a), cosA = CosX(a), sinB = SinX(b), cosB = CosX(b);
    TFrame f;
    f.Normal = Direction(a, b);
    f.Matrix = {StoreDouble(-sinA), StoreDouble(-cosA * sinB), StoreDouble(cosA), StoreDouble(-sinA * sinB),
                0, StoreDouble(cosB)};
    return f;
}

}  // namespace

void VecSub(TVector P, TVector Q, TVector& R) {
    R = {StoreFinite(static_cast<Extended>(Q.x) - P.x), StoreFinite(static_cast<Extended>(Q.y) - P.y),
         StoreFinite(static_cast<Extended>(Q.z) - P.z)};
}

double VecDot(TVector P, TVector Q) {
    return StoreFinite(static_cast<Extended>(P.x) * Q.x + static_cast<Extended>(P.y) * Q.y +
                       static_cast<Extended>(P.z) * Q.z);
}

void VecCross(TVector P, TVector Q, TVector& R) {
    R = {StoreFinite(static_cast<Extended>(P.y) * Q.z - static_cast<Extended>(P.z) * Q.y),
         StoreFinite(static_cast<Extended>(P.z) * Q.x - static_cast<Extended>(P.x) * Q.z),
         StoreFinite(static_cast<Extended>(P.x) * Q.y - static_cast<Extended>(P.y) * Q.x)};
}

double VecLength(TVector P) {
    return StoreFinite(std::sqrt(static_cast<Extended>(P.x) * P.x + static_cast<Extended>(P.y) * P.y +
                                 static_cast<Extended>(P.z) * P.z));
}

double VecCos(TVector P, TVector Q) {
    const double lengthP = VecLength(P);
    if (lengthP < 1e-25L) return 0;
    const double lengthQ = VecLength(Q);
    if (lengthQ < 1e-25L) return 0;
    return StoreFinite(static_cast<Extended>(VecDot(P, Q)) / lengthP / lengthQ);
}

void TDraw3D::SetLightDirection(TVector& Light, double AlfaL, double BetaL) const {
    Light = Direction(Radians(AlfaL), Radians(BetaL));
}

void TDraw3D::SetProjection(TVector& Eye, double Alfa, double Beta, double D) {
    if (!std::isfinite(Alfa) || !std::isfinite(Beta) || !std::isfinite(D)) RaiseFault(FE_INVALID);

    // Whole turns bring the horizontal angle into 0 < alpha <= 360 (0 is 360);
    // the remainder is exact.
    double alpha = std::fmod(Alfa, 360.0);
    if (alpha <= 0) alpha += 360;

    const Extended a = Radians(alpha), b = Radians(Beta);
    const Extended cosB = CosX(b);
    const TVector eye{StoreDouble(D * CosX(a) * cosB), StoreDouble(D * SinX(a) * cosB), StoreDouble(D * SinX(b))};

    // The quadrant construction needs 0 < beta <= 90. Other vertical angles,
    // and angles so close to 0 that the construction's axis intercepts leave
    // the double range, take the frame straight from the angles: the same
    // frame up to rounding, without the construction's singularities.
    TFrame frame;
    if (Beta > 0 && Beta <= 90) {
        try {
            frame = QuadrantFrame(alpha, Beta);
        } catch (const FloatingPointError&) {
            frame = DirectFrame(alpha, Beta);
        }
    } else {
        frame = DirectFrame(alpha, Beta);
    }

    Eye = eye;
    PlaneNormal = frame.Normal;
    ProjMatrix = frame.Matrix;
}

int TDraw3D::ProjectToPlaneFaults(TVector P, TVector& X) const {
    const TVector C = Center, N = PlaneNormal;
    double k, t;
    if (const int f = StoreOrFaults(-static_cast<Extended>(N.x) * C.x - static_cast<Extended>(N.y) * C.y -
                                        static_cast<Extended>(N.z) * C.z,
                                    k))
        return f;
    const Extended dx = static_cast<Extended>(P.x) - C.x, dy = static_cast<Extended>(P.y) - C.y,
                   dz = static_cast<Extended>(P.z) - C.z;
    if (const int f = StoreOrFaults(k / (dx * N.x + dy * N.y + dz * N.z), t)) return f;
    TVector x;
    if (const int f = StoreOrFaults(dx * t + C.x, x.x)) return f;
    if (const int f = StoreOrFaults(dy * t + C.y, x.y)) return f;
    if (const int f = StoreOrFaults(dz * t + C.z, x.z)) return f;
    X = x;
    return 0;
}

int TDraw3D::PlaneCoordsFaults(TVector X, double& U, double& V) const {
    const auto& m = ProjMatrix;
    double u, v;
    if (const int f = StoreOrFaults(static_cast<Extended>(m[0]) * X.x + static_cast<Extended>(m[2]) * X.y +
                                        static_cast<Extended>(m[4]) * X.z,
                                    u))
        return f;
    if (const int f = StoreOrFaults(static_cast<Extended>(m[1]) * X.x + static_cast<Extended>(m[3]) * X.y +
                                        static_cast<Extended>(m[5]) * X.z,
                                    v))
        return f;
    U = u;
    V = v;
    return 0;
}

void TDraw3D::ProjectToPlane(TVector P, TVector& X) const {
    if (const int f = ProjectToPlaneFaults(P, X)) RaiseFault(f);
}

void TDraw3D::PlaneCoords(TVector X, double& U, double& V) const {
    if (const int f = PlaneCoordsFaults(X, U, V)) RaiseFault(f);
}

// A corner that cannot be projected (at the eye's height, 0/0 with the eye
// at the origin) or whose pixel lies beyond the 32-bit range leaves its
// triangle unpainted, as a triangle off the surface is; the run goes on.
void TDraw3D::DrawTriangle3D(TVector P1, TVector P2, TVector P3, std::uint8_t Red, std::uint8_t Green,
                             std::uint8_t Blue) {
    const TVector corners[3] = {P1, P2, P3};
    TVector projected[3];
    for (int i = 0; i < 3; ++i)
        if (ProjectToPlaneFaults(corners[i], projected[i])) return;
    double u[3], v[3];
    for (int i = 0; i < 3; ++i)
        if (PlaneCoordsFaults(projected[i], u[i], v[i])) return;
    TPixelPoint q[3];
    for (int i = 0; i < 3; ++i)
        if (!WindowToPixel(u[i], v[i], q[i])) return;
    FillTriangle(q[0], q[1], q[2], Red, Green, Blue);
}

bool TDraw3D::CornerPixel(TVector P, TPixelPoint& Q) const {
    // A corner that fails leaves no fault flag behind and changes nothing, so
    // projecting one corner at a time paints what DrawTriangle3D's three
    // steps, each over the three corners, paint.
    TVector projected;
    double u, v;
    return ProjectToPlaneFaults(P, projected) == 0 && PlaneCoordsFaults(projected, u, v) == 0 &&
           WindowToPixel(u, v, Q);
}
