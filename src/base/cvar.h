// cvar.h - the registry of named, typed, lockable configuration values. A value set by name
// before its cvar is registered waits as a pending value. Start-up uses it on the main thread;
// afterwards only the simulation thread registers and assigns. Other threads read numeric
// values through cvar_read_* on the storage they bound, and string values only of cvars that
// stay locked while those threads run.
#pragma once

#include <atomic>
#include <cstdint>

enum CvarType : int32_t
{
    CVAR_STRING = 1,
    CVAR_INT = 2,
    CVAR_UINT = 3,
    CVAR_FLOAT = 4,
    CVAR_BOOL = 5,
};

// "string", "int", "uint", "float", "bool" for types 1 to 5; NULL for anything else. Any thread.
const char *cvar_type_name(int32_t type);

// One registered cvar; opaque outside cvar.cpp.
struct Cvar;

using CvarRegistrationHook = void (*)(void *user, const char *name, const char *description, CvarType type);

// Registers a cvar; a pending value of that name replaces the default. storage NULL keeps the
// value in the cvar itself; a string cvar's storage is a char * the registry owns from now on
// (it frees the old text at every assignment). Registering a name again adds a newer cvar that
// hides the old one. 1 on success; 0 for a NULL name or default, an unknown type, or no
// memory (SDL_GetError). Main thread during start-up, then the simulation thread.
int cvar_create(const char *name, CvarType type, const char *description, void *storage, const char *default_text);
int cvar_create_string(const char *name, const char *description, char **storage, const char *default_text);
int cvar_create_int(const char *name, const char *description, int32_t *storage, int32_t value);
int cvar_create_uint(const char *name, const char *description, uint32_t *storage, uint32_t value);
int cvar_create_bool(const char *name, const char *description, int32_t *storage, bool value);

// The storage of the newest cvar of that name, or NULL (type 0, description NULL).
void *cvar_find(const char *name, CvarType *out_type, const char **out_description);
// The newest cvar of that name, or NULL.
Cvar *cvar_lookup(const char *name);
// Parses text into the cvar's storage by its type. 0 for a NULL cvar or text, a locked cvar
// (logged), an unknown type or no memory for a string. Numbers parse as a 32-bit `long`
// does: out-of-range values saturate; a uint given a negative number wraps ("-1" gives
// 4294967295); text that is no number gives 0.
int cvar_assign(Cvar *cvar, const char *text);
// Assigns a registered cvar, or keeps the text as its pending value. 0 for a NULL name or
// text, a refused assignment, or no memory.
int cvar_set_by_name(const char *name, const char *text);
// 1 when the cvar exists, else 0.
int cvar_lock(const char *name);
int cvar_unlock(const char *name);
int cvar_is_locked(const char *name); // 0 for an unknown name
// Installs the hook (NULL removes it) and calls it at once for every registered cvar, newest
// first; afterwards it is called at each registration.
void cvar_set_registration_hook(CvarRegistrationHook hook, void *user);
// Applies a `name = value` file read through PhysicsFS, to FILE_CONFIG_MAX_LINES lines and
// FILE_CONFIG_MAX_BYTES bytes; invalid lines are one warning with their count. A missing file
// is skipped silently.
void cvar_load_file(const char *path);
// Frees every cvar (string storage gets NULL) and pending value and removes the hook.
void cvar_shutdown();

// Readers of numeric cvar storage for threads other than the simulation thread: assignments
// store atomically, so a reader never sees a torn value. Any thread.
inline int32_t cvar_read_int(const int32_t *storage)
{
    return std::atomic_ref<int32_t>(*const_cast<int32_t *>(storage)).load(std::memory_order_relaxed);
}
inline uint32_t cvar_read_uint(const uint32_t *storage)
{
    return std::atomic_ref<uint32_t>(*const_cast<uint32_t *>(storage)).load(std::memory_order_relaxed);
}
inline float cvar_read_float(const float *storage)
{
    return std::atomic_ref<float>(*const_cast<float *>(storage)).load(std::memory_order_relaxed);
}
inline bool cvar_read_bool(const int32_t *storage)
{
    return cvar_read_int(storage) != 0;
}
