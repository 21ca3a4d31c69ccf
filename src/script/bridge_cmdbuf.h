// bridge_cmdbuf.h - writers that encode interpreter values as CommandBuffer items.
// Any thread that owns both the buffer and the interpreter (in practice the simulation thread).
#pragma once

#include <mruby.h>

#include "base/cmdbuf.h"

// nil, false, true, Symbols and other objects give 0; an Integer its low 32 bits; a Float its
// value truncated toward zero (NaN and values outside the 32-bit range give INT32_MIN).
int cmdbuf_write_value_int(CommandBuffer *buf, mrb_value value);
// As cmdbuf_write_value_int, but every non-numeric value gives the caller's default.
int cmdbuf_write_value_int_or(CommandBuffer *buf, mrb_value value, int32_t fallback);
// Integers to the nearest float, Floats rounded to single precision, anything else 0.0.
int cmdbuf_write_value_float(CommandBuffer *buf, mrb_value value);
// A String's bytes (embedded NULs kept); any non-String value writes the null string.
int cmdbuf_write_value_string(CommandBuffer *buf, mrb_value string);

// The conversions the writers use, for readers of script values elsewhere in the engine.
int32_t value_to_int32_or(mrb_value value, int32_t fallback);
float value_to_float_or(mrb_value value, float fallback);
