// render_held.cpp - the list of render-target passes held back for images still loading (see
// render_held.h): one allocation per pass holding its record, its target's name and a copy of
// its commands.
#include "render/render_held.h"

#include <SDL.h>

#include <cstring>

// Folds each byte of the name, up to its terminator, in by xor and then a multiply that wraps
// modulo 2^32. Equal names always hash equal, so a differing hash lets held_pass_targets skip the
// string compare.
static uint32_t name_hash(const char *name)
{
    uint32_t h = 2166136261u;
    for (const unsigned char *p = (const unsigned char *)name; *p; p++) {
        h = (h ^ *p) * 16777619u;
    }
    return h;
}

HeldPass *held_pass_add(HeldPasses *held, const char *target, int32_t width, int32_t height, int32_t y_direction,
                        const uint8_t *bytes, uint64_t size)
{
    const size_t name_len = SDL_strlen(target);
    // The block holds the record, the name with its terminator and the commands. This check keeps
    // their sum from wrapping size_t, which would allocate a block smaller than the copies below.
    if (size > (uint64_t)SIZE_MAX - sizeof(HeldPass) - name_len - 1) {
        SDL_OutOfMemory();
        return nullptr;
    }
    uint8_t *block = (uint8_t *)SDL_malloc(sizeof(HeldPass) + name_len + 1 + (size_t)size);
    if (!block) {
        SDL_OutOfMemory();
        return nullptr;
    }
    // The name lies right after the record and the commands right after the name's terminator, so
    // one SDL_free of the record releases all three.
    HeldPass *pass = (HeldPass *)block;
    char *name = (char *)(block + sizeof(HeldPass));
    uint8_t *copy = (uint8_t *)name + name_len + 1;
    memcpy(name, target, name_len + 1);
    memcpy(copy, bytes, (size_t)size);
    *pass = HeldPass{ name, name_hash(name), width, height, y_direction, copy, size, 0, nullptr };
    if (held->tail) {
        held->tail->next = pass;
    } else {
        held->head = pass;
    }
    held->tail = pass;
    held->bytes += (int64_t)size;
    held->count++;
    return pass;
}

bool held_pass_targets(const HeldPasses *held, const char *target, const HeldPass *before)
{
    if (!held->head) {
        return false;
    }
    const uint32_t hash = name_hash(target);
    // Stops at `before`, so a held pass only asks about passes ahead of it in the list.
    for (const HeldPass *p = held->head; p && p != before; p = p->next) {
        if (p->target_hash == hash && SDL_strcmp(p->target, target) == 0) {
            return true;
        }
    }
    return false;
}

void held_pass_remove(HeldPasses *held, HeldPass *pass)
{
    HeldPass *prev = nullptr;
    for (HeldPass *p = held->head; p; prev = p, p = p->next) {
        if (p != pass) {
            continue;
        }
        (prev ? prev->next : held->head) = p->next;
        // Removing the tail makes its predecessor the tail; for a one-pass list that is NULL, like
        // head. A pass not in the list changes nothing.
        if (held->tail == p) {
            held->tail = prev;
        }
        held->bytes -= (int64_t)p->size;
        held->count--;
        SDL_free(p);
        return;
    }
}

void held_pass_drop_target(HeldPasses *held, const char *target)
{
    HeldPass *p = held->head;
    while (p) {
        // next is read first because held_pass_remove frees p.
        HeldPass *next = p->next;
        if (SDL_strcmp(p->target, target) == 0) {
            held_pass_remove(held, p);
        }
        p = next;
    }
}

void held_passes_free(HeldPasses *held)
{
    HeldPass *p = held->head;
    while (p) {
        HeldPass *next = p->next;
        // Each block carries its name and commands; the counters are reset together below rather
        // than one by one.
        SDL_free(p);
        p = next;
    }
    *held = HeldPasses{};
}
