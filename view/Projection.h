// Vector arithmetic of model space: right-handed, z up.
#pragma once

struct TVector {
    double x = 0, y = 0, z = 0;
    friend bool operator==(const TVector&, const TVector&) = default;
};

// Sums and products in extended precision, results stored as doubles.
// Operands are taken by value, so a result may alias an operand.
void VecSub(TVector P, TVector Q, TVector& R);    // R = Q - P
double VecDot(TVector P, TVector Q);
void VecCross(TVector P, TVector Q, TVector& R);  // R = P x Q
double VecLength(TVector P);
double VecCos(TVector P, TVector Q);              // 0 when either length < 1e-25
