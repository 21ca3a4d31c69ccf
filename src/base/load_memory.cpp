// load_memory.cpp - the memory of the game's files (see load_memory.h): entries chained in a
// hash table by their kind and key, ordered by their last use for eviction.
#include "base/load_memory.h"

#include <SDL.h>

#include <cstdarg>
#include <cstring> // for strnlen

#include "base/log.h"
#include "base/lru.h"

constexpr int MEMORY_BUCKETS = 4096; // a power of two

struct MemoryEntry
{
    MemoryEntry *chain; // the next entry of its bucket
    LruLink lru;        // stamped with the last use, in milliseconds
    uint64_t hash;
    uint64_t checked_ms; // when the file was last looked at
    GameFileKind kind;
    LoadFact fact;
    int64_t size, mtime; // the version the fact is of
    int32_t width, height;
    uint32_t marks; // load_memory_mark's bits, for this version
    size_t key_bytes;
    char key[1]; // the key, NUL-terminated, allocated with the entry
};

struct Memory
{
    SDL_mutex *lock; // guards everything below
    MemoryEntry *buckets[MEMORY_BUCKETS];
    LruList order;
    int64_t key_bytes;
    int capacity;
    int logged; // failures named in the log
    uint64_t (*clock)();
};

static Memory memory;
static SDL_SpinLock memory_init_lock;

static uint64_t now_ms()
{
    return memory.clock ? memory.clock() : SDL_GetTicks64();
}

// The lock, made on first use by whichever thread comes first.
static SDL_mutex *memory_lock()
{
    if (!memory.lock) {
        SDL_AtomicLock(&memory_init_lock);
        if (!memory.lock) {
            memory.lock = SDL_CreateMutex();
        }
        SDL_AtomicUnlock(&memory_init_lock);
    }
    return memory.lock;
}

static void lock()
{
    SDL_LockMutex(memory_lock());
}

static void unlock()
{
    SDL_UnlockMutex(memory.lock);
}

static uint64_t key_hash(GameFileKind kind, const char *key)
{
    uint64_t h = 1469598103934665603ull ^ (uint64_t)kind;
    for (const unsigned char *p = (const unsigned char *)key; *p; p++) {
        h = (h ^ *p) * 1099511628211ull;
    }
    return h;
}

static MemoryEntry **bucket_of(uint64_t hash)
{
    return &memory.buckets[hash & (MEMORY_BUCKETS - 1)];
}

// Caller holds the lock.
static MemoryEntry *find(GameFileKind kind, const char *key, uint64_t hash)
{
    for (MemoryEntry *e = *bucket_of(hash); e; e = e->chain) {
        if (e->hash == hash && e->kind == kind && SDL_strcmp(e->key, key) == 0) {
            return e;
        }
    }
    return nullptr;
}

// Caller holds the lock.
static void drop(MemoryEntry *entry)
{
    for (MemoryEntry **at = bucket_of(entry->hash); *at; at = &(*at)->chain) {
        if (*at == entry) {
            *at = entry->chain;
            break;
        }
    }
    lru_remove(&memory.order, &entry->lru);
    memory.key_bytes -= (int64_t)entry->key_bytes;
    SDL_free(entry);
}

static int capacity()
{
    return memory.capacity > 0 ? memory.capacity : LOAD_MEMORY_MAX_ENTRIES;
}

// Room for one more entry with a key of key_bytes: forgets what was used least recently, but
// nothing used in the last LOAD_MEMORY_SPARE_MS. False when no room can be made. Caller holds the lock.
static bool make_room(size_t key_bytes, uint64_t now)
{
    uint64_t spare_from = now > LOAD_MEMORY_SPARE_MS ? now - LOAD_MEMORY_SPARE_MS : 0;
    while (memory.order.count >= capacity() || memory.key_bytes + (int64_t)key_bytes > LOAD_MEMORY_MAX_KEY_BYTES) {
        LruLink *oldest = lru_oldest_before(&memory.order, spare_from);
        if (!oldest) {
            return false;
        }
        drop(LRU_RECORD(oldest, MemoryEntry, lru));
    }
    return true;
}

// The entry for a key, made when there is none (fact NONE); NULL when no room can be made.
// Caller holds the lock.
static MemoryEntry *entry_for(GameFileKind kind, const char *key, uint64_t now)
{
    uint64_t hash = key_hash(kind, key);
    MemoryEntry *entry = find(kind, key, hash);
    if (entry) {
        return entry;
    }
    size_t key_bytes = SDL_strlen(key) + 1;
    if (!make_room(key_bytes, now)) {
        return nullptr;
    }
    entry = (MemoryEntry *)SDL_calloc(1, sizeof(MemoryEntry) + key_bytes);
    if (!entry) {
        return nullptr;
    }
    SDL_memcpy(entry->key, key, key_bytes);
    entry->key_bytes = key_bytes;
    entry->hash = hash;
    entry->kind = kind;
    entry->chain = *bucket_of(hash);
    *bucket_of(hash) = entry;
    memory.key_bytes += (int64_t)key_bytes;
    lru_touch(&memory.order, &entry->lru, now);
    return entry;
}

static LoadFact fact_of_status(GameFileStatus status)
{
    switch (status) {
    case GAME_FILE_MISSING:
        return LOAD_FACT_MISSING;
    case GAME_FILE_NOT_REGULAR:
        return LOAD_FACT_NOT_REGULAR;
    case GAME_FILE_BAD_PATH:
        return LOAD_FACT_BAD_PATH;
    case GAME_FILE_TOO_LARGE:
        return LOAD_FACT_TOO_LARGE;
    default:
        return LOAD_FACT_NONE;
    }
}

// Whether what the entry says still holds of the file as the gate finds it now.
static bool still_holds(const MemoryEntry *entry, GameFileStatus status, const GameFileInfo *info)
{
    switch (entry->fact) {
    case LOAD_FACT_MISSING:
    case LOAD_FACT_NOT_REGULAR:
        return fact_of_status(status) == entry->fact;
    case LOAD_FACT_SIZE:
    case LOAD_FACT_TOO_LARGE:
    case LOAD_FACT_REFUSED:
        // The file's version tells; the gate's cap may refuse it now, which also holds for a
        // file too large for its kind.
        return (status == GAME_FILE_OK || status == GAME_FILE_TOO_LARGE) && info->size == entry->size &&
               info->mtime == entry->mtime;
    default:
        return false;
    }
}

LoadRecall load_memory_recall(GameFileKind kind, const char *path)
{
    LoadRecall recall = { LOAD_FACT_NONE, 0, 0 };
    char key[GAME_FILE_MAX_PATH_BYTES + 1];
    if (!path || strnlen(path, GAME_FILE_MAX_PATH_BYTES * 2 + 1) > GAME_FILE_MAX_PATH_BYTES * 2 ||
        !game_file_key(path, key, sizeof key)) {
        recall.fact = LOAD_FACT_BAD_PATH;
        return recall;
    }
    uint64_t hash = key_hash(kind, key);
    uint64_t now = now_ms();
    lock();
    MemoryEntry *entry = find(kind, key, hash);
    bool look = entry && now - entry->checked_ms >= LOAD_MEMORY_RECHECK_MS;
    if (entry && !look) {
        lru_touch(&memory.order, &entry->lru, now);
        recall = { entry->fact, entry->width, entry->height };
    }
    unlock();
    if (!look) {
        return recall;
    }
    // The look is made without the lock: the file system may take a while.
    GameFileInfo info;
    GameFileStatus status = game_file_check(key, kind, &info);
    lock();
    entry = find(kind, key, hash);
    if (entry && still_holds(entry, status, &info)) {
        entry->checked_ms = now;
        lru_touch(&memory.order, &entry->lru, now);
        recall = { entry->fact, entry->width, entry->height };
    } else if (entry) {
        drop(entry);
    }
    unlock();
    return recall;
}

// Stores a fact of a file's version; true when it differs from what was remembered.
static bool store(GameFileKind kind, const GameFileInfo *info, LoadFact fact, int32_t width, int32_t height)
{
    if (!info || !info->key[0] || fact == LOAD_FACT_NONE) {
        return false;
    }
    uint64_t now = now_ms();
    lock();
    MemoryEntry *entry = entry_for(kind, info->key, now);
    bool is_new = false;
    if (entry) {
        is_new = entry->fact != fact || entry->size != info->size || entry->mtime != info->mtime;
        if (entry->size != info->size || entry->mtime != info->mtime) {
            entry->marks = 0;
        }
        entry->fact = fact;
        entry->size = info->size;
        entry->mtime = info->mtime;
        entry->width = width;
        entry->height = height;
        entry->checked_ms = now;
        lru_touch(&memory.order, &entry->lru, now);
    }
    unlock();
    return is_new;
}

bool load_memory_remember_bad_path(GameFileKind kind, const char *path)
{
    if (!path) {
        return false;
    }
    // No file's key holds a colon, so these keys are apart from every file's.
    constexpr size_t kept = GAME_FILE_MAX_PATH_BYTES * 2;
    char key[kept + 32];
    const size_t len = strnlen(path, kept + 1);
    if (len > kept) {
        SDL_snprintf(key, sizeof key, ":%.*s#%zu", (int)kept, path, SDL_strlen(path));
    } else {
        SDL_snprintf(key, sizeof key, ":%s", path);
    }
    uint64_t now = now_ms();
    lock();
    MemoryEntry *entry = entry_for(kind, key, now);
    bool is_new = entry && entry->fact == LOAD_FACT_NONE;
    if (entry) {
        entry->fact = LOAD_FACT_BAD_PATH;
        lru_touch(&memory.order, &entry->lru, now);
    }
    unlock();
    return is_new;
}

bool load_memory_remember(GameFileKind kind, const GameFileInfo *info, LoadFact fact)
{
    return fact != LOAD_FACT_SIZE && store(kind, info, fact, 0, 0);
}

bool load_memory_remember_status(GameFileKind kind, const GameFileInfo *info, GameFileStatus status)
{
    LoadFact fact = fact_of_status(status);
    return fact != LOAD_FACT_NONE && store(kind, info, fact, 0, 0);
}

void load_memory_note_size(GameFileKind kind, const GameFileInfo *info, LoadFact fact, int32_t width, int32_t height)
{
    if (fact == LOAD_FACT_SIZE || fact == LOAD_FACT_TOO_LARGE) {
        store(kind, info, fact, width, height);
    }
}

bool load_memory_mark(GameFileKind kind, const GameFileInfo *info, uint32_t mark)
{
    if (!info || !info->key[0]) {
        return false;
    }
    lock();
    MemoryEntry *entry = find(kind, info->key, key_hash(kind, info->key));
    bool is_new = entry && entry->fact != LOAD_FACT_NONE && entry->size == info->size && entry->mtime == info->mtime &&
                  !(entry->marks & mark);
    if (is_new) {
        entry->marks |= mark;
    }
    unlock();
    return is_new;
}

void load_memory_forget(const char *path)
{
    char key[GAME_FILE_MAX_PATH_BYTES + 1];
    if (!path || strnlen(path, GAME_FILE_MAX_PATH_BYTES * 2 + 1) > GAME_FILE_MAX_PATH_BYTES * 2 ||
        !game_file_key(path, key, sizeof key)) {
        return;
    }
    lock();
    for (int kind = 0; kind < GAME_FILE_KIND_COUNT; kind++) {
        MemoryEntry *entry = find((GameFileKind)kind, key, key_hash((GameFileKind)kind, key));
        if (entry) {
            drop(entry);
        }
    }
    unlock();
}

static void clear_locked()
{
    for (MemoryEntry *&head : memory.buckets) {
        while (head) {
            MemoryEntry *next = head->chain;
            SDL_free(head);
            head = next;
        }
    }
    memory.order = LruList{};
    memory.key_bytes = 0;
}

void load_memory_clear()
{
    lock();
    clear_locked();
    unlock();
}

void load_memory_log(const char *subsystem, const char *format, ...)
{
    lock();
    int logged = memory.logged < LOAD_MEMORY_MAX_LOGGED + 1 ? memory.logged++ : memory.logged;
    unlock();
    if (logged > LOAD_MEMORY_MAX_LOGGED) {
        return;
    }
    if (logged == LOAD_MEMORY_MAX_LOGGED) {
        log_warn(subsystem, "%d files that could not be loaded are named above: no more are named in this run",
                 LOAD_MEMORY_MAX_LOGGED);
        return;
    }
    char text[2048];
    va_list args;
    va_start(args, format);
    SDL_vsnprintf(text, sizeof text, format, args);
    va_end(args);
    log_warn(subsystem, "%s", text);
}

int load_memory_count()
{
    lock();
    int count = (int)memory.order.count;
    unlock();
    return count;
}

void load_memory_set_clock(uint64_t (*clock)())
{
    lock();
    clear_locked();
    memory.clock = clock;
    memory.logged = 0;
    unlock();
}

void load_memory_set_capacity(int max_entries)
{
    lock();
    clear_locked();
    memory.capacity = max_entries;
    memory.logged = 0;
    unlock();
}
