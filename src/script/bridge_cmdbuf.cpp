// bridge_cmdbuf.cpp - encodes interpreter values as CommandBuffer items, with every
// float-to-integer narrowing checked (a plain cast of NaN or a huge value is undefined).
#include "script/bridge_cmdbuf.h"

#include <mruby/string.h>

#include "base/convert.h"

int cmdbuf_write_value_int(CommandBuffer *buf, mrb_value value)
{
    return cmdbuf_write_int(buf, value_to_int32_or(value, 0));
}

int cmdbuf_write_value_int_or(CommandBuffer *buf, mrb_value value, int32_t fallback)
{
    return cmdbuf_write_int(buf, value_to_int32_or(value, fallback));
}

int cmdbuf_write_value_float(CommandBuffer *buf, mrb_value value)
{
    return cmdbuf_write_float(buf, value_to_float_or(value, 0.0f));
}

int cmdbuf_write_value_string(CommandBuffer *buf, mrb_value string)
{
    if (!mrb_string_p(string)) {
        return cmdbuf_write_bytes(buf, nullptr, 0);
    }
    mrb_int len = RSTRING_LEN(string);
    if (len > INT32_MAX) {
        if (buf) {
            buf->failed = 1;
        }
        return 0;
    }
    return cmdbuf_write_bytes(buf, RSTRING_PTR(string), (uint32_t)len);
}
