// render_context.cpp - the renderer's cvars, creating and destroying the render context (window
// and renderer with their fallbacks, placeholder texture, caches), and the scale and letterbox
// arithmetic that maps the logical canvas onto the window.
#include "render/render_context.h"

#include "base/cvar.h"
#include "base/log.h"
#include "base/metadata.h"
#include "render/cursor_cache.h"
#include "render/font.h"
#include "render/glyph.h"
#include "render/image_loader.h"
#include "render/render_commands.h"
#include "render/texture_cache.h"
#include "render/window_icon.h"
#include "render/window_title.h"

// Bound to the renderer.* cvars. The render thread reads background_sleep every frame while a
// script may assign it, so every read goes through the atomic cvar readers.
static int32_t renderer_fullscreen;
static int32_t renderer_start_headless;
static int32_t renderer_vsync;
static uint32_t renderer_background_sleep;

// The path passed to render_set_screenshot_dir is copied and owned here. It is null until one is
// set, and the old copy is freed on each set.
static char *screenshot_dir;

// The && chain stops at the first registration that fails, so later cvars are never created. It
// returns true only when all four exist. The defaults are windowed, shown, vsync on and 50 ms
// background sleep.
bool renderer_register_cvars()
{
    return cvar_create_bool("renderer.fullscreen", "True if we should use the whole display", &renderer_fullscreen,
                            false) &&
           cvar_create_bool("renderer.start_headless", "True if we shouldn't show a window at startup",
                            &renderer_start_headless, false) &&
           cvar_create_bool("renderer.vsync", "True if we should sync-to-vblank when presenting", &renderer_vsync,
                            true) &&
           cvar_create_uint("renderer.background_sleep",
                            "Milliseconds to sleep per frame when in the background (zero to disable)",
                            &renderer_background_sleep, 50);
}

uint32_t renderer_background_sleep_ms()
{
    return cvar_read_uint(&renderer_background_sleep);
}

// The new path is duplicated before the old one is freed, so an allocation failure keeps the
// previous directory and returns SDL_OutOfMemory's error. A NULL dir clears the setting.
int render_set_screenshot_dir(const char *dir)
{
    char *copy = nullptr;
    if (dir) {
        copy = SDL_strdup(dir);
        if (!copy) {
            return SDL_OutOfMemory();
        }
    }
    SDL_free(screenshot_dir);
    screenshot_dir = copy;
    return 0;
}

// The returned string is owned here and freed by the next render_set_screenshot_dir call.
const char *render_screenshot_dir()
{
    return screenshot_dir;
}

// Game metadata texts may be unset when no metadata was registered (tests).
static const char *metadata_text(const char *text)
{
    return text ? text : "";
}

// Fits the logical canvas inside the display and keeps its aspect ratio, first by width and then
// by height. For example, logical 1920x1080 on a 1920x1000 display: width 1920 <= 1920 keeps
// 1920x1080; then 1000 <= 1080 gives 1000 / 0.5625 = 1777, so the window is 1777x1000. A zero or
// negative display size returns the logical size unchanged.
void render_initial_window_size(int32_t logical_w, int32_t logical_h, int32_t dw, int32_t dh, int32_t *w, int32_t *h)
{
    int32_t ww = logical_w, wh = logical_h;
    if (dw > 0 && dh > 0) {
        if (dw <= ww) {
            float aspect = (float)ww / (float)wh;
            ww = dw;
            wh = (int32_t)((float)dw / aspect);
        }
        if (dh <= wh) {
            float aspect = (float)wh / (float)ww;
            ww = (int32_t)((float)dh / aspect);
            wh = dh;
        }
    }
    *w = ww;
    *h = wh;
}

// Only 1 and 2 pass through. Every other quality value, negative ones included, maps to "0".
const char *render_scale_quality_hint(int32_t quality)
{
    switch (quality) {
    case 1:
        return "1";
    case 2:
        return "2";
    default:
        return "0";
    }
}

// pixels must hold RENDER_PLACEHOLDER_SIZE squared values. The checker colour flips every 16 rows
// by (y & 16). Within a row the colour toggles after writing each column where x & 15 is 0, so
// column 0 stands alone and columns 1-16, 17-32 and so on alternate.
void render_fill_placeholder(uint32_t *pixels)
{
    const uint32_t black = 0xFF000000u, white = 0xFFFFFFFFu, red = 0xFF0000FFu;
    for (int y = 0; y < RENDER_PLACEHOLDER_SIZE; y++) {
        uint32_t colour = (y & 16) ? white : black;
        uint32_t *row = pixels + y * RENDER_PLACEHOLDER_SIZE;
        for (int x = 0; x < RENDER_PLACEHOLDER_SIZE; x++) {
            row[x] = colour;
            if ((x & 15) == 0) {
                colour = colour == black ? white : black;
            }
        }
    }
    // The outer ring is written after the checker so it covers all four edges: top row, bottom
    // row, left column and right column.
    for (int i = 0; i < RENDER_PLACEHOLDER_SIZE; i++) {
        pixels[i] = red;
        pixels[(RENDER_PLACEHOLDER_SIZE - 1) * RENDER_PLACEHOLDER_SIZE + i] = red;
        pixels[i * RENDER_PLACEHOLDER_SIZE] = red;
        pixels[i * RENDER_PLACEHOLDER_SIZE + RENDER_PLACEHOLDER_SIZE - 1] = red;
    }
}

// The ladder of canvas scales; *percentage gets the texture-atlas variant for it.
static float snap_scale(float s, int32_t *percentage)
{
    // The entries are in ascending order, and the first one whose below exceeds s wins; s then
    // snaps down to its to. For example, 1.8 gives 1.5 with atlas percentage 150, and 0.3 gives
    // 0.25 with 100. Each to value snaps to itself when passed in again.
    static const struct
    {
        float below, to;
        int32_t percentage;
    } ladder[] = {
        { 0.25f, 0.1f, 100 }, { 0.5f, 0.25f, 100 }, { 0.75f, 0.5f, 100 }, { 1.0f, 0.75f, 100 }, { 1.25f, 1.0f, 100 },
        { 1.5f, 1.25f, 125 }, { 2.0f, 1.5f, 150 },  { 2.5f, 2.0f, 200 },  { 3.0f, 2.5f, 250 },  { 4.0f, 3.0f, 300 },
    };
    // A scale below 0.1 is returned unsnapped.
    if (!(s >= 0.1f)) { // NaN stays too, and draws nothing
        *percentage = 100;
        return s;
    }
    for (const auto &step : ladder) {
        if (s < step.below) {
            *percentage = step.percentage;
            return step.to;
        }
    }
    *percentage = 400;
    // A scale of 4.0 or more is clamped to 4.0, using the 400 atlas.
    return 4.0f;
}

// Rounds down to the nearest of 100, 125, 150, 200, 250, 300 and 400. Anything under 125,
// negatives included, gives 100, and 225 gives 200.
static int32_t percentage_bucket(int32_t p)
{
    if (p < 125) {
        return 100;
    }
    if (p < 150) {
        return 125;
    }
    if (p < 200) {
        return 150;
    }
    if (p < 250) {
        return 200;
    }
    if (p < 300) {
        return 250;
    }
    if (p < 400) {
        return 300;
    }
    return 400;
}

// With hd on, density is output pixels per window point. The fit factor is found in window points,
// snapped to the ladder and multiplied back. For example, logical 1280x720, output 2560x1600 and
// window 1280x800 give density 2, min(2, 2.22) / 2 = 1, snapped 1.0, scale 2.0, percentage 200 and
// letterbox 0, 80.
void render_compute_sizes(const RenderSizeInput *in, RenderSizes *out)
{
    const int32_t lw = in->logical_width, lh = in->logical_height;
    out->game_width = lw;
    out->game_height = lh;
    // Without hd, the renderer's logical size handles the scaling, so the output equals the canvas
    // at scale 1 with no letterbox.
    if (!in->settings.hd) {
        out->output_width = lw;
        out->output_height = lh;
        out->render_scale = 1.0f;
        out->scale_percentage = 100;
        out->letterbox_x = 0;
        out->letterbox_y = 0;
        return;
    }
    const int32_t ow = in->output_width, oh = in->output_height;
    float density = in->window_width > 0 ? (float)ow / (float)in->window_width : 1.0f;
    // An output width of 0, which makes density 0, or a NaN density falls back to 1.
    if (!(density > 0.0f)) {
        density = 1.0f;
    }
    float s = SDL_min((float)ow / (float)lw, (float)oh / (float)lh) / density;
    int32_t p = 100;
    s = snap_scale(s, &p);
    // When the snapped percentage exceeds the cap, s becomes the cap only if the cap is one of the
    // allowed values; re-snapping then keeps it exactly. A cap outside the list leaves s, and so
    // the result, unchanged.
    if (in->settings.allscreen && p > in->settings.allscreen_max_scale) {
        static const int32_t allowed[] = { 100, 125, 150, 200, 250, 300, 400 };
        for (int32_t a : allowed) {
            if (a == in->settings.allscreen_max_scale) {
                s = (float)a / 100.0f;
            }
        }
        s = snap_scale(s, &p);
    }
    // Multiplying by density converts the snapped point scale back to output pixels.
    const float scale = s * density;
    out->render_scale = scale;
    // The atlas percentage is also scaled to output pixels and then bucketed; for example, 100 at
    // density 2 gives 200.
    out->scale_percentage = percentage_bucket((int32_t)((float)p * density));
    out->output_width = ow;
    out->output_height = oh;
    // Half the leftover width and height centres the canvas. The value is truncated toward zero.
    out->letterbox_x = (int32_t)(((float)ow - (float)lw * scale) * 0.5f);
    out->letterbox_y = (int32_t)(((float)oh - (float)lh * scale) * 0.5f);
}

// Copies the render thread's own size fields into the published record under sizes_lock and bumps
// the serial so that render_sizes_get callers see a change. The percentage also goes to an atomic
// so it can be read without the lock.
void render_publish_sizes(RenderContext *ctx)
{
    SDL_LockMutex(ctx->sizes_lock);
    RenderSizes *p = &ctx->published;
    p->letterbox_x = ctx->letterbox_x;
    p->letterbox_y = ctx->letterbox_y;
    p->game_width = ctx->game_width;
    p->game_height = ctx->game_height;
    p->output_width = ctx->output_width;
    p->output_height = ctx->output_height;
    p->render_scale = ctx->render_scale;
    p->scale_percentage = ctx->scale_percentage;
    p->origin_x = ctx->screen_origin_x;
    p->origin_y = ctx->screen_origin_y;
    p->y_direction = ctx->y_direction;
    p->origin_set = ctx->origin_set;
    ctx->sizes_serial++;
    SDL_UnlockMutex(ctx->sizes_lock);
    SDL_AtomicSet(&ctx->scale_percentage_shared, ctx->scale_percentage);
}

// Returns a snapshot and whether any publish happened since the caller's last serial, then stores
// the current serial. The serial starts at 0 and creation publishes once, so a caller starting
// from 0 sees a change.
bool render_sizes_get(RenderContext *ctx, RenderSizes *out, uint32_t *seen_serial)
{
    SDL_LockMutex(ctx->sizes_lock);
    *out = ctx->published;
    bool changed = ctx->sizes_serial != *seen_serial;
    *seen_serial = ctx->sizes_serial;
    SDL_UnlockMutex(ctx->sizes_lock);
    return changed;
}

int32_t render_scale_percentage_get(RenderContext *ctx)
{
    // This is a lock-free read of the value render_publish_sizes stores after each publish.
    return SDL_AtomicGet(&ctx->scale_percentage_shared);
}

// Without hd, output and window sizes stay 0 because render_compute_sizes ignores them. With no
// window, as in an offscreen context, the window size is taken as the output size, so density is
// 1.
void render_sync_size(RenderContext *ctx)
{
    if (!ctx || !ctx->renderer) {
        return;
    }
    RenderSizeInput in = {};
    in.logical_width = ctx->logical_width;
    in.logical_height = ctx->logical_height;
    in.settings = ctx->settings;
    if (ctx->settings.hd) {
        SDL_GetRendererOutputSize(ctx->renderer, &in.output_width, &in.output_height);
        if (ctx->window) {
            SDL_GetWindowSize(ctx->window, &in.window_width, &in.window_height);
        } else {
            in.window_width = in.output_width;
            in.window_height = in.output_height;
        }
    }
    RenderSizes sizes = {};
    render_compute_sizes(&in, &sizes);
    ctx->letterbox_x = sizes.letterbox_x;
    ctx->letterbox_y = sizes.letterbox_y;
    ctx->game_width = sizes.game_width;
    ctx->game_height = sizes.game_height;
    ctx->output_width = sizes.output_width;
    ctx->output_height = sizes.output_height;
    ctx->render_scale = sizes.render_scale;
    ctx->scale_percentage = sizes.scale_percentage;
    // Without hd the renderer scales and letterboxes the canvas itself; with it drawing
    // addresses output pixels one to one and the executor applies scale and letterbox.
    SDL_RenderSetLogicalSize(ctx->renderer, ctx->output_width, ctx->output_height);
    // This runs after every ctx field is updated, so the published record matches them.
    render_publish_sizes(ctx);
}

// Records and locks shared by both ways of making a context.
static RenderContext *context_alloc(int landscape)
{
    // calloc zeroes every field, so render_context_destroy can take a partly built context. Each
    // queue and lock is made only if the one before it exists, so the single sizes_lock check
    // covers all four.
    RenderContext *ctx = (RenderContext *)SDL_calloc(1, sizeof(RenderContext));
    if (!ctx) {
        SDL_OutOfMemory();
        return nullptr;
    }
    ctx->frames = cmdqueue_create();
    ctx->events = ctx->frames ? cmdqueue_create() : nullptr;
    ctx->cache_lock = ctx->events ? SDL_CreateMutex() : nullptr;
    ctx->sizes_lock = ctx->cache_lock ? SDL_CreateMutex() : nullptr;
    if (!ctx->sizes_lock) {
        render_context_destroy(ctx);
        return nullptr;
    }
    // IMAGE_LOADER_MAX_PENDING sets the image inbox's capacity.
    work_inbox_init(&ctx->image_inbox, IMAGE_LOADER_MAX_PENDING);
    ctx->landscape = landscape ? 1 : 0;
    // Landscape puts the long side across; portrait swaps the two.
    ctx->logical_width = landscape ? RENDER_LOGICAL_LONG_SIDE : RENDER_LOGICAL_SHORT_SIDE;
    ctx->logical_height = landscape ? RENDER_LOGICAL_SHORT_SIDE : RENDER_LOGICAL_LONG_SIDE;
    // These match the non-hd results of render_compute_sizes and hold until context_finish calls
    // render_sync_size.
    ctx->game_width = ctx->logical_width;
    ctx->game_height = ctx->logical_height;
    ctx->output_width = ctx->logical_width;
    ctx->output_height = ctx->logical_height;
    ctx->render_scale = 1.0f;
    ctx->scale_percentage = 100;
    ctx->y_direction = 1;
    return ctx;
}

static SDL_Texture *placeholder_create(SDL_Renderer *renderer)
{
    // Four bytes per pixel, one uint32_t each.
    uint32_t *pixels = (uint32_t *)SDL_malloc(RENDER_PLACEHOLDER_SIZE * RENDER_PLACEHOLDER_SIZE * 4);
    if (!pixels) {
        SDL_OutOfMemory();
        return nullptr;
    }
    render_fill_placeholder(pixels);
    SDL_Texture *texture = texture_create_rgba(renderer, pixels, RENDER_PLACEHOLDER_SIZE, RENDER_PLACEHOLDER_SIZE);
    SDL_free(pixels);
    return texture;
}

// Everything that needs the renderer: placeholder, texture table, limits, sizes.
static int context_finish(RenderContext *ctx)
{
    // A negative return, whether -1 here or SDL_OutOfMemory's error, leaves cleanup to the caller,
    // and both callers destroy the context.
    ctx->placeholder = placeholder_create(ctx->renderer);
    if (!ctx->placeholder) {
        return -1;
    }
    ctx->texture_cache = (TextureCacheEntry **)SDL_calloc(TEXTURE_CACHE_BUCKETS, sizeof(TextureCacheEntry *));
    if (!ctx->texture_cache) {
        return SDL_OutOfMemory();
    }
    SDL_RendererInfo info;
    // The cap is lowered to the smaller of the renderer's reported maximum width and height; a
    // zero means unreported and is skipped. If the info query fails, vsync and batch_sprites stay
    // 0 and sprite_batch_init is not called.
    int32_t max_size = RENDER_MAX_TEXTURE_SIZE_CAP;
    if (SDL_GetRendererInfo(ctx->renderer, &info) == 0) {
        if (info.max_texture_width > 0) {
            max_size = SDL_min(max_size, info.max_texture_width);
        }
        if (info.max_texture_height > 0) {
            max_size = SDL_min(max_size, info.max_texture_height);
        }
        ctx->vsync = (info.flags & SDL_RENDERER_PRESENTVSYNC) ? 1 : 0;
        // A software renderer draws sprites unbatched.
        ctx->batch_sprites = (info.flags & SDL_RENDERER_SOFTWARE) ? 0 : 1;
        sprite_batch_init(&ctx->sprite_batch, info.name);
    }
    ctx->max_texture_size = max_size;
    SDL_SetRenderDrawBlendMode(ctx->renderer, SDL_BLENDMODE_BLEND);
    SDL_AtomicSet(&ctx->focused, 1);
    // This must come last because it needs the renderer. It sets and publishes the first sizes.
    render_sync_size(ctx);
    return 0;
}

// Tries accelerated with vsync (only when asked), then accelerated, then any driver. NULL means
// all three failed.
static SDL_Renderer *renderer_create(SDL_Window *window, bool vsync)
{
    SDL_Renderer *renderer = nullptr;
    if (vsync) {
        renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    }
    if (!renderer) {
        renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
    }
    if (!renderer) {
        renderer = SDL_CreateRenderer(window, -1, 0);
    }
    return renderer;
}

// What nearly every run draws in its first frames, made before the first tick: the default
// font's first atlas page (every label, and the development notification) and the runtime's
// :pixel target, which it sizes to 1280 x 1280 once the game is ready and draws every solid
// from. Made here, their textures (megabytes the driver allocates and clears) hold up the
// start instead of the first frames, where a quit asked for in the first ticks waits on them.
static void warm_up(RenderContext *ctx)
{
    glyph_cache_reserve_page(ctx->fonts->default_font->cache);
    // The :pixel target is skipped when its side exceeds the renderer's texture limit.
    if (RENDER_PIXEL_TARGET_SIDE <= ctx->max_texture_size) {
        render_target_prepare(ctx, "pixel", RENDER_PIXEL_TARGET_SIDE, RENDER_PIXEL_TARGET_SIDE);
    }
}

RenderContext *render_context_create()
{
    // Only an exact "portrait" selects portrait; any other value, or none, gives landscape.
    bool portrait = SDL_strcmp(metadata_text(game_metadata.orientation), "portrait") == 0;
    SDL_SetHint(SDL_HINT_ORIENTATIONS, portrait ? "Portrait" : "LandscapeRight");
    RenderContext *ctx = context_alloc(!portrait);
    if (!ctx) {
        return nullptr;
    }
    // These metadata values are read once here, so later changes to them do not reach this
    // context.
    ctx->settings.hd = cvar_read_bool(&game_metadata.hd);
    ctx->settings.highdpi = cvar_read_bool(&game_metadata.highdpi);
    ctx->settings.allscreen = cvar_read_bool(&game_metadata.allscreen);
    ctx->settings.allscreen_max_scale = cvar_read_int(&game_metadata.allscreen_max_scale);

    SDL_SetHint(SDL_HINT_MOUSE_RELATIVE_MODE_WARP, "1");
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, render_scale_quality_hint(cvar_read_int(&game_metadata.scale_quality)));

    int32_t w = 0, h = 0;
    SDL_Rect display;
    // Sizing uses display 0's bounds. If they cannot be read, the window gets the logical size.
    if (SDL_GetDisplayBounds(0, &display) == 0) {
        render_initial_window_size(ctx->logical_width, ctx->logical_height, display.w, display.h, &w, &h);
    } else {
        render_initial_window_size(ctx->logical_width, ctx->logical_height, 0, 0, &w, &h);
    }
    SDL_SetHint(SDL_HINT_RENDER_LINE_METHOD, "3");

    // The window starts hidden and is shown only after a renderer exists, and only when
    // start_headless is off.
    Uint32 flags = SDL_WINDOW_HIDDEN;
    // Fullscreen desktop and resizable are exclusive: a fullscreen window is not marked resizable.
    flags |= cvar_read_bool(&renderer_fullscreen) ? SDL_WINDOW_FULLSCREEN_DESKTOP : SDL_WINDOW_RESIZABLE;
    // High-DPI backing is requested only with hd, since without hd render_sync_size ignores output
    // pixel density.
    if (ctx->settings.hd && ctx->settings.highdpi) {
        flags |= SDL_WINDOW_ALLOW_HIGHDPI;
    }
    ctx->window = SDL_CreateWindow(metadata_text(game_metadata.gametitle), SDL_WINDOWPOS_CENTERED,
                                   SDL_WINDOWPOS_CENTERED, w, h, flags);
    if (!ctx->window) {
        render_context_destroy(ctx);
        return nullptr;
    }
    ctx->window_id = SDL_GetWindowID(ctx->window);
    window_icon_load(ctx, metadata_text(game_metadata.icon));

    SDL_SetHint(SDL_HINT_RENDER_BATCHING, "1");
    ctx->renderer = renderer_create(ctx->window, cvar_read_bool(&renderer_vsync));
    if (!ctx->renderer) {
        render_context_destroy(ctx);
        return nullptr;
    }
    if (!cvar_read_bool(&renderer_start_headless)) {
        SDL_ShowWindow(ctx->window);
    }
    // One black frame is presented before any game drawing.
    SDL_SetRenderDrawColor(ctx->renderer, 0, 0, 0, 255);
    SDL_RenderClear(ctx->renderer);
    SDL_RenderPresent(ctx->renderer);

    // This must precede the font registry, which takes max_texture_size as its page bounds.
    if (context_finish(ctx) < 0) {
        render_context_destroy(ctx);
        return nullptr;
    }
    // SDL falls back silently when the driver SDL_RENDER_DRIVER names can't be made.
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(ctx->renderer, &info) == 0) {
        log_info("Render", "Renderer: %s", info.name);
    }
    // The default font.ttf (the game's, else the one the executable carries) must load.
    ctx->fonts = font_registry_create(ctx->renderer, ctx->max_texture_size, ctx->max_texture_size, ctx->cache_lock);
    if (!ctx->fonts) {
        render_context_destroy(ctx);
        return nullptr;
    }
    // The registry keeps pointers into ctx, which stay valid until render_context_destroy frees
    // the fonts first.
    font_registry_set_frame_budget(ctx->fonts, &ctx->inline_budget, &ctx->frame_count);
    // warm_up reads the default font, so it must follow font_registry_create.
    warm_up(ctx);
    return ctx;
}

// The context takes ownership of renderer: it is destroyed on every failure after the null check,
// whether directly or through render_context_destroy. There is no window, and a NULL settings
// leaves every setting zero, so hd is off.
RenderContext *render_context_create_offscreen(SDL_Renderer *renderer, int landscape, const RenderSettings *settings)
{
    if (!renderer) {
        SDL_InvalidParamError("renderer");
        return nullptr;
    }
    RenderContext *ctx = context_alloc(landscape);
    if (!ctx) {
        SDL_DestroyRenderer(renderer);
        return nullptr;
    }
    ctx->renderer = renderer;
    if (settings) {
        ctx->settings = *settings;
    }
    if (context_finish(ctx) < 0) {
        render_context_destroy(ctx);
        return nullptr;
    }
    return ctx;
}

void render_context_destroy(RenderContext *ctx)
{
    if (!ctx) {
        return;
    }
    // Order matters here: fonts go before cache_lock, image jobs end before the caches they name,
    // and textures go before the renderer that made them.
    window_title_discard();
    sprite_batch_free(&ctx->sprite_batch);
    font_registry_destroy(ctx->fonts); // before cache_lock, which it shares
    // The image jobs name the texture and cursor caches' entries: they end first.
    work_inbox_close(&ctx->image_inbox);
    held_passes_free(&ctx->held);
    texture_cache_free(ctx->texture_cache);
    cursor_cache_free(ctx->cursor_cache);
    if (ctx->placeholder) {
        SDL_DestroyTexture(ctx->placeholder);
    }
    if (ctx->screenshot) {
        SDL_DestroyTexture(ctx->screenshot);
    }
    // The renderer is destroyed only after every texture above, since they belong to it.
    if (ctx->renderer) {
        SDL_DestroyRenderer(ctx->renderer);
    }
    if (ctx->window) {
        SDL_DestroyWindow(ctx->window);
    }
    // kept_frame is the frame render_run_commands draws again with suppress set.
    cmdbuf_release(ctx->kept_frame);
    cmdqueue_destroy(ctx->events);
    cmdqueue_destroy(ctx->frames);
    // The locks go last, after the fonts and caches that use them.
    if (ctx->sizes_lock) {
        SDL_DestroyMutex(ctx->sizes_lock);
    }
    if (ctx->cache_lock) {
        SDL_DestroyMutex(ctx->cache_lock);
    }
    SDL_free(ctx);
}
