// texture_cache.cpp - the texture cache: image files decoded and uploaded once per context,
// render-target and pixel-array textures kept by name, and the placeholder for whatever can't
// be loaded. See texture_cache.h for the thread rules.
#include "render/texture_cache.h"

#include "base/file.h"
#include "base/log.h"
#include "render/image.h"
#include "render/render_context.h"

uint8_t path_hash8(const char *key)
{
    uint8_t h = (uint8_t)5381;
    for (const unsigned char *p = (const unsigned char *)key; *p; p++) {
        h = (uint8_t)((h * 33) ^ *p);
    }
    return h;
}

static TextureCacheEntry **table_get(RenderContext *ctx)
{
    if (!ctx->texture_cache) {
        SDL_LockMutex(ctx->cache_lock);
        ctx->texture_cache = (TextureCacheEntry **)SDL_calloc(TEXTURE_CACHE_BUCKETS, sizeof(TextureCacheEntry *));
        SDL_UnlockMutex(ctx->cache_lock);
        if (!ctx->texture_cache) {
            SDL_OutOfMemory();
        }
    }
    return ctx->texture_cache;
}

TextureCacheEntry *texture_cache_find(RenderContext *ctx, const char *name)
{
    if (!ctx || !name || !ctx->texture_cache) {
        return nullptr;
    }
    for (TextureCacheEntry *e = ctx->texture_cache[path_hash8(name)]; e; e = e->next) {
        if (SDL_strcmp(e->name, name) == 0) {
            return e;
        }
    }
    return nullptr;
}

TextureCacheEntry *texture_cache_lookup(RenderContext *ctx, const char *name)
{
    if (!ctx || !name) {
        return nullptr;
    }
    TextureCacheEntry *found = texture_cache_find(ctx, name);
    if (found) {
        return found;
    }
    TextureCacheEntry **table = table_get(ctx);
    if (!table) {
        return nullptr;
    }
    TextureCacheEntry *entry = (TextureCacheEntry *)SDL_calloc(1, sizeof(TextureCacheEntry));
    char *copy = SDL_strdup(name);
    if (!entry || !copy) {
        SDL_free(entry);
        SDL_free(copy);
        SDL_OutOfMemory();
        return nullptr;
    }
    entry->name = copy;
    uint8_t bucket = path_hash8(name);
    SDL_LockMutex(ctx->cache_lock);
    entry->next = table[bucket];
    table[bucket] = entry;
    SDL_UnlockMutex(ctx->cache_lock);
    return entry;
}

void texture_cache_set(RenderContext *ctx, TextureCacheEntry *entry, SDL_Texture *texture, int32_t is_render_target)
{
    int w = 0, h = 0;
    if (texture && SDL_QueryTexture(texture, nullptr, nullptr, &w, &h) < 0) {
        w = h = 0;
    }
    SDL_LockMutex(ctx->cache_lock);
    if (entry->from_file) {
        ctx->texture_file_bytes -= (int64_t)entry->width * entry->height * 4;
        entry->from_file = 0;
    }
    SDL_Texture *old = entry->texture;
    entry->texture = texture;
    entry->is_render_target = texture ? is_render_target : 0;
    entry->warned = 0;
    entry->width = w;
    entry->height = h;
    SDL_UnlockMutex(ctx->cache_lock);
    if (old && old != texture) {
        SDL_DestroyTexture(old);
    }
}

SDL_Texture *texture_create_rgba(SDL_Renderer *renderer, const void *pixels, int w, int h)
{
    SDL_Texture *texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STATIC, w, h);
    if (!texture) {
        return nullptr;
    }
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    if (SDL_UpdateTexture(texture, nullptr, pixels, w * 4) < 0) {
        SDL_DestroyTexture(texture);
        return nullptr;
    }
    return texture;
}

static int64_t budget_bytes(const RenderContext *ctx)
{
    return ctx->texture_budget_bytes > 0 ? ctx->texture_budget_bytes : TEXTURE_CACHE_BUDGET_BYTES;
}

// What the images drawn in the frames at hand may take beyond the budget: a quarter of it (one
// image of the largest size, 256 MB of the 1 GB), and a sixteenth for the smaller images drawn
// beside them, so that a frame's fifth image of the largest size is kept whatever else it draws.
static int64_t overdraft_bytes(const RenderContext *ctx)
{
    return budget_bytes(ctx) / 4 + budget_bytes(ctx) / 16;
}

// Destroys the textures of the files drawn least recently, sparing those drawn in this frame
// and the one before (a frame that draws more than the budget in another order would otherwise
// destroy what the next one draws again), until need more bytes fit in limit. False when they
// can't.
static bool free_oldest_until(RenderContext *ctx, int64_t need, int64_t limit)
{
    while (ctx->texture_file_bytes + need > limit) {
        TextureCacheEntry *oldest = nullptr;
        for (int i = 0; i < TEXTURE_CACHE_BUCKETS && ctx->texture_cache; i++) {
            for (TextureCacheEntry *e = ctx->texture_cache[i]; e; e = e->next) {
                if (e->from_file && e->texture && e->drawn_frame + 1 < ctx->frame_count &&
                    (!oldest || e->drawn_frame < oldest->drawn_frame)) {
                    oldest = e;
                }
            }
        }
        if (!oldest) {
            return false;
        }
        texture_cache_set(ctx, oldest, nullptr, 0);
    }
    return true;
}

// Room for need more bytes: within the budget, else within the overdraft when the images
// drawn lately fill the budget themselves. False when neither can be had.
static bool budget_make_room(RenderContext *ctx, int64_t need)
{
    if (need > budget_bytes(ctx)) {
        return false;
    }
    if (free_oldest_until(ctx, need, budget_bytes(ctx))) {
        return true;
    }
    if (ctx->texture_file_bytes + need > budget_bytes(ctx) + overdraft_bytes(ctx)) {
        return false;
    }
    if (!ctx->texture_overdraft_warned) {
        ctx->texture_overdraft_warned = 1;
        log_warn("Render",
                 "The images drawn in each frame take more than the %lld MB kept for images: up to %lld MB more is "
                 "kept for them while they are drawn",
                 (long long)(budget_bytes(ctx) >> 20), (long long)(overdraft_bytes(ctx) >> 20));
    }
    return true;
}

void texture_cache_trim(RenderContext *ctx)
{
    if (ctx && ctx->texture_file_bytes > budget_bytes(ctx)) {
        free_oldest_until(ctx, 0, budget_bytes(ctx));
    }
}

// Once per path: why its sprites draw the placeholder. Sprites without a path draw "pixel"
// on purpose, so that name is not reported.
static void warn_unloadable(TextureCacheEntry *entry, const char *path)
{
    static uint32_t load_warnings;
    if (entry->load_warned || SDL_strcmp(path, "pixel") == 0) {
        return;
    }
    entry->load_warned = 1;
    log_ratelimited(&load_warnings, "Engine", LOG_WARN,
                    file_exists(path) ? "Image '%s' can't be decoded: sprites with this path draw the placeholder"
                                      : "Image '%s' not found: sprites with this path draw the placeholder",
                    path);
}

// True when the file is as it was when it last failed to decode.
static bool still_undecodable(const TextureCacheEntry *entry, const char *path)
{
    int64_t size = 0, mtime = 0;
    return entry->decode_failed && file_size_mtime(path, &size, &mtime) && size == entry->failed_size &&
           mtime == entry->failed_mtime;
}

// The image's size is read from its header before anything is decoded: an image larger than
// the renderer holds is refused (decoding it could take a gigabyte and seconds, and the
// software renderer crashes on drawing it scaled), and one the budget can't take is not
// decoded at all.
static SDL_Texture *texture_from_file(RenderContext *ctx, TextureCacheEntry *entry, const char *path)
{
    static uint32_t size_warnings, budget_warnings;
    int w = 0, h = 0;
    if (image_query_size(path, &w, &h) < 0) {
        warn_unloadable(entry, path);
        return nullptr;
    }
    bool too_large = !image_size_within(w, h, ctx->max_texture_size);
    if (!too_large && !budget_make_room(ctx, (int64_t)w * h * 4)) {
        entry->refused_frame = ctx->frame_count + 1;
        if (!entry->load_warned) {
            entry->load_warned = 1;
            log_ratelimited(&budget_warnings, "Render", LOG_WARN,
                            "Image '%s' of %d x %d is not drawn in this frame: the images drawn in it already "
                            "take the %lld MB kept for images",
                            path, w, h, (long long)((budget_bytes(ctx) + overdraft_bytes(ctx)) >> 20));
        }
        return nullptr;
    }
    // Refused from its header here too when it is a .hdr image, whose budget is a quarter.
    uint8_t *pixels = too_large ? nullptr : image_load_within(path, ctx->max_texture_size, &w, &h, &too_large);
    if (too_large) {
        if (!entry->size_refused) {
            entry->size_refused = 1;
            log_ratelimited(&size_warnings, "Render", LOG_WARN,
                            "Image '%s' of %d x %d is not drawn: an image may be at most %d pixels each way and "
                            "%lld pixels in all (a .hdr image a quarter of that)",
                            path, w, h, ctx->max_texture_size, (long long)IMAGE_MAX_PIXELS);
        }
        return nullptr;
    }
    if (!pixels) {
        // Decoding may have taken long before it failed: not again until the file changes.
        entry->decode_failed = file_size_mtime(path, &entry->failed_size, &entry->failed_mtime);
        warn_unloadable(entry, path);
        return nullptr;
    }
    entry->decode_failed = 0;
    SDL_Texture *texture = texture_create_rgba(ctx->renderer, pixels, w, h);
    image_free(pixels);
    return texture;
}

TextureRef texture_load(RenderContext *ctx, const char *path)
{
    TextureRef placeholder = { 0, ctx ? ctx->placeholder : nullptr, nullptr };
    // Sprites come in runs of one image: the entry found last is checked before the table.
    // Entries live as long as the table, so the pointer can't dangle.
    TextureCacheEntry *entry = ctx ? ctx->last_loaded : nullptr;
    if (!entry || !path || SDL_strcmp(entry->name, path) != 0) {
        entry = texture_cache_lookup(ctx, path);
        if (!entry) {
            return placeholder;
        }
        ctx->last_loaded = entry;
    }
    entry->drawn_frame = ctx->frame_count;
    if (entry->texture) {
        return TextureRef{ entry->is_render_target, entry->texture, entry };
    }
    // Refused in this frame (for the budget, or as the file that failed to decode, which is asked
    // after once a frame rather than once a sprite): not read again until the next.
    if (entry->refused_frame == ctx->frame_count + 1) {
        return placeholder;
    }
    if (still_undecodable(entry, path)) {
        entry->refused_frame = ctx->frame_count + 1;
        return placeholder;
    }
    SDL_Texture *texture = texture_from_file(ctx, entry, path);
    texture_cache_set(ctx, entry, texture, 0);
    if (!texture) {
        return placeholder;
    }
    entry->from_file = 1;
    ctx->texture_file_bytes += (int64_t)entry->width * entry->height * 4;
    return TextureRef{ 0, texture, entry };
}

int texture_size_get(RenderContext *ctx, const char *path, int *width, int *height)
{
    if (!ctx || !path) {
        return SDL_InvalidParamError(ctx ? "path" : "ctx");
    }
    int w = 0, h = 0;
    bool known = false;
    SDL_LockMutex(ctx->cache_lock);
    TextureCacheEntry *entry = texture_cache_find(ctx, path);
    if (entry && entry->texture) {
        w = entry->width;
        h = entry->height;
        known = true;
    }
    SDL_UnlockMutex(ctx->cache_lock);
    // Not loaded yet: the file's header tells the size the render thread will load, unless
    // that is too large to load.
    if (!known && (image_query_size(path, &w, &h) < 0 || !image_size_within(w, h, ctx->max_texture_size))) {
        w = h = RENDER_PLACEHOLDER_SIZE;
    }
    if (width) {
        *width = w;
    }
    if (height) {
        *height = h;
    }
    return 0;
}

void texture_cache_free(TextureCacheEntry **table)
{
    if (!table) {
        return;
    }
    for (int i = 0; i < TEXTURE_CACHE_BUCKETS; i++) {
        TextureCacheEntry *e = table[i];
        while (e) {
            TextureCacheEntry *next = e->next;
            if (e->texture) {
                SDL_DestroyTexture(e->texture);
            }
            SDL_free(e->name);
            SDL_free(e);
            e = next;
        }
    }
    SDL_free(table);
}
