// draw_symbols.cpp - interns the drawing side's shared symbols, in one fixed order, once per
// interpreter.
#include "script/draw_symbols.h"

#include <SDL.h> // for SDL_strlcat

#include <cstring>

#include "script/engine_context.h"

// Indexed by DrawAttr, so its order must match the enum: entry a is interned into attr[a], and "@"
// plus it into ivar[a].
static const char *const ATTR_NAMES[DRAW_ATTR_COUNT] = {
    "x",
    "y",
    "w",
    "h",
    "x2",
    "y2",
    "x3",
    "y3",
    "z",
    "z2",
    "z3",
    "path",
    "angle",
    "angle_x",
    "angle_y",
    "angle_anchor_x",
    "angle_anchor_y",
    "r",
    "g",
    "b",
    "a",
    "tile_x",
    "tile_y",
    "tile_w",
    "tile_h",
    "source_x",
    "source_y",
    "source_w",
    "source_h",
    "source_x2",
    "source_y2",
    "source_x3",
    "source_y3",
    "flip_horizontally",
    "flip_vertically",
    "blendmode_enum",
    "draw_override",
};

// The output walk's collections, in the order it draws them (later ones over earlier ones).
static const char *const COLLECTION_NAMES[DRAW_WALK_COLLECTIONS] = {
    "solids", "static_solids", "sprites",  "static_sprites",  "primitives", "static_primitives",
    "labels", "static_labels", "lines",    "static_lines",    "borders",    "static_borders",
    "debug",  "static_debug",  "reserved", "static_reserved",
};

// Builds the open-addressing table from attr[], so attr[] must be filled first. Slot sym 0 marks
// empty, hence the clearing; each symbol probes forward from draw_attr_slot_start until an empty
// slot or its own, so a repeated symbol keeps the last index. With DRAW_ATTR_COUNT entries in 256
// slots an empty slot is always reached.
static void attr_table_fill(DrawSymbols *s)
{
    memset(s->attr_table, 0, sizeof s->attr_table);
    for (int a = 0; a < DRAW_ATTR_COUNT; a++) {
        mrb_sym sym = s->attr[a];
        uint32_t i = draw_attr_slot_start(sym);
        while (s->attr_table[i].sym != 0 && s->attr_table[i].sym != sym) {
            // The mask wraps the probe because the size is a power of two: from slot 255 it goes
            // to 0.
            i = (i + 1) & (DRAW_ATTR_TABLE_SIZE - 1);
        }
        s->attr_table[i].sym = sym;
        s->attr_table[i].attr = a;
    }
}

void draw_intern_symbols(EngineContext *ctx)
{
    mrb_state *mrb = ctx->mrb;
    DrawSymbols &s = ctx->draw_symbols;
    for (int a = 0; a < DRAW_ATTR_COUNT; a++) {
        s.attr[a] = mrb_intern_cstr(mrb, ATTR_NAMES[a]);
        // The longest name, angle_anchor_x, fits with its "@" well inside the 64 bytes;
        // SDL_strlcat truncates anything longer.
        char ivar[64] = "@";
        SDL_strlcat(ivar, ATTR_NAMES[a], sizeof ivar);
        s.ivar[a] = mrb_intern_cstr(mrb, ivar);
    }
    // Only after the loop, once every attr[] entry holds its interned symbol.
    attr_table_fill(&s);
    s.sprite = mrb_intern_lit(mrb, "sprite");
    s.line = mrb_intern_lit(mrb, "line");
    s.primitives = mrb_intern_lit(mrb, "primitives");
    s.primitives_vr = mrb_intern_lit(mrb, "primitives_vr");
    s.primitive_marker = mrb_intern_lit(mrb, "primitive_marker");
    s.ivar_hash = mrb_intern_lit(mrb, "@hash");
    // collection[i] keeps COLLECTION_NAMES's order, the order the walk draws in.
    for (int i = 0; i < DRAW_WALK_COLLECTIONS; i++) {
        s.collection[i] = mrb_intern_cstr(mrb, COLLECTION_NAMES[i]);
    }
    s.draw_solid = mrb_intern_lit(mrb, "draw_solid");
    s.draw_sprite = mrb_intern_lit(mrb, "draw_sprite");
    s.draw_primitive = mrb_intern_lit(mrb, "draw_primitive");
    s.draw_label = mrb_intern_lit(mrb, "draw_label");
    s.draw_line = mrb_intern_lit(mrb, "draw_line");
    s.draw_border = mrb_intern_lit(mrb, "draw_border");
    s.as_hash = mrb_intern_lit(mrb, "as_hash");
    s.pending = mrb_intern_lit(mrb, "pending");
    s.mark_and_id = mrb_intern_lit(mrb, "mark_and_id!");
    s.array_primitive = mrb_intern_lit(mrb, "array_primitive?");
    s.to_a = mrb_intern_lit(mrb, "to_a");
    s.id = mrb_intern_lit(mrb, "id");
    s.outputs_with_ids = mrb_intern_lit(mrb, "outputs_with_ids");
}
