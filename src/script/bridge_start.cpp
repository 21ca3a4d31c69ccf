// bridge_start.cpp - the interpreter's part of start-up: opening it and running the runtime
// library, the command line and symbols, the bindings, the runtime object, and the runtime's
// goodbye at shutdown. app/startup.cpp calls these in script.h's order, on the threads it names.
#include <SDL.h>
#include <mruby.h>
#include <mruby/compile.h>

#include "render/render_context.h"
#include "script/bind_draw.h"
#include "script/bind_ffi.h"
#include "script/bridge.h"
#include "script/bridge_methods.h"
#include "script/bridge_output_walk.h"
#include "script/bridge_runtime.h"
#include "script/bridge_tessar.h"
#include "script/bridge_texture_atlas.h"
#include "script/draw_symbols.h"
#include "script/engine_context.h"
#include "script/script.h"

void script_open(const char *game_dir, const char *base_path, const char *write_dir, bool production,
                 ScriptFailure fail)
{
    engine_context_attach(&engine, mrb_open());
    if (!engine.mrb) {
        fail("Couldn't start the script interpreter: out of memory");
        return;
    }
    if (production) {
        engine.game_dir = SDL_strdup(write_dir);
        engine.base_dir = SDL_strdup(write_dir);
    } else {
        // Without a game folder of its own the installation is the game (its app/ runs, its
        // files are on the search path): the game's writes land there too, where read_file
        // finds them again.
        engine.game_dir = SDL_strdup(game_dir ? game_dir : base_path);
        engine.base_dir = SDL_strdup(base_path);
    }
    if (!engine.game_dir || !engine.base_dir) {
        fail("Out of memory!");
        return;
    }
    if (tessar_load_library(engine.mrb) < 0) {
        fail("The runtime library failed to load: %s", SDL_GetError());
    }
}

const char *script_game_dir()
{
    return engine.game_dir;
}

void script_set_args(int argc, char **argv)
{
    engine_set_args(&engine, argc, argv);
    draw_intern_symbols(&engine);
}

void script_bind(RenderContext *render)
{
    mrb_state *mrb = engine.mrb;
    engine.render = render;
    engine.vyr_module = bridge_find_class(mrb, mrb->object_class, "Vyr");
    output_walk_init(&engine);
    bind_ffi(&engine);
    bind_draw(&engine);
}

void script_create_runtime(int argc, char **argv, RenderContext *render)
{
    runtime_create(&engine, argc, argv, render->logical_width, render->logical_height, render->landscape != 0);
    mrb_load_string(engine.mrb, "def tick args; end;");
    bridge_forget_top_frame(engine.mrb);
    bridge_check_exception(engine.mrb);
    texture_atlas_build(&engine);
}

void script_send_quit()
{
    if (engine.mrb) {
        runtime_call(&engine, RUNTIME_QUIT);
    }
}
