// math_narrow.h - the one narrowing of script numbers to the single-precision floats the math
// and geometry functions compute in. A C++ cast of a double beyond the float range is
// undefined, so those values are mapped here explicitly, as IEEE round-to-nearest would:
// up to half a step above the largest float they round down to it, from there on they are
// infinities. NaN stays NaN.
#pragma once

#include <cfloat>
#include <cmath>

// FLT_MAX plus half its last step: the first double that rounds to infinity.
constexpr double MATH_FLOAT_OVERFLOW = 0x1.ffffffp+127;

inline float math_narrow_float(double d)
{
    if (d >= MATH_FLOAT_OVERFLOW) {
        return INFINITY;
    }
    if (d <= -MATH_FLOAT_OVERFLOW) {
        return -INFINITY;
    }
    if (d > (double)FLT_MAX) {
        return FLT_MAX;
    }
    if (d < -(double)FLT_MAX) {
        return -FLT_MAX;
    }
    return (float)d;
}
