// cptr_registry.cpp - live engine records reachable from scripts, keyed by address: an
// open-addressing table (linear probing, a power-of-two size at most half full), so that a
// look-up is a few compares and a failed allocation is an answer rather than an exception.
#include "base/cptr_registry.h"

#include <SDL.h> // for SDL_calloc, SDL_free

constexpr uint32_t CPTR_TABLE_INITIAL = 64;

struct LiveRecord
{
    const void *record; // NULL: an empty slot
    CPtrKind kind;
    uint64_t serial;
};

struct LiveTable
{
    LiveRecord *slots; // cap entries, or NULL before the first record
    uint32_t cap;      // a power of two
    uint32_t count;
};

static LiveTable live;
static uint64_t next_serial = 1;

static uint32_t home(const void *record, uint32_t cap)
{
    uint64_t h = (uint64_t)(uintptr_t)record;
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdull;
    h ^= h >> 33;
    return (uint32_t)h & (cap - 1);
}

// The record's slot, or the empty slot where it would go. The table has room.
static uint32_t find(const LiveTable *t, const void *record)
{
    uint32_t i = home(record, t->cap);
    while (t->slots[i].record && t->slots[i].record != record) {
        i = (i + 1) & (t->cap - 1);
    }
    return i;
}

static bool grow(LiveTable *t)
{
    if (t->cap > UINT32_MAX / 4) {
        return false;
    }
    uint32_t cap = t->cap ? t->cap * 2 : CPTR_TABLE_INITIAL;
    LiveRecord *slots = (LiveRecord *)SDL_calloc(cap, sizeof *slots);
    if (!slots) {
        return false;
    }
    LiveTable bigger = { slots, cap, t->count };
    for (uint32_t i = 0; i < t->cap; i++) {
        if (t->slots[i].record) {
            slots[find(&bigger, t->slots[i].record)] = t->slots[i];
        }
    }
    SDL_free(t->slots);
    *t = bigger;
    return true;
}

static const LiveRecord *look_up(const void *record)
{
    if (live.count == 0 || !record) {
        return nullptr;
    }
    const LiveRecord *slot = &live.slots[find(&live, record)];
    return slot->record ? slot : nullptr;
}

uint64_t cptr_registry_track(CPtrKind kind, const void *record)
{
    uint64_t serial = next_serial++;
    if (!record) {
        return 0;
    }
    if ((live.count + 1) * 2 > live.cap && !grow(&live)) {
        return 0;
    }
    LiveRecord *slot = &live.slots[find(&live, record)];
    if (!slot->record) {
        live.count++;
    }
    *slot = LiveRecord{ record, kind, serial };
    return serial;
}

void cptr_registry_untrack(const void *record)
{
    if (!look_up(record)) {
        return;
    }
    // Removes the entry, then moves back each later entry of the run that its probe would no
    // longer reach across the hole, so that no tombstones are needed.
    uint32_t mask = live.cap - 1;
    uint32_t hole = find(&live, record);
    for (uint32_t j = (hole + 1) & mask; live.slots[j].record; j = (j + 1) & mask) {
        uint32_t k = home(live.slots[j].record, live.cap);
        bool stays = hole <= j ? (hole < k && k <= j) : (hole < k || k <= j);
        if (!stays) {
            live.slots[hole] = live.slots[j];
            hole = j;
        }
    }
    live.slots[hole] = LiveRecord{};
    live.count--;
}

uint64_t cptr_registry_serial(CPtrKind kind, const void *record)
{
    const LiveRecord *r = look_up(record);
    return r && r->kind == kind ? r->serial : 0;
}

bool cptr_registry_is_live(CPtrKind kind, const void *record, uint64_t serial)
{
    const LiveRecord *r = look_up(record);
    return r && r->kind == kind && r->serial == serial;
}
