// cursor_cache.cpp - mouse cursors made from image files (through the image loader) or SDL's
// system cursors, each made once per context and kept by name. Render thread only.
#include "render/cursor_cache.h"

#include "render/image_loader.h"
#include "render/render_context.h"
#include "render/texture_cache.h" // for path_hash8

static CursorCacheEntry *cursor_find(RenderContext *ctx, const char *name)
{
    if (!ctx->cursor_cache) {
        return nullptr;
    }
    for (CursorCacheEntry *e = ctx->cursor_cache[path_hash8(name) & 15]; e; e = e->next) {
        if (SDL_strcmp(e->name, name) == 0) {
            return e;
        }
    }
    return nullptr;
}

CursorCacheEntry *cursor_cache_lookup(RenderContext *ctx, const char *name)
{
    if (!ctx || !name) {
        return nullptr;
    }
    if (!ctx->cursor_cache) {
        ctx->cursor_cache = (CursorCacheEntry **)SDL_calloc(CURSOR_CACHE_BUCKETS, sizeof(CursorCacheEntry *));
        if (!ctx->cursor_cache) {
            SDL_OutOfMemory();
            return nullptr;
        }
    }
    CursorCacheEntry *found = cursor_find(ctx, name);
    if (found) {
        return found;
    }
    CursorCacheEntry *entry = (CursorCacheEntry *)SDL_calloc(1, sizeof(CursorCacheEntry));
    char *copy = SDL_strdup(name);
    if (!entry || !copy) {
        SDL_free(entry);
        SDL_free(copy);
        SDL_OutOfMemory();
        return nullptr;
    }
    uint8_t bucket = path_hash8(name) & 15;
    entry->name = copy;
    entry->next = ctx->cursor_cache[bucket];
    ctx->cursor_cache[bucket] = entry;
    return entry;
}

// The cursor on the screen now, which stays while another loads.
static SDL_Cursor *shown()
{
    SDL_Cursor *cursor = SDL_GetCursor();
    return cursor ? cursor : SDL_GetDefaultCursor();
}

// The cursor of decoded pixels (freed here) of pw x ph, shrunk from the image's w x h: the hot
// spot is scaled with them.
static void make_cursor(CursorCacheEntry *entry, uint8_t *pixels, int pw, int ph, int w, int h)
{
    int hot_x = w > 0 ? (int)((int64_t)entry->hot_x * pw / w) : entry->hot_x;
    int hot_y = h > 0 ? (int)((int64_t)entry->hot_y * ph / h) : entry->hot_y;
    SDL_Surface *surface = SDL_CreateRGBSurfaceWithFormatFrom(pixels, pw, ph, 32, pw * 4, SDL_PIXELFORMAT_ABGR8888);
    entry->cursor = surface ? SDL_CreateColorCursor(surface, hot_x, hot_y) : nullptr;
    SDL_FreeSurface(surface);
    image_free(pixels);
    entry->state = entry->cursor ? CURSOR_MADE : CURSOR_REFUSED;
}

// Loads the entry's image: made here when the frame's budget takes it, else queued, else left
// empty for a later frame.
static void load(RenderContext *ctx, CursorCacheEntry *entry)
{
    ImageAsk ask = { .path = entry->name,
                     .purpose = IMAGE_FOR_CURSOR,
                     .owner = entry,
                     .serial = entry->serial + 1,
                     .max_side = ctx->max_texture_size,
                     .fit_side = CURSOR_MAX_SIDE,
                     .budget = &ctx->inline_budget,
                     .epoch = ctx->frame_count,
                     .inbox = &ctx->image_inbox };
    ImageGot got;
    ImageStep step = image_loader_fetch(&ask, &got);
    switch (step) {
    case IMAGE_DECODED:
        make_cursor(entry, got.pixels, got.pixel_w, got.pixel_h, got.width, got.height);
        break;
    case IMAGE_QUEUED:
        entry->state = CURSOR_DECODING;
        entry->serial = ask.serial;
        break;
    case IMAGE_LATER:
        entry->state = CURSOR_EMPTY;
        break;
    default:
        entry->state = CURSOR_FAILED;
        break;
    }
}

// What to show for an entry as its load stands: its cursor, the default one when it can't be
// had, or the one shown now while it loads (the entry then wanted, to be set once made).
static SDL_Cursor *answer(RenderContext *ctx, CursorCacheEntry *entry)
{
    switch (entry->state) {
    case CURSOR_MADE:
        return entry->cursor;
    case CURSOR_DECODING:
    case CURSOR_EMPTY:
        ctx->cursor_wanted = entry;
        return shown();
    default:
        return SDL_GetDefaultCursor();
    }
}

SDL_Cursor *cursor_from_image(RenderContext *ctx, const char *path, int hot_x, int hot_y)
{
    if (!ctx || !path) {
        return SDL_GetDefaultCursor();
    }
    ctx->cursor_wanted = nullptr;
    CursorCacheEntry *entry = cursor_find(ctx, path);
    // A path with no file, or a file refused already, makes no entry: the memory keeps it.
    if (!entry && (!image_loader_present(path) || !(entry = cursor_cache_lookup(ctx, path)))) {
        return SDL_GetDefaultCursor();
    }
    bool ask = entry->state == CURSOR_EMPTY ||
               (entry->state == CURSOR_FAILED && !image_loader_refused(path, ctx->max_texture_size));
    if (ask) {
        entry->hot_x = hot_x;
        entry->hot_y = hot_y;
        load(ctx, entry);
    }
    return answer(ctx, entry);
}

SDL_Cursor *cursor_system_get(RenderContext *ctx, int id)
{
    char key[32];
    SDL_snprintf(key, sizeof key, "$TEVYR$%d", id);
    if (ctx) {
        ctx->cursor_wanted = nullptr; // asked for after any image cursor still loading
    }
    CursorCacheEntry *entry = cursor_cache_lookup(ctx, key);
    if (entry && id >= 0 && id < SDL_NUM_SYSTEM_CURSORS) {
        if (!entry->cursor) {
            entry->cursor = SDL_CreateSystemCursor((SDL_SystemCursor)id);
        }
        if (entry->cursor) {
            return entry->cursor;
        }
    }
    return SDL_GetDefaultCursor();
}

// Sets the wanted cursor once its load has an answer.
static void show_when_settled(RenderContext *ctx, CursorCacheEntry *entry)
{
    if (entry == ctx->cursor_wanted && entry->state != CURSOR_DECODING && entry->state != CURSOR_EMPTY) {
        ctx->cursor_wanted = nullptr;
        SDL_SetCursor(answer(ctx, entry));
    }
}

void cursor_cache_take_job(RenderContext *ctx, ImageJob *job)
{
    CursorCacheEntry *entry = (CursorCacheEntry *)job->owner;
    if (entry->state != CURSOR_DECODING || entry->serial != job->serial) {
        return;
    }
    entry->state = CURSOR_EMPTY;
    if (job->info.stopped) {
        return; // not the file's fault: asked again while it is wanted
    }
    if (job->header_only) {
        load(ctx, entry);
    } else if (job->pixels) {
        make_cursor(entry, job->pixels, job->pixel_w, job->pixel_h, job->info.width, job->info.height);
        job->pixels = nullptr;
    } else {
        entry->state = CURSOR_FAILED; // the job has remembered and named why
    }
    show_when_settled(ctx, entry);
}

void cursor_cache_frame_begin(RenderContext *ctx)
{
    CursorCacheEntry *entry = ctx->cursor_wanted;
    if (entry && entry->state == CURSOR_EMPTY) {
        load(ctx, entry);
        show_when_settled(ctx, entry);
    }
}

void cursor_cache_free(CursorCacheEntry **table)
{
    if (!table) {
        return;
    }
    for (int i = 0; i < CURSOR_CACHE_BUCKETS; i++) {
        CursorCacheEntry *e = table[i];
        while (e) {
            CursorCacheEntry *next = e->next;
            if (e->cursor) {
                SDL_FreeCursor(e->cursor);
            }
            SDL_free(e->name);
            SDL_free(e);
            e = next;
        }
    }
    SDL_free(table);
}
