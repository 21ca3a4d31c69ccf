// font_registry.cpp - the registry that hands every caller a usable font: one Font per file,
// found by the file's key whatever the path's spelling, kept for the registry's life. A font
// is loaded in line when its cost (load_cost_font) fits the caller's in-line budget, and read
// on the loading queue otherwise; the default font answers until it is taken in. Failures are
// remembered by the memory of the game's files, not by the registry, so a game naming endless
// missing paths keeps nothing here, and a file that appears or changes is tried again.
#include "render/font.h"

#include <cstring> // for strnlen

#include "base/load_cost.h"
#include "base/load_memory.h"
#include "base/log.h"
#include "render/glyph.h"
#include "render/texture_cache.h" // for path_hash8

// How a caller may load a font it lacks.
enum FontLoadWay
{
    FONT_LOAD_IN_LINE, // whatever it costs
    FONT_LOAD_FRAME,   // within the render thread's frame budget, else on the queue
    FONT_LOAD_TICK,    // within the simulation thread's tick budget, else on the queue
};

// A font read and checked on the loading queue.
struct FontLoadJob
{
    WorkJob work;
    SDL_Renderer *renderer;
    int32_t max_texture_w, max_texture_h;
    int64_t file_bytes; // counted in the registry's loading_bytes until it is taken in
    Font *font;         // what it made; NULL when it failed
    GameFileStatus status;
    GameFileInfo info;
    char error[512];
    char *path; // as the caller gave it, for the log
};

static void lock(SDL_mutex *m)
{
    if (m) {
        SDL_LockMutex(m);
    }
}

static void unlock(SDL_mutex *m)
{
    if (m) {
        SDL_UnlockMutex(m);
    }
}

static int64_t budget_of(const FontRegistry *registry)
{
    return registry->budget_bytes > 0 ? registry->budget_bytes : FONT_REGISTRY_BUDGET_BYTES;
}

uint8_t font_registry_bucket(const char *path)
{
    return path_hash8(path);
}

// --- naming failures ------------------------------------------------------------------------

// Names a failure once per file and version (the memory says whether it is new); SDL_GetError()
// holds the load's reason.
static void name_failure(const char *path, GameFileStatus status, const GameFileInfo *info)
{
    bool is_new = status == GAME_FILE_OK ? load_memory_remember(GAME_FILE_FONT, info, LOAD_FACT_REFUSED)
                                         : load_memory_remember_status(GAME_FILE_FONT, info, status);
    if (!is_new) {
        return;
    }
    if (status == GAME_FILE_MISSING) {
        load_memory_log("Render", "Font '%s' not found: labels with this font draw in the default font", path);
    } else {
        load_memory_log("Render", "%s: labels with this font draw in the default font", SDL_GetError());
    }
}

// A path the gate refuses has no key for the memory to keep: the first of them is named.
static void name_bad_path(FontRegistry *registry, const char *path)
{
    SDL_SetError("Couldn't load '%.*s': %s", (int)GAME_FILE_MAX_PATH_BYTES, path,
                 game_file_status_text(GAME_FILE_BAD_PATH, GAME_FILE_FONT));
    if (!registry->bad_path_named) {
        registry->bad_path_named = true;
        load_memory_log("Render", "%s: labels with this font draw in the default font (no other such path is named)",
                        SDL_GetError());
    }
}

static void name_past_budget(FontRegistry *registry, const char *path, const GameFileInfo *info)
{
    SDL_SetError("Font '%s' is not loaded: the fonts loaded take %lld MB of the %lld MB they may keep", path,
                 (long long)(registry->font_bytes >> 20), (long long)(budget_of(registry) >> 20));
    if (load_memory_remember(GAME_FILE_FONT, info, LOAD_FACT_REFUSED)) {
        load_memory_log("Render", "%s: labels with this font draw in the default font", SDL_GetError());
    }
}

// --- entries --------------------------------------------------------------------------------

static FontRegistryEntry *find_entry(FontRegistry *registry, const char *key)
{
    for (FontRegistryEntry *e = registry->buckets[font_registry_bucket(key)]; e; e = e->next) {
        if (SDL_strcmp(e->key, key) == 0) {
            return e;
        }
    }
    return nullptr;
}

// A new entry at the front of its bucket, or NULL when out of memory.
static FontRegistryEntry *add_entry(FontRegistry *registry, const char *key, Font *font)
{
    FontRegistryEntry *entry = (FontRegistryEntry *)SDL_calloc(1, sizeof(FontRegistryEntry));
    char *copy = SDL_strdup(key);
    if (!entry || !copy) {
        SDL_free(entry);
        SDL_free(copy);
        return nullptr;
    }
    FontRegistryEntry **bucket = &registry->buckets[font_registry_bucket(key)];
    *entry = FontRegistryEntry{ copy, font, *bucket };
    *bucket = entry;
    return entry;
}

static void remove_entry(FontRegistry *registry, FontRegistryEntry *entry)
{
    for (FontRegistryEntry **at = &registry->buckets[font_registry_bucket(entry->key)]; *at; at = &(*at)->next) {
        if (*at == entry) {
            *at = entry->next;
            break;
        }
    }
    SDL_free(entry->key);
    SDL_free(entry);
}

// The font joins the registry: it shares the lock and the glyph budget, and counts in the budget.
static void adopt(FontRegistry *registry, Font *font)
{
    font->lock = registry->lock;
    font->cache->budget = &registry->glyph_budget;
    registry->font_bytes += font_kept_bytes(font);
}

// Whether a font that keeps `bytes` fits the registry's budget beside the fonts it holds.
static bool fits_budget(const FontRegistry *registry, int64_t bytes)
{
    return bytes <= budget_of(registry) - registry->font_bytes;
}

// --- the loading queue ----------------------------------------------------------------------

static void job_run(WorkJob *work)
{
    FontLoadJob *job = (FontLoadJob *)work;
    job->font = font_load_file(job->renderer, job->max_texture_w, job->max_texture_h, job->path, &work->inbox->closing,
                               &job->status, &job->info);
    if (!job->font) {
        SDL_strlcpy(job->error, SDL_GetError(), sizeof job->error);
    }
}

static void job_free(FontLoadJob *job)
{
    SDL_free(job->path);
    SDL_free(job);
}

static void job_discard(WorkJob *work)
{
    FontLoadJob *job = (FontLoadJob *)work;
    font_free(job->font);
    job_free(job);
}

// Queues the font's read, with an entry (font NULL) standing for it meanwhile. False when it
// can't be queued now (the queue is full, or quitting): a later call asks again.
static bool queue_load(FontRegistry *registry, const char *path, const GameFileInfo *info)
{
    FontLoadJob *job = (FontLoadJob *)SDL_calloc(1, sizeof(FontLoadJob));
    char *copy = SDL_strdup(path);
    FontRegistryEntry *entry = job && copy ? add_entry(registry, info->key, nullptr) : nullptr;
    if (!entry) {
        SDL_free(copy);
        SDL_free(job);
        return false;
    }
    job->work = WorkJob{ job_run, job_discard, &registry->loads, (uint64_t)load_cost_font(info->size), nullptr };
    job->renderer = registry->renderer;
    job->max_texture_w = registry->max_texture_w;
    job->max_texture_h = registry->max_texture_h;
    job->file_bytes = info->size;
    job->path = copy;
    if (work_queue_submit(&job->work) < 0) {
        remove_entry(registry, entry);
        job_free(job);
        return false;
    }
    registry->loading_bytes += info->size;
    return true;
}

// One font read on the queue, taken in: its entry gets the font, or goes when it failed.
static void take_in(FontRegistry *registry, FontLoadJob *job)
{
    registry->loading_bytes -= job->file_bytes;
    FontRegistryEntry *entry = find_entry(registry, job->info.key);
    Font *font = job->font;
    job->font = nullptr;
    if (font && entry && !entry->font && fits_budget(registry, font_kept_bytes(font))) {
        entry->font = font;
        adopt(registry, font);
    } else if (font && entry && !entry->font) {
        name_past_budget(registry, job->path, &job->info);
        font_free(font);
        remove_entry(registry, entry);
    } else if (!font && entry && !entry->font) {
        remove_entry(registry, entry);
        if (job->status != GAME_FILE_STOPPED) {
            SDL_SetError("%s", job->error);
            name_failure(job->path, job->status, &job->info);
        }
    } else {
        font_free(font);
    }
    job_free(job);
}

// Caller holds the lock.
static void take_loaded(FontRegistry *registry)
{
    WorkJob *done = work_inbox_take(&registry->loads);
    while (done) {
        WorkJob *next = done->next;
        take_in(registry, (FontLoadJob *)done);
        done = next;
    }
}

// --- look-up --------------------------------------------------------------------------------

// Whether a load costing `cost` may be done in line now, taking it from the caller's budget.
static bool take_in_line(FontRegistry *registry, FontLoadWay way, int64_t cost)
{
    switch (way) {
    case FONT_LOAD_FRAME:
        return !registry->frame_budget ||
               inline_budget_take(registry->frame_budget, *registry->frame_count, INLINE_BUDGET_UNITS, cost);
    case FONT_LOAD_TICK:
        return inline_budget_tick_take(cost);
    case FONT_LOAD_IN_LINE:
        break;
    }
    return true;
}

// Reads the font now; the default font when that fails. Caller holds the lock.
static Font *load_in_line(FontRegistry *registry, const char *path)
{
    GameFileStatus status;
    GameFileInfo info;
    Font *font = font_load_file(registry->renderer, registry->max_texture_w, registry->max_texture_h, path, nullptr,
                                &status, &info);
    if (!font) {
        name_failure(path, status, &info);
        return registry->default_font;
    }
    if (!fits_budget(registry, font_kept_bytes(font))) {
        name_past_budget(registry, path, &info);
        font_free(font);
        return registry->default_font;
    }
    if (!add_entry(registry, info.key, font)) {
        font_free(font); // nothing is remembered: a later call tries again
        return registry->default_font;
    }
    adopt(registry, font);
    return font;
}

// A font the registry lacks: the memory's answer, the gate's, the budget's, then a load in line
// or on the queue. Caller holds the lock.
static Font *get_new(FontRegistry *registry, const char *path, FontLoadWay way)
{
    if (load_memory_recall(GAME_FILE_FONT, path).fact != LOAD_FACT_NONE) {
        return registry->default_font; // named when it was remembered
    }
    GameFileInfo info;
    GameFileStatus status = game_file_check(path, GAME_FILE_FONT, &info);
    if (status != GAME_FILE_OK) {
        SDL_SetError("Couldn't load '%s': %s", path, game_file_status_text(status, GAME_FILE_FONT));
        name_failure(path, status, &info);
        return registry->default_font;
    }
    // The file's size bounds what it keeps (a little more for the records and directory).
    int64_t most = info.size + (int64_t)sizeof(Font) + (int64_t)sizeof(GlyphCache) + 256;
    if (!fits_budget(registry, most + registry->loading_bytes)) {
        if (!fits_budget(registry, most)) {
            name_past_budget(registry, path, &info);
        }
        return registry->default_font; // else asked again once the fonts being read are in
    }
    if (take_in_line(registry, way, load_cost_font(info.size))) {
        return load_in_line(registry, path);
    }
    queue_load(registry, path, &info);
    return registry->default_font;
}

// Caller holds the lock.
static Font *get_locked(FontRegistry *registry, const char *path, FontLoadWay way)
{
    take_loaded(registry);
    if (!path) {
        return registry->default_font;
    }
    char key[GAME_FILE_MAX_PATH_BYTES + 1];
    if (strnlen(path, GAME_FILE_MAX_PATH_BYTES * 2 + 1) > GAME_FILE_MAX_PATH_BYTES * 2 ||
        !game_file_key(path, key, sizeof key)) {
        name_bad_path(registry, path);
        return registry->default_font;
    }
    FontRegistryEntry *entry = find_entry(registry, key);
    if (entry) {
        return entry->font ? entry->font : registry->default_font;
    }
    return get_new(registry, path, way);
}

// --- the registry ---------------------------------------------------------------------------

FontRegistry *font_registry_create(SDL_Renderer *renderer, int32_t max_texture_w, int32_t max_texture_h,
                                   SDL_mutex *lock)
{
    FontRegistry *registry = (FontRegistry *)SDL_calloc(1, sizeof(FontRegistry));
    if (!registry) {
        SDL_OutOfMemory();
        return nullptr;
    }
    registry->renderer = renderer;
    registry->max_texture_w = max_texture_w;
    registry->max_texture_h = max_texture_h;
    registry->lock = lock;
    work_inbox_init(&registry->loads, FONT_REGISTRY_MAX_LOADING);
    if (!lock) {
        registry->lock = SDL_CreateMutex();
        registry->owns_lock = true;
        if (!registry->lock) {
            SDL_free(registry);
            return nullptr;
        }
    }
    registry->default_font = font_load(renderer, max_texture_w, max_texture_h, FONT_DEFAULT_PATH);
    if (!registry->default_font) {
        font_registry_destroy(registry);
        return nullptr;
    }
    adopt(registry, registry->default_font);
    return registry;
}

void font_registry_destroy(FontRegistry *registry)
{
    if (!registry) {
        return;
    }
    // Reads under way stop; what they made is freed with their jobs.
    work_inbox_close(&registry->loads);
    for (FontRegistryEntry *&head : registry->buckets) {
        while (head) {
            FontRegistryEntry *entry = head;
            head = entry->next;
            font_free(entry->font);
            SDL_free(entry->key);
            SDL_free(entry);
        }
    }
    font_free(registry->default_font);
    if (registry->owns_lock) {
        SDL_DestroyMutex(registry->lock);
    }
    SDL_free(registry);
}

void font_registry_set_frame_budget(FontRegistry *registry, InlineBudget *budget, const uint64_t *frame_count)
{
    registry->frame_budget = frame_count ? budget : nullptr;
    registry->frame_count = frame_count;
}

Font *font_get(FontRegistry *registry, const char *path)
{
    lock(registry->lock);
    Font *font = get_locked(registry, path, FONT_LOAD_IN_LINE);
    unlock(registry->lock);
    return font;
}

Font *font_get_for_frame(FontRegistry *registry, const char *path)
{
    lock(registry->lock);
    Font *font = get_locked(registry, path, FONT_LOAD_FRAME);
    unlock(registry->lock);
    return font;
}

void font_registry_frame_begin(FontRegistry *registry)
{
    if (!registry) {
        return;
    }
    lock(registry->lock);
    take_loaded(registry);
    glyph_budget_frame_begin(&registry->glyph_budget);
    unlock(registry->lock);
}

int font_calc_string_box(FontRegistry *registry, const char *text, int64_t size_enum, const char *font_path,
                         float *width, float *height)
{
    *width = 0.0f;
    *height = 0.0f;
    if (!registry) {
        return SDL_SetError("no font registry");
    }
    lock(registry->lock);
    Font *font = get_locked(registry, font_path, FONT_LOAD_TICK);
    int32_t px = font_label_pixel_size((double)size_enum);
    font_measure_text(font, text ? text : "", (uint32_t)px, width, height);
    unlock(registry->lock);
    return 0;
}
