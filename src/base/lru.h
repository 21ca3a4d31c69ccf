// lru.h - a least-recently-used order over records that embed an LruLink: a use moves a record
// to the front in constant time, and the record used longest ago is always at the back, so a
// budget frees what was used least recently without a search. Each link carries the stamp of
// its last use (a frame, a tick: the caller's clock), so a budget can spare what was used lately.
// Plain data, no lock: the caller's lock guards the list and its links.
#pragma once

#include <cstddef>
#include <cstdint>

struct LruLink
{
    LruLink *newer, *older; // both NULL while the record is on no list
    uint64_t used;          // the stamp of its last use
};

struct LruList
{
    LruLink *newest, *oldest;
    int64_t count;
};

inline bool lru_linked(const LruList *list, const LruLink *link)
{
    return link->newer || link->older || list->newest == link;
}

// Takes the record off the list (one that is on no list is left alone).
inline void lru_remove(LruList *list, LruLink *link)
{
    if (!lru_linked(list, link)) {
        return;
    }
    (link->newer ? link->newer->older : list->newest) = link->older;
    (link->older ? link->older->newer : list->oldest) = link->newer;
    link->newer = link->older = nullptr;
    list->count--;
}

// Puts the record first (adding it when it is on no list) and stamps its use.
inline void lru_touch(LruList *list, LruLink *link, uint64_t stamp)
{
    link->used = stamp;
    if (list->newest == link) {
        return;
    }
    lru_remove(list, link);
    link->older = list->newest;
    (list->newest ? list->newest->newer : list->oldest) = link;
    list->newest = link;
    list->count++;
}

// The record used longest ago, when its use is older than `before` (its stamp < before), else
// NULL: what was used since is spared.
inline LruLink *lru_oldest_before(const LruList *list, uint64_t before)
{
    return list->oldest && list->oldest->used < before ? list->oldest : nullptr;
}

// The record that embeds a link: LRU_RECORD(link, TextureCacheEntry, lru).
#define LRU_RECORD(link, type, member) ((type *)((char *)(link)-offsetof(type, member)))
