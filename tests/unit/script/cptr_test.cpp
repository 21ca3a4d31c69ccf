// FFI::CPtr: a pointer is honoured only while its record is live under the same kind.
#include <gtest/gtest.h>

#include <mruby.h>
#include <mruby/compile.h>
#include <mruby/variable.h>

#include "script/bind_cptr.h"
#include "script/engine_context.h"

// Each test gets a fresh interpreter whose FFI module carries the CPtr bindings; TearDown closes
// it again.
class CPtrTest : public ::testing::Test
{
protected:
    mrb_state *mrb = nullptr;
    EngineContext ctx = {};
    void SetUp() override
    {
        engine_context_attach(&ctx, mrb_open());
        mrb = ctx.mrb;
        ctx.ffi_module = mrb_define_module(mrb, "FFI");
        bind_cptr(&ctx);
    }
    void TearDown() override { mrb_close(mrb); }
    // Hands one value to the script through the global $arg, runs the code and fails the test if
    // it raised; the pending exception is not cleared.
    mrb_value eval(const char *code, mrb_value arg)
    {
        mrb_gv_set(mrb, mrb_intern_cstr(mrb, "$arg"), arg);
        mrb_value v = mrb_load_string(mrb, code);
        EXPECT_EQ(mrb->exc, nullptr) << code;
        return v;
    }
};

TEST_F(CPtrTest, ResolvesOnlyLiveRecordsOfTheSameKind)
{
    int source = 0, request = 0;
    cptr_registry_track(CPTR_AUDIO_SOURCE, &source);
    cptr_registry_track(CPTR_HTTP_REQUEST, &request);
    mrb_value s = cptr_wrap(mrb, CPTR_AUDIO_SOURCE, &source);
    EXPECT_EQ(cptr_resolve(mrb, s, CPTR_AUDIO_SOURCE), &source);
    // Resolving checks the kind as well as liveness, so a live record asked for under another kind
    // gives null.
    EXPECT_EQ(cptr_resolve(mrb, s, CPTR_HTTP_REQUEST), nullptr) << "wrong kind";
    EXPECT_TRUE(mrb_nil_p(cptr_wrap(mrb, CPTR_HTTP_REQUEST, &source))) << "not tracked under that kind";

    mrb_value copy = eval("$arg.dup", s);
    EXPECT_EQ(cptr_resolve(mrb, copy, CPTR_AUDIO_SOURCE), nullptr) << "a copy holds nothing";
    EXPECT_EQ(cptr_resolve(mrb, eval("FFI::CPtr.new", mrb_nil_value()), CPTR_AUDIO_SOURCE), nullptr);
    EXPECT_EQ(cptr_resolve(mrb, mrb_fixnum_value(12345), CPTR_AUDIO_SOURCE), nullptr);

    // Untracking ends the record, and re-tracking the same address makes a new record with a new
    // serial. The earlier wrapper stays dead, and only a value wrapped afterwards resolves.
    cptr_registry_untrack(&source);
    EXPECT_EQ(cptr_resolve(mrb, s, CPTR_AUDIO_SOURCE), nullptr) << "record died";
    cptr_registry_track(CPTR_AUDIO_SOURCE, &source); // a new record at the same address
    EXPECT_EQ(cptr_resolve(mrb, s, CPTR_AUDIO_SOURCE), nullptr) << "old serial";
    EXPECT_EQ(cptr_resolve(mrb, cptr_wrap(mrb, CPTR_AUDIO_SOURCE, &source), CPTR_AUDIO_SOURCE), &source);
    // Both records are ended so no stack address stays registered after the test returns.
    cptr_registry_untrack(&source);
    cptr_registry_untrack(&request);
}
