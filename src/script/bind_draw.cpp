// bind_draw.cpp - the FFI::Draw methods, and nothing else. Each appends at most one command of
// the draw-command stream of its interpreter's frame: a drawing command to engine_draw_cmdbuf
// (the buffer the passes are being written into, else the frame's), a top-level command to
// engine_toplevel_cmdbuf (after the passes while they are written); outside a frame, or once
// the buffer has failed, nothing is written. Those two are the methods' only ways to a buffer;
// each method asks once, through draw_buf or toplevel_buf, and hands the buffer down. Every
// method answers nil.
// Arguments are script values as the script runtime passes them; numbers are narrowed with
// the checked conversions, and anything that is not a number takes the field's default.
#include "script/bind_draw.h"

#include <SDL.h>
#include <mruby.h>
#include <mruby/array.h>
#include <mruby/string.h>

#include <cstring>

#include "base/convert.h"
#include "base/file.h"
#include "base/game_writes.h"
#include "render/draw_stream.h"
#include "script/bridge_cmdbuf.h"
#include "script/bridge_draw.h"
#include "script/engine_context.h"
#include "script/method_table.h"

static CommandBuffer *draw_buf(mrb_state *mrb)
{
    return engine_draw_cmdbuf(engine_context(mrb));
}

static CommandBuffer *toplevel_buf(mrb_state *mrb)
{
    return engine_toplevel_cmdbuf(engine_context(mrb));
}

static float num_f(mrb_value v)
{
    return value_to_float_or(v, 0.0f);
}

static int32_t num_i(mrb_value v, int32_t fallback = 0)
{
    return value_to_int32_or(v, fallback);
}

// A label font or other optional text: a String's bytes, anything else the null string.
static void text_or_null(mrb_value v, const char **text, uint32_t *len)
{
    if (mrb_string_p(v) && RSTRING_LEN(v) <= INT32_MAX) {
        *text = RSTRING_PTR(v);
        *len = (uint32_t)RSTRING_LEN(v);
    } else {
        *text = nullptr;
        *len = 0;
    }
}

static uint32_t string_len(mrb_value s)
{
    mrb_int n = RSTRING_LEN(s);
    return n > INT32_MAX ? (uint32_t)INT32_MAX : (uint32_t)n;
}

// FFI::Draw#draw_triangle(18 values) -> nil: triangles are read and not drawn.
static mrb_value ffi_draw_draw_triangle(mrb_state *mrb, mrb_value)
{
    mrb_value a[18];
    mrb_get_args(mrb, "oooooooooooooooooo", &a[0], &a[1], &a[2], &a[3], &a[4], &a[5], &a[6], &a[7], &a[8], &a[9],
                 &a[10], &a[11], &a[12], &a[13], &a[14], &a[15], &a[16], &a[17]);
    return mrb_nil_value();
}

static void write_rect(CommandBuffer *buf, DrawOp op, const mrb_value *a, mrb_value blendmode)
{
    if (!draw_alpha_allows(a[7])) {
        return;
    }
    draw_write_rect(buf, op, num_f(a[0]), num_f(a[1]), num_f(a[2]), num_f(a[3]), num_i(a[4]), num_i(a[5]), num_i(a[6]),
                    num_i(a[7], 255), num_i(blendmode, DRAW_BLEND_ALPHA));
}

// FFI::Draw#draw_solid(x, y, w, h, r, g, b, a) -> nil
static mrb_value ffi_draw_draw_solid(mrb_state *mrb, mrb_value)
{
    mrb_value a[8];
    mrb_get_args(mrb, "oooooooo", &a[0], &a[1], &a[2], &a[3], &a[4], &a[5], &a[6], &a[7]);
    write_rect(draw_buf(mrb), DRAW_OP_SOLID, a, mrb_nil_value());
    return mrb_nil_value();
}

// FFI::Draw#draw_solid_2(x, y, w, h, r, g, b, a, blendmode_enum) -> nil
static mrb_value ffi_draw_draw_solid_2(mrb_state *mrb, mrb_value)
{
    mrb_value a[9];
    mrb_get_args(mrb, "ooooooooo", &a[0], &a[1], &a[2], &a[3], &a[4], &a[5], &a[6], &a[7], &a[8]);
    write_rect(draw_buf(mrb), DRAW_OP_SOLID, a, a[8]);
    return mrb_nil_value();
}

// FFI::Draw#draw_border(x, y, w, h, r, g, b, a) -> nil
static mrb_value ffi_draw_draw_border(mrb_state *mrb, mrb_value)
{
    mrb_value a[8];
    mrb_get_args(mrb, "oooooooo", &a[0], &a[1], &a[2], &a[3], &a[4], &a[5], &a[6], &a[7]);
    write_rect(draw_buf(mrb), DRAW_OP_BORDER, a, mrb_nil_value());
    return mrb_nil_value();
}

// FFI::Draw#draw_border_2(x, y, w, h, r, g, b, a, blendmode_enum) -> nil
static mrb_value ffi_draw_draw_border_2(mrb_state *mrb, mrb_value)
{
    mrb_value a[9];
    mrb_get_args(mrb, "ooooooooo", &a[0], &a[1], &a[2], &a[3], &a[4], &a[5], &a[6], &a[7], &a[8]);
    write_rect(draw_buf(mrb), DRAW_OP_BORDER, a, a[8]);
    return mrb_nil_value();
}

static void encode_sprite(mrb_state *mrb, const DrawSpriteValues *v)
{
    EngineContext *ctx = engine_context(mrb);
    CommandBuffer *buf = engine_draw_cmdbuf(ctx);
    if (!buf) {
        return;
    }
    draw_encode_sprite(buf, atlas_lookup(v->path), ctx->frame.scale_percentage, mrb, v);
}

// FFI::Draw#draw_sprite(x, y, w, h, path) -> nil
static mrb_value ffi_draw_draw_sprite(mrb_state *mrb, mrb_value)
{
    DrawSpriteValues v = draw_sprite_values_nil();
    mrb_get_args(mrb, "ooooS", &v.x, &v.y, &v.w, &v.h, &v.path);
    encode_sprite(mrb, &v);
    return mrb_nil_value();
}

// FFI::Draw#draw_sprite_2(x, y, w, h, path, angle, a) -> nil
static mrb_value ffi_draw_draw_sprite_2(mrb_state *mrb, mrb_value)
{
    DrawSpriteValues v = draw_sprite_values_nil();
    mrb_get_args(mrb, "ooooSoo", &v.x, &v.y, &v.w, &v.h, &v.path, &v.angle, &v.a);
    encode_sprite(mrb, &v);
    return mrb_nil_value();
}

// FFI::Draw#draw_sprite_3(x, y, w, h, path, angle, a, r, g, b, tile_x, tile_y, tile_w, tile_h,
// flip_horizontally, flip_vertically, angle_anchor_x, angle_anchor_y, source_x, source_y,
// source_w, source_h) -> nil
static mrb_value ffi_draw_draw_sprite_3(mrb_state *mrb, mrb_value)
{
    DrawSpriteValues v = draw_sprite_values_nil();
    mrb_bool flip_h = FALSE, flip_v = FALSE;
    mrb_get_args(mrb, "ooooSooooooooobboooooo", &v.x, &v.y, &v.w, &v.h, &v.path, &v.angle, &v.a, &v.r, &v.g, &v.b,
                 &v.tile_x, &v.tile_y, &v.tile_w, &v.tile_h, &flip_h, &flip_v, &v.angle_anchor_x, &v.angle_anchor_y,
                 &v.source_x, &v.source_y, &v.source_w, &v.source_h);
    v.flip_horizontally = flip_h;
    v.flip_vertically = flip_v;
    encode_sprite(mrb, &v);
    return mrb_nil_value();
}

// FFI::Draw#draw_sprite_4(the draw_sprite_3 arguments, blendmode_enum) -> nil
static mrb_value ffi_draw_draw_sprite_4(mrb_state *mrb, mrb_value)
{
    DrawSpriteValues v = draw_sprite_values_nil();
    mrb_bool flip_h = FALSE, flip_v = FALSE;
    mrb_get_args(mrb, "ooooSooooooooobbooooooo", &v.x, &v.y, &v.w, &v.h, &v.path, &v.angle, &v.a, &v.r, &v.g, &v.b,
                 &v.tile_x, &v.tile_y, &v.tile_w, &v.tile_h, &flip_h, &flip_v, &v.angle_anchor_x, &v.angle_anchor_y,
                 &v.source_x, &v.source_y, &v.source_w, &v.source_h, &v.blendmode_enum);
    v.flip_horizontally = flip_h;
    v.flip_vertically = flip_v;
    encode_sprite(mrb, &v);
    return mrb_nil_value();
}

// FFI::Draw#draw_sprite_hash(hash) -> nil; anything but a Hash draws nothing.
static mrb_value ffi_draw_draw_sprite_hash(mrb_state *mrb, mrb_value)
{
    mrb_value hash;
    mrb_get_args(mrb, "o", &hash);
    EngineContext *ctx = engine_context(mrb);
    CommandBuffer *buf = engine_draw_cmdbuf(ctx);
    if (buf && mrb_hash_p(hash)) {
        draw_sprite_from_hash(ctx, buf, ctx->frame.scale_percentage, hash);
    }
    return mrb_nil_value();
}

// x, y, text, size_enum, alignment_enum, r, g, b, a, font: the label forms' common part.
static void write_label(CommandBuffer *buf, const mrb_value *a, int32_t vertical_alignment, int32_t blend)
{
    if (!draw_alpha_allows(a[8])) {
        return;
    }
    const char *font;
    uint32_t font_len;
    text_or_null(a[9], &font, &font_len);
    draw_write_label(buf, num_f(a[0]), num_f(a[1]), RSTRING_PTR(a[2]), string_len(a[2]), font, font_len, num_f(a[3]),
                     num_i(a[4]), num_i(a[5]), num_i(a[6]), num_i(a[7]), num_i(a[8], 255), vertical_alignment, blend);
}

// FFI::Draw#draw_label(x, y, text, size_enum, alignment_enum, r, g, b, a, font) -> nil
static mrb_value ffi_draw_draw_label(mrb_state *mrb, mrb_value)
{
    mrb_value a[10];
    mrb_get_args(mrb, "ooSooooooo", &a[0], &a[1], &a[2], &a[3], &a[4], &a[5], &a[6], &a[7], &a[8], &a[9]);
    write_label(draw_buf(mrb), a, 2, DRAW_BLEND_ALPHA);
    return mrb_nil_value();
}

// FFI::Draw#draw_label_2(the draw_label arguments, vertical_alignment_enum) -> nil
static mrb_value ffi_draw_draw_label_2(mrb_state *mrb, mrb_value)
{
    mrb_value a[11];
    mrb_get_args(mrb, "ooSoooooooo", &a[0], &a[1], &a[2], &a[3], &a[4], &a[5], &a[6], &a[7], &a[8], &a[9], &a[10]);
    write_label(draw_buf(mrb), a, num_i(a[10], 2), DRAW_BLEND_ALPHA);
    return mrb_nil_value();
}

// FFI::Draw#draw_label_3(the draw_label_2 arguments, blendmode_enum) -> nil
static mrb_value ffi_draw_draw_label_3(mrb_state *mrb, mrb_value)
{
    mrb_value a[12];
    mrb_get_args(mrb, "ooSooooooooo", &a[0], &a[1], &a[2], &a[3], &a[4], &a[5], &a[6], &a[7], &a[8], &a[9], &a[10],
                 &a[11]);
    write_label(draw_buf(mrb), a, num_i(a[10], 2), num_i(a[11], DRAW_BLEND_ALPHA));
    return mrb_nil_value();
}

static void write_line(CommandBuffer *buf, mrb_state *mrb, const mrb_value *a, mrb_value blendmode)
{
    if (!draw_alpha_allows(a[7])) {
        return;
    }
    mrb_value n = mrb_nil_value();
    DrawLineValues v = { a[0], a[1], n, n, a[2], a[3], a[4], a[5], a[6], a[7], blendmode };
    draw_encode_line(buf, mrb, &v);
}

// FFI::Draw#draw_line(x, y, x2, y2, r, g, b, a) -> nil
static mrb_value ffi_draw_draw_line(mrb_state *mrb, mrb_value)
{
    mrb_value a[8];
    mrb_get_args(mrb, "oooooooo", &a[0], &a[1], &a[2], &a[3], &a[4], &a[5], &a[6], &a[7]);
    write_line(draw_buf(mrb), mrb, a, mrb_nil_value());
    return mrb_nil_value();
}

// FFI::Draw#draw_line_2(x, y, x2, y2, r, g, b, a, blendmode_enum) -> nil
static mrb_value ffi_draw_draw_line_2(mrb_state *mrb, mrb_value)
{
    mrb_value a[9];
    mrb_get_args(mrb, "ooooooooo", &a[0], &a[1], &a[2], &a[3], &a[4], &a[5], &a[6], &a[7], &a[8]);
    write_line(draw_buf(mrb), mrb, a, a[8]);
    return mrb_nil_value();
}

// A development build's screenshots go into the game folder (the render thread writes them
// there): each is listed with the game's other writes, so packaging leaves it out. A path the
// render thread refuses is not listed.
static void note_screenshot(EngineContext *ctx, const char *bytes, uint32_t len)
{
    if (ctx->production || !ctx->game_dir || memchr(bytes, '\0', len)) {
        return;
    }
    char *path = (char *)SDL_malloc((size_t)len + 1);
    if (!path) {
        return;
    }
    SDL_memcpy(path, bytes, len);
    path[len] = '\0';
    if (file_path_confined(path)) {
        game_writes_note(ctx->game_dir, path);
    }
    SDL_free(path);
}

// FFI::Draw#draw_screenshot(path, x, y, w, h, angle, a, r, g, b, and twelve values that are
// read and not used) -> nil. angle is the colour-key tolerance, r, g, b, a the key colour.
static mrb_value ffi_draw_draw_screenshot(mrb_state *mrb, mrb_value)
{
    mrb_value path, a[21];
    mrb_bool flip_h = FALSE, flip_v = FALSE;
    mrb_get_args(mrb, "Sooooooooooooobboooooo", &path, &a[0], &a[1], &a[2], &a[3], &a[4], &a[5], &a[6], &a[7], &a[8],
                 &a[9], &a[10], &a[11], &a[12], &flip_h, &flip_v, &a[13], &a[14], &a[15], &a[16], &a[17], &a[18]);
    draw_write_screenshot(toplevel_buf(mrb), RSTRING_PTR(path), string_len(path), num_f(a[0]), num_f(a[1]), num_f(a[2]),
                          num_f(a[3]), num_i(a[4]), num_i(a[6]), num_i(a[7]), num_i(a[8]), num_i(a[5]));
    note_screenshot(engine_context(mrb), RSTRING_PTR(path), string_len(path));
    return mrb_nil_value();
}

// FFI::Draw#set_grid(origin_x, origin_y, y_direction) -> nil
static mrb_value ffi_draw_set_grid(mrb_state *mrb, mrb_value)
{
    mrb_float x, y;
    mrb_int direction;
    mrb_get_args(mrb, "ffi", &x, &y, &direction);
    draw_write_set_origin(toplevel_buf(mrb), convert_double_to_float(x), convert_double_to_float(y),
                          convert_int64_low32(direction));
    return mrb_nil_value();
}

static mrb_value write_text_command(mrb_state *mrb, DrawOp op)
{
    const char *text;
    mrb_get_args(mrb, "z", &text);
    size_t len = SDL_strlen(text);
    draw_write_text_command(toplevel_buf(mrb), op, text, len > INT32_MAX ? (uint32_t)INT32_MAX : (uint32_t)len);
    return mrb_nil_value();
}

// FFI::Draw#unload_sprite(path) -> nil
static mrb_value ffi_draw_unload_sprite(mrb_state *mrb, mrb_value)
{
    return write_text_command(mrb, DRAW_OP_UNLOAD_TEXTURE);
}

// FFI::Draw#set_system_cursor(name) -> nil
static mrb_value ffi_draw_set_system_cursor(mrb_state *mrb, mrb_value)
{
    return write_text_command(mrb, DRAW_OP_SYSTEM_CURSOR);
}

// FFI::Draw#openurl(url) -> nil
static mrb_value ffi_draw_openurl(mrb_state *mrb, mrb_value)
{
    return write_text_command(mrb, DRAW_OP_OPEN_URL);
}

// FFI::Draw#set_cursor(path or nil, hot_x, hot_y) -> nil; nil goes back to the system cursor.
static mrb_value ffi_draw_set_cursor(mrb_state *mrb, mrb_value)
{
    const char *path;
    mrb_int hot_x, hot_y;
    mrb_get_args(mrb, "z!ii", &path, &hot_x, &hot_y);
    size_t len = path ? SDL_strlen(path) : 0;
    draw_write_image_cursor(toplevel_buf(mrb), path, len > INT32_MAX ? (uint32_t)INT32_MAX : (uint32_t)len,
                            convert_int64_low32(hot_x), convert_int64_low32(hot_y));
    return mrb_nil_value();
}

// FFI::Draw#toggle_cursor(shown) -> nil
static mrb_value ffi_draw_toggle_cursor(mrb_state *mrb, mrb_value)
{
    mrb_bool shown;
    mrb_get_args(mrb, "b", &shown);
    draw_write_int_command(toplevel_buf(mrb), DRAW_OP_SHOW_CURSOR, shown ? 1 : 0);
    return mrb_nil_value();
}

// FFI::Draw#set_mouse_grab(value) -> nil
static mrb_value ffi_draw_set_mouse_grab(mrb_state *mrb, mrb_value)
{
    mrb_int value;
    mrb_get_args(mrb, "i", &value);
    draw_write_int_command(toplevel_buf(mrb), DRAW_OP_MOUSE_GRAB, convert_int64_low32(value));
    return mrb_nil_value();
}

// FFI::Draw#toggle_fullscreen(on) -> nil
static mrb_value ffi_draw_toggle_fullscreen(mrb_state *mrb, mrb_value)
{
    mrb_bool on;
    mrb_get_args(mrb, "b", &on);
    draw_write_int_command(toplevel_buf(mrb), DRAW_OP_FULLSCREEN, on ? 1 : 0);
    return mrb_nil_value();
}

// FFI::Draw#upload_pixel_array(name, width, height, pixels) -> nil: makes the texture of that
// name from width x height pixels, each an Integer 0xAABBGGRR (anything else is transparent).
// A size that doesn't match the pixel count, or isn't positive, uploads nothing.
static mrb_value ffi_draw_upload_pixel_array(mrb_state *mrb, mrb_value)
{
    mrb_value name, pixels;
    mrb_int width, height;
    mrb_get_args(mrb, "Siio", &name, &width, &height, &pixels);
    CommandBuffer *buf = toplevel_buf(mrb);
    if (!buf || buf->failed || !mrb_array_p(pixels) || width <= 0 || height <= 0 || width > INT32_MAX ||
        height > INT32_MAX || width * height != RARRAY_LEN(pixels)) {
        return mrb_nil_value();
    }
    mrb_int count = width * height;
    if (!draw_write_pixel_array_header(buf, RSTRING_PTR(name), string_len(name), (int32_t)width, (int32_t)height) ||
        !cmdbuf_reserve(buf, (uint64_t)count * 4)) {
        return mrb_nil_value();
    }
    const mrb_value *p = RARRAY_PTR(pixels);
    for (mrb_int i = 0; i < count; i++) {
        cmdbuf_write_int(buf, value_to_int32_or(p[i], 0));
    }
    return mrb_nil_value();
}

void bind_draw(EngineContext *ctx)
{
    mrb_state *mrb = ctx->mrb;
    RClass *c = mrb_define_class_under(mrb, ctx->ffi_module, "Draw", mrb->object_class);
    engine_classes<DrawClasses>(ctx)->draw = c;
    const MethodDef methods[] = {
        { c, "draw_triangle", ffi_draw_draw_triangle, MRB_ARGS_REQ(18) },
        { c, "draw_solid", ffi_draw_draw_solid, MRB_ARGS_REQ(8) },
        { c, "draw_solid_2", ffi_draw_draw_solid_2, MRB_ARGS_REQ(9) },
        { c, "draw_sprite", ffi_draw_draw_sprite, MRB_ARGS_REQ(5) },
        { c, "draw_sprite_2", ffi_draw_draw_sprite_2, MRB_ARGS_REQ(7) },
        { c, "draw_sprite_3", ffi_draw_draw_sprite_3, MRB_ARGS_REQ(22) },
        { c, "draw_sprite_4", ffi_draw_draw_sprite_4, MRB_ARGS_REQ(23) },
        { c, "draw_sprite_hash", ffi_draw_draw_sprite_hash, MRB_ARGS_REQ(1) },
        { c, "draw_label", ffi_draw_draw_label, MRB_ARGS_REQ(10) },
        { c, "draw_label_2", ffi_draw_draw_label_2, MRB_ARGS_REQ(11) },
        { c, "draw_label_3", ffi_draw_draw_label_3, MRB_ARGS_REQ(12) },
        { c, "draw_line", ffi_draw_draw_line, MRB_ARGS_REQ(8) },
        { c, "draw_line_2", ffi_draw_draw_line_2, MRB_ARGS_REQ(9) },
        { c, "draw_border", ffi_draw_draw_border, MRB_ARGS_REQ(8) },
        { c, "draw_border_2", ffi_draw_draw_border_2, MRB_ARGS_REQ(9) },
        { c, "draw_screenshot", ffi_draw_draw_screenshot, MRB_ARGS_REQ(22) },
        { c, "set_grid", ffi_draw_set_grid, MRB_ARGS_REQ(3) },
        { c, "unload_sprite", ffi_draw_unload_sprite, MRB_ARGS_REQ(1) },
        { c, "set_cursor", ffi_draw_set_cursor, MRB_ARGS_REQ(3) },
        { c, "set_system_cursor", ffi_draw_set_system_cursor, MRB_ARGS_REQ(1) },
        { c, "toggle_cursor", ffi_draw_toggle_cursor, MRB_ARGS_REQ(1) },
        { c, "set_mouse_grab", ffi_draw_set_mouse_grab, MRB_ARGS_REQ(1) },
        { c, "toggle_fullscreen", ffi_draw_toggle_fullscreen, MRB_ARGS_REQ(1) },
        { c, "upload_pixel_array", ffi_draw_upload_pixel_array, MRB_ARGS_REQ(4) },
        { c, "openurl", ffi_draw_openurl, MRB_ARGS_REQ(1) },
    };
    method_table_define(mrb, methods);
}
