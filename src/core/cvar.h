// cvar.h - the registry of named, typed, lockable configuration values. A value set by name
// before its cvar is registered waits as a pending value. Start-up uses it on the main thread;
// afterwards only the simulation thread registers and assigns.
#pragma once

#include <cstdint>

enum CvarType : int32_t
{
    CVAR_STRING = 1,
    CVAR_INT = 2,
    CVAR_UINT = 3,
    CVAR_FLOAT = 4,
    CVAR_BOOL = 5,
};

// "string", "int", "uint", "float", "bool" for types 1 to 5; NULL for anything else.
const char *cvar_type_name(int32_t type);

using CvarRegistrationHook = void (*)(void *user, const char *name, const char *description, CvarType type);

// storage NULL keeps the value in the cvar itself. 1 on success, 0 on failure.
int cvar_create(const char *name, CvarType type, const char *description, void *storage, const char *default_text);
int cvar_create_string(const char *name, const char *description, char **storage, const char *default_text);
int cvar_create_int(const char *name, const char *description, int32_t *storage, int32_t value);
int cvar_create_uint(const char *name, const char *description, uint32_t *storage, uint32_t value);
int cvar_create_bool(const char *name, const char *description, int32_t *storage, bool value);

// The storage of the newest cvar of that name, or NULL (type 0, description NULL).
void *cvar_find(const char *name, CvarType *out_type, const char **out_description);
int cvar_set_by_name(const char *name, const char *text);
int cvar_lock(const char *name);
int cvar_unlock(const char *name);
int cvar_is_locked(const char *name);
void cvar_set_registration_hook(CvarRegistrationHook hook, void *user);
void cvar_load_file(const char *path);
void cvar_shutdown();
