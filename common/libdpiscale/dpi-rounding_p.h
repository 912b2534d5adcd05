#pragma once
// The one rounding rule of scaled values: halves go towards positive infinity (4.5 -> 5,
// -4.5 -> -4), as Qt 5's qRound; written out so that it never follows a later Qt's rule.

namespace tvc::dpi {

inline int roundHalfUp(double value)
{
    if (value >= 0.0)
        return int(value + 0.5);
    const int t = int(value - 1);
    return int(value - double(t) + 0.5) + t;
}

} // namespace tvc::dpi
