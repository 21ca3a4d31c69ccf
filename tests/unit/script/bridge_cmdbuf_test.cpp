// The writers that encode interpreter values, over a table of script values.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <mruby.h>
#include <mruby/string.h>

#include "script/bridge_cmdbuf.h"

// The pool must exist before a buffer is acquired, and the buffer is released before the pool
// shuts down.
class ValueWriterTest : public ::testing::Test
{
protected:
    mrb_state *mrb = nullptr;
    CommandBuffer *buf = nullptr;
    void SetUp() override
    {
        ASSERT_TRUE(cmdbuf_pool_init());
        mrb = mrb_open();
        buf = cmdbuf_acquire();
    }
    void TearDown() override
    {
        cmdbuf_release(buf);
        cmdbuf_pool_shutdown();
        mrb_close(mrb);
    }
};

TEST_F(ValueWriterTest, IntFloatAndDefaultForms)
{
    // Integers keep their low 32 bits: 2^32+5 gives 5 and 2^40 gives 0. Floats cut toward zero:
    // -1.5 gives -1. Out of range gives INT32_MIN, except 2147483647.9, which gives INT32_MAX. Any
    // non-number gives 0, or the given default of 255. As a float, 2^40 stays exact and 1e300
    // becomes infinity.
    struct Case { const char *what; mrb_value v; int32_t as_int; int32_t as_int_or_255; float as_float; } cases[] = {
        { "nil", mrb_nil_value(), 0, 255, 0.0f },
        { "true", mrb_true_value(), 0, 255, 0.0f },
        { "false", mrb_false_value(), 0, 255, 0.0f },
        { "2^40", mrb_int_value(mrb, (mrb_int)1 << 40), 0, 0, 1099511627776.0f },
        { "2^32+5", mrb_int_value(mrb, ((mrb_int)1 << 32) + 5), 5, 5, 4294967301.0f },
        { "-1", mrb_int_value(mrb, -1), -1, -1, -1.0f },
        { "-1.5", mrb_float_value(mrb, -1.5), -1, -1, -1.5f },
        { "0.5", mrb_float_value(mrb, 0.5), 0, 0, 0.5f },
        { "1e20", mrb_float_value(mrb, 1e20), INT32_MIN, INT32_MIN, 1e20f },
        { "-3e9", mrb_float_value(mrb, -3e9), INT32_MIN, INT32_MIN, -3e9f },
        { "2147483647.9", mrb_float_value(mrb, 2147483647.9), INT32_MAX, INT32_MAX, 2147483648.0f },
        { "1e300", mrb_float_value(mrb, 1e300), INT32_MIN, INT32_MIN, INFINITY },
        { "symbol", mrb_symbol_value(mrb_intern_cstr(mrb, "a")), 0, 255, 0.0f },
        { "string", mrb_str_new_cstr(mrb, "12"), 0, 255, 0.0f },
    };
    // The three values are read back in the order they were written, so each read matches one
    // writer.
    for (const Case &c : cases) {
        cmdbuf_write_value_int(buf, c.v);
        cmdbuf_write_value_int_or(buf, c.v, 255);
        cmdbuf_write_value_float(buf, c.v);
        EXPECT_EQ(cmdbuf_read_int(buf), c.as_int) << c.what;
        EXPECT_EQ(cmdbuf_read_int(buf), c.as_int_or_255) << c.what;
        EXPECT_EQ(cmdbuf_read_float(buf), c.as_float) << c.what;
    }
    // NaN is written as INT32_MIN for the integer form and kept as NaN for the float form.
    cmdbuf_write_value_int(buf, mrb_float_value(mrb, NAN));
    cmdbuf_write_value_float(buf, mrb_float_value(mrb, NAN));
    EXPECT_EQ(cmdbuf_read_int(buf), INT32_MIN);
    EXPECT_TRUE(std::isnan(cmdbuf_read_float(buf)));
    // No conversion above marked the buffer as failed.
    EXPECT_FALSE(buf->failed);
}

TEST_F(ValueWriterTest, StringsKeepEmbeddedNulsAndNonStringsAreNull)
{
    // The nil and the integer are written as null strings, which read back as nullptr.
    cmdbuf_write_value_string(buf, mrb_str_new(mrb, "a\0b", 3));
    cmdbuf_write_value_string(buf, mrb_nil_value());
    cmdbuf_write_value_string(buf, mrb_int_value(mrb, 3));
    uint32_t n = 0;
    const char *s = cmdbuf_read_bytes(buf, &n);
    ASSERT_EQ(n, 3u);
    // Comparing four bytes also checks that a NUL follows the three stored bytes.
    EXPECT_EQ(0, memcmp(s, "a\0b", 4));
    EXPECT_EQ(cmdbuf_read_bytes(buf, &n), nullptr);
    EXPECT_EQ(cmdbuf_read_bytes(buf, &n), nullptr);
}
