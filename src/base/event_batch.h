// event_batch.h - the event batch, the one format in which window and input events cross from
// the render thread to the simulation thread: an 8-byte count, then that many SDL_Event
// records exactly as SDL_PollEvent filled them. It sits in base so that its writer (the render
// loop, render/render_frame.cpp) and its reader (the event dispatch, script/bridge_events.cpp)
// share this one definition. A batch has one writer, then one reader after the queue hands it
// over.
#pragma once

#include <SDL_events.h>
#include <SDL_stdinc.h> // for SDL_memcpy

#include <cstdint>

#include "base/cmdbuf.h"

constexpr uint64_t EVENT_BATCH_HEADER_BYTES = 8;
constexpr int EVENT_BATCH_RECORD_SIZE = 56; // one SDL_Event as SDL 2 lays it out
static_assert(sizeof(SDL_Event) == EVENT_BATCH_RECORD_SIZE, "event batches carry SDL_Events as SDL 2 lays them out");

// Writer: starts a batch in an empty buffer with a count of 0. 0 when the buffer failed.
inline int event_batch_begin(CommandBuffer *batch)
{
    return cmdbuf_write_pointer(batch, 0);
}

// Room for the next record at the end of the batch, which the caller fills (SDL_PollEvent can
// poll straight into it) and then keeps with event_batch_commit; NULL when the buffer can't
// grow. No copy and no allocation per event once a recycled buffer is large enough.
inline SDL_Event *event_batch_slot(CommandBuffer *batch)
{
    return cmdbuf_reserve(batch, EVENT_BATCH_RECORD_SIZE) ? (SDL_Event *)(batch->data + batch->len) : nullptr;
}

inline void event_batch_commit(CommandBuffer *batch)
{
    batch->len += EVENT_BATCH_RECORD_SIZE;
}

// Writes the number of records committed into the header.
inline void event_batch_finish(CommandBuffer *batch, uint64_t count)
{
    SDL_memcpy(batch->data, &count, sizeof count);
}

// Reader: the count the header gives, never more than the records the buffer holds.
inline uint64_t event_batch_count(const CommandBuffer *batch)
{
    if (batch->len < EVENT_BATCH_HEADER_BYTES) {
        return 0;
    }
    uint64_t count;
    SDL_memcpy(&count, batch->data, sizeof count);
    uint64_t room = (batch->len - EVENT_BATCH_HEADER_BYTES) / EVENT_BATCH_RECORD_SIZE;
    return count < room ? count : room;
}

// Copies record i (below event_batch_count) out of the batch.
inline void event_batch_read(const CommandBuffer *batch, uint64_t i, SDL_Event *out)
{
    SDL_memcpy(out, batch->data + EVENT_BATCH_HEADER_BYTES + i * EVENT_BATCH_RECORD_SIZE, sizeof *out);
}
