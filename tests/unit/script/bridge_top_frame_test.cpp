// bridge_forget_top_frame: what a file run at the interpreter's top level leaves behind, as
// the runtime library's files are loaded one after another at start-up.
#include <mruby.h>
#include <mruby/compile.h>
#include <mruby/string.h>

#include <gtest/gtest.h>

#include <string>

#include "script/bridge.h"

// A block made at the top level keeps the file's variables; the next top-level load reuses
// the bottom frame's registers and a deep call moves the stack, so a block whose variables
// stayed on the stack answers what is there now (or reads freed memory).
TEST(BridgeTopFrame, ABlockMadeAtTheTopLevelKeepsItsVariablesAcrossLaterLoads)
{
    mrb_state *mrb = mrb_open();
    ASSERT_NE(mrb, nullptr);
    mrb_load_string(mrb, "def keep(&b); $kept = b; end; held = 'held'; keep { held }");
    ASSERT_EQ(mrb->exc, nullptr);
    bridge_forget_top_frame(mrb);
    mrb_load_string(mrb, "a = 'x'; b = 'y'; c = 'z'\n"
                         "def deep(n, *pad); n == 0 ? 0 : 1 + deep(n - 1, 1, 2, 3, 4, 5, 6, 7, 8); end; deep(400)");
    ASSERT_EQ(mrb->exc, nullptr);
    bridge_forget_top_frame(mrb);
    mrb_full_gc(mrb);
    mrb_value v = mrb_load_string(mrb, "$kept.call");
    ASSERT_EQ(mrb->exc, nullptr);
    ASSERT_TRUE(mrb_string_p(v));
    EXPECT_EQ(std::string(RSTRING_PTR(v), (size_t)RSTRING_LEN(v)), "held");
    mrb_close(mrb);
}
