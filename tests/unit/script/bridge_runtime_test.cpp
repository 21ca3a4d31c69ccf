// The $cvars mirror: every registered cvar appears as a VYRCvar with its name, description and
// type name; a script that replaces $cvars with something else stops the mirror quietly. The
// runtime library's load and the runtime object's creation, and the binding records each
// context keeps of its own.
#include <gtest/gtest.h>

#include <mruby.h>
#include <mruby/compile.h>
#include <mruby/string.h>

#include <string>
#include <unistd.h>

#include "base/cvar.h"
#include "base/log.h"
#include "script/bind_matrix.h"
#include "script/bridge_output_walk.h"
#include "script/bridge_runtime.h"
#include "script/bridge_tessar.h"
#include "script/engine_context.h"

class CvarMirrorTest : public ::testing::Test
{
protected:
    EngineContext ctx{};
    void SetUp() override
    {
        ASSERT_TRUE(log_init());
        engine_context_attach(&ctx, mrb_open());
        ASSERT_EQ(tessar_load_library(ctx.mrb), 0) << SDL_GetError();
        eval("$cvars = {}");
    }
    void TearDown() override
    {
        cvar_shutdown();
        mrb_close(ctx.mrb);
        log_shutdown();
    }
    std::string eval(const std::string &code)
    {
        mrb_value v = mrb_load_string(ctx.mrb, code.c_str());
        EXPECT_EQ(ctx.mrb->exc, nullptr) << code;
        ctx.mrb->exc = nullptr;
        mrb_value s = mrb_inspect(ctx.mrb, v);
        return std::string(RSTRING_PTR(s), (size_t)RSTRING_LEN(s));
    }
};

TEST_F(CvarMirrorTest, RegistrationsAppearInCvarsNewestFirstOnInstall)
{
    int32_t older = 0;
    ASSERT_EQ(cvar_create_int("engine.older", "an engine cvar", &older, 3), 1);
    ASSERT_EQ(cvar_create("engine.newer", CVAR_STRING, "a text", nullptr, "x"), 1);
    cvar_set_registration_hook(cvar_mirror_update, &ctx);
    EXPECT_EQ(eval("$cvars.keys"), "[\"engine.newer\", \"engine.older\"]") << "replayed newest first";
    EXPECT_EQ(eval("c = $cvars['engine.older']; [c.class, c.name, c.description, c.type]"),
              "[Vyr::Cvar, \"engine.older\", \"an engine cvar\", \"int\"]");

    ASSERT_EQ(cvar_create("my.cvar", CVAR_INT, "a game cvar", nullptr, "1"), 1);
    EXPECT_EQ(eval("$cvars['my.cvar'].type"), "\"int\"");
    std::string first = eval("$cvars['my.cvar'].object_id");
    ASSERT_EQ(cvar_create("my.cvar", CVAR_BOOL, "again", nullptr, "true"), 1);
    EXPECT_NE(eval("$cvars['my.cvar'].object_id"), first) << "a second registration replaces the entry";
    EXPECT_EQ(eval("$cvars['my.cvar'].type"), "\"bool\"");

    eval("$cvars = []");
    EXPECT_EQ(cvar_create("after.array", CVAR_INT, "", nullptr, "1"), 1) << "no error with a non-Hash $cvars";
    EXPECT_EQ(eval("$cvars"), "[]");
    cvar_set_registration_hook(nullptr, nullptr);
}

TEST(RuntimeLibrary, AFileThatRaisesIsReportedWithItsNameAndText)
{
    mrb_state *mrb = mrb_open();
    mrb_load_string(mrb, "Vyr = 5"); // the first file that opens `module Vyr` can then only raise
    EXPECT_EQ(tessar_load_library(mrb), -1);
    std::string error = SDL_GetError();
    EXPECT_EQ(error.rfind("tessar/docs/readme_docs.rb: ", 0), 0u) << error;
    EXPECT_NE(error.find("not a module"), std::string::npos) << error;
    EXPECT_EQ(mrb->exc, nullptr) << "the exception is cleared, nothing aborts";
    mrb_close(mrb);
}

// The runtime object can't be made: the exception's inspect text goes to stdout (sent to stderr
// here, where the death test looks) and the run ends with status -1, whichever call raised.
static void create_runtime_from(const char *runtime_class)
{
    dup2(STDERR_FILENO, STDOUT_FILENO);
    log_init();
    EngineContext ctx{};
    engine_context_attach(&ctx, mrb_open());
    mrb_load_string(ctx.mrb, runtime_class);
    char exe[] = "tessaroven";
    char *argv[] = { exe };
    engine_set_args(&ctx, 1, argv);
    runtime_create(&ctx, 1, argv, 1280, 720, true);
}

TEST(RuntimeCreate, AnExceptionWhileMakingTheRuntimeEndsTheRunWithItsText)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(create_runtime_from("class VYRRuntime; def initialize(*a); raise 'no runtime here'; end; end"),
                ::testing::ExitedWithCode(255), "no runtime here");
    EXPECT_EXIT(create_runtime_from("class VYRRuntime; def initialize(*a); end; def ffi_draw; raise 'no draw here'; end; end"),
                ::testing::ExitedWithCode(255), "no draw here");
    EXPECT_EXIT(create_runtime_from(""), ::testing::ExitedWithCode(255), "uninitialized constant VYRRuntime");
}

// Each interpreter's bindings read the classes of their own context: the vectors made in one
// interpreter keep its Vec2 after another interpreter, bound later, is closed.
TEST(BindingRecords, EachContextKeepsItsOwnClasses)
{
    EngineContext first{}, second{};
    engine_context_attach(&first, mrb_open());
    engine_context_attach(&second, mrb_open());
    for (EngineContext *ctx : { &second, &first }) {
        ASSERT_EQ(tessar_load_library(ctx->mrb), 0) << SDL_GetError();
        bind_matrix(ctx);
    }
    MatrixClasses *classes = engine_classes<MatrixClasses>(&second);
    EXPECT_EQ(classes->vec2, mrb_class_get(second.mrb, "Vec2"));
    EXPECT_EQ(classes->mat4, mrb_class_get(second.mrb, "Mat4"));
    EXPECT_NE(classes->vec2, engine_classes<MatrixClasses>(&first)->vec2);
    EXPECT_EQ(engine_classes<EntityClasses>(&second)->open_entity, nullptr) << "another record's slot is untouched";
    mrb_close(first.mrb);

    mrb_value same = mrb_load_string(second.mrb, "v = MatrixFunctions.vec2(1, 2); [v.class == Vec2, v.x + v.y]");
    ASSERT_EQ(second.mrb->exc, nullptr);
    mrb_value text = mrb_inspect(second.mrb, same);
    EXPECT_EQ(std::string(RSTRING_PTR(text), (size_t)RSTRING_LEN(text)), "[true, 3]");
    mrb_close(second.mrb);
}
