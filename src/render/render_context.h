// render_context.h - the render thread's state: window and renderer, the two hand-over queues,
// the texture, cursor and font caches, and the sizes that map the game's fixed logical canvas
// (1280x720, or 720x1280 in portrait) onto the window, letterboxed.
//
// Threads: created and destroyed on the main thread while no other engine thread runs. The
// render thread then owns the window, the renderer and every texture. The simulation thread
// reads sizes only through render_sizes_get (one locked snapshot with a change counter), the
// scale percentage through render_scale_percentage_get, the texture cache only through
// texture_size_get, and writes the focus flag; the texture cache and the font registry share
// cache_lock. Jobs on the loading queue decode images into pixels they hand back to the render
// thread through image_inbox (image_loader.h), and touch nothing else of the context.
#pragma once

#include <SDL.h>

#include <cstdint>

#include "base/cmdbuf.h"
#include "base/fps_counter.h"
#include "base/inline_budget.h"
#include "base/lru.h"
#include "base/work_queue.h"
#include "render/render_held.h"
#include "render/sprite_batch.h"

struct TextureCacheEntry;
struct CursorCacheEntry;
struct FontRegistry; // built by the font module, which fills RenderContext::fonts

constexpr int32_t RENDER_LOGICAL_LONG_SIDE = 1280;
constexpr int32_t RENDER_LOGICAL_SHORT_SIDE = 720;
constexpr int RENDER_PLACEHOLDER_SIZE = 256;
// Textures are never made larger than this, whatever the renderer claims (the software
// renderer reports no limit at all).
constexpr int32_t RENDER_MAX_TEXTURE_SIZE_CAP = 16384;
// The side of the runtime's :pixel render target (it sizes the target once the game is ready);
// a window's context makes that target before the first tick.
constexpr int32_t RENDER_PIXEL_TARGET_SIDE = 1280;

// The sizes the simulation thread reports to the script side, taken together.
struct RenderSizes
{
    int32_t letterbox_x, letterbox_y;    // renderer pixels
    int32_t game_width, game_height;     // logical canvas
    int32_t output_width, output_height; // what drawing addresses: output pixels with hd, else logical
    float render_scale;                  // renderer pixels per logical unit
    int32_t scale_percentage;            // 100, 125, 150, 200, 250, 300 or 400
    int32_t origin_x, origin_y;          // the grid's origin, logical units
    int32_t y_direction;                 // 1 or -1
    int32_t origin_set;                  // 0 until the first DRAW_OP_SET_ORIGIN
};

// Game metadata the renderer reads; locked cvars, so a copy taken at creation stays right.
struct RenderSettings
{
    int32_t hd;                  // game_metadata.hd: draw at the output's own resolution
    int32_t highdpi;             // game_metadata.highdpi
    int32_t allscreen;           // game_metadata.allscreen: no letterbox bars
    int32_t allscreen_max_scale; // game_metadata.allscreen_max_scale
};

struct RenderContext
{
    CommandQueue *frames;      // draw-command streams, simulation to render thread
    CommandQueue *events;      // event batches, render to simulation thread
    CommandBuffer *kept_frame; // render thread: the last frame executed in full, or NULL

    SDL_Window *window; // NULL for an offscreen context
    SDL_Renderer *renderer;
    SDL_Texture *placeholder; // drawn for images that can't be loaded
    SDL_Texture *screenshot;  // target of the screenshot pass; made on demand
    int32_t screenshot_width, screenshot_height;

    CursorCacheEntry **cursor_cache;   // render thread only; 16 buckets, made on first use
    CursorCacheEntry *cursor_wanted;   // the image cursor asked for last, while it is not made yet
    TextureCacheEntry **texture_cache; // 256 buckets; see texture_cache.h for who may touch what
    TextureCacheEntry *last_loaded;    // the entry texture_load found last (render thread)
    WorkInbox image_inbox;             // image jobs on the loading queue come back here (render thread)
    InlineBudget inline_budget;        // the loading work this frame did in line (epoch: frame_count):
                                       // images, cursors, the icon and fonts alike
    HeldPasses held;                   // render-target passes waiting for their images (render thread)
    FontRegistry *fonts;               // the font module's registry, under cache_lock
    SDL_mutex *cache_lock;             // guards the texture cache's structure and sizes, and the fonts

    uint32_t window_id;
    int32_t logical_width, logical_height;
    int32_t landscape;        // 1 landscape, 0 portrait
    int32_t max_texture_size; // renderer pixels, read once at creation; any thread may read it
    int32_t vsync;            // 1 when presenting waits for the display
    // Sprites go through sprite_batch (see there) on renderers that draw copies as geometry;
    // the software renderer gets one copy per sprite.
    int32_t batch_sprites;
    SpriteBatch sprite_batch;
    RenderSettings settings;

    // Render thread's working copy of the sizes; render_sizes_get hands out the published one.
    int32_t letterbox_x, letterbox_y;
    int32_t game_width, game_height;
    int32_t output_width, output_height;
    float render_scale;
    int32_t scale_percentage;

    // Drawing origin in use (render thread). screen_origin_* is the last one the grid set: it
    // comes back whenever drawing returns to the screen, whatever targets were drawn between.
    int32_t origin_x, origin_y, y_direction, origin_set;
    int32_t screen_origin_x, screen_origin_y;

    int32_t screen_untouched; // render thread: no pass drew to the screen this frame
    uint8_t last_clear[3];    // r, g, b of the last screen pass
    SDL_atomic_t focused;     // written by the simulation thread; 0 enables the background sleep

    FpsCounter fps;          // render thread
    SDL_atomic_t render_fps; // published each frame, read by the simulation thread

    SDL_mutex *sizes_lock; // guards published and sizes_serial
    RenderSizes published;
    uint32_t sizes_serial;                // counts every published change
    SDL_atomic_t scale_percentage_shared; // the simulation thread's sprite writers read this

    // The texture cache's budget for textures decoded from image files (render thread):
    uint64_t frame_count;             // frames begun; a texture's last drawn frame is its age
    int64_t texture_file_bytes;       // what those textures (and the decodes under way) take now
    int64_t texture_budget_bytes;     // their limit; 0 means TEXTURE_CACHE_BUDGET_BYTES
    LruList texture_lru;              // those textures, the one drawn least recently last
    int32_t texture_overdraft_warned; // the images of one frame passed the budget, and that was logged
    int32_t texture_budget_warned;    // an image found the budget and its overdraft full, and that was logged
};

// Registers renderer.fullscreen, renderer.start_headless, renderer.vsync and
// renderer.background_sleep. Main thread, before the command line is read. False when one fails.
bool renderer_register_cvars();

// Window, renderer, placeholder, caches; reads the renderer.* and game_metadata.* cvars.
// Main thread, after SDL_INIT_VIDEO. NULL with the reason in SDL_GetError().
RenderContext *render_context_create();

// A context around an existing renderer with no window (the context takes the renderer over):
// tests draw into SDL_CreateSoftwareRenderer surfaces with it. NULL with SDL_GetError().
RenderContext *render_context_create_offscreen(SDL_Renderer *renderer, int landscape, const RenderSettings *settings);

// Frees everything in reverse order of creation; NULL does nothing. Main thread, after the
// simulation thread has stopped.
void render_context_destroy(RenderContext *ctx);

// Recomputes scale and letterbox from the window and output sizes and publishes them.
// Render thread (creation, and every size-change event of the window).
void render_sync_size(RenderContext *ctx);

// Simulation thread: copies the latest published sizes into out and answers true when they
// changed since *seen_serial (which is then updated), so no change is lost between two reads.
bool render_sizes_get(RenderContext *ctx, RenderSizes *out, uint32_t *seen_serial);

// Any thread: the texture-atlas scale the sprite writers choose (100 ... 400).
int32_t render_scale_percentage_get(RenderContext *ctx);

// Render thread: publishes the working sizes and origin (after a size change or an origin
// command) and counts the change.
void render_publish_sizes(RenderContext *ctx);

// The directory screenshot files go below (a native path); start-up sets it, NULL clears it.
// Main thread before the render loop starts. Returns -1 when the copy can't be made.
int render_set_screenshot_dir(const char *dir);
const char *render_screenshot_dir();

// Pure size arithmetic, separated so it can be checked without a window.
struct RenderSizeInput
{
    int32_t logical_width, logical_height;
    int32_t window_width, window_height; // window units
    int32_t output_width, output_height; // renderer pixels
    RenderSettings settings;
};
void render_compute_sizes(const RenderSizeInput *in, RenderSizes *out);

// The window size that keeps the canvas's aspect and fits a display of dw x dh (<= 0: unknown).
void render_initial_window_size(int32_t logical_w, int32_t logical_h, int32_t dw, int32_t dh, int32_t *w, int32_t *h);

// SDL_RENDER_SCALE_QUALITY for game_metadata.scale_quality: "0", "1" or "2"; "0" otherwise.
const char *render_scale_quality_hint(int32_t quality);

// Fills a 256x256 ABGR8888 block with the placeholder's red-framed checkerboard.
void render_fill_placeholder(uint32_t *pixels);

// renderer.background_sleep as the render thread reads it (atomically).
uint32_t renderer_background_sleep_ms();
