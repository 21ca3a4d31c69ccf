// bridge_cmdbuf.h - writers that encode interpreter values as CommandBuffer items.
// Any thread that owns both the buffer and the interpreter (in practice the simulation thread).
#pragma once

#include <mruby.h>

#include "base/cmdbuf.h"
#include "base/convert.h"

// nil, false, true, Symbols and other objects give 0; an Integer its low 32 bits; a Float its
// value truncated toward zero (NaN and values outside the 32-bit range give INT32_MIN).
int cmdbuf_write_value_int(CommandBuffer *buf, mrb_value value);
// As cmdbuf_write_value_int, but every non-numeric value gives the caller's default.
int cmdbuf_write_value_int_or(CommandBuffer *buf, mrb_value value, int32_t fallback);
// Integers to the nearest float, Floats rounded to single precision, anything else 0.0.
int cmdbuf_write_value_float(CommandBuffer *buf, mrb_value value);
// A String's bytes (embedded NULs kept); any non-String value writes the null string.
int cmdbuf_write_value_string(CommandBuffer *buf, mrb_value string);

// The conversions the writers use, for readers of script values elsewhere in the engine
// (inline: the sprite encoder runs them for every attribute of every sprite).
inline int32_t value_to_int32_or(mrb_value value, int32_t fallback)
{
    if (mrb_integer_p(value)) {
        return convert_int64_low32(mrb_integer(value));
    }
    if (mrb_float_p(value)) {
        return convert_double_to_int32(mrb_float(value));
    }
    return fallback;
}

inline float value_to_float_or(mrb_value value, float fallback)
{
    if (mrb_integer_p(value)) {
        return (float)mrb_integer(value);
    }
    if (mrb_float_p(value)) {
        return convert_double_to_float(mrb_float(value));
    }
    return fallback;
}
