// render_commands.cpp - the executor's control flow: the top-level commands (origin, passes,
// one-shot commands such as cursors, fullscreen, URLs, texture unloading, pixel arrays and
// screenshots) and the render passes with their targets, clearing and skip rules, and the
// render-target passes held for images still loading (render_held.h), drawn on when they land.
// The drawing commands themselves are in render_draw.cpp.
#include "render/render_commands.h"

#include "base/convert.h"
#include "base/log.h"
#include "render/cursor_cache.h"
#include "render/draw_stream.h"
#include "render/render_context.h"
#include "render/render_exec.h"
#include "render/render_held.h"
#include "render/texture_cache.h"

struct PassHeader
{
    int32_t r, g, b, a;
    const char *target; // NULL: the screen
    int32_t width, height;
    int32_t transient;
    int32_t clear;
};

static void read_pass_header(CommandBuffer *buf, PassHeader *h)
{
    h->r = cmdbuf_read_int(buf);
    h->g = cmdbuf_read_int(buf);
    h->b = cmdbuf_read_int(buf);
    h->a = cmdbuf_read_int(buf);
    h->target = cmdbuf_read_bytes(buf, nullptr);
    h->width = cmdbuf_read_int(buf);
    h->height = cmdbuf_read_int(buf);
    h->transient = cmdbuf_read_int(buf);
    h->clear = cmdbuf_read_int(buf);
}

// Makes target the renderer's target and sets the origin for it: the screen uses the origin
// the grid set last, a render target (0, its height) so that y counts up from its bottom.
static void use_target(RenderExec *exec, SDL_Texture *target, bool screen_origin, int32_t height)
{
    RenderContext *ctx = exec->ctx;
    int visible_w = ctx->output_width, visible_h = ctx->output_height;
    if (target && SDL_QueryTexture(target, nullptr, nullptr, &visible_w, &visible_h) != 0) {
        visible_w = visible_h = 0;
    }
    // Before the switch: anything still batched belongs to the old target.
    sprite_batch_set_visible(&ctx->sprite_batch, ctx->renderer, (float)visible_w, (float)visible_h);
    if (target != exec->current_target) {
        SDL_SetRenderTarget(ctx->renderer, target);
        exec->current_target = target;
    }
    if (screen_origin) {
        ctx->origin_x = ctx->screen_origin_x;
        ctx->origin_y = ctx->screen_origin_y;
    } else {
        ctx->origin_x = 0;
        ctx->origin_y = ctx->y_direction < 0 ? height : 0;
    }
}

// The pixel size a pass needs, or false when it is empty or larger than the renderer allows.
static bool target_size(const RenderContext *ctx, int32_t width, int32_t height, int *w, int *h)
{
    *w = convert_double_to_int32_saturate((double)width * (double)ctx->render_scale);
    *h = convert_double_to_int32_saturate((double)height * (double)ctx->render_scale);
    return *w > 0 && *h > 0 && *w <= ctx->max_texture_size && *h <= ctx->max_texture_size;
}

// The render-target texture of a named pass, made or remade to fit; NULL when it can't be.
static SDL_Texture *render_target_get(RenderContext *ctx, const char *name, int32_t width, int32_t height)
{
    static uint32_t size_warnings;
    int w = 0, h = 0;
    if (!target_size(ctx, width, height, &w, &h)) {
        log_ratelimited(&size_warnings, "Render", LOG_WARN,
                        "Render target '%s' of %d x %d can't be drawn: the size must be 1 to %d pixels each way", name,
                        width, height, ctx->max_texture_size);
        return nullptr;
    }
    TextureCacheEntry *entry = texture_cache_lookup(ctx, name);
    if (!entry) {
        return nullptr;
    }
    if (entry->texture) {
        int access = 0, tw = 0, th = 0;
        if (SDL_QueryTexture(entry->texture, nullptr, &access, &tw, &th) < 0 || access != SDL_TEXTUREACCESS_TARGET ||
            tw != w || th != h) {
            texture_cache_set(ctx, entry, nullptr, 0);
        }
    }
    if (!entry->texture) {
        SDL_Texture *texture =
            SDL_CreateTexture(ctx->renderer, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_TARGET, w, h);
        if (!texture) {
            return nullptr;
        }
        SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
        texture_cache_set(ctx, entry, texture, 1);
    }
    return entry->texture;
}

void render_target_prepare(RenderContext *ctx, const char *name, int32_t width, int32_t height)
{
    SDL_Texture *texture = render_target_get(ctx, name, width, height);
    if (!texture) {
        return;
    }
    SDL_SetRenderTarget(ctx->renderer, texture);
    SDL_SetRenderDrawColor(ctx->renderer, 0, 0, 0, 0);
    SDL_RenderClear(ctx->renderer);
    SDL_SetRenderTarget(ctx->renderer, nullptr);
}

// The screenshot pass's target: the screen's layout, output pixels (it follows resizes).
static SDL_Texture *screenshot_texture_get(RenderContext *ctx)
{
    int w = ctx->output_width, h = ctx->output_height;
    if (ctx->screenshot && (ctx->screenshot_width != w || ctx->screenshot_height != h)) {
        SDL_DestroyTexture(ctx->screenshot);
        ctx->screenshot = nullptr;
    }
    if (!ctx->screenshot && w > 0 && h > 0 && w <= ctx->max_texture_size && h <= ctx->max_texture_size) {
        ctx->screenshot = SDL_CreateTexture(ctx->renderer, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_TARGET, w, h);
        ctx->screenshot_width = ctx->screenshot ? w : 0;
        ctx->screenshot_height = ctx->screenshot ? h : 0;
    }
    return ctx->screenshot;
}

static void clear_target(RenderContext *ctx, const PassHeader *h)
{
    SDL_SetRenderDrawColor(ctx->renderer, (uint8_t)h->r, (uint8_t)h->g, (uint8_t)h->b, (uint8_t)h->a);
    SDL_RenderClear(ctx->renderer);
}

enum PassResult
{
    PASS_DONE,       // DRAW_OP_END_PASS was read
    PASS_STREAM_END, // the buffer ended inside the pass, or the pass held a word it can't hold
    PASS_HELD        // a held pass drawn on stopped again at an image still loading
};

static PassResult run_pass_body(RenderExec *exec, const PassHeader *h)
{
    static uint32_t stray_words;
    CommandBuffer *buf = exec->buf;
    for (;;) {
        if (cmdbuf_at_end(buf)) {
            sprite_batch_flush(&exec->ctx->sprite_batch, exec->ctx->renderer);
            return PASS_STREAM_END;
        }
        if (exec->held_self && exec->hold_at != RENDER_NOT_HELD) {
            // Its images were asked for when it was first held: nothing more to do until it lands.
            sprite_batch_flush(&exec->ctx->sprite_batch, exec->ctx->renderer);
            return PASS_HELD;
        }
        exec->command_at = buf->pos;
        int32_t op = cmdbuf_read_int(buf);
        if (op != DRAW_OP_SPRITE) {
            // Batched sprites are drawn before anything else draws or the pass ends.
            sprite_batch_flush(&exec->ctx->sprite_batch, exec->ctx->renderer);
        }
        switch (op) {
        case DRAW_OP_SOLID:
            render_exec_rect(exec, true);
            break;
        case DRAW_OP_BORDER:
            render_exec_rect(exec, false);
            break;
        case DRAW_OP_SPRITE:
            render_exec_sprite(exec);
            break;
        case DRAW_OP_LABEL:
            render_exec_label(exec);
            break;
        case DRAW_OP_LINE:
            render_exec_line(exec);
            break;
        case DRAW_OP_TRIANGLE:
            render_exec_triangle(exec);
            break;
        case DRAW_OP_END_PASS:
            if (!h->target && !exec->pass_skipped && !exec->ctx->settings.allscreen) {
                render_draw_letterbox(exec, h->r, h->g, h->b);
            }
            return PASS_DONE;
        default:
            // A word that doesn't belong in a pass: what follows it can't be told apart from
            // operands, so the pass and the stream end here rather than draw garbage.
            log_ratelimited(&stray_words, "Render", LOG_WARN,
                            "The draw stream holds the word %d inside a pass; the rest of the frame is not drawn",
                            (int)op);
            return PASS_STREAM_END;
        }
    }
}

bool render_hold_for(RenderExec *exec, const TextureRef *ref, const char *path)
{
    const bool loading = !ref->texture && ref->entry;
    if (!loading && !(ref->is_render_target && path && held_pass_targets(&exec->ctx->held, path, exec->held_self))) {
        return false;
    }
    exec->hold_at = exec->command_at;
    exec->pass_skipped = true;
    exec->pass_probing = !exec->held_self;
    return true;
}

// Draws a held pass on from where it stopped, into its target as the pass itself would have.
// With hold, it stops again at an image still loading: true, its start moved there. Without, it
// is drawn to its end as it is. False when it is done (or its target can't be made).
static bool held_draw(RenderContext *ctx, HeldPass *pass, bool hold)
{
    SDL_Texture *target = render_target_get(ctx, pass->target, pass->width, pass->height);
    if (!target) {
        return false;
    }
    CommandBuffer view = {};
    view.data = (uint8_t *)pass->bytes;
    view.len = view.cap = pass->size;
    view.pos = pass->start;
    RenderExec exec = {};
    exec.ctx = ctx;
    exec.buf = &view;
    exec.suppress = 1; // a pass holds no one-shot commands; nothing of it runs twice
    exec.pass_target = pass->target;
    exec.pass_can_hold = hold;
    exec.hold_at = RENDER_NOT_HELD;
    exec.held_self = pass;
    const int32_t y_direction = ctx->y_direction;
    ctx->y_direction = pass->y_direction;
    use_target(&exec, target, false, pass->height);
    PassHeader h = {};
    h.target = pass->target;
    const PassResult result = run_pass_body(&exec, &h);
    use_target(&exec, nullptr, true, 0);
    ctx->y_direction = y_direction;
    if (result == PASS_HELD) {
        pass->start = exec.hold_at;
        return true;
    }
    return false;
}

// Draws on the held passes, oldest first: with hold, those whose next image has landed and that
// wait behind no pass held before them for the same target; without, all of them, as they are.
static void held_run(RenderContext *ctx, bool hold)
{
    HeldPass *pass = ctx->held.head;
    while (pass) {
        HeldPass *next = pass->next;
        const bool waits = hold && held_pass_targets(&ctx->held, pass->target, pass);
        if (!waits && !held_draw(ctx, pass, hold)) {
            held_pass_remove(&ctx->held, pass);
        }
        pass = next;
    }
}

void render_run_held(RenderContext *ctx)
{
    if (ctx && ctx->held.head) {
        held_run(ctx, true);
    }
}

// Holds a frame's render-target pass from the command that waits (exec->hold_at) through its
// DRAW_OP_END_PASS at end. Past the limits, what is held is drawn as it is first; a pass that
// can't be held is drawn as it is now.
static void hold_rest(RenderExec *exec, const PassHeader *h, uint64_t end)
{
    static bool limit_logged;
    RenderContext *ctx = exec->ctx;
    HeldPasses *held = &ctx->held;
    const uint64_t from = exec->hold_at;
    const int64_t size = (int64_t)(end - from);
    const uint8_t *bytes = exec->buf->data + from;
    use_target(exec, nullptr, true, 0); // what follows draws with targets of its own
    if (held->bytes + size > RENDER_HELD_MAX_BYTES || held->count >= RENDER_HELD_MAX_PASSES) {
        if (!limit_logged) {
            limit_logged = true;
            log_warn("Render",
                     "Render-target passes waiting for their images passed %lld MB or %d passes: they are drawn as "
                     "they are, images still loading left out",
                     (long long)(RENDER_HELD_MAX_BYTES >> 20), RENDER_HELD_MAX_PASSES);
        }
        held_run(ctx, false);
    }
    if (size <= RENDER_HELD_MAX_BYTES &&
        held_pass_add(held, h->target, h->width, h->height, ctx->y_direction, bytes, (uint64_t)size)) {
        return;
    }
    HeldPass now = { h->target, 0, h->width, h->height, ctx->y_direction, bytes, (uint64_t)size, 0, nullptr };
    held_draw(ctx, &now, false);
}

// Whether a frame's pass into a render target goes after the passes held for it: false when it
// has none. A pass that clears the target makes them moot (they are dropped); the kept frame
// drawn again leaves a target with held passes to them, since they hold its own pass.
enum HeldRule
{
    HELD_NONE,   // nothing held for the target: drawn now
    HELD_BEHIND, // held whole, behind them
    HELD_LEFT    // not drawn: the kept frame's pass, held already
};

static HeldRule held_rule(RenderExec *exec, const PassHeader *h)
{
    HeldPasses *held = &exec->ctx->held;
    if (!held->head || !held_pass_targets(held, h->target, nullptr)) {
        return HELD_NONE;
    }
    if (exec->suppress) {
        return HELD_LEFT;
    }
    if (h->clear) {
        held_pass_drop_target(held, h->target);
        return HELD_NONE;
    }
    return HELD_BEHIND;
}

// DRAW_OP_PASSES. Returns false when the stream ended inside a pass.
static bool run_passes(RenderExec *exec)
{
    RenderContext *ctx = exec->ctx;
    CommandBuffer *buf = exec->buf;
    int32_t count = cmdbuf_read_int(buf);
    // A redrawn frame takes no screenshots, so its screenshot pass would be wasted work.
    bool shot = cmdbuf_read_int(buf) == 1 && !exec->suppress;
    bool ended = false;
    for (int32_t i = 0; i < count && !ended; i++) {
        uint64_t header_at = buf->pos;
        PassHeader h;
        read_pass_header(buf, &h);
        bool shot_pass = shot && i == count - 1;
        SDL_Texture *shot_texture = shot_pass ? screenshot_texture_get(ctx) : nullptr;
        if (shot_pass && !shot_texture) {
            shot = shot_pass = false;
        }
        bool to_screen = !h.target && !shot_pass;

        bool skipped;
        if (exec->skip && h.transient) {
            skipped = true;
        } else if (exec->skip && !shot) {
            skipped = to_screen; // an older frame only fills render targets
        } else {
            // The kept frame drawn again: a pass that draws over its target's picture has
            // drawn over it once already.
            skipped = exec->suppress && h.target && !h.clear;
        }
        SDL_Texture *target = nullptr;
        if (!skipped && !to_screen) {
            target = shot_pass ? shot_texture : render_target_get(ctx, h.target, h.width, h.height);
            skipped = !target;
        }
        // A render-target pass may be held for its images (the screenshot's copy never is).
        const HeldRule rule = !skipped && h.target && !shot_pass ? held_rule(exec, &h) : HELD_NONE;
        skipped = skipped || rule == HELD_LEFT;

        exec->pass_target = h.target;
        exec->pass_skipped = skipped || rule == HELD_BEHIND;
        exec->pass_can_hold = !skipped && h.target && !shot_pass;
        exec->pass_probing = rule == HELD_BEHIND;
        exec->hold_at = rule == HELD_BEHIND ? buf->pos : RENDER_NOT_HELD;
        if (!exec->pass_skipped) {
            use_target(exec, target, !h.target, h.height);
            if (to_screen) {
                ctx->screen_untouched = 0;
                ctx->last_clear[0] = (uint8_t)h.r;
                ctx->last_clear[1] = (uint8_t)h.g;
                ctx->last_clear[2] = (uint8_t)h.b;
                clear_target(ctx, &h);
            } else if (h.clear || (shot_pass && !h.target)) {
                clear_target(ctx, &h);
            }
        }
        ended = run_pass_body(exec, &h) == PASS_STREAM_END;
        if (!ended && exec->hold_at != RENDER_NOT_HELD) {
            hold_rest(exec, &h, buf->pos);
        }
        exec->pass_can_hold = exec->pass_probing = false;
        exec->hold_at = RENDER_NOT_HELD;
        if (shot_pass && !ended) {
            // Draw the same pass again, now to its own target.
            exec->shot_drawn = !skipped;
            shot = false;
            buf->pos = header_at;
            i--;
        }
    }
    if (exec->current_target) {
        use_target(exec, nullptr, true, 0);
    }
    exec->pass_target = nullptr;
    exec->pass_skipped = false;
    return !ended;
}

static void exec_set_origin(RenderExec *exec)
{
    RenderContext *ctx = exec->ctx;
    float x = cmdbuf_read_float(exec->buf);
    float y = cmdbuf_read_float(exec->buf);
    int32_t y_direction = cmdbuf_read_int(exec->buf);
    ctx->screen_origin_x = ctx->origin_x = convert_double_to_int32_saturate((double)x);
    ctx->screen_origin_y = ctx->origin_y = convert_double_to_int32_saturate((double)y);
    ctx->y_direction = y_direction;
    ctx->origin_set = 1;
    render_publish_sizes(ctx);
}

static void exec_unload_texture(RenderExec *exec)
{
    const char *name = cmdbuf_read_bytes(exec->buf, nullptr);
    if (exec->suppress || !name || !*name) {
        return;
    }
    // Passes held for a render target of the name would draw into what is gone.
    held_pass_drop_target(&exec->ctx->held, name);
    texture_cache_unload(exec->ctx, name);
}

static void exec_mouse_grab(RenderExec *exec)
{
    static uint32_t invalid_grabs;
    int32_t mode = cmdbuf_read_int(exec->buf);
    if (exec->suppress) {
        return;
    }
    SDL_Window *window = exec->ctx->window;
    switch (mode) {
    case 0:
        SDL_SetRelativeMouseMode(SDL_FALSE);
        if (window) {
            SDL_SetWindowGrab(window, SDL_FALSE);
        }
        break;
    case 1:
        SDL_SetRelativeMouseMode(SDL_FALSE);
        if (window) {
            SDL_SetWindowGrab(window, SDL_TRUE);
        }
        break;
    case 2:
        if (window) {
            SDL_SetWindowGrab(window, SDL_FALSE);
        }
        SDL_SetRelativeMouseMode(SDL_TRUE);
        break;
    default:
        log_ratelimited(&invalid_grabs, "Engine", LOG_ERROR,
                        "App tried to set an invalid mouse grab value of %d, ignoring", mode);
        break;
    }
}

static void exec_system_cursor(RenderExec *exec)
{
    const char *name = cmdbuf_read_bytes(exec->buf, nullptr);
    if (exec->suppress || !name) {
        return;
    }
    static const struct
    {
        const char *name;
        SDL_SystemCursor id;
    } cursors[] = {
        { "arrow", SDL_SYSTEM_CURSOR_ARROW },
        { "ibeam", SDL_SYSTEM_CURSOR_IBEAM },
        { "wait", SDL_SYSTEM_CURSOR_WAIT },
        { "hand", SDL_SYSTEM_CURSOR_HAND },
    };
    for (const auto &c : cursors) {
        if (SDL_strcmp(name, c.name) == 0) {
            SDL_SetCursor(cursor_system_get(exec->ctx, c.id));
            return;
        }
    }
}

// Makes the named texture from the pixels in the stream, reusing the texture when it fits.
static void pixel_array_apply(RenderContext *ctx, const char *name, int32_t w, int32_t h, const uint8_t *pixels)
{
    TextureCacheEntry *entry = texture_cache_lookup(ctx, name);
    if (!entry) {
        return;
    }
    if (entry->texture) {
        int access = 0, tw = 0, th = 0;
        if (SDL_QueryTexture(entry->texture, nullptr, &access, &tw, &th) == 0 && access == SDL_TEXTUREACCESS_STATIC &&
            tw == w && th == h) {
            SDL_UpdateTexture(entry->texture, nullptr, pixels, w * 4);
            return;
        }
    }
    SDL_Texture *texture = texture_create_rgba(ctx->renderer, pixels, w, h);
    texture_cache_set(ctx, entry, texture, 0);
}

static void exec_pixel_array(RenderExec *exec)
{
    static uint32_t size_warnings;
    CommandBuffer *buf = exec->buf;
    const char *name = cmdbuf_read_bytes(buf, nullptr);
    int32_t w = cmdbuf_read_int(buf);
    int32_t h = cmdbuf_read_int(buf);
    if (buf->failed) {
        return;
    }
    uint64_t bytes = (w > 0 && h > 0) ? (uint64_t)w * (uint64_t)h * 4 : 0;
    if (bytes > buf->len - buf->pos) {
        buf->failed = 1; // the pixels run past the end: the stream is cut short
        return;
    }
    const uint8_t *pixels = buf->data + buf->pos;
    buf->pos += bytes;
    if (exec->suppress || !name || !*name || bytes == 0) {
        return;
    }
    RenderContext *ctx = exec->ctx;
    if (w > ctx->max_texture_size || h > ctx->max_texture_size) {
        log_ratelimited(&size_warnings, "Render", LOG_WARN,
                        "Pixel array '%s' of %d x %d is larger than the renderer allows (%d pixels each way)", name, w,
                        h, ctx->max_texture_size);
        return;
    }
    pixel_array_apply(ctx, name, w, h, pixels);
}

static void exec_show_cursor(RenderExec *exec)
{
    int32_t show = cmdbuf_read_int(exec->buf);
    if (!exec->suppress) {
        SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
    }
}

static void exec_fullscreen(RenderExec *exec)
{
    int32_t on = cmdbuf_read_int(exec->buf);
    if (!exec->suppress && exec->ctx->window) {
        SDL_SetWindowFullscreen(exec->ctx->window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    }
}

static void exec_open_url(RenderExec *exec)
{
    const char *url = cmdbuf_read_bytes(exec->buf, nullptr);
    if (!exec->suppress) {
        SDL_OpenURL(url);
    }
}

static void exec_image_cursor(RenderExec *exec)
{
    CommandBuffer *buf = exec->buf;
    const char *path = cmdbuf_read_bytes(buf, nullptr);
    int32_t hot_x = cmdbuf_read_int(buf);
    int32_t hot_y = cmdbuf_read_int(buf);
    if (!exec->suppress) {
        SDL_SetCursor(cursor_from_image(exec->ctx, path, hot_x, hot_y));
    }
}

// A command the renderer reads past: two texts and two numbers.
static void skip_ignored(CommandBuffer *buf)
{
    cmdbuf_read_bytes(buf, nullptr);
    cmdbuf_read_int(buf);
    cmdbuf_read_int(buf);
    cmdbuf_read_bytes(buf, nullptr);
}

// Runs one top-level command; false when the stream ends with it.
static bool run_command(RenderExec *exec, int32_t op)
{
    switch (op) {
    case DRAW_OP_NOP:
        return true;
    case DRAW_OP_SCREENSHOT:
        render_exec_screenshot(exec);
        return true;
    case DRAW_OP_SET_ORIGIN:
        exec_set_origin(exec);
        return true;
    case DRAW_OP_PASSES:
        return run_passes(exec);
    case DRAW_OP_UNLOAD_TEXTURE:
        exec_unload_texture(exec);
        return true;
    case DRAW_OP_SHOW_CURSOR:
        exec_show_cursor(exec);
        return true;
    case DRAW_OP_FULLSCREEN:
        exec_fullscreen(exec);
        return true;
    case DRAW_OP_IGNORED:
        skip_ignored(exec->buf);
        return true;
    case DRAW_OP_OPEN_URL:
        exec_open_url(exec);
        return true;
    case DRAW_OP_IMAGE_CURSOR:
        exec_image_cursor(exec);
        return true;
    case DRAW_OP_SYSTEM_CURSOR:
        exec_system_cursor(exec);
        return true;
    case DRAW_OP_MOUSE_GRAB:
        exec_mouse_grab(exec);
        return true;
    case DRAW_OP_PIXEL_ARRAY:
        exec_pixel_array(exec);
        return true;
    default:
        return false; // a drawing command or an unknown word ends the stream here
    }
}

void render_run_commands(RenderContext *ctx, CommandBuffer *buf, int skip, int suppress)
{
    if (!ctx || !buf) {
        return;
    }
    RenderExec exec = {};
    exec.ctx = ctx;
    exec.buf = buf;
    exec.skip = skip;
    exec.suppress = suppress;
    sprite_batch_frame_begin(&ctx->sprite_batch);
    cmdbuf_read_int(buf); // milliseconds since start
    cmdbuf_read_int(buf); // 1
    bool going = !cmdbuf_at_end(buf);
    while (going) {
        going = run_command(&exec, cmdbuf_read_int(buf)) && !cmdbuf_at_end(buf);
    }
    if (exec.current_target) {
        use_target(&exec, nullptr, true, 0);
    }
}
