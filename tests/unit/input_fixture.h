// input_fixture.h - an engine context whose runtime object is a small Ruby recorder (every
// method it is sent is noted with its arguments), an offscreen render context for the event
// queue and the sizes, SDL's joystick and game-controller subsystems for virtual devices,
// and helpers that build event batches by hand or from SDL's own queue.
#pragma once

#include <SDL.h>
#include <gtest/gtest.h>
#include <mruby.h>
#include <mruby/compile.h>
#include <mruby/string.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "base/cmdbuf.h"
#include "input/controller.h"
#include "render/render_context.h"
#include "script/bridge_controller.h"
#include "script/bridge_events.h"
#include "script/engine_context.h"
#include "unit/log_capture.h"

class InputTest : public ::testing::Test
{
protected:
    EngineContext ctx = {};
    SDL_Surface *surface = nullptr;
    RenderContext *render = nullptr;
    std::vector<SDL_JoystickID> virtual_ids;

    static constexpr uint32_t GAME_WINDOW = 7;

    void SetUp() override
    {
        SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
        ASSERT_EQ(SDL_Init(SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
        ASSERT_TRUE(cmdbuf_pool_init());
        ASSERT_TRUE(log_init());
        surface = SDL_CreateRGBSurfaceWithFormat(0, 64, 64, 32, SDL_PIXELFORMAT_ABGR8888);
        ASSERT_NE(surface, nullptr);
        SDL_Renderer *renderer = SDL_CreateSoftwareRenderer(surface);
        ASSERT_NE(renderer, nullptr) << SDL_GetError();
        RenderSettings settings = {};
        render = render_context_create_offscreen(renderer, 1, &settings);
        ASSERT_NE(render, nullptr) << SDL_GetError();
        render->window_id = GAME_WINDOW;
        open_recorder(&ctx);
        ASSERT_FALSE(HasFatalFailure());
        controller_config_ui = 0;
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        log_drain();
    }

    void TearDown() override
    {
        controller_close_all();
        events_forget(&ctx);
        for (SDL_JoystickID id : virtual_ids) {
            int index = controller_device_index_of(id);
            if (index >= 0) {
                SDL_JoystickDetachVirtual(index);
            }
        }
        mrb_close(ctx.mrb);
        render_context_destroy(render);
        SDL_FreeSurface(surface);
        cmdbuf_pool_shutdown();
        log_shutdown();
        SDL_Quit();
    }

    // Opens c's interpreter with a recorder ($rec) as its runtime object.
    static void open_recorder(EngineContext *c)
    {
        engine_context_attach(c, mrb_open());
        ASSERT_NE(c->mrb, nullptr);
        // Explicit methods: mruby 3.1 hands a method_missing called from C the wrong arguments.
        c->runtime = mrb_load_string(c->mrb, "class Recorder\n"
                                             "  attr_reader :calls\n"
                                             "  def initialize; @calls = []; end\n"
                                             "  %w[key_down_raw key_up_raw textinput mouse_move_relative mouse_move\n"
                                             "     mouse_button_pressed mouse_button_up mouse_wheel\n"
                                             "     window_mouse_focus_changed window_keyboard_focus_changed\n"
                                             "     rawjoystick_axis rawjoystick_hat rawjoystick_button rawjoystick_connected\n"
                                             "     rawjoystick_disconnected finger_down finger_move finger_up\n"
                                             "     controller_key_down controller_key_held controller_key_up].each do |n|\n"
                                             "    define_method(n) { |*args| @calls << [n.to_sym, *args]; nil }\n"
                                             "  end\n"
                                             "  %w[one two three four].each do |w|\n"
                                             "    [\"controller_#{w}_connected\", \"controller_#{w}_disconnected\"].each do |n|\n"
                                             "      define_method(n) { @calls << [n.to_sym]; nil }\n"
                                             "    end\n"
                                             "  end\n"
                                             "end\n"
                                             "$rec = Recorder.new");
        ASSERT_EQ(c->mrb->exc, nullptr);
    }

    mrb_value ruby(const char *code)
    {
        mrb_value v = mrb_load_string(ctx.mrb, code);
        if (ctx.mrb->exc) {
            mrb_value exc = mrb_obj_value(ctx.mrb->exc);
            ctx.mrb->exc = nullptr;
            ADD_FAILURE() << code << " raised " << mrb_str_to_cstr(ctx.mrb, mrb_inspect(ctx.mrb, exc));
        }
        return v;
    }

    // The calls the runtime object received since the last look, as Ruby inspects them;
    // without the raw joysticks' axis, hat and button calls unless raw_input.
    std::string calls(bool raw_input = true)
    {
        mrb_value v = ruby(raw_input ? "c = $rec.calls.inspect; $rec.calls.clear; c"
                                     : "raw = [:rawjoystick_axis, :rawjoystick_hat, :rawjoystick_button]\n"
                                       "c = $rec.calls.reject { |x| raw.include?(x[0]) }.inspect\n"
                                       "$rec.calls.clear; c");
        return mrb_string_p(v) ? std::string(RSTRING_PTR(v), RSTRING_LEN(v)) : "";
    }

    // A batch as the render thread writes it: the count, then the records.
    void queue_batch(std::initializer_list<SDL_Event> events)
    {
        CommandBuffer *batch = cmdbuf_acquire();
        ASSERT_NE(batch, nullptr);
        cmdbuf_write_pointer(batch, events.size());
        for (const SDL_Event &e : events) {
            ASSERT_TRUE(cmdbuf_reserve(batch, sizeof e));
            SDL_memcpy(batch->data + batch->len, &e, sizeof e);
            batch->len += sizeof e;
        }
        cmdqueue_push(render->events, batch);
    }

    // Everything in SDL's queue as one batch, as render_frame collects it.
    void queue_sdl_events()
    {
        SDL_PumpEvents();
        std::vector<SDL_Event> events;
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            events.push_back(e);
        }
        CommandBuffer *batch = cmdbuf_acquire();
        ASSERT_NE(batch, nullptr);
        cmdbuf_write_pointer(batch, events.size());
        for (const SDL_Event &ev : events) {
            ASSERT_TRUE(cmdbuf_reserve(batch, sizeof ev));
            SDL_memcpy(batch->data + batch->len, &ev, sizeof ev);
            batch->len += sizeof ev;
        }
        cmdqueue_push(render->events, batch);
    }

    void dispatch() { events_dispatch_queued(&ctx, render); }

    // Publishes the sizes the dispatch converts coordinates with.
    void set_sizes(float scale, int32_t letterbox_x, int32_t letterbox_y, int32_t output_w = 1280,
                   int32_t output_h = 720)
    {
        render->render_scale = scale;
        render->letterbox_x = letterbox_x;
        render->letterbox_y = letterbox_y;
        render->output_width = output_w;
        render->output_height = output_h;
        render_publish_sizes(render);
    }

    // A virtual device; type SDL_JOYSTICK_TYPE_GAMECONTROLLER makes SDL map it as a controller.
    // Answers its device index.
    int attach_virtual(SDL_JoystickType type, const char *name, Uint16 vendor = 0, Uint16 product = 0)
    {
        SDL_VirtualJoystickDesc desc = {};
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = (Uint16)type;
        desc.naxes = SDL_CONTROLLER_AXIS_MAX;
        desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        desc.nhats = type == SDL_JOYSTICK_TYPE_GAMECONTROLLER ? 0 : 1;
        desc.vendor_id = vendor;
        desc.product_id = product;
        desc.name = name;
        int index = SDL_JoystickAttachVirtualEx(&desc);
        EXPECT_GE(index, 0) << SDL_GetError();
        virtual_ids.push_back(SDL_JoystickGetDeviceInstanceID(index));
        return index;
    }

    void detach_virtual(SDL_JoystickID id)
    {
        int index = controller_device_index_of(id);
        ASSERT_GE(index, 0);
        ASSERT_EQ(SDL_JoystickDetachVirtual(index), 0) << SDL_GetError();
    }

    static SDL_Event event(Uint32 type)
    {
        SDL_Event e;
        SDL_zero(e);
        e.type = type;
        return e;
    }
};
