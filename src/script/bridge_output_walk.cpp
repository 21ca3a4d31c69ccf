// bridge_output_walk.cpp - the walk of a pass's output collections. Collections are visited in
// a fixed order (later ones draw over earlier ones). Sprites and lines, the bulk of a frame,
// are read straight out of Hashes and entities and encoded here; solids, labels, borders, the
// mixed collections, Arrays and objects go through the runtime's draw methods or their own
// draw_override. Every call into script code is protected: one bad item is logged and the
// walk goes on with the next.
#include "script/bridge_output_walk.h"

#include <mruby/array.h>
#include <mruby/hash.h>
#include <mruby/variable.h>

#include "script/bridge.h"
#include "script/bridge_draw.h"
#include "script/engine_context.h"

enum ItemKind
{
    ITEM_SOLID,
    ITEM_SPRITE,
    ITEM_PRIMITIVE_BY_MARKER,
    ITEM_LABEL,
    ITEM_LINE,
    ITEM_BORDER,
    ITEM_PRIMITIVE,
};

// One per collection, in the order of DrawSymbols::collection (draw_symbols.cpp names them).
struct Collection
{
    ItemKind kind;
    bool debug; // left out of production builds (not even read)
};

static const Collection COLLECTIONS[] = {
    { ITEM_SOLID, false },               // solids
    { ITEM_SOLID, false },               // static_solids
    { ITEM_SPRITE, false },              // sprites
    { ITEM_SPRITE, false },              // static_sprites
    { ITEM_PRIMITIVE_BY_MARKER, false }, // primitives
    { ITEM_PRIMITIVE_BY_MARKER, false }, // static_primitives
    { ITEM_LABEL, false },               // labels
    { ITEM_LABEL, false },               // static_labels
    { ITEM_LINE, false },                // lines
    { ITEM_LINE, false },                // static_lines
    { ITEM_BORDER, false },              // borders
    { ITEM_BORDER, false },              // static_borders
    { ITEM_PRIMITIVE, true },            // debug
    { ITEM_PRIMITIVE, true },            // static_debug
    { ITEM_PRIMITIVE, false },           // reserved
    { ITEM_PRIMITIVE, false },           // static_reserved
};
constexpr int COLLECTION_COUNT = sizeof COLLECTIONS / sizeof COLLECTIONS[0];

// The generic triangle's attribute calls (read for their side effects, not drawn).
static const DrawAttr TRIANGLE_REST[] = {
    DRAW_ATTR_X2,        DRAW_ATTR_Y2,        DRAW_ATTR_X3,        DRAW_ATTR_Y3,        DRAW_ATTR_R,
    DRAW_ATTR_G,         DRAW_ATTR_B,         DRAW_ATTR_A,         DRAW_ATTR_SOURCE_X,  DRAW_ATTR_SOURCE_Y,
    DRAW_ATTR_SOURCE_X2, DRAW_ATTR_SOURCE_Y2, DRAW_ATTR_SOURCE_X3, DRAW_ATTR_SOURCE_Y3, DRAW_ATTR_BLENDMODE_ENUM,
};
static const DrawAttr LINE_ATTRS[] = {
    DRAW_ATTR_X,
    DRAW_ATTR_Y,
    DRAW_ATTR_W,
    DRAW_ATTR_H,
    DRAW_ATTR_X2,
    DRAW_ATTR_Y2,
    DRAW_ATTR_R,
    DRAW_ATTR_G,
    DRAW_ATTR_B,
    DRAW_ATTR_A,
    DRAW_ATTR_BLENDMODE_ENUM,
};

static_assert(COLLECTION_COUNT == DRAW_WALK_COLLECTIONS, "DrawSymbols holds one symbol per collection");

struct Walk
{
    EngineContext *ctx;
    const EntityClasses *entities; // ctx's
    const DrawSymbols *symbols;    // ctx's
    mrb_state *mrb;
    CommandBuffer *buf;
    int32_t scale_percentage;
    mrb_value first_exc; // the first exception of a generic item's attribute calls
};

static void runtime_draw(Walk *w, mrb_sym method, mrb_value item)
{
    bridge_call(w->mrb, w->ctx->runtime, method, 1, &item);
}

static bool answers_draw_override(Walk *w, mrb_value item)
{
    return mrb_respond_to(w->mrb, item, w->symbols->attr[DRAW_ATTR_DRAW_OVERRIDE]);
}

static void draw_override(Walk *w, mrb_value item)
{
    bridge_call(w->mrb, item, w->symbols->attr[DRAW_ATTR_DRAW_OVERRIDE], 1, &w->ctx->ffi_draw);
}

static bool is_a(Walk *w, mrb_value item, RClass *c)
{
    return c && mrb_obj_is_kind_of(w->mrb, item, c);
}

// An attribute method's answer. A call that raised answers true: an exception object would
// be a truthy non-number, and true is one that every encoder rule treats the same way.
static mrb_value attribute(Walk *w, mrb_value item, DrawAttr a)
{
    mrb_value exc;
    mrb_value v = bridge_call_sym_quiet(w->mrb, item, w->symbols->attr[a], 0, nullptr, &exc);
    if (mrb_nil_p(exc)) {
        return v;
    }
    if (mrb_nil_p(w->first_exc)) {
        w->first_exc = exc;
        mrb_gc_protect(w->mrb, exc);
    }
    return mrb_true_value();
}

// Reports the first exception of a generic item's attribute calls, once for the item.
static void report_attribute_exception(Walk *w)
{
    if (!mrb_nil_p(w->first_exc)) {
        w->mrb->exc = mrb_obj_ptr(w->first_exc);
        w->first_exc = mrb_nil_value();
        bridge_check_exception(w->mrb);
    }
}

static void generic_sprite(Walk *w, mrb_value item)
{
    DrawSpriteValues v = draw_sprite_values_nil();
    v.w = attribute(w, item, DRAW_ATTR_W);
    v.h = attribute(w, item, DRAW_ATTR_H);
    v.path = attribute(w, item, DRAW_ATTR_PATH);
    v.x = attribute(w, item, DRAW_ATTR_X);
    v.y = attribute(w, item, DRAW_ATTR_Y);
    if (mrb_nil_p(v.w) && mrb_nil_p(v.h)) {
        for (DrawAttr a : TRIANGLE_REST) {
            attribute(w, item, a);
        }
        report_attribute_exception(w);
        return;
    }
    const TextureAtlasEntry *entry = atlas_lookup(v.path);
    draw_sprite_values_read(&v, [w, item](DrawAttr a) { return attribute(w, item, a); });
    draw_encode_sprite(w->buf, entry, w->scale_percentage, w->mrb, &v);
    report_attribute_exception(w);
}

static void emit_sprite_item(Walk *w, mrb_value item)
{
    if (mrb_nil_p(item)) {
        return;
    }
    if (mrb_hash_p(item)) {
        draw_sprite_from_hash(w->ctx, w->buf, w->scale_percentage, item);
    } else if (is_a(w, item, w->entities->open_entity)) {
        // A subclass that skipped the initializer may have no attribute Hash: nothing to draw.
        mrb_value hash = mrb_iv_get(w->mrb, item, w->symbols->ivar_hash);
        if (mrb_hash_p(hash)) {
            draw_sprite_from_hash(w->ctx, w->buf, w->scale_percentage, hash);
        }
    } else if (is_a(w, item, w->entities->strict_entity)) {
        draw_sprite_from_ivars(w->ctx, w->buf, w->scale_percentage, item);
    } else if (mrb_array_p(item)) {
        runtime_draw(w, w->symbols->draw_sprite, item);
    } else if (answers_draw_override(w, item)) {
        draw_override(w, item);
    } else {
        generic_sprite(w, item);
    }
}

static void emit_line_item(Walk *w, mrb_value item)
{
    if (mrb_nil_p(item)) {
        return;
    }
    if (mrb_hash_p(item)) {
        draw_line_from_hash(w->ctx, w->buf, item);
    } else if (is_a(w, item, w->entities->open_entity)) {
        mrb_value hash = bridge_call(w->mrb, item, w->symbols->as_hash, 0, nullptr);
        if (mrb_hash_p(hash)) {
            draw_line_from_hash(w->ctx, w->buf, hash);
        }
    } else if (mrb_array_p(item)) {
        runtime_draw(w, w->symbols->draw_line, item);
    } else if (answers_draw_override(w, item)) {
        draw_override(w, item);
    } else {
        mrb_value v[sizeof LINE_ATTRS / sizeof LINE_ATTRS[0]];
        for (size_t i = 0; i < sizeof LINE_ATTRS / sizeof LINE_ATTRS[0]; i++) {
            v[i] = attribute(w, item, LINE_ATTRS[i]);
        }
        DrawLineValues line = { v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9], v[10] };
        draw_encode_line(w->buf, w->mrb, &line);
        report_attribute_exception(w);
    }
}

static void emit_primitive_by_marker(Walk *w, mrb_value item)
{
    if (mrb_hash_p(item)) {
        mrb_value marker = bridge_call(w->mrb, item, w->symbols->primitive_marker, 0, nullptr);
        if (mrb_symbol_p(marker) && mrb_symbol(marker) == w->symbols->sprite) {
            emit_sprite_item(w, item);
            return;
        }
        if (mrb_symbol_p(marker) && mrb_symbol(marker) == w->symbols->line) {
            emit_line_item(w, item);
            return;
        }
    }
    runtime_draw(w, w->symbols->draw_primitive, item);
}

static void emit_item(Walk *w, ItemKind kind, mrb_value item)
{
    switch (kind) {
    case ITEM_SOLID:
        runtime_draw(w, w->symbols->draw_solid, item);
        break;
    case ITEM_SPRITE:
        emit_sprite_item(w, item);
        break;
    case ITEM_PRIMITIVE_BY_MARKER:
        emit_primitive_by_marker(w, item);
        break;
    case ITEM_LABEL:
        runtime_draw(w, w->symbols->draw_label, item);
        break;
    case ITEM_LINE:
        emit_line_item(w, item);
        break;
    case ITEM_BORDER:
        runtime_draw(w, w->symbols->draw_border, item);
        break;
    case ITEM_PRIMITIVE:
        runtime_draw(w, w->symbols->draw_primitive, item);
        break;
    }
}

static void walk_collection(Walk *w, mrb_value pass, int index)
{
    mrb_state *mrb = w->mrb;
    int ai = mrb_gc_arena_save(mrb);
    mrb_value items = bridge_call(mrb, pass, w->symbols->collection[index], 0, nullptr);
    // Collections are Arrays; any other answer (an exception's nil included) is not read.
    if (mrb_array_p(items)) {
        mrb_gc_protect(mrb, items);
        int item_ai = mrb_gc_arena_save(mrb);
        // The length is read again for every element: a draw method may change the collection.
        for (mrb_int i = 0; i < RARRAY_LEN(items); i++) {
            mrb_value item = RARRAY_PTR(items)[i];
            if (!mrb_nil_p(item)) {
                emit_item(w, COLLECTIONS[index].kind, item);
                mrb_gc_arena_restore(mrb, item_ai);
            }
        }
    }
    mrb_gc_arena_restore(mrb, ai);
}

void output_walk_init(EngineContext *ctx)
{
    EntityClasses *entities = engine_classes<EntityClasses>(ctx);
    entities->open_entity = bridge_find_class(ctx->mrb, ctx->vyr_module, "OpenEntity");
    entities->strict_entity = bridge_find_class(ctx->mrb, ctx->vyr_module, "StrictEntity");
}

void output_walk_pass(EngineContext *ctx, CommandBuffer *buf, int32_t scale_percentage, mrb_value pass)
{
    mrb_state *mrb = ctx->mrb;
    if (mrb_nil_p(pass) || !buf) {
        return;
    }
    Walk w = {
        ctx, engine_classes<EntityClasses>(ctx), &ctx->draw_symbols, mrb, buf, scale_percentage, mrb_nil_value()
    };
    for (int i = 0; i < COLLECTION_COUNT; i++) {
        if (COLLECTIONS[i].debug && ctx->production) {
            continue;
        }
        walk_collection(&w, pass, i);
    }
}
