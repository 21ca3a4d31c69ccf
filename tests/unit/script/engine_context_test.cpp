// What each interpreter's context keeps of its own. A frame's draw-command buffers belong to the
// context they were handed to: FFI::Draw's methods write into their own interpreter's frame,
// top-level commands written during the passes follow that frame's passes, and nothing is
// written once the frame is handed over. The bindings' class handles and the symbols their
// records hold are each interpreter's: bound in two interpreters, each one's methods answer with
// its own, and each reads sprite Hashes by its own Symbols.
#include <gtest/gtest.h>

#include <mruby.h>
#include <mruby/compile.h>
#include <mruby/string.h>
#include <mruby/variable.h>

#include <cstring>
#include <string>

#include "base/cmdbuf.h"
#include "render/draw_stream.h"
#include "script/bind_cptr.h"
#include "script/bind_draw.h"
#include "script/bind_geometry.h"
#include "script/bind_outputs_array.h"
#include "script/engine_context.h"

class EngineFrameTest : public ::testing::Test
{
protected:
    EngineContext first{}, second{};
    CommandBuffer *expected = nullptr;
    void SetUp() override
    {
        ASSERT_TRUE(cmdbuf_pool_init());
        for (EngineContext *ctx : { &first, &second }) {
            engine_context_attach(ctx, mrb_open());
            ctx->ffi_module = mrb_define_module(ctx->mrb, "FFI");
            bind_draw(ctx);
        }
        expected = cmdbuf_acquire();
    }
    void TearDown() override
    {
        cmdbuf_release(expected);
        mrb_close(first.mrb);
        mrb_close(second.mrb);
        cmdbuf_pool_shutdown();
    }
    // A solid (a drawing command) and a grid (a top-level command), as a script writes them.
    static void draw(EngineContext *ctx)
    {
        mrb_load_string(ctx->mrb, "d = FFI::Draw.new; d.draw_solid(1, 2, 3, 4, 5, 6, 7, 255); d.set_grid(8, 9, -1)");
        ASSERT_EQ(ctx->mrb->exc, nullptr);
    }
    static std::string bytes(const CommandBuffer *buf)
    {
        return std::string((const char *)buf->data, (size_t)buf->len);
    }
};

TEST_F(EngineFrameTest, EachInterpreterDrawsIntoItsOwnFrame)
{
    CommandBuffer *frame1 = cmdbuf_acquire(), *frame2 = cmdbuf_acquire(), *passes1 = cmdbuf_acquire();
    ASSERT_TRUE(frame1 && frame2 && passes1 && expected);
    engine_frame_draw_into(&first, frame1);
    engine_frame_draw_into(&second, frame2);

    draw(&second);
    draw_write_rect(expected, DRAW_OP_SOLID, 1, 2, 3, 4, 5, 6, 7, 255, DRAW_BLEND_ALPHA);
    draw_write_set_origin(expected, 8, 9, -1);
    EXPECT_EQ(bytes(frame2), bytes(expected));
    EXPECT_EQ(frame1->len, 0u) << "the other interpreter's frame is untouched";

    // While the first frame's passes are written, its grid waits and follows them; the second
    // frame still takes both commands at once.
    engine_passes_begin(&first, passes1);
    draw(&first);
    draw(&second);
    EXPECT_EQ(bytes(frame2), bytes(expected) + bytes(expected));
    engine_passes_end(&first, passes1);
    EXPECT_EQ(bytes(passes1), bytes(expected)) << "the solid inside the pass, the grid after it";
    EXPECT_EQ(frame1->len, 0u);

    engine_frame_draw_into(&first, nullptr);
    uint64_t len2 = frame2->len;
    draw(&first);
    EXPECT_EQ(engine_draw_cmdbuf(&first), nullptr) << "handed over: nothing is written";
    EXPECT_EQ(frame1->len, 0u);
    EXPECT_EQ(frame2->len, len2);
    for (CommandBuffer *b : { frame1, frame2, passes1 }) {
        cmdbuf_release(b);
    }
}

// The second interpreter interns the drawing symbols last, and the first has interned names of
// its own before, so the first's keys are other numbers: a table kept once for the process
// would read the first one's Hashes by the second one's keys and miss them.
TEST_F(EngineFrameTest, EachInterpreterReadsSpriteHashesByItsOwnSymbols)
{
    for (int i = 0; i < 64; i++) {
        mrb_intern_str(first.mrb, mrb_format(first.mrb, "first_only_%d", i));
    }
    draw_intern_symbols(&first);
    draw_intern_symbols(&second);
    DrawSpriteFields f = draw_sprite_defaults();
    f.x = 3;
    f.y = 4;
    f.w = 5;
    f.h = 6;
    f.r = 7;
    f.source_w = 8;
    f.angle_anchor_x = 0.25f;
    f.flip_horizontally = 1;
    f.blend = 2;
    draw_write_sprite(expected, "a.png", 5, &f);
    for (EngineContext *ctx : { &first, &second }) {
        CommandBuffer *frame = cmdbuf_acquire();
        ASSERT_NE(frame, nullptr);
        engine_frame_draw_into(ctx, frame);
        mrb_load_string(ctx->mrb, "FFI::Draw.new.draw_sprite_hash({ x: 3, y: 4, w: 5, h: 6, r: 7, source_w: 8,"
                                  " angle_anchor_x: 0.25, flip_horizontally: true, blendmode_enum: 2,"
                                  " path: 'a.png' })");
        EXPECT_EQ(ctx->mrb->exc, nullptr);
        EXPECT_EQ(bytes(frame), bytes(expected)) << (ctx == &first ? "first" : "second");
        engine_frame_draw_into(ctx, nullptr);
        cmdbuf_release(frame);
    }
}

static std::string answer(mrb_state *mrb, const char *code)
{
    mrb_value v = mrb_load_string(mrb, code);
    if (mrb->exc) {
        v = mrb_obj_value(mrb->exc);
        mrb->exc = nullptr;
    }
    mrb_value text = mrb_inspect(mrb, v);
    return std::string(RSTRING_PTR(text), (size_t)RSTRING_LEN(text));
}

// The second interpreter is bound last, and the first has interned names of its own before, so
// its symbols for the same names differ: a handle or symbol kept once for the process would be
// the second's when the first's methods run.
TEST(BindingRecords, EachInterpreterWrapsAndReadsWithItsOwnHandles)
{
    EngineContext first{}, second{};
    for (EngineContext *ctx : { &first, &second }) {
        engine_context_attach(ctx, mrb_open());
        if (ctx == &first) {
            for (int i = 0; i < 64; i++) {
                mrb_intern_str(ctx->mrb, mrb_format(ctx->mrb, "first_only_%d", i));
            }
        }
        mrb_load_string(ctx->mrb, "module Vyr; module Geometry; end; class OutputsArray < Array; end; end;"
                                  "class ValueType; end");
        ctx->ffi_module = mrb_define_module(ctx->mrb, "FFI");
        bind_cptr(ctx);
        bind_geometry(ctx);
        bind_outputs_array(ctx);
    }
    int source = 0;
    cptr_registry_track(CPTR_AUDIO_SOURCE, &source);
    mrb_gv_set(first.mrb, mrb_intern_lit(first.mrb, "$wrapped"), cptr_wrap(first.mrb, CPTR_AUDIO_SOURCE, &source));
    struct Case { const char *code, *answer; } cases[] = {
        { "$wrapped.class.equal?(FFI::CPtr)", "true" },
        { "Vyr::Geometry.find_intersect_rect_quad_tree({x: 0, y: 0, w: 1, h: 1},"
          " {bounding_box: {x: 0, y: 0, w: 9, h: 9}, rects: [{x: 0, y: 0, w: 2, h: 2, id: 7}]})[:id]", "7" },
        { "Vyr::OutputsArray.new.add_dwim(ValueType.new).length", "0" }, // a bare value is dropped
    };
    for (const Case &c : cases) {
        EXPECT_EQ(answer(first.mrb, c.code), c.answer) << c.code;
    }
    mrb_close(second.mrb);
    EXPECT_EQ(answer(first.mrb, "$wrapped.dup.class.equal?(FFI::CPtr)"), "true") << "after the other one is closed";
    EXPECT_EQ(cptr_resolve(first.mrb, mrb_gv_get(first.mrb, mrb_intern_lit(first.mrb, "$wrapped")), CPTR_AUDIO_SOURCE),
              &source);
    cptr_registry_untrack(&source);
    mrb_close(first.mrb);
}
