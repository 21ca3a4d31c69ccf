// math_narrow.h - the one narrowing of script numbers to the single-precision floats the math
// and geometry functions compute in. A C++ cast of a double beyond the float range is
// undefined, so those values become infinities here explicitly; NaN stays NaN.
#pragma once

#include <cfloat>
#include <cmath>

inline float math_narrow_float(double d)
{
    if (d > (double)FLT_MAX) {
        return INFINITY;
    }
    if (d < -(double)FLT_MAX) {
        return -INFINITY;
    }
    return (float)d;
}
