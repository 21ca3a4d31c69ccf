// cptr_registry.cpp - live engine records reachable from scripts, keyed by address.
#include "base/cptr_registry.h"

#include <new>
#include <unordered_map>

struct LiveRecord
{
    CPtrKind kind;
    uint64_t serial;
};

static std::unordered_map<const void *, LiveRecord> &live()
{
    static std::unordered_map<const void *, LiveRecord> records;
    return records;
}

static uint64_t next_serial = 1;

uint64_t cptr_registry_track(CPtrKind kind, const void *record)
{
    uint64_t serial = next_serial++;
    try {
        live()[record] = LiveRecord{ kind, serial };
    } catch (const std::bad_alloc &) {
        return 0;
    }
    return serial;
}

void cptr_registry_untrack(const void *record)
{
    live().erase(record);
}

uint64_t cptr_registry_serial(CPtrKind kind, const void *record)
{
    auto it = live().find(record);
    return it != live().end() && it->second.kind == kind ? it->second.serial : 0;
}

bool cptr_registry_is_live(CPtrKind kind, const void *record, uint64_t serial)
{
    auto it = live().find(record);
    return it != live().end() && it->second.kind == kind && it->second.serial == serial;
}
