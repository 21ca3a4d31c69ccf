// bridge_draw.cpp - reads sprite and line primitives straight out of script values (Hash
// entries and instance variables, never a method call) and encodes them as DRAW_OP_SPRITE and
// DRAW_OP_LINE. These run for every sprite of every tick: a Hash is walked once, its keys
// matched against the context's attribute Symbols through a small table, and the command goes
// straight into the tick's buffer. Every number is narrowed with the checked conversions. A path
// no file can have (longer than the gate takes) goes as a short stand-in, never copied.
#include "script/bridge_draw.h"

#include <mruby/hash.h>
#include <mruby/string.h>
#include <mruby/variable.h>

#include <cstring>

#include "base/convert.h"
#include "base/game_file.h"
#include "base/load_memory.h"
#include "render/draw_stream.h"
#include "render/render_context.h"
#include "script/bridge_cmdbuf.h"
#include "script/engine_context.h"

bool draw_alpha_allows(mrb_value a)
{
    if (mrb_nil_p(a)) {
        return true;
    }
    if (mrb_integer_p(a)) {
        return convert_int64_low32(mrb_integer(a)) != 0;
    }
    if (mrb_float_p(a)) {
        return convert_double_to_int32(mrb_float(a)) != 0;
    }
    return false;
}

DrawSpriteValues draw_sprite_values_nil()
{
    mrb_value n = mrb_nil_value();
    return DrawSpriteValues{ n, n, n, n, n, n, n, n, n, n, n, n, n, n, n, n, n, n, n, n, n, false, false };
}

const TextureAtlasEntry *atlas_lookup(mrb_value path)
{
    // A key longer than any path the walk can find would only be hashed in vain.
    if (!mrb_string_p(path) || texture_atlas_count() == 0 || (size_t)RSTRING_LEN(path) > GAME_FILE_MAX_PATH_BYTES) {
        return nullptr;
    }
    return texture_atlas_find(RSTRING_PTR(path), (size_t)RSTRING_LEN(path));
}

// The stand-in names nothing either (the gate refuses a colon), so the sprite draws the
// placeholder as one of a missing file does, and the frame carries these few bytes rather than
// the path.
const char DRAW_PATH_STAND_IN[] = ":path too long:";
// Distinct such paths named in the log in a run.
constexpr int LONG_PATHS_NAMED = 16;

// Whether n bytes of text could name a file the gate takes (game_file.h): at most
// GAME_FILE_MAX_PATH_BYTES of at most GAME_FILE_MAX_PATH_PARTS parts. An ordinary path is
// decided by its length alone: 65 parts take at least 129 bytes.
static bool path_fits(const char *text, size_t n)
{
    if (n <= 2 * (size_t)GAME_FILE_MAX_PATH_PARTS) {
        return true;
    }
    if (n > GAME_FILE_MAX_PATH_BYTES) {
        return false;
    }
    int parts = 0;
    for (size_t i = 0; i < n; i++) {
        if (text[i] != '/' && (i == 0 || text[i - 1] == '/') && ++parts > GAME_FILE_MAX_PATH_PARTS) {
            return false;
        }
    }
    return true;
}

// Names a path no file can have in the log, once a run (for the first LONG_PATHS_NAMED such
// paths): by its first bytes and its size, known apart by those, its last bytes and its size,
// so that a sprite of it costs the same few hundred bytes read however long it is.
static void name_long_path(const char *text, size_t n)
{
    static uint64_t named[LONG_PATHS_NAMED];
    static int count;
    const size_t part = n < 128 ? n : 128;
    uint64_t key = 1469598103934665603ull ^ n;
    for (size_t i = 0; i < part; i++) {
        key = (key ^ (unsigned char)text[i]) * 1099511628211ull;
        key = (key ^ (unsigned char)text[n - part + i]) * 1099511628211ull;
    }
    for (int i = 0; i < count; i++) {
        if (named[i] == key) {
            return;
        }
    }
    if (count == LONG_PATHS_NAMED) {
        return;
    }
    named[count++] = key;
    load_memory_log("Engine",
                    "Sprite path '%.64s...' (%zu bytes) names no file: a path may have at most %zu bytes and %d "
                    "parts. Its sprites draw the placeholder.",
                    text, n, GAME_FILE_MAX_PATH_BYTES, GAME_FILE_MAX_PATH_PARTS);
}

// The text of a path String or Symbol, up to its first NUL (looked for no further than a path
// can reach), or the stand-in when no file can have it. Ordinary paths, short enough to need no
// look at their parts, take the first branch alone.
static inline const char *path_text(const char *text, size_t n, uint32_t *len)
{
    if (n <= 2 * (size_t)GAME_FILE_MAX_PATH_PARTS) {
        const void *nul = memchr(text, 0, n);
        *len = (uint32_t)(nul ? (size_t)((const char *)nul - text) : n);
        return text;
    }
    const void *nul = memchr(text, 0, n < GAME_FILE_MAX_PATH_BYTES + 1 ? n : GAME_FILE_MAX_PATH_BYTES + 1);
    if (nul) {
        n = (size_t)((const char *)nul - text);
    }
    if (!path_fits(text, n)) {
        name_long_path(text, n);
        *len = sizeof DRAW_PATH_STAND_IN - 1;
        return DRAW_PATH_STAND_IN;
    }
    *len = (uint32_t)n;
    return text;
}

// The path text a sprite command carries and the percentage its file was made for.
static const char *sprite_path(mrb_state *mrb, mrb_value path, const TextureAtlasEntry *entry, int32_t scale_percentage,
                               uint32_t *len, int32_t *scale_enum)
{
    *scale_enum = 100;
    if (mrb_string_p(path)) {
        int i = entry ? texture_atlas_scale_index(scale_percentage) : -1;
        if (i >= 0) {
            *len = entry->texture_path_len[i];
            *scale_enum = entry->scale_enum[i];
            return entry->texture_path[i];
        }
        return path_text(RSTRING_PTR(path), (size_t)RSTRING_LEN(path), len);
    }
    if (mrb_symbol_p(path)) {
        mrb_int n = 0;
        const char *name = mrb_sym_name_len(mrb, mrb_symbol(path), &n);
        return path_text(name, (size_t)n, len);
    }
    *len = 5;
    return "pixel";
}

int draw_encode_sprite(CommandBuffer *buf, const TextureAtlasEntry *entry, int32_t scale_percentage, mrb_state *mrb,
                       const DrawSpriteValues *v)
{
    if (!buf || buf->failed || !draw_alpha_allows(v->a)) {
        return 0;
    }
    uint32_t len = 0;
    DrawSpriteFields f;
    const char *path = sprite_path(mrb, v->path, entry, scale_percentage, &len, &f.scale_enum);
    f.x = value_to_float_or(v->x, 0.0f);
    f.y = value_to_float_or(v->y, 0.0f);
    f.w = value_to_float_or(v->w, 0.0f);
    f.h = value_to_float_or(v->h, 0.0f);
    f.angle = value_to_float_or(v->angle, 0.0f);
    f.r = value_to_int32_or(v->r, 255);
    f.g = value_to_int32_or(v->g, 255);
    f.b = value_to_int32_or(v->b, 255);
    f.a = value_to_int32_or(v->a, 255);
    f.tile_x = value_to_float_or(v->tile_x, 0.0f);
    f.tile_y = value_to_float_or(v->tile_y, 0.0f);
    f.tile_w = value_to_float_or(v->tile_w, -1.0f);
    f.tile_h = value_to_float_or(v->tile_h, -1.0f);
    f.source_x = value_to_float_or(v->source_x, 0.0f);
    f.source_y = value_to_float_or(v->source_y, 0.0f);
    f.source_w = value_to_float_or(v->source_w, -1.0f);
    f.source_h = value_to_float_or(v->source_h, -1.0f);
    f.flip_horizontally = v->flip_horizontally ? 1 : 0;
    f.flip_vertically = v->flip_vertically ? 1 : 0;
    f.angle_anchor_x = value_to_float_or(v->angle_anchor_x, 0.5f);
    f.angle_anchor_y = value_to_float_or(v->angle_anchor_y, 0.5f);
    f.blend = value_to_int32_or(v->blendmode_enum, DRAW_BLEND_ALPHA);
    return draw_write_sprite(buf, path, len, &f);
}

int draw_encode_line(CommandBuffer *buf, mrb_state *, const DrawLineValues *v)
{
    if (!buf || buf->failed) {
        return 0;
    }
    float x = value_to_float_or(v->x, 0.0f);
    float y = value_to_float_or(v->y, 0.0f);
    float x2, y2;
    // Only nil (not false) asks for the end point from the size; a given x2 is then ignored.
    if (mrb_nil_p(v->y2)) {
        x2 = x + value_to_float_or(v->w, 0.0f);
        y2 = y + value_to_float_or(v->h, 0.0f);
    } else {
        x2 = value_to_float_or(v->x2, 0.0f);
        y2 = value_to_float_or(v->y2, 0.0f);
    }
    return draw_write_line(buf, x, y, x2, y2, value_to_int32_or(v->r, 0), value_to_int32_or(v->g, 0),
                           value_to_int32_or(v->b, 0), value_to_int32_or(v->a, 255),
                           value_to_int32_or(v->blendmode_enum, DRAW_BLEND_ALPHA));
}

// One pass over a Hash's entries, each value stored into its attribute's slot.
struct HashAttrs
{
    mrb_value value[DRAW_ATTR_COUNT];
    uint64_t present; // bit per DrawAttr
};
static_assert(DRAW_ATTR_COUNT <= 64, "present is a 64-bit mask");

// What the entry callback of a Hash too large to read in place works with.
struct HashRead
{
    const DrawSymbols *symbols;
    HashAttrs *out;
};

static inline void collect_one(const DrawSymbols *symbols, HashAttrs *h, mrb_value key, mrb_value val)
{
    if (mrb_symbol_p(key)) {
        int a = draw_symbol_attr(symbols, mrb_symbol(key));
        if (a >= 0) {
            h->value[a] = val;
            h->present |= 1ull << a;
        }
    }
}

static int collect_attr(mrb_state *, mrb_value key, mrb_value val, void *data)
{
    HashRead *r = (HashRead *)data;
    collect_one(r->symbols, r->out, key, val);
    return 0;
}

static void read_hash(EngineContext *ctx, mrb_value hash, HashAttrs *out)
{
    const DrawSymbols *symbols = &ctx->draw_symbols;
    out->present = 0;
    // A sprite's Hash is small: its slots are read in place, without a call per entry.
    uint32_t n = 0;
    const mrb_value *slot = mrb_hash_small_slots(mrb_hash_ptr(hash), &n);
    if (!slot) {
        HashRead r = { symbols, out };
        mrb_hash_foreach(ctx->mrb, mrb_hash_ptr(hash), collect_attr, &r);
        return;
    }
    for (const mrb_value *end = slot + 2 * (size_t)n; slot < end; slot += 2) {
        collect_one(symbols, out, slot[0], slot[1]);
    }
}

static mrb_value attr_or_nil(const HashAttrs *h, DrawAttr a)
{
    return (h->present >> a) & 1 ? h->value[a] : mrb_nil_value();
}

// The attributes a sprite command carries besides its path, as a mask of DrawAttr bits.
constexpr uint64_t attr_bit(DrawAttr a)
{
    return 1ull << a;
}
constexpr uint64_t SPRITE_FIELD_ATTRS =
    attr_bit(DRAW_ATTR_X) | attr_bit(DRAW_ATTR_Y) | attr_bit(DRAW_ATTR_W) | attr_bit(DRAW_ATTR_H) |
    attr_bit(DRAW_ATTR_ANGLE) | attr_bit(DRAW_ATTR_R) | attr_bit(DRAW_ATTR_G) | attr_bit(DRAW_ATTR_B) |
    attr_bit(DRAW_ATTR_A) | attr_bit(DRAW_ATTR_TILE_X) | attr_bit(DRAW_ATTR_TILE_Y) | attr_bit(DRAW_ATTR_TILE_W) |
    attr_bit(DRAW_ATTR_TILE_H) | attr_bit(DRAW_ATTR_SOURCE_X) | attr_bit(DRAW_ATTR_SOURCE_Y) |
    attr_bit(DRAW_ATTR_SOURCE_W) | attr_bit(DRAW_ATTR_SOURCE_H) | attr_bit(DRAW_ATTR_FLIP_HORIZONTALLY) |
    attr_bit(DRAW_ATTR_FLIP_VERTICALLY) | attr_bit(DRAW_ATTR_ANGLE_ANCHOR_X) | attr_bit(DRAW_ATTR_ANGLE_ANCHOR_Y) |
    attr_bit(DRAW_ATTR_BLENDMODE_ENUM);

// One present attribute into its field, with draw_encode_sprite's conversion and default (a
// nil value gives the default, as an absent one does).
static void sprite_field_set(DrawSpriteFields *f, int attr, mrb_value v)
{
    switch (attr) {
    case DRAW_ATTR_X:
        f->x = value_to_float_or(v, 0.0f);
        break;
    case DRAW_ATTR_Y:
        f->y = value_to_float_or(v, 0.0f);
        break;
    case DRAW_ATTR_W:
        f->w = value_to_float_or(v, 0.0f);
        break;
    case DRAW_ATTR_H:
        f->h = value_to_float_or(v, 0.0f);
        break;
    case DRAW_ATTR_ANGLE:
        f->angle = value_to_float_or(v, 0.0f);
        break;
    case DRAW_ATTR_R:
        f->r = value_to_int32_or(v, 255);
        break;
    case DRAW_ATTR_G:
        f->g = value_to_int32_or(v, 255);
        break;
    case DRAW_ATTR_B:
        f->b = value_to_int32_or(v, 255);
        break;
    case DRAW_ATTR_A:
        f->a = value_to_int32_or(v, 255);
        break;
    case DRAW_ATTR_TILE_X:
        f->tile_x = value_to_float_or(v, 0.0f);
        break;
    case DRAW_ATTR_TILE_Y:
        f->tile_y = value_to_float_or(v, 0.0f);
        break;
    case DRAW_ATTR_TILE_W:
        f->tile_w = value_to_float_or(v, -1.0f);
        break;
    case DRAW_ATTR_TILE_H:
        f->tile_h = value_to_float_or(v, -1.0f);
        break;
    case DRAW_ATTR_SOURCE_X:
        f->source_x = value_to_float_or(v, 0.0f);
        break;
    case DRAW_ATTR_SOURCE_Y:
        f->source_y = value_to_float_or(v, 0.0f);
        break;
    case DRAW_ATTR_SOURCE_W:
        f->source_w = value_to_float_or(v, -1.0f);
        break;
    case DRAW_ATTR_SOURCE_H:
        f->source_h = value_to_float_or(v, -1.0f);
        break;
    case DRAW_ATTR_FLIP_HORIZONTALLY:
        f->flip_horizontally = mrb_test(v) ? 1 : 0;
        break;
    case DRAW_ATTR_FLIP_VERTICALLY:
        f->flip_vertically = mrb_test(v) ? 1 : 0;
        break;
    case DRAW_ATTR_ANGLE_ANCHOR_X:
        f->angle_anchor_x = value_to_float_or(v, 0.5f);
        break;
    case DRAW_ATTR_ANGLE_ANCHOR_Y:
        f->angle_anchor_y = value_to_float_or(v, 0.5f);
        break;
    case DRAW_ATTR_BLENDMODE_ENUM:
        f->blend = value_to_int32_or(v, DRAW_BLEND_ALPHA);
        break;
    default:
        break;
    }
}

// The same command draw_encode_sprite writes, built from the Hash's present entries alone: a
// sprite Hash usually holds a handful of the two dozen attributes, and the rest keep their
// defaults without being looked at.
void draw_sprite_from_hash(EngineContext *ctx, CommandBuffer *buf, int32_t scale_percentage, mrb_value hash)
{
    HashAttrs h;
    read_hash(ctx, hash, &h);
    // A present, non-nil source_x3 marks a triangle, which this engine reads but does not draw.
    if (!mrb_nil_p(attr_or_nil(&h, DRAW_ATTR_SOURCE_X3))) {
        return;
    }
    if (!buf || buf->failed || !draw_alpha_allows(attr_or_nil(&h, DRAW_ATTR_A))) {
        return;
    }
    DrawSpriteFields f = draw_sprite_defaults();
    for (uint64_t bits = h.present & SPRITE_FIELD_ATTRS; bits; bits &= bits - 1) {
        int a = __builtin_ctzll(bits);
        sprite_field_set(&f, a, h.value[a]);
    }
    mrb_value path = attr_or_nil(&h, DRAW_ATTR_PATH);
    uint32_t len = 0;
    const char *text = sprite_path(ctx->mrb, path, atlas_lookup(path), scale_percentage, &len, &f.scale_enum);
    draw_write_sprite(buf, text, len, &f);
}

void draw_line_from_hash(EngineContext *ctx, CommandBuffer *buf, mrb_value hash)
{
    HashAttrs h;
    read_hash(ctx, hash, &h);
    DrawLineValues v;
    v.x = attr_or_nil(&h, DRAW_ATTR_X);
    v.y = attr_or_nil(&h, DRAW_ATTR_Y);
    v.w = attr_or_nil(&h, DRAW_ATTR_W);
    v.h = attr_or_nil(&h, DRAW_ATTR_H);
    v.x2 = attr_or_nil(&h, DRAW_ATTR_X2);
    v.y2 = attr_or_nil(&h, DRAW_ATTR_Y2);
    v.r = attr_or_nil(&h, DRAW_ATTR_R);
    v.g = attr_or_nil(&h, DRAW_ATTR_G);
    v.b = attr_or_nil(&h, DRAW_ATTR_B);
    v.a = attr_or_nil(&h, DRAW_ATTR_A);
    v.blendmode_enum = attr_or_nil(&h, DRAW_ATTR_BLENDMODE_ENUM);
    draw_encode_line(buf, ctx->mrb, &v);
}

void draw_sprite_from_ivars(EngineContext *ctx, CommandBuffer *buf, int32_t scale_percentage, mrb_value obj)
{
    mrb_state *mrb = ctx->mrb;
    const mrb_sym *iv = ctx->draw_symbols.ivar;
    if (!mrb_nil_p(mrb_iv_get(mrb, obj, iv[DRAW_ATTR_SOURCE_X3]))) {
        return;
    }
    DrawSpriteValues v;
    v.x = mrb_iv_get(mrb, obj, iv[DRAW_ATTR_X]);
    v.y = mrb_iv_get(mrb, obj, iv[DRAW_ATTR_Y]);
    v.path = mrb_iv_get(mrb, obj, iv[DRAW_ATTR_PATH]);
    draw_sprite_values_read(&v, [mrb, obj, iv](DrawAttr a) { return mrb_iv_get(mrb, obj, iv[a]); });
    draw_encode_sprite(buf, atlas_lookup(v.path), scale_percentage, mrb, &v);
}
