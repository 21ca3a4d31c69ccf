// draw_stream.h - the draw-command stream that a tick writes and the render thread executes:
// the opcode table, the blend indices, and small writers that put each command's operands in
// the order the executor reads them (the sprite's reader sits beside its writer). The
// encoders, start-up and the per-frame function build streams with these; tests build
// hand-made streams with them.
//
// A stream opens with two header words (milliseconds since start, then 1). Top-level commands
// follow; DRAW_OP_PASSES carries the passes, each a header, drawing commands and
// DRAW_OP_END_PASS. Drawing commands written at the top level end the stream there.
#pragma once

#include <SDL_stdinc.h> // for SDL_memcpy

#include <cstdint>
#include <cstring>

#include "base/cmdbuf.h"

enum DrawOp : int32_t
{
    DRAW_OP_NOP = 0,
    DRAW_OP_SOLID = 1,           // in a pass
    DRAW_OP_SPRITE = 2,          // in a pass
    DRAW_OP_LABEL = 3,           // in a pass
    DRAW_OP_LINE = 4,            // in a pass
    DRAW_OP_BORDER = 5,          // in a pass
    DRAW_OP_SCREENSHOT = 6,      // top level, one-shot
    DRAW_OP_SET_ORIGIN = 7,      // top level, applied in every mode
    DRAW_OP_PASSES = 8,          // top level
    DRAW_OP_END_PASS = 9,        // in a pass
    DRAW_OP_UNLOAD_TEXTURE = 10, // top level, one-shot
    DRAW_OP_SHOW_CURSOR = 11,    // top level, one-shot
    DRAW_OP_FULLSCREEN = 12,     // top level, one-shot
    DRAW_OP_IGNORED = 13,        // top level: s, i, i, s read and ignored
    DRAW_OP_OPEN_URL = 14,       // top level, one-shot
    DRAW_OP_IMAGE_CURSOR = 15,   // top level, one-shot
    DRAW_OP_SYSTEM_CURSOR = 16,  // top level, one-shot
    DRAW_OP_TRIANGLE = 17,       // in a pass
    DRAW_OP_MOUSE_GRAB = 18,     // top level, one-shot
    // Top level, one-shot: name s, width i, height i, then width * height pixels, each a
    // 32-bit word 0xAABBGGRR (bytes R, G, B, A in memory). Makes the named texture.
    DRAW_OP_PIXEL_ARRAY = 19,
};

// The blend word of drawing commands; anything else (negatives too) means alpha blending.
enum DrawBlend : int32_t
{
    DRAW_BLEND_NONE = 0,
    DRAW_BLEND_ALPHA = 1,
    DRAW_BLEND_ADD = 2,
    DRAW_BLEND_MOD = 3,
    DRAW_BLEND_MUL = 4,
};

constexpr int32_t DRAW_STREAM_HEADER_MARK = 1; // the header's second word

// SDL's tick count at the first call, unchanged afterwards; the header's first word counts
// from it. Any thread.
uint32_t start_ticks_get();

// The operands of DRAW_OP_SPRITE after the path, in stream order (z, angle_x and angle_y are
// written as 0). tile/source sizes of -1 mean the texture's whole width or height.
struct DrawSpriteFields
{
    float x, y, w, h, angle;
    int32_t r, g, b, a;
    float tile_x, tile_y, tile_w, tile_h;
    float source_x, source_y, source_w, source_h;
    int32_t flip_horizontally, flip_vertically;
    float angle_anchor_x, angle_anchor_y;
    int32_t blend, scale_enum;
};

// The sprite encoder's defaults for absent attributes: white, opaque, whole texture, centred
// anchor, alpha blending, scale enum 100.
inline DrawSpriteFields draw_sprite_defaults()
{
    return DrawSpriteFields{ 0,  0,  0, 0, 0,  255, 255, 255, 255,  0,    0,
                             -1, -1, 0, 0, -1, -1,  0,   0,   0.5f, 0.5f, DRAW_BLEND_ALPHA,
                             100 };
}

// Writers: 1 when the whole command was written, 0 when the buffer is NULL or failed.
// Any thread that owns the buffer.
inline int draw_write_header(CommandBuffer *buf)
{
    cmdbuf_write_int(buf, 0);
    return cmdbuf_write_int(buf, DRAW_STREAM_HEADER_MARK);
}

// Fills in the header's first word once the stream is complete: the milliseconds since
// start_ticks_get() at hand-over. The stream is little-endian, like every machine the engine
// builds for.
inline void draw_set_header_time(CommandBuffer *buf, int32_t ms)
{
    if (buf && buf->len >= 8) {
        SDL_memcpy(buf->data, &ms, 4);
    }
}

// DRAW_OP_PASSES with its count and screenshot flag; the passes follow.
inline int draw_write_passes(CommandBuffer *buf, int32_t count, int32_t screenshot)
{
    cmdbuf_write_int(buf, DRAW_OP_PASSES);
    cmdbuf_write_int(buf, count);
    return cmdbuf_write_int(buf, screenshot);
}

// One pass header: target NULL draws to the screen. target_len is the byte count of target.
inline int draw_write_pass_header(CommandBuffer *buf, int32_t r, int32_t g, int32_t b, int32_t a, const char *target,
                                  uint32_t target_len, int32_t width, int32_t height, int32_t transient, int32_t clear)
{
    cmdbuf_write_int(buf, r);
    cmdbuf_write_int(buf, g);
    cmdbuf_write_int(buf, b);
    cmdbuf_write_int(buf, a);
    cmdbuf_write_bytes(buf, target, target_len);
    cmdbuf_write_int(buf, width);
    cmdbuf_write_int(buf, height);
    cmdbuf_write_int(buf, transient);
    return cmdbuf_write_int(buf, clear);
}

inline int draw_write_end_pass(CommandBuffer *buf)
{
    return cmdbuf_write_int(buf, DRAW_OP_END_PASS);
}

// DRAW_OP_SOLID or DRAW_OP_BORDER (op chooses).
inline int draw_write_rect(CommandBuffer *buf, DrawOp op, float x, float y, float w, float h, int32_t r, int32_t g,
                           int32_t b, int32_t a, int32_t blend)
{
    cmdbuf_write_int(buf, op);
    cmdbuf_write_float(buf, x);
    cmdbuf_write_float(buf, y);
    cmdbuf_write_float(buf, 0.0f);
    cmdbuf_write_float(buf, w);
    cmdbuf_write_float(buf, h);
    cmdbuf_write_int(buf, r);
    cmdbuf_write_int(buf, g);
    cmdbuf_write_int(buf, b);
    cmdbuf_write_int(buf, a);
    return cmdbuf_write_int(buf, blend);
}

// Stores one 4-byte item at p and answers the next position (the room is already reserved).
template <typename T>
inline uint8_t *draw_put_word(uint8_t *p, T value)
{
    static_assert(sizeof(T) == 4, "stream items are 4 bytes");
    memcpy(p, &value, 4); // the compiler's own copy: SDL_memcpy is a call per word
    return p + 4;
}

// DRAW_OP_SPRITE; path NULL writes the null string. Written for every sprite of every tick:
// the room for the whole command is made once and the items stored straight into it, so a
// buffer that can't grow gets none of the command (it is failed, and never queued, either way).
inline int draw_write_sprite(CommandBuffer *buf, const char *path, uint32_t path_len, const DrawSpriteFields *f)
{
    if (!buf || buf->failed) {
        return 0;
    }
    if (path && path_len > (uint32_t)INT32_MAX) {
        buf->failed = 1; // the count would read back negative
        return 0;
    }
    // The text's count, bytes and NUL, padded to the next multiple of 4 (as cmdbuf_write_bytes).
    const uint64_t text = path ? ((uint64_t)path_len + 4 + 1 + 3) & ~(uint64_t)3 : 4;
    const uint64_t size = 4 + text + 26 * 4;
    if (buf->cap - buf->len < size && !cmdbuf_reserve(buf, size)) {
        return 0;
    }
    uint8_t *p = draw_put_word(buf->data + buf->len, (int32_t)DRAW_OP_SPRITE);
    if (path) {
        draw_put_word(p, (int32_t)path_len);
        memcpy(p + 4, path, path_len);
        p[4 + path_len] = 0;
    } else {
        draw_put_word(p, CMDBUF_NULL_STRING);
    }
    p += text;
    p = draw_put_word(p, f->x);
    p = draw_put_word(p, f->y);
    p = draw_put_word(p, 0.0f); // z
    p = draw_put_word(p, f->w);
    p = draw_put_word(p, f->h);
    p = draw_put_word(p, 0.0f); // angle_x
    p = draw_put_word(p, 0.0f); // angle_y
    p = draw_put_word(p, f->angle);
    p = draw_put_word(p, f->r);
    p = draw_put_word(p, f->g);
    p = draw_put_word(p, f->b);
    p = draw_put_word(p, f->a);
    p = draw_put_word(p, f->tile_x);
    p = draw_put_word(p, f->tile_y);
    p = draw_put_word(p, f->tile_w);
    p = draw_put_word(p, f->tile_h);
    p = draw_put_word(p, f->source_x);
    p = draw_put_word(p, f->source_y);
    p = draw_put_word(p, f->source_w);
    p = draw_put_word(p, f->source_h);
    p = draw_put_word(p, f->flip_horizontally);
    p = draw_put_word(p, f->flip_vertically);
    p = draw_put_word(p, f->angle_anchor_x);
    p = draw_put_word(p, f->angle_anchor_y);
    p = draw_put_word(p, f->blend);
    draw_put_word(p, f->scale_enum);
    buf->len += size;
    return 1;
}

// The reader of DRAW_OP_SPRITE's operands (after the opcode), the writer's mirror: fills *f
// and answers the path (NULL for the null string), pointing into the buffer. A read past the
// end marks the buffer failed and reads as zeros. Render thread.
inline const char *draw_read_sprite(CommandBuffer *buf, DrawSpriteFields *f)
{
    const char *path = cmdbuf_read_bytes(buf, nullptr);
    // The 26 words after the path, checked once rather than word by word: the render thread
    // reads one of these per sprite per frame. A damaged stream goes word by word.
    enum
    {
        WORDS = 26
    };
    uint8_t words[WORDS * 4];
    if (buf && !buf->failed && buf->pos <= buf->len && buf->len - buf->pos >= sizeof words) {
        memcpy(words, buf->data + buf->pos, sizeof words);
        buf->pos += sizeof words;
    } else {
        for (int i = 0; i < WORDS; i++) {
            cmdbuf_read_word(buf, words + 4 * i);
        }
    }
    const uint8_t *p = words;
    auto word = [&p](auto *out) {
        memcpy(out, p, 4);
        p += 4;
    };
    float ignored;
    word(&f->x), word(&f->y), word(&ignored), word(&f->w), word(&f->h); // z between y and w
    word(&ignored), word(&ignored), word(&f->angle);                    // angle_x, angle_y
    word(&f->r), word(&f->g), word(&f->b), word(&f->a);
    word(&f->tile_x), word(&f->tile_y), word(&f->tile_w), word(&f->tile_h);
    word(&f->source_x), word(&f->source_y), word(&f->source_w), word(&f->source_h);
    word(&f->flip_horizontally), word(&f->flip_vertically);
    word(&f->angle_anchor_x), word(&f->angle_anchor_y);
    word(&f->blend), word(&f->scale_enum);
    return path;
}

// DRAW_OP_LABEL; font NULL is the default font.
inline int draw_write_label(CommandBuffer *buf, float x, float y, const char *text, uint32_t text_len, const char *font,
                            uint32_t font_len, float size_enum, int32_t alignment, int32_t r, int32_t g, int32_t b,
                            int32_t a, int32_t vertical_alignment, int32_t blend)
{
    cmdbuf_write_int(buf, DRAW_OP_LABEL);
    cmdbuf_write_float(buf, x);
    cmdbuf_write_float(buf, y);
    cmdbuf_write_float(buf, 0.0f);
    cmdbuf_write_bytes(buf, text, text_len);
    cmdbuf_write_bytes(buf, font, font_len);
    cmdbuf_write_float(buf, size_enum);
    cmdbuf_write_int(buf, alignment);
    cmdbuf_write_int(buf, r);
    cmdbuf_write_int(buf, g);
    cmdbuf_write_int(buf, b);
    cmdbuf_write_int(buf, a);
    cmdbuf_write_int(buf, vertical_alignment);
    return cmdbuf_write_int(buf, blend);
}

inline int draw_write_line(CommandBuffer *buf, float x, float y, float x2, float y2, int32_t r, int32_t g, int32_t b,
                           int32_t a, int32_t blend)
{
    cmdbuf_write_int(buf, DRAW_OP_LINE);
    cmdbuf_write_float(buf, x);
    cmdbuf_write_float(buf, y);
    cmdbuf_write_float(buf, 0.0f);
    cmdbuf_write_float(buf, x2);
    cmdbuf_write_float(buf, y2);
    cmdbuf_write_int(buf, r);
    cmdbuf_write_int(buf, g);
    cmdbuf_write_int(buf, b);
    cmdbuf_write_int(buf, a);
    return cmdbuf_write_int(buf, blend);
}

// DRAW_OP_TRIANGLE: corners xy[6], texture points source[6] (x1, y1, x2, y2, x3, y3).
inline int draw_write_triangle(CommandBuffer *buf, const float xy[6], int32_t r, int32_t g, int32_t b, int32_t a,
                               const char *path, uint32_t path_len, const float source[6], int32_t blend,
                               int32_t scale_enum)
{
    cmdbuf_write_int(buf, DRAW_OP_TRIANGLE);
    for (int i = 0; i < 3; i++) {
        cmdbuf_write_float(buf, xy[2 * i]);
        cmdbuf_write_float(buf, xy[2 * i + 1]);
        cmdbuf_write_float(buf, 0.0f);
    }
    cmdbuf_write_int(buf, r);
    cmdbuf_write_int(buf, g);
    cmdbuf_write_int(buf, b);
    cmdbuf_write_int(buf, a);
    cmdbuf_write_bytes(buf, path, path_len);
    for (int i = 0; i < 6; i++) {
        cmdbuf_write_float(buf, source[i]);
    }
    cmdbuf_write_int(buf, blend);
    return cmdbuf_write_int(buf, scale_enum);
}

// DRAW_OP_SCREENSHOT: the rectangle in the game's coordinates, then the colour key.
inline int draw_write_screenshot(CommandBuffer *buf, const char *path, uint32_t path_len, float x, float y, float w,
                                 float h, int32_t tolerance, int32_t key_r, int32_t key_g, int32_t key_b,
                                 int32_t key_alpha)
{
    cmdbuf_write_int(buf, DRAW_OP_SCREENSHOT);
    cmdbuf_write_bytes(buf, path, path_len);
    cmdbuf_write_float(buf, x);
    cmdbuf_write_float(buf, y);
    cmdbuf_write_float(buf, w);
    cmdbuf_write_float(buf, h);
    cmdbuf_write_int(buf, tolerance);
    cmdbuf_write_int(buf, key_r);
    cmdbuf_write_int(buf, key_g);
    cmdbuf_write_int(buf, key_b);
    return cmdbuf_write_int(buf, key_alpha);
}

inline int draw_write_set_origin(CommandBuffer *buf, float x, float y, int32_t y_direction)
{
    cmdbuf_write_int(buf, DRAW_OP_SET_ORIGIN);
    cmdbuf_write_float(buf, x);
    cmdbuf_write_float(buf, y);
    return cmdbuf_write_int(buf, y_direction);
}

// DRAW_OP_UNLOAD_TEXTURE, DRAW_OP_OPEN_URL or DRAW_OP_SYSTEM_CURSOR: one text operand.
inline int draw_write_text_command(CommandBuffer *buf, DrawOp op, const char *text, uint32_t text_len)
{
    cmdbuf_write_int(buf, op);
    return cmdbuf_write_bytes(buf, text, text_len);
}

// DRAW_OP_SHOW_CURSOR, DRAW_OP_FULLSCREEN or DRAW_OP_MOUSE_GRAB: one int operand.
inline int draw_write_int_command(CommandBuffer *buf, DrawOp op, int32_t value)
{
    cmdbuf_write_int(buf, op);
    return cmdbuf_write_int(buf, value);
}

inline int draw_write_image_cursor(CommandBuffer *buf, const char *path, uint32_t path_len, int32_t hot_x,
                                   int32_t hot_y)
{
    cmdbuf_write_int(buf, DRAW_OP_IMAGE_CURSOR);
    cmdbuf_write_bytes(buf, path, path_len);
    cmdbuf_write_int(buf, hot_x);
    return cmdbuf_write_int(buf, hot_y);
}

// DRAW_OP_PIXEL_ARRAY's fixed part; the caller then writes width * height pixel words with
// cmdbuf_write_int (0xAABBGGRR), or all of them at once with draw_write_pixel_array.
inline int draw_write_pixel_array_header(CommandBuffer *buf, const char *name, uint32_t name_len, int32_t width,
                                         int32_t height)
{
    cmdbuf_write_int(buf, DRAW_OP_PIXEL_ARRAY);
    cmdbuf_write_bytes(buf, name, name_len);
    cmdbuf_write_int(buf, width);
    return cmdbuf_write_int(buf, height);
}

int draw_write_pixel_array(CommandBuffer *buf, const char *name, uint32_t name_len, int32_t width, int32_t height,
                           const uint32_t *pixels);
