// texture_cache.cpp - the texture cache: image files loaded once per context through the image
// loader, render-target and pixel-array textures kept by name, the budget of the textures made
// from files, and the placeholder for whatever can't be loaded. See texture_cache.h for the
// thread rules.
#include "render/texture_cache.h"

#include "base/game_file.h"
#include "base/load_memory.h"
#include "base/log.h"
#include "render/image_loader.h"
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

// The entry of a name, else of the file another spelling of it names ("sprites//a.png" draws
// the texture of "sprites/a.png"); NULL when there is neither.
static TextureCacheEntry *find_file(RenderContext *ctx, const char *name)
{
    TextureCacheEntry *entry = texture_cache_find(ctx, name);
    char key[GAME_FILE_MAX_PATH_BYTES + 1];
    if (!entry && name && game_file_key(name, key, sizeof key) && SDL_strcmp(key, name) != 0) {
        entry = texture_cache_find(ctx, key);
    }
    return entry;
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

// What an entry counts in the budget: a texture of its file, or the one its decode will make.
static int64_t counted_bytes(const TextureCacheEntry *entry)
{
    bool counted = entry->state == TEXTURE_LOADED || entry->state == TEXTURE_DECODING;
    return counted ? (int64_t)entry->width * entry->height * 4 : 0;
}

// Moves an entry to a state with its texture and size, under the lock: the texture it held is
// destroyed, a decode under way given up, and the budget's count and list kept true.
static void entry_change(RenderContext *ctx, TextureCacheEntry *entry, TextureState state, SDL_Texture *texture,
                         int32_t is_render_target, int w, int h)
{
    SDL_LockMutex(ctx->cache_lock);
    ctx->texture_file_bytes -= counted_bytes(entry);
    if (entry->state == TEXTURE_DECODING) {
        entry->serial++; // its job's result, when it comes, is dropped
    }
    if (entry->state == TEXTURE_LOADED) {
        lru_remove(&ctx->texture_lru, &entry->lru);
    }
    SDL_Texture *old = entry->texture;
    entry->state = state;
    entry->texture = texture;
    entry->is_render_target = texture ? is_render_target : 0;
    entry->width = w;
    entry->height = h;
    if (old != texture) {
        entry->warned = 0;
    }
    ctx->texture_file_bytes += counted_bytes(entry);
    if (state == TEXTURE_LOADED) {
        lru_touch(&ctx->texture_lru, &entry->lru, ctx->frame_count);
    }
    SDL_UnlockMutex(ctx->cache_lock);
    if (old && old != texture) {
        SDL_DestroyTexture(old);
    }
}

// A state that is asked again in a later frame: WAITING, OVER or FAILED.
static void entry_later(RenderContext *ctx, TextureCacheEntry *entry, TextureState state)
{
    entry_change(ctx, entry, state, nullptr, 0, 0, 0);
    entry->frame = ctx->frame_count;
}

void texture_cache_set(RenderContext *ctx, TextureCacheEntry *entry, SDL_Texture *texture, int32_t is_render_target)
{
    int w = 0, h = 0;
    if (texture && SDL_QueryTexture(texture, nullptr, nullptr, &w, &h) < 0) {
        w = h = 0;
    }
    entry_change(ctx, entry, texture ? TEXTURE_MADE : TEXTURE_EMPTY, texture, is_render_target, w, h);
}

void texture_cache_unload(RenderContext *ctx, const char *name)
{
    TextureCacheEntry *entry = find_file(ctx, name);
    if (entry && entry->state != TEXTURE_EMPTY) {
        texture_cache_set(ctx, entry, nullptr, 0);
    }
    load_memory_forget(name);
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

// --- the budget -------------------------------------------------------------------------------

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
    uint64_t spare_from = ctx->frame_count > 0 ? ctx->frame_count - 1 : 0;
    while (ctx->texture_file_bytes + need > limit) {
        LruLink *oldest = lru_oldest_before(&ctx->texture_lru, spare_from);
        if (!oldest) {
            return false;
        }
        texture_cache_set(ctx, LRU_RECORD(oldest, TextureCacheEntry, lru), nullptr, 0);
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

// The budget had no room: the placeholder this frame, said once a context (every image past it
// then is refused for the same reason).
static void refuse_over_budget(RenderContext *ctx, TextureCacheEntry *entry, int w, int h)
{
    if (!ctx->texture_budget_warned) {
        ctx->texture_budget_warned = 1;
        log_warn("Render",
                 "Image '%s' of %d x %d is not drawn in this frame: the images drawn in it already take the %lld MB "
                 "kept for images",
                 entry->name, w, h, (long long)((budget_bytes(ctx) + overdraft_bytes(ctx)) >> 20));
    }
    entry_later(ctx, entry, TEXTURE_OVER);
}

// --- loading ----------------------------------------------------------------------------------

// The texture of decoded pixels (freed here) in the entry; false when it can't be made.
static bool make_loaded(RenderContext *ctx, TextureCacheEntry *entry, uint8_t *pixels, int w, int h)
{
    SDL_Texture *texture = texture_create_rgba(ctx->renderer, pixels, w, h);
    image_free(pixels);
    if (!texture) {
        return false;
    }
    entry_change(ctx, entry, TEXTURE_LOADED, texture, 0, w, h);
    return true;
}

// Loads the entry's file: its size first (from the memory, its header in line, or a header job),
// room in the budget, then its pixels, in line while the frame's budget lasts, else on the
// loading queue. What a sprite of it draws now.
static TextureRef load_file(RenderContext *ctx, TextureCacheEntry *entry)
{
    TextureRef placeholder = { 0, ctx->placeholder, nullptr };
    ImageAsk ask = { .path = entry->name,
                     .purpose = IMAGE_FOR_TEXTURE,
                     .owner = entry,
                     .serial = entry->serial + 1,
                     .max_side = ctx->max_texture_size,
                     .fit_side = 0,
                     .budget = &ctx->inline_budget,
                     .epoch = ctx->frame_count,
                     .inbox = &ctx->image_inbox };
    ImageGot got;
    ImageStep step = image_loader_size(&ask, &got);
    bool sized = step == IMAGE_SIZED;
    if (sized && !budget_make_room(ctx, (int64_t)got.width * got.height * 4)) {
        refuse_over_budget(ctx, entry, got.width, got.height);
        return placeholder;
    }
    if (sized) {
        step = image_loader_pixels(&ask, &got);
    }
    switch (step) {
    case IMAGE_DECODED:
        if (make_loaded(ctx, entry, got.pixels, got.pixel_w, got.pixel_h)) {
            return TextureRef{ 0, entry->texture, entry };
        }
        entry_later(ctx, entry, TEXTURE_WAITING);
        return TextureRef{ 0, nullptr, entry };
    case IMAGE_QUEUED:
        // A job for its pixels keeps their bytes in the budget from now; one for its header, none.
        entry_change(ctx, entry, TEXTURE_DECODING, nullptr, 0, sized ? got.width : 0, sized ? got.height : 0);
        entry->serial = ask.serial;
        return TextureRef{ 0, nullptr, entry };
    case IMAGE_LATER:
        entry_later(ctx, entry, TEXTURE_WAITING);
        return TextureRef{ 0, nullptr, entry };
    default:
        entry_later(ctx, entry, TEXTURE_FAILED);
        return placeholder;
    }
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
        entry = find_file(ctx, path);
        ctx->last_loaded = entry ? entry : ctx->last_loaded;
    }
    if (!entry) {
        // A path with no file, or a file refused already, makes no entry: the memory keeps it.
        if (!image_loader_present(path)) {
            return placeholder;
        }
        char key[GAME_FILE_MAX_PATH_BYTES + 1];
        entry = game_file_key(path, key, sizeof key) ? texture_cache_lookup(ctx, key) : nullptr;
        if (!entry) {
            return placeholder;
        }
        ctx->last_loaded = entry;
    }
    switch (entry->state) {
    case TEXTURE_LOADED:
        if (entry->lru.used != ctx->frame_count) {
            lru_touch(&ctx->texture_lru, &entry->lru, ctx->frame_count);
        }
        return TextureRef{ 0, entry->texture, entry };
    case TEXTURE_MADE:
        return TextureRef{ entry->is_render_target, entry->texture, entry };
    case TEXTURE_DECODING:
        return TextureRef{ 0, nullptr, entry }; // drawn once its job is taken in
    case TEXTURE_WAITING:
        if (entry->frame == ctx->frame_count) {
            return TextureRef{ 0, nullptr, entry };
        }
        break;
    case TEXTURE_OVER:
        if (entry->frame == ctx->frame_count) {
            return placeholder;
        }
        break;
    case TEXTURE_FAILED:
        // Asked after once a frame rather than once a sprite, and read again only once the
        // memory forgets the failure (the file changed, or a reset named it).
        if (entry->frame == ctx->frame_count || image_loader_refused(entry->name, ctx->max_texture_size)) {
            entry->frame = ctx->frame_count;
            return placeholder;
        }
        break;
    case TEXTURE_EMPTY:
        break;
    }
    return load_file(ctx, entry);
}

void texture_cache_take_job(RenderContext *ctx, ImageJob *job)
{
    TextureCacheEntry *entry = (TextureCacheEntry *)job->owner;
    // An entry unloaded, loaded again or drawn as a render target meanwhile has given it up.
    if (entry->state != TEXTURE_DECODING || entry->serial != job->serial) {
        return;
    }
    // The room kept for its pixels is given back here, and counted again with its texture.
    entry_change(ctx, entry, TEXTURE_EMPTY, nullptr, 0, 0, 0);
    if (job->info.stopped) {
        entry_later(ctx, entry, TEXTURE_WAITING); // not the file's fault
    } else if (job->header_only) {
        load_file(ctx, entry); // its size is remembered now: the rest as for any image
    } else if (!job->pixels) {
        entry_later(ctx, entry, TEXTURE_FAILED); // the job has remembered and named why
    } else {
        bool made = make_loaded(ctx, entry, job->pixels, job->pixel_w, job->pixel_h);
        job->pixels = nullptr;
        if (!made) {
            entry_later(ctx, entry, TEXTURE_WAITING);
        }
    }
}

int texture_size_get(RenderContext *ctx, const char *path, int *width, int *height)
{
    if (!ctx || !path) {
        return SDL_InvalidParamError(ctx ? "path" : "ctx");
    }
    int w = 0, h = 0;
    enum
    {
        UNKNOWN,
        KNOWN,
        PLACEHOLDER
    } known = UNKNOWN;
    SDL_LockMutex(ctx->cache_lock);
    TextureCacheEntry *entry = find_file(ctx, path);
    if (entry && (entry->texture || (entry->state == TEXTURE_DECODING && entry->width > 0))) {
        w = entry->width;
        h = entry->height;
        known = KNOWN;
    } else if (entry && entry->state == TEXTURE_FAILED) {
        known = PLACEHOLDER;
    }
    SDL_UnlockMutex(ctx->cache_lock);
    // Not loaded: the size its header said, remembered, unless that is too large to load.
    if (known == PLACEHOLDER || (known == UNKNOWN && image_loader_size_now(path, ctx->max_texture_size, &w, &h) < 0)) {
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
