// Tick values for an axis: "nice" steps of 1, 2 or 5 times a power of ten,
// and their labels in a clean number format.
#pragma once

#include <string>
#include <vector>

struct TTicks {
    std::vector<double> Values;  // ascending; empty for a range that is not finite
    double Step = 0;             // 0 for a single value
    // The range the ticks span, from the first to the last: the given range
    // widened to whole steps, so that an axis ends on a labelled tick.
    double Low = 0, High = 0;
    // How the labels are written: m × 10^Exponent (Exponent 0: plainly),
    // with Decimals digits after the point of m at most.
    int Exponent = 0;
    int Decimals = 0;
};

// The ticks for values from Low to High (either order). Aim 0 takes the
// finest step that gives at most 8 ticks, which always gives 4 or more;
// another Aim takes the step whose number of ticks comes closest to it.
// A range too narrow for its magnitude (below a 10^-12 part) is a single
// value, one tick.
TTicks NiceTicks(double Low, double High, int Aim = 0);

// The label of one of the ticks: no trailing zeros, a true minus sign
// (U+2212), and 2.5×10⁶ for values of a million and more or below a
// thousandth, with one power of ten along the whole axis.
std::string TickLabel(double Value, const TTicks& Ticks);
