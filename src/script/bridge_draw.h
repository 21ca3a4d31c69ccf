// bridge_draw.h - the engine's readers of sprite and line primitives: the alpha test, the
// sprite and line encoders that turn script values into DRAW_OP_SPRITE / DRAW_OP_LINE, and the
// readers of primitive Hashes (by the context's attribute keys, draw_symbols.h).
// Simulation thread only, during a tick (or the main thread while start-up draws its frame).
#pragma once

#include <mruby.h>

#include "base/cmdbuf.h"
#include "render/texture_atlas.h"
#include "script/draw_symbols.h"

struct EngineContext;
struct RenderContext;

// The alpha test: true for nil, an Integer whose low 32 bits are not 0, or a Float whose
// truncation to 32 bits is not 0 (NaN and values beyond the 32-bit range count as not 0);
// false for everything else (false, true, 0, 0.5, Symbols, other objects).
bool draw_alpha_allows(mrb_value a);

// A sprite's attributes as script values (nil when absent); the flips as truth values.
struct DrawSpriteValues
{
    mrb_value x, y, w, h, path, angle, a, r, g, b;
    mrb_value tile_x, tile_y, tile_w, tile_h;
    mrb_value angle_anchor_x, angle_anchor_y;
    mrb_value source_x, source_y, source_w, source_h;
    mrb_value blendmode_enum;
    bool flip_horizontally, flip_vertically;
};

// A line's attributes as script values (nil when absent).
struct DrawLineValues
{
    mrb_value x, y, w, h, x2, y2, r, g, b, a, blendmode_enum;
};

// Every attribute nil, flips false.
DrawSpriteValues draw_sprite_values_nil();

// Fills w, h and every attribute after them (all but x, y and path) from read(DrawAttr), which
// answers a script value, in this order: w, h, angle, a, r, g, b, tile_x, tile_y, tile_w,
// tile_h, flip_horizontally, flip_vertically, angle_anchor_x, angle_anchor_y, source_x,
// source_y, source_w, source_h, blendmode_enum; the flips keep their truthiness. The order is
// the one in which the output walk calls a generic object's attribute methods.
template <typename Read>
inline void draw_sprite_values_read(DrawSpriteValues *v, Read read)
{
    v->w = read(DRAW_ATTR_W);
    v->h = read(DRAW_ATTR_H);
    v->angle = read(DRAW_ATTR_ANGLE);
    v->a = read(DRAW_ATTR_A);
    v->r = read(DRAW_ATTR_R);
    v->g = read(DRAW_ATTR_G);
    v->b = read(DRAW_ATTR_B);
    v->tile_x = read(DRAW_ATTR_TILE_X);
    v->tile_y = read(DRAW_ATTR_TILE_Y);
    v->tile_w = read(DRAW_ATTR_TILE_W);
    v->tile_h = read(DRAW_ATTR_TILE_H);
    v->flip_horizontally = mrb_test(read(DRAW_ATTR_FLIP_HORIZONTALLY));
    v->flip_vertically = mrb_test(read(DRAW_ATTR_FLIP_VERTICALLY));
    v->angle_anchor_x = read(DRAW_ATTR_ANGLE_ANCHOR_X);
    v->angle_anchor_y = read(DRAW_ATTR_ANGLE_ANCHOR_Y);
    v->source_x = read(DRAW_ATTR_SOURCE_X);
    v->source_y = read(DRAW_ATTR_SOURCE_Y);
    v->source_w = read(DRAW_ATTR_SOURCE_W);
    v->source_h = read(DRAW_ATTR_SOURCE_H);
    v->blendmode_enum = read(DRAW_ATTR_BLENDMODE_ENUM);
}

// What a sprite whose path no file can have carries instead of it (draw_encode_sprite).
extern const char DRAW_PATH_STAND_IN[];

// The atlas entry for a path value: only a String can be found, and none longer than a path.
// NULL on a miss.
const TextureAtlasEntry *atlas_lookup(mrb_value path);

// Writes DRAW_OP_SPRITE after the alpha test; the path picks the atlas entry's file for the
// scale percentage, a Symbol's name is used as is, anything else draws "pixel". A path (or
// name) no file can have, longer than GAME_FILE_MAX_PATH_BYTES or of more than
// GAME_FILE_MAX_PATH_PARTS parts, goes as a short stand-in that draws the placeholder, and is
// named once in the log. Writes nothing when buf is NULL or failed. Returns 1 when a command
// was written.
int draw_encode_sprite(CommandBuffer *buf, const TextureAtlasEntry *entry, int32_t scale_percentage, mrb_state *mrb,
                       const DrawSpriteValues *v);
// Writes DRAW_OP_LINE (no alpha test). A nil y2 makes the end point (x + w, y + h).
int draw_encode_line(CommandBuffer *buf, mrb_state *mrb, const DrawLineValues *v);

// Readers over a Hash of ctx's interpreter (the caller checks mrb_hash_p), by ctx's symbols:
// values are read in place, no script method runs (a default proc is ignored: an absent key
// reads as nil).
void draw_sprite_from_hash(EngineContext *ctx, CommandBuffer *buf, int32_t scale_percentage, mrb_value hash);
void draw_line_from_hash(EngineContext *ctx, CommandBuffer *buf, mrb_value hash);
// A strict entity or any object keeping its attributes in instance variables.
void draw_sprite_from_ivars(EngineContext *ctx, CommandBuffer *buf, int32_t scale_percentage, mrb_value obj);
