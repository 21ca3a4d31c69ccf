// FFI::Misc#run_program called through a bare interpreter: the answer's two shapes, output
// bytes kept whole, and arguments refused before anything runs.
#include <gtest/gtest.h>

#include <mruby.h>
#include <mruby/compile.h>
#include <mruby/string.h>

#include <filesystem>
#include <string>

#include "script/bind_misc.h"
#include "script/bind_process.h"
#include "script/engine_context.h"

namespace fs = std::filesystem;

// Each test gets its own temporary working directory and an interpreter with FFI::Misc and the
// process bindings.
class BindProcessTest : public ::testing::Test
{
protected:
    EngineContext ctx{};
    fs::path dir;

    void SetUp() override
    {
        // mkdtemp fills in the X's in place, so the pattern must be a writable array.
        char pattern[] = "/tmp/tessaroven-bind-run-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        engine_context_attach(&ctx, mrb_open());
        ctx.ffi_module = mrb_define_module(ctx.mrb, "FFI");
        bind_misc(&ctx);
        bind_process(&ctx);
        // A global, so each separate eval load reaches the same object.
        eval("$misc = FFI::Misc.new");
    }
    void TearDown() override
    {
        mrb_close(ctx.mrb);
        fs::remove_all(dir);
    }
    // The inspect text of the result, or "raised: <class>".
    std::string eval(const std::string &code)
    {
        mrb_value v = mrb_load_string(ctx.mrb, code.c_str());
        if (ctx.mrb->exc) {
            // Only the class name is kept, so the refusals below are compared by class and not by
            // message.
            std::string name = mrb_obj_classname(ctx.mrb, mrb_obj_value(ctx.mrb->exc));
            ctx.mrb->exc = nullptr;
            return "raised: " + name;
        }
        mrb_value s = mrb_inspect(ctx.mrb, v);
        return std::string(RSTRING_PTR(s), (size_t)RSTRING_LEN(s));
    }
};

TEST_F(BindProcessTest, AnswersOutputAndStatusOrTheReasonItCouldNotStart)
{
    std::string d = dir.string();
    // Output keeps the NUL from printf, and pwd shows the second argument became the working
    // directory. Status 2 comes from exit 2. '$1' prints its argument as given, because the shell
    // does not interpret it a second time. A program that can't start answers [reason, nil]. An
    // empty list, a non-string argument, a NUL in an argument, or a bare string raises before
    // anything runs.
    struct Case
    {
        std::string code, answer;
    } cases[] = {
        { "$misc.run_program(['/bin/sh', '-c', 'printf \"a\\\\000b\"; pwd; exit 2'], '" + d + "')",
          "[\"a\\x00b" + d + "\\n\", 2]" },
        { "$misc.run_program(['/bin/sh', '-c', 'echo \"$1\"', 'x', '$(id) `id` \"'], nil)",
          "[\"$(id) `id` \\\"\\n\", 0]" },
        { "$misc.run_program(['" + d + "/missing'], nil)",
          "[\"can't run " + d + "/missing: No such file or directory\", nil]" },
        { "$misc.run_program([], nil)", "raised: ArgumentError" },
        { "$misc.run_program(['/bin/echo', 1], nil)", "raised: TypeError" },
        { "$misc.run_program(['/bin/echo', \"a\\0b\"], nil)", "raised: ArgumentError" },
        { "$misc.run_program('/bin/echo', nil)", "raised: TypeError" },
    };
    for (const Case &c : cases) {
        EXPECT_EQ(eval(c.code), c.answer) << c.code;
    }
    EXPECT_EQ(eval("$misc.log_flush"), "nil"); // no log configured: nothing to hand over
}
