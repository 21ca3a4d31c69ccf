// texture_atlas.cpp - the texture atlas map: sprite path -> the variant file for each scale
// percentage. An open-addressed table keyed by the path's bytes, filled once at start-up and
// only read afterwards, so lookups take no lock. It lives for the process, on the standard
// allocator (it is not one of the engine's pooled records).
#include "render/texture_atlas.h"

#include <SDL.h>

#include <cstdlib>
#include <cstring>

struct AtlasSlot
{
    char *key; // NULL: empty slot
    size_t key_len;
    uint64_t hash;
    TextureAtlasEntry entry; // texts owned by the slot
};

static AtlasSlot *slots;
static size_t slot_count; // a power of two, or 0
static size_t used;

// FNV-1a over the bytes: one pass, no allocation.
static uint64_t hash_bytes(const char *bytes, size_t len)
{
    uint64_t h = 1469598103934665603ull;
    for (size_t i = 0; i < len; i++) {
        h ^= (uint8_t)bytes[i];
        h *= 1099511628211ull;
    }
    return h;
}

static char *copy_text(const char *text, size_t len)
{
    char *copy = (char *)malloc(len + 1);
    if (copy) {
        if (len > 0) {
            memcpy(copy, text, len);
        }
        copy[len] = '\0';
    }
    return copy;
}

static void free_slot(AtlasSlot *slot)
{
    free(slot->key);
    for (int i = 0; i < TEXTURE_ATLAS_SCALES; i++) {
        free((void *)slot->entry.texture_path[i]);
    }
    memset(slot, 0, sizeof *slot);
}

static AtlasSlot *probe(AtlasSlot *table, size_t count, const char *key, size_t len, uint64_t hash)
{
    for (size_t i = hash & (count - 1);; i = (i + 1) & (count - 1)) {
        AtlasSlot *s = &table[i];
        if (!s->key || (s->hash == hash && s->key_len == len && memcmp(s->key, key, len) == 0)) {
            return s;
        }
    }
}

// Keeps the table at most half full.
static bool grow_if_needed()
{
    if (slot_count > 0 && (used + 1) * 2 <= slot_count) {
        return true;
    }
    size_t count = slot_count ? slot_count * 2 : 64;
    AtlasSlot *table = (AtlasSlot *)calloc(count, sizeof *table);
    if (!table) {
        SDL_OutOfMemory();
        return false;
    }
    for (size_t i = 0; i < slot_count; i++) {
        if (slots[i].key) {
            *probe(table, count, slots[i].key, slots[i].key_len, slots[i].hash) = slots[i];
        }
    }
    free(slots);
    slots = table;
    slot_count = count;
    return true;
}

int texture_atlas_scale_index(int32_t percentage)
{
    for (int i = 0; i < TEXTURE_ATLAS_SCALES; i++) {
        if (TEXTURE_ATLAS_PERCENTAGES[i] == percentage) {
            return i;
        }
    }
    return -1;
}

int texture_atlas_put(const char *path, size_t path_len, const TextureAtlasEntry *entry)
{
    AtlasSlot fresh = {};
    fresh.key = copy_text(path, path_len);
    fresh.key_len = path_len;
    fresh.hash = hash_bytes(path, path_len);
    bool ok = fresh.key != nullptr;
    for (int i = 0; ok && i < TEXTURE_ATLAS_SCALES; i++) {
        const char *text = entry->texture_path[i] ? entry->texture_path[i] : "";
        fresh.entry.texture_path[i] = copy_text(text, entry->texture_path_len[i]);
        fresh.entry.texture_path_len[i] = entry->texture_path_len[i];
        fresh.entry.scale_enum[i] = entry->scale_enum[i];
        ok = fresh.entry.texture_path[i] != nullptr;
    }
    if (!ok || !grow_if_needed()) {
        free_slot(&fresh);
        return SDL_OutOfMemory();
    }
    AtlasSlot *slot = probe(slots, slot_count, path, path_len, fresh.hash);
    if (slot->key) {
        free_slot(slot);
    } else {
        used++;
    }
    *slot = fresh;
    return 0;
}

const TextureAtlasEntry *texture_atlas_find(const char *path, size_t path_len)
{
    if (used == 0) {
        return nullptr;
    }
    AtlasSlot *slot = probe(slots, slot_count, path, path_len, hash_bytes(path, path_len));
    return slot->key ? &slot->entry : nullptr;
}

size_t texture_atlas_count()
{
    return used;
}

void texture_atlas_clear()
{
    for (size_t i = 0; i < slot_count; i++) {
        if (slots[i].key) {
            free_slot(&slots[i]);
        }
    }
    free(slots);
    slots = nullptr;
    slot_count = 0;
    used = 0;
}
