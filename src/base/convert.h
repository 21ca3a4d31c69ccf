// convert.h - checked numeric narrowing. A C cast of a double that is NaN or outside the
// target's range is undefined behaviour; every conversion of script numbers goes through here.
#pragma once

#include <cfloat>
#include <cmath>
#include <cstdint>

// Truncates toward zero; NaN and values outside the 32-bit range give INT32_MIN.
inline int32_t convert_double_to_int32(double d)
{
    if (!(d > -2147483649.0 && d < 2147483648.0)) {
        return INT32_MIN;
    }
    return (int32_t)d;
}

// Truncates toward zero; NaN gives 0 and values outside the range saturate.
inline int32_t convert_double_to_int32_saturate(double d)
{
    if (std::isnan(d)) {
        return 0;
    }
    if (d <= -2147483648.0) {
        return INT32_MIN;
    }
    if (d >= 2147483647.0) {
        return INT32_MAX;
    }
    return (int32_t)d;
}

// Rounds to single precision; values beyond the float range become infinities, NaN stays NaN.
inline float convert_double_to_float(double d)
{
    if (d > (double)FLT_MAX) {
        return INFINITY;
    }
    if (d < -(double)FLT_MAX) {
        return -INFINITY;
    }
    return (float)d;
}

// The low 32 bits of a 64-bit integer, as two's complement.
inline int32_t convert_int64_low32(int64_t v)
{
    return (int32_t)(uint32_t)(uint64_t)v;
}
