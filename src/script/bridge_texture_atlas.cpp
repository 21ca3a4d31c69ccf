// bridge_texture_atlas.cpp - builds the texture atlas map from the runtime's walk of the
// sprites directory (Vyr::Runtime::TextureAtlas#get_texture_atlas), once at start-up. A walk
// that fails is named in the log, and the game starts without the map.
#include "script/bridge_texture_atlas.h"

#include <SDL.h>
#include <mruby.h>
#include <mruby/hash.h>
#include <mruby/string.h>

#include "base/log.h"
#include "base/metadata.h"
#include "render/texture_atlas.h"
#include "script/bridge.h"
#include "script/bridge_cmdbuf.h"
#include "script/bridge_methods.h"
#include "script/bridge_tessar.h"
#include "script/engine_context.h"

struct BuildState
{
    mrb_sym texture_key[TEXTURE_ATLAS_SCALES];    // :texture_100 ...
    mrb_sym scale_enum_key[TEXTURE_ATLAS_SCALES]; // :texture_100_scale_enum ...
    int failed;
};

// One atlas Hash entry: sprite path => { texture_N: path, texture_N_scale_enum: percentage }.
// Entries that aren't shaped so (a key that isn't a String, a texture that isn't a String)
// are left out rather than guessed at.
static int put_entry(mrb_state *mrb, mrb_value key, mrb_value value, void *data)
{
    BuildState *s = (BuildState *)data;
    if (!mrb_string_p(key) || !mrb_hash_p(value)) {
        return 0;
    }
    TextureAtlasEntry entry;
    for (int i = 0; i < TEXTURE_ATLAS_SCALES; i++) {
        mrb_value path = mrb_hash_fetch(mrb, value, mrb_symbol_value(s->texture_key[i]), mrb_nil_value());
        if (!mrb_string_p(path) || RSTRING_LEN(path) > INT32_MAX) {
            return 0;
        }
        mrb_value scale = mrb_hash_fetch(mrb, value, mrb_symbol_value(s->scale_enum_key[i]), mrb_nil_value());
        entry.texture_path[i] = RSTRING_PTR(path);
        entry.texture_path_len[i] = (uint32_t)RSTRING_LEN(path);
        entry.scale_enum[i] = value_to_int32_or(scale, TEXTURE_ATLAS_PERCENTAGES[i]);
    }
    if (texture_atlas_put(RSTRING_PTR(key), (size_t)RSTRING_LEN(key), &entry) < 0) {
        s->failed = 1;
        return 1;
    }
    return 0;
}

void texture_atlas_build(EngineContext *ctx)
{
    if (!cvar_read_bool(&game_metadata.hd) || !ctx || !ctx->mrb) {
        return;
    }
    mrb_state *mrb = ctx->mrb;
    int ai = mrb_gc_arena_save(mrb);
    BuildState s = {};
    for (int i = 0; i < TEXTURE_ATLAS_SCALES; i++) {
        char name[40];
        SDL_snprintf(name, sizeof name, "texture_%d", (int)TEXTURE_ATLAS_PERCENTAGES[i]);
        s.texture_key[i] = mrb_intern_cstr(mrb, name);
        SDL_snprintf(name, sizeof name, "texture_%d_scale_enum", (int)TEXTURE_ATLAS_PERCENTAGES[i]);
        s.scale_enum_key[i] = mrb_intern_cstr(mrb, name);
    }
    const char *dir = game_metadata.sprites_directory ? game_metadata.sprites_directory : "sprites";
    mrb_value dir_value = mrb_str_new_cstr(mrb, dir);
    mrb_value exc = mrb_nil_value();
    mrb_value atlas = bridge_call_sym_quiet(mrb, ctx->runtime, runtime_method_symbol(ctx, RUNTIME_GET_TEXTURE_ATLAS), 1,
                                            &dir_value, &exc);
    if (!mrb_nil_p(exc)) {
        // Start-up goes on without the map; the reason goes to the log, where it is looked for.
        char text[1024];
        bridge_exception_text(mrb, exc, text, sizeof text);
        log_warn("Render", "The hd sprite variants under %s are not used: looking for them failed: %s", dir, text);
    }
    if (mrb_hash_p(atlas)) {
        mrb_hash_foreach(mrb, mrb_hash_ptr(atlas), put_entry, &s);
    }
    if (s.failed) {
        log_warn("Render", "The texture atlas is incomplete: %s", SDL_GetError());
    }
    mrb_gc_arena_restore(mrb, ai);
}
