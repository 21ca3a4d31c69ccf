// cvar.cpp - the cvar registry: a list of registered cvars (newest first, so a name registered
// again hides the older cvar), a doubly linked list of values set before their cvar exists, the
// registration hook that mirrors cvars into scripts, and the `name = value` file loader.
// No lock: start-up runs it on the main thread, then only the simulation thread registers and
// assigns. Numeric values are stored atomically for the readers on other threads.
#include "base/cvar.h"

#include <SDL.h>

#include "base/convert.h"
#include "base/file.h"
#include "base/log.h"
#include "base/text.h"

// Storage of a cvar registered without an engine variable (game cvars).
union CvarSlot
{
    char *text;
    int32_t i;
    uint32_t u;
    float f;
    uint64_t raw;
};

struct Cvar
{
    char *name;
    char *description;
    void *value; // the engine variable given at registration, or &slot
    CvarType type;
    CvarSlot slot;
    int32_t locked;
    Cvar *next; // next older
};

struct PendingCvar
{
    char *name;
    char *value;
    PendingCvar *prev;
    PendingCvar *next;
    PendingCvar *bucket_next; // next in its hash bucket
    uint32_t hash;
};

// A cvar's name and value as log lines show them: written by a game's config files or its
// code, so control characters are escaped (text_escape_controls) and a line can't move,
// recolour, retitle or clear the terminal the log is printed to. Either is NULL when out of
// memory; shown_text stands in for it.
struct Shown
{
    char *name;
    char *value;
};

static Shown shown(const char *name, const char *value)
{
    return { text_escape_controls(name), text_escape_controls(value) };
}

static const char *shown_text(const char *text)
{
    return text ? text : "(out of memory)";
}

static void shown_free(Shown s)
{
    SDL_free(s.name);
    SDL_free(s.value);
}

static Cvar *cvars;           // newest first
static PendingCvar *pendings; // newest first
// Pending names are also hashed: a cvar file may hold any number of unknown names, and each
// line looks its name up.
static PendingCvar **pending_buckets;
static size_t pending_bucket_count; // a power of two, or 0
static size_t pending_count;
static CvarRegistrationHook hook;
static void *hook_user;

static char *copy_text(const char *text)
{
    size_t len = SDL_strlen(text);
    char *copy = (char *)SDL_malloc(len + 1);
    if (!copy) {
        SDL_OutOfMemory();
        return nullptr;
    }
    SDL_memcpy(copy, text, len + 1);
    return copy;
}

static uint32_t name_hash(const char *name)
{
    uint32_t h = 2166136261u; // FNV-1a
    for (const unsigned char *p = (const unsigned char *)name; *p; p++) {
        h = (h ^ *p) * 16777619u;
    }
    return h;
}

static PendingCvar *find_pending(const char *name)
{
    if (pending_bucket_count == 0) {
        return nullptr;
    }
    uint32_t h = name_hash(name);
    for (PendingCvar *p = pending_buckets[h & (pending_bucket_count - 1)]; p; p = p->bucket_next) {
        if (p->hash == h && SDL_strcmp(p->name, name) == 0) {
            return p;
        }
    }
    return nullptr;
}

// False (out of memory) leaves the index as it was.
static bool grow_buckets()
{
    size_t count = pending_bucket_count ? pending_bucket_count * 2 : 64;
    PendingCvar **buckets = (PendingCvar **)SDL_calloc(count, sizeof(PendingCvar *));
    if (!buckets) {
        SDL_OutOfMemory();
        return false;
    }
    for (PendingCvar *p = pendings; p; p = p->next) {
        PendingCvar **slot = &buckets[p->hash & (count - 1)];
        p->bucket_next = *slot;
        *slot = p;
    }
    SDL_free(pending_buckets);
    pending_buckets = buckets;
    pending_bucket_count = count;
    return true;
}

// Links a filled-in record into the list and the index. False when out of memory.
static bool link_pending(PendingCvar *pending)
{
    if (pending_count + 1 > pending_bucket_count && !grow_buckets() && pending_bucket_count == 0) {
        return false;
    }
    pending->hash = name_hash(pending->name);
    PendingCvar **slot = &pending_buckets[pending->hash & (pending_bucket_count - 1)];
    pending->bucket_next = *slot;
    *slot = pending;
    pending->prev = nullptr;
    pending->next = pendings;
    if (pendings) {
        pendings->prev = pending;
    }
    pendings = pending;
    pending_count++;
    return true;
}

static void unlink_pending(PendingCvar *p)
{
    PendingCvar **slot = &pending_buckets[p->hash & (pending_bucket_count - 1)];
    while (*slot != p) {
        slot = &(*slot)->bucket_next;
    }
    *slot = p->bucket_next;
    if (p->prev) {
        p->prev->next = p->next;
    } else {
        pendings = p->next;
    }
    if (p->next) {
        p->next->prev = p->prev;
    }
    pending_count--;
    SDL_free(p->name);
    SDL_free(p->value);
    SDL_free(p);
}

// Reads leading white space, an optional sign and decimal digits, as strtol and strtoul do.
// The magnitude stops growing once it is past the 32-bit range.
static void parse_decimal(const char *text, bool *negative, uint64_t *magnitude)
{
    const char *p = text;
    while (*p && SDL_isspace((unsigned char)*p)) {
        p++;
    }
    *negative = false;
    if (*p == '+' || *p == '-') {
        *negative = *p == '-';
        p++;
    }
    uint64_t mag = 0;
    while (*p >= '0' && *p <= '9') {
        if (mag <= UINT32_MAX) {
            mag = mag * 10 + (uint64_t)(*p - '0');
        }
        p++;
    }
    *magnitude = mag;
}

// A 32-bit `long`: out-of-range values saturate.
static int32_t parse_int32(const char *text)
{
    bool negative;
    uint64_t mag;
    parse_decimal(text, &negative, &mag);
    if (negative) {
        return mag >= 2147483648u ? INT32_MIN : -(int32_t)mag;
    }
    return mag > (uint64_t)INT32_MAX ? INT32_MAX : (int32_t)mag;
}

// A 32-bit `unsigned long`: too large saturates, a negative number wraps.
static uint32_t parse_uint32(const char *text)
{
    bool negative;
    uint64_t mag;
    parse_decimal(text, &negative, &mag);
    if (mag > UINT32_MAX) {
        return UINT32_MAX;
    }
    return negative ? 0u - (uint32_t)mag : (uint32_t)mag;
}

template <typename T>
static void store_atomic(void *storage, T value)
{
    std::atomic_ref<T>(*(T *)storage).store(value, std::memory_order_relaxed);
}

static void free_cvar_record(Cvar *cv)
{
    SDL_free(cv->name);
    SDL_free(cv->description);
    SDL_free(cv);
}

const char *cvar_type_name(int32_t type)
{
    static const char *const names[] = { "string", "int", "uint", "float", "bool" };
    if (type < CVAR_STRING || type > CVAR_BOOL) {
        return nullptr;
    }
    return names[type - CVAR_STRING];
}

int cvar_create(const char *name, CvarType type, const char *description, void *storage, const char *default_text)
{
    if (!name || !default_text) {
        return 0;
    }
    Cvar *cv = (Cvar *)SDL_calloc(1, sizeof(Cvar));
    if (!cv) {
        SDL_OutOfMemory();
        return 0;
    }
    cv->name = copy_text(name);
    cv->description = copy_text(description ? description : "");
    if (!cv->name || !cv->description) {
        free_cvar_record(cv);
        return 0;
    }
    cv->value = storage ? storage : (void *)&cv->slot;
    cv->type = type;

    PendingCvar *pending = find_pending(name);
    const char *text = pending ? pending->value : default_text;
    if (!cvar_assign(cv, text)) {
        free_cvar_record(cv);
        return 0;
    }
    cv->next = cvars;
    cvars = cv;
    Shown seen = shown(cv->name, text);
    log_spam("Engine", "Registered cvar \"%s\" (\"%s\") [%s value: \"%s\"]", shown_text(seen.name), cv->description,
             pending ? "pending" : "default", shown_text(seen.value));
    shown_free(seen);
    if (hook) {
        hook(hook_user, cv->name, cv->description, cv->type);
    }
    if (pending) {
        unlink_pending(pending);
    }
    return 1;
}

int cvar_create_string(const char *name, const char *description, char **storage, const char *default_text)
{
    return cvar_create(name, CVAR_STRING, description, storage, default_text);
}

int cvar_create_int(const char *name, const char *description, int32_t *storage, int32_t value)
{
    char text[16];
    SDL_snprintf(text, sizeof text, "%d", (int)value);
    return cvar_create(name, CVAR_INT, description, storage, text);
}

int cvar_create_uint(const char *name, const char *description, uint32_t *storage, uint32_t value)
{
    char text[16];
    SDL_snprintf(text, sizeof text, "%u", (unsigned)value);
    return cvar_create(name, CVAR_UINT, description, storage, text);
}

int cvar_create_bool(const char *name, const char *description, int32_t *storage, bool value)
{
    return cvar_create(name, CVAR_BOOL, description, storage, value ? "true" : "false");
}

void *cvar_find(const char *name, CvarType *out_type, const char **out_description)
{
    Cvar *cv = cvar_lookup(name);
    if (out_type) {
        *out_type = cv ? cv->type : (CvarType)0;
    }
    if (out_description) {
        *out_description = cv ? cv->description : nullptr;
    }
    return cv ? cv->value : nullptr;
}

Cvar *cvar_lookup(const char *name)
{
    if (!name) {
        return nullptr;
    }
    for (Cvar *cv = cvars; cv; cv = cv->next) {
        if (SDL_strcmp(cv->name, name) == 0) {
            return cv;
        }
    }
    return nullptr;
}

int cvar_assign(Cvar *cvar, const char *text)
{
    if (!cvar || !text) {
        return 0;
    }
    if (cvar->locked) {
        Shown seen = shown(cvar->name, text);
        log_error("Engine", "Refusing to set locked cvar '%s' to '%s'", shown_text(seen.name), shown_text(seen.value));
        shown_free(seen);
        return 0;
    }
    switch (cvar->type) {
    case CVAR_STRING: {
        char *copy = copy_text(text);
        if (!copy) {
            return 0;
        }
        char **slot = (char **)cvar->value;
        char *old = *slot;
        *slot = copy;
        SDL_free(old);
        return 1;
    }
    case CVAR_INT:
        store_atomic<int32_t>(cvar->value, parse_int32(text));
        return 1;
    case CVAR_UINT:
        store_atomic<uint32_t>(cvar->value, parse_uint32(text));
        return 1;
    case CVAR_FLOAT:
        store_atomic<float>(cvar->value, convert_double_to_float(SDL_strtod(text, nullptr)));
        return 1;
    case CVAR_BOOL:
        store_atomic<int32_t>(cvar->value, (parse_int32(text) != 0 || SDL_strcasecmp(text, "true") == 0) ? 1 : 0);
        return 1;
    }
    return 0;
}

int cvar_set_by_name(const char *name, const char *text)
{
    if (!name || !text) {
        return 0;
    }
    Cvar *cv = cvar_lookup(name);
    if (cv) {
        Shown seen = shown(name, text);
        log_spam("Engine", "Setting cvar '%s' to '%s'.", shown_text(seen.name), shown_text(seen.value));
        shown_free(seen);
        return cvar_assign(cv, text);
    }
    PendingCvar *pending = find_pending(name);
    if (pending) {
        char *copy = copy_text(text);
        if (!copy) {
            return 0;
        }
        SDL_free(pending->value);
        pending->value = copy;
    } else {
        pending = (PendingCvar *)SDL_calloc(1, sizeof(PendingCvar));
        if (!pending) {
            SDL_OutOfMemory();
            return 0;
        }
        pending->name = copy_text(name);
        pending->value = copy_text(text);
        if (!pending->name || !pending->value || !link_pending(pending)) {
            SDL_free(pending->name);
            SDL_free(pending->value);
            SDL_free(pending);
            return 0;
        }
    }
    Shown seen = shown(name, text);
    log_spam("Engine", "Marked unregistered cvar '%s' (value '%s') as pending.", shown_text(seen.name),
             shown_text(seen.value));
    shown_free(seen);
    return 1;
}

int cvar_lock(const char *name)
{
    Cvar *cv = cvar_lookup(name);
    if (!cv) {
        return 0;
    }
    cv->locked = 1;
    return 1;
}

int cvar_unlock(const char *name)
{
    Cvar *cv = cvar_lookup(name);
    if (!cv) {
        return 0;
    }
    cv->locked = 0;
    return 1;
}

int cvar_is_locked(const char *name)
{
    Cvar *cv = cvar_lookup(name);
    return cv ? cv->locked : 0;
}

void cvar_set_registration_hook(CvarRegistrationHook new_hook, void *user)
{
    hook = new_hook;
    hook_user = user;
    if (!hook) {
        return;
    }
    for (Cvar *cv = cvars; cv; cv = cv->next) {
        hook(hook_user, cv->name, cv->description, cv->type);
    }
}

void cvar_load_file(const char *path)
{
    int count = 0;
    bool cut = false;
    char **lines = file_read_lines_within(path, FILE_CONFIG_MAX_LINES, FILE_CONFIG_MAX_BYTES, &count, &cut);
    if (!lines) {
        return;
    }
    log_debug("Engine", "Loading cvars from file '%s' ...", path);
    if (cut) {
        log_warn("Engine", "%s is longer than %d lines or %u bytes; the rest is ignored", path, FILE_CONFIG_MAX_LINES,
                 (unsigned)FILE_CONFIG_MAX_BYTES);
    }
    // A file of a million bad or unknown lines gets one line per kind, the first and a count.
    int invalid = 0, pending = 0;
    unsigned first_invalid = 0;
    for (int i = 0; i < count; i++) {
        char *name;
        char *value;
        unsigned line_number = (unsigned)i + 1;
        if (!config_parse_line(lines[i], &name, &value)) {
            if (invalid++ == 0) {
                first_invalid = line_number;
            }
            continue;
        }
        if (!name) {
            continue;
        }
        // A name no cvar has yet waits for one a game may register later.
        bool registered = cvar_lookup(name) != nullptr;
        if (registered || pending++ == 0) {
            Shown seen = shown(name, value);
            log_debug("Engine", "File '%s' line %d setting cvar '%s' to '%s'", path, (int)line_number,
                      shown_text(seen.name), shown_text(seen.value));
            shown_free(seen);
        }
        cvar_set_by_name(name, value);
    }
    if (invalid == 1) {
        log_warn("Engine", "%s: invalid data on line %u, ignored", path, first_invalid);
    } else if (invalid > 1) {
        log_warn("Engine", "%s: invalid data on line %u, ignored (and %d more like it)", path, first_invalid,
                 invalid - 1);
    }
    if (pending > 1) {
        log_debug("Engine", "File '%s' set %d more cvars not registered yet", path, pending - 1);
    }
    log_debug("Engine", "File '%s' complete", path);
    file_free_lines(lines);
}

void cvar_shutdown()
{
    while (cvars) {
        Cvar *cv = cvars;
        cvars = cv->next;
        if (cv->type == CVAR_STRING) {
            char **slot = (char **)cv->value;
            SDL_free(*slot);
            *slot = nullptr;
        }
        free_cvar_record(cv);
    }
    while (pendings) {
        unlink_pending(pendings);
    }
    SDL_free(pending_buckets);
    pending_buckets = nullptr;
    pending_bucket_count = 0;
    hook = nullptr;
    hook_user = nullptr;
}
