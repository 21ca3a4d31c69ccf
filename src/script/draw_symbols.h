// draw_symbols.h - the symbols the drawing side of the script layer shares: the attribute keys
// of sprite and line primitives (as Hash keys and as instance variables), the output walk's
// collections and methods, and those of Vyr::OutputsArray. Interned once per interpreter into
// its context (ctx->draw_symbols), since a Symbol's number is its interpreter's; the encoders
// (bridge_draw), the walk (bridge_output_walk) and the bindings (bind_draw, bind_outputs_array)
// only read them, so none of those needs another.
#pragma once

#include <mruby.h>

#include <cstdint>

struct EngineContext;

// The attributes the engine reads from Hashes (by Symbol key) and objects (by instance variable).
enum DrawAttr
{
    DRAW_ATTR_X,
    DRAW_ATTR_Y,
    DRAW_ATTR_W,
    DRAW_ATTR_H,
    DRAW_ATTR_X2,
    DRAW_ATTR_Y2,
    DRAW_ATTR_X3,
    DRAW_ATTR_Y3,
    DRAW_ATTR_Z,
    DRAW_ATTR_Z2,
    DRAW_ATTR_Z3,
    DRAW_ATTR_PATH,
    DRAW_ATTR_ANGLE,
    DRAW_ATTR_ANGLE_X,
    DRAW_ATTR_ANGLE_Y,
    DRAW_ATTR_ANGLE_ANCHOR_X,
    DRAW_ATTR_ANGLE_ANCHOR_Y,
    DRAW_ATTR_R,
    DRAW_ATTR_G,
    DRAW_ATTR_B,
    DRAW_ATTR_A,
    DRAW_ATTR_TILE_X,
    DRAW_ATTR_TILE_Y,
    DRAW_ATTR_TILE_W,
    DRAW_ATTR_TILE_H,
    DRAW_ATTR_SOURCE_X,
    DRAW_ATTR_SOURCE_Y,
    DRAW_ATTR_SOURCE_W,
    DRAW_ATTR_SOURCE_H,
    DRAW_ATTR_SOURCE_X2,
    DRAW_ATTR_SOURCE_Y2,
    DRAW_ATTR_SOURCE_X3,
    DRAW_ATTR_SOURCE_Y3,
    DRAW_ATTR_FLIP_HORIZONTALLY,
    DRAW_ATTR_FLIP_VERTICALLY,
    DRAW_ATTR_BLENDMODE_ENUM,
    DRAW_ATTR_DRAW_OVERRIDE,
    DRAW_ATTR_COUNT
};

constexpr int DRAW_WALK_COLLECTIONS = 16; // the output collections of a pass the walk reads

// Symbol -> DrawAttr for a Hash's keys: open addressing over the attribute keys.
constexpr uint32_t DRAW_ATTR_TABLE_SIZE = 256; // a power of two, well above DRAW_ATTR_COUNT
struct DrawAttrSlot
{
    mrb_sym sym; // 0: empty
    int32_t attr;
};

// Every symbol the drawing side of the script layer uses: the encoders, the output walk and
// Vyr::OutputsArray's methods.
struct DrawSymbols
{
    mrb_sym attr[DRAW_ATTR_COUNT]; // :x, :path ...
    mrb_sym ivar[DRAW_ATTR_COUNT]; // @x, @path ...
    mrb_sym sprite, line, primitives, primitives_vr, primitive_marker;
    mrb_sym ivar_hash; // @hash, where an open entity keeps its attributes
    // The output walk: a pass's collections (in the walk's order, bridge_output_walk.cpp), the
    // methods it sends generic objects, and as_hash.
    mrb_sym collection[DRAW_WALK_COLLECTIONS];
    mrb_sym draw_solid, draw_sprite, draw_primitive, draw_label, draw_line, draw_border, as_hash;
    // Vyr::OutputsArray's native methods.
    mrb_sym pending, mark_and_id, array_primitive, to_a, id, outputs_with_ids;
    DrawAttrSlot attr_table[DRAW_ATTR_TABLE_SIZE]; // attr[] as a table (draw_symbol_attr)
};

// Interns every symbol above for ctx's interpreter into ctx->draw_symbols. Main thread, at
// start-up, after the runtime library has run and before any binding or walk uses them
// (script_set_args calls it).
void draw_intern_symbols(EngineContext *ctx);

inline uint32_t draw_attr_slot_start(mrb_sym sym)
{
    return ((uint32_t)sym * 2654435761u) >> 24; // top 8 bits of a multiplicative hash
}

// The DrawAttr a Symbol names as a Hash key, -1 for any other Symbol.
inline int draw_symbol_attr(const DrawSymbols *s, mrb_sym sym)
{
    for (uint32_t i = draw_attr_slot_start(sym);; i = (i + 1) & (DRAW_ATTR_TABLE_SIZE - 1)) {
        if (s->attr_table[i].sym == sym) {
            return s->attr_table[i].attr;
        }
        if (s->attr_table[i].sym == 0) {
            return -1;
        }
    }
}
