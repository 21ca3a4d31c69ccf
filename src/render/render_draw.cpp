// render_draw.cpp - the executor's drawing commands: solids, borders, sprites, lines, triangles
// and the letterbox bars, plus the logical-to-pixel transform they share. Draw state (colour,
// blend, texture modulation) is set just before each draw call; SDL batches the calls.
#include <cmath>
#include <cstring>

#include "base/convert.h"
#include "base/log.h"
#include "render/draw_stream.h"
#include "render/font_draw.h"
#include "render/render_clip.h"
#include "render/render_context.h"
#include "render/render_exec.h"
#include "render/sprite_clip.h"
#include "render/texture_cache.h"

RenderRect render_transform_rect(const RenderExec *exec, float x, float y, float w, float h, bool add_letterbox)
{
    const RenderContext *ctx = exec->ctx;
    if (!ctx->origin_set) {
        return RenderRect{ 0, 0, 0, 0 };
    }
    const float s = ctx->render_scale;
    float xp = x + (float)ctx->origin_x;
    if (w < 0) {
        xp += w;
    }
    float hp = h * (float)ctx->y_direction;
    float yp = y * (float)ctx->y_direction + (float)ctx->origin_y;
    if (hp < 0) {
        yp += hp;
    }
    RenderRect r = { xp * s, yp * s, std::fabs(w) * s, std::fabs(hp) * s };
    if (add_letterbox || !exec->pass_target) {
        r.x += (float)ctx->letterbox_x;
        r.y += (float)ctx->letterbox_y;
    }
    return r;
}

SDL_FPoint render_transform_point(const RenderExec *exec, float x, float y)
{
    const RenderContext *ctx = exec->ctx;
    if (!ctx->origin_set) {
        return SDL_FPoint{ 0, 0 };
    }
    const float s = ctx->render_scale;
    SDL_FPoint p = { (float)ctx->origin_x * s + x * s, (y * (float)ctx->y_direction + (float)ctx->origin_y) * s };
    if (!exec->pass_target) {
        p.x += (float)ctx->letterbox_x;
        p.y += (float)ctx->letterbox_y;
    }
    return p;
}

SDL_BlendMode render_blend_mode(int32_t blend)
{
    switch (blend) {
    case DRAW_BLEND_NONE:
        return SDL_BLENDMODE_NONE;
    case DRAW_BLEND_ADD:
        return SDL_BLENDMODE_ADD;
    case DRAW_BLEND_MOD:
        return SDL_BLENDMODE_MOD;
    case DRAW_BLEND_MUL:
        return SDL_BLENDMODE_MUL;
    default:
        return SDL_BLENDMODE_BLEND;
    }
}

uint8_t render_clamp_colour(int32_t value)
{
    return (uint8_t)(value < 0 ? 0 : value > 255 ? 255 : value);
}

static int32_t float_to_int(float value)
{
    return convert_double_to_int32_saturate((double)value);
}

// Cuts a rectangle to a pixel beyond each side of the region the target shows (an outline's
// sides outside it stay outside, unseen); false when nothing is left of it.
static bool cut_rect(const RenderContext *ctx, RenderRect *r)
{
    if (!render_clip_coord_ok(r->x) || !render_clip_coord_ok(r->y) || !render_clip_coord_ok(r->w) ||
        !render_clip_coord_ok(r->h)) {
        return false;
    }
    const float vw = ctx->sprite_batch.visible_w, vh = ctx->sprite_batch.visible_h;
    if (!(vw > 0 && vh > 0)) {
        return true;
    }
    const float x0 = SDL_max(r->x, -1.0f), y0 = SDL_max(r->y, -1.0f);
    const float x1 = SDL_min(r->x + r->w, vw + 1), y1 = SDL_min(r->y + r->h, vh + 1);
    if (!(x0 < x1 && y0 < y1)) {
        return false;
    }
    *r = RenderRect{ x0, y0, x1 - x0, y1 - y0 };
    return true;
}

void render_exec_rect(RenderExec *exec, bool filled)
{
    CommandBuffer *buf = exec->buf;
    float x = cmdbuf_read_float(buf);
    float y = cmdbuf_read_float(buf);
    cmdbuf_read_float(buf); // z
    float w = cmdbuf_read_float(buf);
    float h = cmdbuf_read_float(buf);
    int32_t r = cmdbuf_read_int(buf), g = cmdbuf_read_int(buf), b = cmdbuf_read_int(buf), a = cmdbuf_read_int(buf);
    int32_t blend = cmdbuf_read_int(buf);
    if (exec->pass_skipped) {
        return;
    }
    RenderRect rect = render_transform_rect(exec, x, y, w, h, false);
    if (!(rect.w > 0 && rect.h > 0) || !cut_rect(exec->ctx, &rect)) {
        return; // some renderers draw an empty rectangle as one pixel
    }
    SDL_Renderer *renderer = exec->ctx->renderer;
    SDL_SetRenderDrawColor(renderer, render_clamp_colour(r), render_clamp_colour(g), render_clamp_colour(b),
                           render_clamp_colour(a));
    SDL_SetRenderDrawBlendMode(renderer, render_blend_mode(blend));
    SDL_FRect frect = { rect.x, rect.y, rect.w, rect.h };
    if (filled) {
        SDL_RenderFillRectF(renderer, &frect);
    } else {
        SDL_RenderDrawRectF(renderer, &frect);
    }
}

// How much larger than the logical image a texture is: render targets are made at the render
// scale, texture-atlas variants at their scale enum.
static float source_factor(const RenderContext *ctx, const TextureRef *ref, int32_t scale_enum)
{
    if (ref->is_render_target) {
        return ctx->render_scale;
    }
    switch (scale_enum) {
    case 100:
        return 1.0f;
    case 125:
        return 1.25f;
    case 150:
        return 1.5f;
    case 200:
        return 2.0f;
    case 250:
        return 2.5f;
    case 300:
        return 3.0f;
    case 400:
        return 4.0f;
    default:
        return ctx->render_scale;
    }
}

static bool texture_size(const RenderContext *ctx, const TextureRef *ref, int *tw, int *th)
{
    if (ref->entry) {
        *tw = ref->entry->width;
        *th = ref->entry->height;
    } else if (ref->texture == ctx->placeholder) {
        *tw = *th = RENDER_PLACEHOLDER_SIZE;
    } else if (SDL_QueryTexture(ref->texture, nullptr, nullptr, tw, th) < 0) {
        return false;
    }
    return *tw > 0 && *th > 0;
}

// The part of the texture a sprite shows, in texels from the top left; k is the texture's
// size over the logical image's.
static SDL_FRect sprite_source_rect(const DrawSpriteFields *f, float k, float tw, float th)
{
    float sx, sy, sw, sh;
    if (f->tile_x != 0 || f->tile_y != 0 || f->tile_w != -1 || f->tile_h != -1) {
        // Tiles count from the top of the image.
        sx = f->tile_x * k;
        sy = f->tile_y * k;
        sw = f->tile_w == -1 ? -1 : f->tile_w * k;
        sh = sw != -1 ? f->tile_h * k : f->tile_h;
    } else {
        sx = f->source_x * k;
        sy = f->source_y * k;
        sw = f->source_w == -1 ? -1 : f->source_w * k;
        sh = sw != -1 ? f->source_h * k : f->source_h;
        if (sy != 0 || sh != -1) {
            // A source rectangle counts from the bottom of the image, like the game's y. A size
            // left at -1 takes the rest of the image from the given corner.
            if (sw < 0) {
                sw = tw - sx;
            }
            if (sh < 0) {
                sh = th - sy;
            }
            sy = th - sy - sh;
        } else {
            sh = -1;
        }
    }
    // A size of -1 is the rest of the texture from the corner in that direction (all of it
    // without a corner); passed on as it is, SDL would draw nothing, and every sprite without
    // a tile or source rectangle would be invisible.
    if (sw < 0) {
        sw = tw - sx;
    }
    if (sh < 0) {
        sh = th - sy;
    }
    return SDL_FRect{ sx, sy, sw, sh };
}

// Once per texture: a source rectangle past the image's edges stretches the sprite.
static void sprite_warn_past_edges(TextureRef *ref, const char *path, int tw, int th, const SDL_FRect *s)
{
    if (ref->entry && !ref->entry->warned && (s->y + s->h > (float)th || s->x + s->w > (float)tw)) {
        log_warn("Engine",
                 "* WARNING: You are rendering passed the boundaries of the =%s=.\nThis will cause stretching of the "
                 "sprite.\n=%s='s ~w~ and ~h~ are: ~w: %d, h: %d~.\nThe ~rect~ you requested was: ~x: %f, y: %f, "
                 "w: %f, h: %f]~.",
                 path, path, tw, th, (double)s->x, (double)s->y, (double)s->w, (double)s->h);
        ref->entry->warned = 1;
    }
}

// Draws the texture's source rectangle s into frect (renderer pixels) with the sprite's
// colour, blend, turn and flips: into the batch where the renderer batches, cut to what
// shows where a turned copy would be too large, else with one copy.
static void sprite_copy(RenderExec *exec, const TextureRef *ref, int tw, int th, const DrawSpriteFields *f,
                        const SDL_FRect *s, const SDL_FRect *frect)
{
    RenderContext *ctx = exec->ctx;
    SDL_Color colour = { render_clamp_colour(f->r), render_clamp_colour(f->g), render_clamp_colour(f->b),
                         render_clamp_colour(f->a) };
    SDL_BlendMode blend = render_blend_mode(f->blend);
    SDL_Rect src = { float_to_int(s->x), float_to_int(s->y), float_to_int(s->w), float_to_int(s->h) };
    // The game turns counter-clockwise about its anchor (y up); SDL turns clockwise (y down).
    SDL_FPoint centre = { f->angle_anchor_x * frect->w, (1.0f - f->angle_anchor_y) * frect->h };
    SDL_RendererFlip flip = (SDL_RendererFlip)((f->flip_horizontally ? SDL_FLIP_HORIZONTAL : 0) |
                                               (f->flip_vertically ? SDL_FLIP_VERTICAL : 0));
    const double angle = 360.0 - (double)f->angle;
    if (ctx->batch_sprites && sprite_batch_add(&ctx->sprite_batch, ctx->renderer, ref->texture, tw, th, blend, &src,
                                               frect, angle, &centre, flip, colour) == 0) {
        return;
    }
    // The software renderer turns a copy of the whole destination: a sprite far larger than
    // the target is drawn from what shows of it.
    if (!ctx->batch_sprites && sprite_batch_turned(angle, flip) &&
        sprite_clip_draw(ctx->renderer, exec->current_target, ref->texture, tw, th, &src, frect, angle, &centre, flip,
                         colour, blend, ctx->sprite_batch.visible_w, ctx->sprite_batch.visible_h)) {
        return;
    }
    SDL_SetTextureColorMod(ref->texture, colour.r, colour.g, colour.b);
    SDL_SetTextureAlphaMod(ref->texture, colour.a);
    SDL_SetTextureBlendMode(ref->texture, blend);
    SDL_RenderCopyExF(ctx->renderer, ref->texture, &src, frect, angle, &centre, flip);
}

void render_exec_sprite(RenderExec *exec)
{
    DrawSpriteFields fields;
    const char *path = draw_read_sprite(exec->buf, &fields);
    if (exec->pass_skipped) {
        if (exec->pass_probing) {
            texture_load(exec->ctx, path); // the rest of a held pass: its images start loading
        }
        return;
    }
    RenderContext *ctx = exec->ctx;
    const DrawSpriteFields *f = &fields;
    RenderRect dst = render_transform_rect(exec, f->x, f->y, f->w, f->h, false);
    TextureRef ref = texture_load(ctx, path);
    if (exec->pass_can_hold && render_hold_for(exec, &ref, path)) {
        return;
    }
    if (!ref.texture) {
        return; // still loading: drawn in a later frame's pass
    }
    const float k = source_factor(ctx, &ref, f->scale_enum);
    int tw_i = 0, th_i = 0;
    if (!texture_size(ctx, &ref, &tw_i, &th_i)) {
        return;
    }
    const float tw = (float)tw_i, th = (float)th_i;
    const SDL_FRect s = sprite_source_rect(f, k, tw, th);
    const float dw = dst.w >= 0 ? dst.w : tw;
    const float dh = dst.h >= 0 ? dst.h : th;
    if (!(s.x < tw && dh != 0 && dw != 0 && s.h != 0 && s.y < th && s.w != 0)) {
        return;
    }
    if (!render_clip_coord_ok(dst.x) || !render_clip_coord_ok(dst.y) || !render_clip_coord_ok(dw) ||
        !render_clip_coord_ok(dh)) {
        return; // past any target
    }
    sprite_warn_past_edges(&ref, path, tw_i, th_i, &s);
    const SDL_FRect frect = { dst.x, dst.y, dw, dh };
    sprite_copy(exec, &ref, tw_i, th_i, f, &s, &frect);
}

// The font module draws the label (the anchor is already in renderer pixels). It draws in
// output pixels; a pass on the real screen gets the renderer's logical size back afterwards.
static void label_draw(RenderExec *exec, SDL_FPoint at, const char *text, const char *font, float size_enum,
                       int32_t alignment, SDL_Color colour, int32_t vertical_alignment, SDL_BlendMode blend)
{
    RenderContext *ctx = exec->ctx;
    if (!ctx->fonts) {
        return;
    }
    FontLabel label = { text,     font,     at.x,     at.y,     size_enum, alignment, vertical_alignment,
                        colour.r, colour.g, colour.b, colour.a, blend };
    bool on_screen = exec->current_target == nullptr;
    font_draw_label(ctx->fonts, ctx->renderer, &label, ctx->render_scale, on_screen ? ctx->output_width : 0,
                    on_screen ? ctx->output_height : 0);
}

void render_exec_label(RenderExec *exec)
{
    CommandBuffer *buf = exec->buf;
    float x = cmdbuf_read_float(buf);
    float y = cmdbuf_read_float(buf);
    cmdbuf_read_float(buf); // z
    const char *text = cmdbuf_read_bytes(buf, nullptr);
    const char *font = cmdbuf_read_bytes(buf, nullptr);
    float size_enum = cmdbuf_read_float(buf);
    int32_t alignment = cmdbuf_read_int(buf);
    int32_t r = cmdbuf_read_int(buf), g = cmdbuf_read_int(buf), b = cmdbuf_read_int(buf), a = cmdbuf_read_int(buf);
    int32_t vertical_alignment = cmdbuf_read_int(buf);
    int32_t blend = cmdbuf_read_int(buf);
    if (exec->pass_skipped || !text || !*text) {
        return;
    }
    SDL_Color colour = { render_clamp_colour(r), render_clamp_colour(g), render_clamp_colour(b),
                         render_clamp_colour(a) };
    label_draw(exec, render_transform_point(exec, x, y), text, font, size_enum, alignment, colour, vertical_alignment,
               render_blend_mode(blend));
}

void render_exec_line(RenderExec *exec)
{
    CommandBuffer *buf = exec->buf;
    float x = cmdbuf_read_float(buf);
    float y = cmdbuf_read_float(buf);
    cmdbuf_read_float(buf); // z
    float x2 = cmdbuf_read_float(buf);
    float y2 = cmdbuf_read_float(buf);
    int32_t r = cmdbuf_read_int(buf), g = cmdbuf_read_int(buf), b = cmdbuf_read_int(buf), a = cmdbuf_read_int(buf);
    int32_t blend = cmdbuf_read_int(buf);
    if (exec->pass_skipped) {
        return;
    }
    SDL_FPoint p1 = render_transform_point(exec, x, y);
    SDL_FPoint p2 = render_transform_point(exec, x2, y2);
    const float vw = exec->ctx->sprite_batch.visible_w, vh = exec->ctx->sprite_batch.visible_h;
    if (!render_clip_coord_ok(p1.x) || !render_clip_coord_ok(p1.y) || !render_clip_coord_ok(p2.x) ||
        !render_clip_coord_ok(p2.y) || (vw > 0 && vh > 0 && !render_clip_segment(&p1, &p2, -1, -1, vw + 1, vh + 1))) {
        return;
    }
    SDL_Renderer *renderer = exec->ctx->renderer;
    SDL_SetRenderDrawColor(renderer, render_clamp_colour(r), render_clamp_colour(g), render_clamp_colour(b),
                           render_clamp_colour(a));
    SDL_SetRenderDrawBlendMode(renderer, render_blend_mode(blend));
    SDL_RenderDrawLine(renderer, float_to_int(p1.x), float_to_int(p1.y), float_to_int(p2.x), float_to_int(p2.y));
}

// SDL's software renderer multiplies a triangle's doubled area in half pixels by texel
// coordinates in 32-bit integers: a triangle is drawn in parts small enough for that.
static void draw_triangle_parts(SDL_Renderer *renderer, SDL_Texture *texture, int texels, const SDL_Vertex *first)
{
    float sx = 1, sy = 1;
    SDL_RenderGetScale(renderer, &sx, &sy);
    const double scale = SDL_max(1.0, (double)SDL_max(sx, sy));
    const double limit = (double)(1 << 27) / ((texels + 1.0) * scale * scale); // in squared pixels
    SDL_Vertex stack[64][3];
    int depth = 0;
    memcpy(stack[depth++], first, sizeof stack[0]);
    while (depth > 0) {
        SDL_Vertex t[3];
        memcpy(t, stack[--depth], sizeof t);
        const double cross = ((double)t[1].position.x - t[0].position.x) * (t[2].position.y - t[0].position.y) -
                             ((double)t[2].position.x - t[0].position.x) * (t[1].position.y - t[0].position.y);
        const double area = std::fabs(cross) / 2;
        if (area <= limit || depth + 2 > 64) {
            SDL_RenderGeometry(renderer, texture, t, 3, nullptr, 0);
            continue;
        }
        // Halve it across its longest side.
        int a = 0;
        double longest = -1;
        for (int i = 0; i < 3; i++) {
            const SDL_Vertex &p = t[i], &q = t[(i + 1) % 3];
            const double dx = (double)q.position.x - p.position.x, dy = (double)q.position.y - p.position.y;
            if (dx * dx + dy * dy > longest) {
                longest = dx * dx + dy * dy;
                a = i;
            }
        }
        const SDL_Vertex &p = t[a], &q = t[(a + 1) % 3], &r = t[(a + 2) % 3];
        SDL_Vertex mid = p;
        mid.position = SDL_FPoint{ (p.position.x + q.position.x) / 2, (p.position.y + q.position.y) / 2 };
        mid.tex_coord = SDL_FPoint{ (p.tex_coord.x + q.tex_coord.x) / 2, (p.tex_coord.y + q.tex_coord.y) / 2 };
        const SDL_Vertex one[3] = { p, mid, r }, two[3] = { mid, q, r };
        memcpy(stack[depth++], one, sizeof one);
        memcpy(stack[depth++], two, sizeof two);
    }
}

// The triangle's part within a pixel beyond each side of the region the target shows.
static void draw_triangle_cut(RenderContext *ctx, SDL_Texture *texture, int texels, const SDL_Vertex v[3])
{
    const float vw = ctx->sprite_batch.visible_w, vh = ctx->sprite_batch.visible_h;
    if (!(vw > 0 && vh > 0)) {
        draw_triangle_parts(ctx->renderer, texture, texels, v);
        return;
    }
    SDL_Vertex shown[7];
    const int n = render_clip_polygon(v, 3, -1, -1, vw + 1, vh + 1, shown);
    for (int i = 1; i + 1 < n; i++) {
        const SDL_Vertex part[3] = { shown[0], shown[i], shown[i + 1] };
        draw_triangle_parts(ctx->renderer, texture, texels, part);
    }
}

void render_exec_triangle(RenderExec *exec)
{
    CommandBuffer *buf = exec->buf;
    float xy[6];
    for (int i = 0; i < 3; i++) {
        xy[2 * i] = cmdbuf_read_float(buf);
        xy[2 * i + 1] = cmdbuf_read_float(buf);
        cmdbuf_read_float(buf); // z
    }
    int32_t r = cmdbuf_read_int(buf), g = cmdbuf_read_int(buf), b = cmdbuf_read_int(buf), a = cmdbuf_read_int(buf);
    const char *path = cmdbuf_read_bytes(buf, nullptr);
    float source[6];
    for (float &v : source) {
        v = cmdbuf_read_float(buf);
    }
    int32_t blend = cmdbuf_read_int(buf);
    int32_t scale_enum = cmdbuf_read_int(buf);
    if (exec->pass_skipped) {
        if (exec->pass_probing) {
            texture_load(exec->ctx, path);
        }
        return;
    }
    RenderContext *ctx = exec->ctx;
    TextureRef ref = texture_load(ctx, path);
    if (exec->pass_can_hold && render_hold_for(exec, &ref, path)) {
        return;
    }
    int tw = 0, th = 0;
    if (!ref.texture || !texture_size(ctx, &ref, &tw, &th)) {
        return;
    }
    const float k = source_factor(ctx, &ref, scale_enum);
    SDL_Color colour = { render_clamp_colour(r), render_clamp_colour(g), render_clamp_colour(b),
                         render_clamp_colour(a) };
    SDL_Vertex v[3];
    for (int i = 0; i < 3; i++) {
        v[i].position = render_transform_point(exec, xy[2 * i], xy[2 * i + 1]);
        v[i].color = colour;
        // Texture coordinates outside the texture would have SDL's software renderer read
        // outside it.
        v[i].tex_coord.x = SDL_clamp(source[2 * i] * k / (float)tw, 0.0f, 1.0f);
        v[i].tex_coord.y = SDL_clamp(1.0f - source[2 * i + 1] * k / (float)th, 0.0f, 1.0f);
        if (!render_clip_coord_ok(v[i].position.x) || !render_clip_coord_ok(v[i].position.y) ||
            !(v[i].tex_coord.x == v[i].tex_coord.x && v[i].tex_coord.y == v[i].tex_coord.y)) {
            return;
        }
    }
    // The vertices carry the colour: clear what an earlier sprite left on the texture.
    SDL_BlendMode mode = render_blend_mode(blend);
    SDL_SetTextureColorMod(ref.texture, 255, 255, 255);
    SDL_SetTextureAlphaMod(ref.texture, 255);
    SDL_SetTextureBlendMode(ref.texture, mode);
    SDL_SetRenderDrawBlendMode(ctx->renderer, mode);
    draw_triangle_cut(ctx, ref.texture, SDL_max(tw, th), v);
}

void render_draw_letterbox(RenderExec *exec, int32_t r, int32_t g, int32_t b)
{
    const RenderContext *ctx = exec->ctx;
    const float lx = (float)ctx->letterbox_x, ly = (float)ctx->letterbox_y;
    const float ow = (float)ctx->output_width, oh = (float)ctx->output_height;
    const SDL_FRect all[4] = { { 0, 0, lx, oh }, { 0, 0, ow, ly }, { ow - lx, 0, lx, oh }, { 0, oh - ly, ow, ly } };
    // Empty bars are left out: some renderers draw a zero-sized rectangle as a one-pixel line,
    // which would paint over the edge of the game.
    SDL_FRect bars[4];
    int n = 0;
    for (const SDL_FRect &bar : all) {
        if (bar.w > 0 && bar.h > 0) {
            bars[n++] = bar;
        }
    }
    if (n == 0) {
        return;
    }
    SDL_SetRenderDrawColor(ctx->renderer, render_clamp_colour(r), render_clamp_colour(g), render_clamp_colour(b), 255);
    SDL_SetRenderDrawBlendMode(ctx->renderer, SDL_BLENDMODE_NONE);
    SDL_RenderFillRectsF(ctx->renderer, bars, n);
}
