// cmdbuf.h - pooled byte buffers (CommandBuffer) and the FIFO queues (CommandQueue) that carry
// draw-command streams, event batches and HTTP client messages between threads.
#pragma once

#include <SDL.h>
#include <cstdint>
#include <cstring>

constexpr uint64_t CMDBUF_INITIAL_CAPACITY = 1024; // doubles when full
constexpr int32_t CMDBUF_NULL_STRING = -1;         // count word of a null string
// Pooled buffers of one capacity kept at most; a release beyond it frees the buffer.
constexpr uint32_t CMDBUF_POOL_CLASS_MAX = 256;

// Items are 4-byte little-endian ints and floats, 8-byte raw values, and byte strings
// (count, bytes, NUL, padding to a multiple of 4). A buffer is owned by one thread at a time.
struct CommandBuffer
{
    uint8_t *data;
    uint64_t pos;        // read position
    uint64_t len;        // bytes written
    uint64_t cap;        // size of data: 1024 times a power of two
    int32_t failed;      // sticky: set by a failed allocation or a read past len
    CommandBuffer *next; // link in the pool or a queue; NULL while owned
};

struct CommandQueue
{
    SDL_mutex *mutex; // guards head and tail
    CommandBuffer *head;
    CommandBuffer *tail;
    SDL_atomic_t count; // changed under mutex, read without it
};

// Pool (one per process): a list per capacity, each last in, first out and at most
// CMDBUF_POOL_CLASS_MAX long. Any thread may acquire and release; each costs the same however
// many buffers are pooled.
bool cmdbuf_pool_init();     // false when the mutex can't be created
void cmdbuf_pool_shutdown(); // frees pooled buffers; buffers held elsewhere are untouched
// Empty and healthy, the smallest pooled one (or a new one of CMDBUF_INITIAL_CAPACITY), or
// NULL when out of memory.
CommandBuffer *cmdbuf_acquire();
// As cmdbuf_acquire, but the pooled buffer that fits best: the smallest holding want bytes,
// else the largest. A frame of many sprites then gets a buffer already grown to its size
// instead of regrowing, copy by copy, whatever small buffer an event batch left on top.
CommandBuffer *cmdbuf_acquire_fit(uint64_t want);
// NULL ignored; clears failed, pos and len and pools the buffer, or frees it when its
// capacity's list is full.
void cmdbuf_release(CommandBuffer *buf);
int cmdbuf_release_frame(CommandBuffer *buf); // as cmdbuf_release; returns 1
uint32_t cmdbuf_pool_count();                 // buffers pooled now

// Writers: 1 on success, 0 when nothing was written (NULL buffer, already failed, no memory).
int cmdbuf_reserve(CommandBuffer *buf, uint64_t n);
inline int cmdbuf_write_int(CommandBuffer *buf, int32_t value);
inline int cmdbuf_write_float(CommandBuffer *buf, float value);
int cmdbuf_write_pointer(CommandBuffer *buf, uint64_t value);
int cmdbuf_write_bytes(CommandBuffer *buf, const void *bytes, uint32_t n); // NULL: null string
int cmdbuf_write_string(CommandBuffer *buf, const char *text);             // NULL: null string

// Readers: a read past the end sets failed and yields 0, 0.0, 0 or an empty text.
bool cmdbuf_at_end(const CommandBuffer *buf);
inline int32_t cmdbuf_read_int(CommandBuffer *buf);
inline float cmdbuf_read_float(CommandBuffer *buf);
uint64_t cmdbuf_read_pointer(CommandBuffer *buf);
// Points into the buffer (valid until it is released or written again), NUL-terminated;
// NULL for the null string. out_len (optional) is 0 unless a string was read.
const char *cmdbuf_read_bytes(CommandBuffer *buf, uint32_t *out_len);
const char *cmdbuf_read_string(CommandBuffer *buf, uint32_t *out_len);

// Queues. Any thread; a queue's mutex is never held together with the pool's.
CommandQueue *cmdqueue_create();                             // NULL on allocation or mutex failure
void cmdqueue_push(CommandQueue *queue, CommandBuffer *buf); // NULL queue or buffer ignored
CommandBuffer *cmdqueue_pop(CommandQueue *queue);            // oldest, or NULL when empty
int cmdqueue_count(CommandQueue *queue);
void cmdqueue_destroy(CommandQueue *queue); // releases queued buffers to the pool

// The 4-byte items are written and read once per draw-command field, so their common case
// (room left, healthy buffer) is inline; the rest goes through the out-of-line slow paths.
int cmdbuf_write_word_slow(CommandBuffer *buf, const void *word);
void cmdbuf_read_word_slow(CommandBuffer *buf, void *word);

inline int cmdbuf_write_word(CommandBuffer *buf, const void *word)
{
    if (buf && !buf->failed && buf->cap - buf->len >= 4) {
        memcpy(buf->data + buf->len, word, 4);
        buf->len += 4;
        return 1;
    }
    return cmdbuf_write_word_slow(buf, word);
}

inline void cmdbuf_read_word(CommandBuffer *buf, void *word)
{
    if (buf && !buf->failed && buf->len - buf->pos >= 4 && buf->pos <= buf->len) {
        memcpy(word, buf->data + buf->pos, 4);
        buf->pos += 4;
        return;
    }
    cmdbuf_read_word_slow(buf, word);
}

inline int cmdbuf_write_int(CommandBuffer *buf, int32_t value)
{
    return cmdbuf_write_word(buf, &value);
}

inline int cmdbuf_write_float(CommandBuffer *buf, float value)
{
    return cmdbuf_write_word(buf, &value);
}

inline int32_t cmdbuf_read_int(CommandBuffer *buf)
{
    int32_t value = 0;
    cmdbuf_read_word(buf, &value);
    return value;
}

inline float cmdbuf_read_float(CommandBuffer *buf)
{
    float value = 0.0f;
    cmdbuf_read_word(buf, &value);
    return value;
}
