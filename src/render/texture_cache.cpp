// texture_cache.cpp - the texture cache: image files decoded and uploaded once per context,
// render-target and pixel-array textures kept by name, and the placeholder for whatever can't
// be loaded. See texture_cache.h for the thread rules.
#include "render/texture_cache.h"

#include "base/file.h"
#include "base/log.h"
#include "base/quit_watch.h"
#include "render/frame_budget.h"
#include "render/image.h"
#include "render/image_loader.h"
#include "render/missing_paths.h"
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
    if (entry->decoding) {
        entry->decoding = 0; // its result, when it comes, is dropped
        entry->load_serial++;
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

// Sprites without a path draw "pixel" on purpose: that name is not reported.
static void warn_once(int32_t *warned, const char *format, const char *path)
{
    static uint32_t load_warnings;
    if (*warned || SDL_strcmp(path, "pixel") == 0) {
        return;
    }
    *warned = 1;
    log_ratelimited(&load_warnings, "Engine", LOG_WARN, format, path);
}

// Whether path names a regular file, and its size in *bytes. A path with nothing there, or
// with something no reader opens (a directory, a FIFO), is remembered, named once in the log,
// and looked for again only once in TEXTURE_MISSING_RECHECK_FRAMES frames: thousands of sprites
// of it cost a look-up in memory each, not a search of the virtual file system.
static bool file_present(RenderContext *ctx, const char *path, int64_t *bytes)
{
    if (!ctx->missing_paths) {
        ctx->missing_paths = missing_paths_create();
    }
    MissingPath *known = missing_paths_find(ctx->missing_paths, path);
    if (known && ctx->frame_count < known->checked_frame + TEXTURE_MISSING_RECHECK_FRAMES) {
        return false;
    }
    FileKind kind = file_kind(path, bytes);
    if (kind == FILE_KIND_REGULAR) {
        if (known) {
            missing_paths_forget(ctx->missing_paths, known);
        }
        return true;
    }
    int32_t warned = known && known->kind == kind;
    if (!known) {
        known = missing_paths_add(ctx->missing_paths, path);
    }
    if (known) {
        known->kind = kind;
        known->checked_frame = ctx->frame_count;
    }
    warn_once(&warned,
              kind == FILE_KIND_MISSING
                  ? "Image '%s' not found: sprites with this path draw the placeholder"
                  : "Image '%s' is not a regular file: sprites with this path draw the placeholder",
              path);
    return false;
}

// True when the file is as it was when it was last refused (its header, its size, its decode).
static bool still_undecodable(const TextureCacheEntry *entry, const char *path)
{
    int64_t size = 0, mtime = 0;
    return entry->decode_failed && file_size_mtime(path, &size, &mtime) && size == entry->failed_size &&
           mtime == entry->failed_mtime;
}

// A refusal that comes from the file itself is remembered until the file changes (decoding may
// have taken long before it failed): regular says whether the path held a regular file then, of
// size and mtime.
static void refuse_until_changed(TextureCacheEntry *entry, bool regular, int64_t size, int64_t mtime)
{
    entry->decode_failed = regular;
    entry->failed_size = size;
    entry->failed_mtime = mtime;
}

static void warn_too_large(RenderContext *ctx, TextureCacheEntry *entry, const char *path, int w, int h)
{
    static uint32_t size_warnings;
    if (!entry->size_refused) {
        entry->size_refused = 1;
        log_ratelimited(&size_warnings, "Render", LOG_WARN,
                        "Image '%s' of %d x %d is not drawn: an image may be at most %d pixels each way and "
                        "%lld pixels in all (a .hdr image a quarter of that)",
                        path, w, h, ctx->max_texture_size, (long long)IMAGE_MAX_PIXELS);
    }
}

// The texture for what a decode gave (pixels, which it frees), or NULL when it gave none.
static SDL_Texture *texture_from_decoded(RenderContext *ctx, TextureCacheEntry *entry, const ImageLoadResult *r,
                                         uint8_t *pixels)
{
    if (r->too_large) {
        warn_too_large(ctx, entry, r->path, r->width, r->height);
        refuse_until_changed(entry, r->regular, r->size, r->mtime);
        return nullptr;
    }
    if (!pixels) {
        if (!r->stopped) {
            refuse_until_changed(entry, r->regular, r->size, r->mtime);
            warn_once(&entry->load_warned, "Image '%s' can't be decoded: sprites with this path draw the placeholder",
                      r->path);
        }
        return nullptr;
    }
    entry->decode_failed = 0;
    SDL_Texture *texture = texture_create_rgba(ctx->renderer, pixels, r->width, r->height);
    image_free(pixels);
    return texture;
}

// Hands a decode to the image loader: its texture's bytes are kept for it meanwhile, and the
// sprites of its path draw nothing until texture_cache_take_decoded takes it in. False when the
// loader can't take it now (the next frame asks again).
static bool decode_later(RenderContext *ctx, TextureCacheEntry *entry, const char *path, int w, int h)
{
    if (!ctx->image_loader) {
        ctx->image_loader = image_loader_create();
    }
    if (image_loader_queue(ctx->image_loader, path, ctx->max_texture_size, entry, entry->load_serial + 1) < 0) {
        return false;
    }
    SDL_LockMutex(ctx->cache_lock);
    entry->decoding = 1;
    entry->load_serial++;
    entry->from_file = 1;
    entry->width = w;
    entry->height = h;
    SDL_UnlockMutex(ctx->cache_lock);
    ctx->texture_file_bytes += (int64_t)w * h * 4;
    return true;
}

// The image's size is read from its header before anything is decoded: an image larger than
// the renderer holds is refused (decoding it could take a gigabyte and seconds, and the
// software renderer crashes on drawing it scaled), and one the budget can't take is not
// decoded at all. What the frame's decoding budget takes is decoded here, the rest on the
// image loader's thread (entry->decoding set, NULL answered).
static SDL_Texture *texture_from_file(RenderContext *ctx, TextureCacheEntry *entry, const char *path, int64_t bytes)
{
    static uint32_t budget_warnings;
    ImageLoadResult r = {}; // what a decode here gives, as the loader would
    r.path = (char *)path;
    r.regular = file_size_mtime(path, &r.size, &r.mtime);
    if (image_query_within(path, ctx->max_texture_size, &r.width, &r.height, &r.too_large) < 0 || r.too_large) {
        return texture_from_decoded(ctx, entry, &r, nullptr);
    }
    if (!budget_make_room(ctx, (int64_t)r.width * r.height * 4)) {
        entry->refused_frame = ctx->frame_count + 1;
        if (!entry->load_warned) {
            entry->load_warned = 1;
            log_ratelimited(&budget_warnings, "Render", LOG_WARN,
                            "Image '%s' of %d x %d is not drawn in this frame: the images drawn in it already "
                            "take the %lld MB kept for images",
                            path, r.width, r.height, (long long)((budget_bytes(ctx) + overdraft_bytes(ctx)) >> 20));
        }
        return nullptr;
    }
    if (!frame_budget_take(&ctx->decode_budget, ctx->frame_count, TEXTURE_DECODE_FRAME_BUDGET,
                           (int64_t)r.width * r.height + bytes)) {
        if (!decode_later(ctx, entry, path, r.width, r.height)) {
            entry->refused_frame = ctx->frame_count + 1;
        }
        return nullptr;
    }
    uint8_t *pixels = image_load_within(path, ctx->max_texture_size, &r.width, &r.height, &r.too_large);
    r.stopped = !pixels && quit_watch_requested();
    return texture_from_decoded(ctx, entry, &r, pixels);
}

TextureRef texture_load(RenderContext *ctx, const char *path)
{
    TextureRef placeholder = { 0, ctx ? ctx->placeholder : nullptr, nullptr };
    if (!ctx || !path) {
        return placeholder;
    }
    // Sprites come in runs of one image: the entry found last is checked before the table.
    // Entries live as long as the table, so the pointer can't dangle.
    TextureCacheEntry *entry = ctx->last_loaded;
    if (!entry || SDL_strcmp(entry->name, path) != 0) {
        entry = texture_cache_find(ctx, path);
        ctx->last_loaded = entry ? entry : ctx->last_loaded;
    }
    if (entry) {
        entry->drawn_frame = ctx->frame_count;
        if (entry->texture) {
            return TextureRef{ entry->is_render_target, entry->texture, entry };
        }
        if (entry->decoding) {
            return TextureRef{ 0, nullptr, entry }; // drawn once the loader's decode is taken in
        }
        // Refused in this frame (for the budget, or as the file that failed to decode, which is
        // asked after once a frame rather than once a sprite): not read again until the next.
        if (entry->refused_frame == ctx->frame_count + 1) {
            return placeholder;
        }
        if (still_undecodable(entry, path)) {
            entry->refused_frame = ctx->frame_count + 1;
            return placeholder;
        }
    }
    int64_t bytes = 0;
    if (!file_present(ctx, path, &bytes)) {
        return placeholder;
    }
    if (!entry) {
        entry = texture_cache_lookup(ctx, path);
        if (!entry) {
            return placeholder;
        }
        ctx->last_loaded = entry;
        entry->drawn_frame = ctx->frame_count;
    }
    SDL_Texture *texture = texture_from_file(ctx, entry, path, bytes);
    if (entry->decoding) {
        return TextureRef{ 0, nullptr, entry };
    }
    texture_cache_set(ctx, entry, texture, 0);
    if (!texture) {
        entry->refused_frame = ctx->frame_count + 1;
        return placeholder;
    }
    entry->from_file = 1;
    ctx->texture_file_bytes += (int64_t)entry->width * entry->height * 4;
    return TextureRef{ 0, texture, entry };
}

void texture_cache_take_decoded(RenderContext *ctx)
{
    ImageLoadResult *r = ctx ? image_loader_take(ctx->image_loader) : nullptr;
    while (r) {
        ImageLoadResult *next = r->next;
        TextureCacheEntry *entry = (TextureCacheEntry *)r->owner;
        // An entry unloaded or drawn as a render target meanwhile has given this decode up.
        if (entry->decoding && entry->load_serial == r->serial) {
            entry->decoding = 0;
            SDL_Texture *texture = texture_from_decoded(ctx, entry, r, r->pixels);
            r->pixels = nullptr;
            texture_cache_set(ctx, entry, texture, 0); // gives back the bytes kept for it
            if (texture) {
                entry->from_file = 1;
                ctx->texture_file_bytes += (int64_t)entry->width * entry->height * 4;
            }
        }
        image_loader_free_result(r);
        r = next;
    }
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
    bool too_large = false;
    if (!known && (image_query_within(path, ctx->max_texture_size, &w, &h, &too_large) < 0 || too_large)) {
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
