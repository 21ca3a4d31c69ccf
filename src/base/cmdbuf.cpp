// cmdbuf.cpp - pooled byte buffers carrying draw commands, event batches and HTTP messages
// between threads. Writers don't check each call: a failed allocation marks the buffer
// failed and later writes do nothing; readers stop at cmdbuf_at_end().
// A buffer has one writer at a time; the pool itself is guarded by pool_mutex.
#include "base/cmdbuf.h"

#include <cstring> // plain memcpy: inlined for the 4-byte items of the hot paths

// Growth beyond this is refused: doubling stays far from overflowing 64 bits.
constexpr uint64_t CMDBUF_MAX_CAPACITY = (uint64_t)1 << 40;

static SDL_mutex *pool_mutex;
static void *pool_head; // CommandBuffer *, read and written with SDL's atomic pointer ops

static const char empty_text[1] = { 0 };

static bool grow(CommandBuffer *buf, uint64_t size)
{
    if (!buf || buf->failed) {
        return false;
    }
    if (size > CMDBUF_MAX_CAPACITY - buf->len) {
        buf->failed = 1;
        return false;
    }
    uint64_t need = buf->len + size;
    uint64_t cap = buf->cap;
    while (cap < need) {
        cap *= 2;
    }
    if (cap > buf->cap) {
        void *data = SDL_realloc(buf->data, (size_t)cap);
        if (!data) {
            buf->failed = 1;
            return false;
        }
        buf->data = (uint8_t *)data;
        buf->cap = cap;
    }
    return true;
}

static int write_raw(CommandBuffer *buf, const void *bytes, uint64_t size)
{
    if (!grow(buf, size)) {
        return 0;
    }
    memcpy(buf->data + buf->len, bytes, (size_t)size);
    buf->len += size;
    return 1;
}

static bool read_raw(CommandBuffer *buf, void *out, uint64_t size)
{
    if (buf->failed || buf->pos + size > buf->len) {
        buf->failed = 1;
        memset(out, 0, (size_t)size);
        return false;
    }
    memcpy(out, buf->data + buf->pos, (size_t)size);
    buf->pos += size;
    return true;
}

static void reset(CommandBuffer *buf)
{
    buf->failed = 0;
    buf->pos = 0;
    buf->len = 0;
}

bool cmdbuf_pool_init()
{
    SDL_AtomicSetPtr(&pool_head, nullptr);
    pool_mutex = SDL_CreateMutex();
    return pool_mutex != nullptr;
}

void cmdbuf_pool_shutdown()
{
    if (pool_mutex) {
        SDL_LockMutex(pool_mutex);
    }
    CommandBuffer *buf = (CommandBuffer *)SDL_AtomicGetPtr(&pool_head);
    SDL_AtomicSetPtr(&pool_head, nullptr);
    if (pool_mutex) {
        SDL_UnlockMutex(pool_mutex);
    }
    while (buf) {
        CommandBuffer *next = buf->next;
        SDL_free(buf->data);
        SDL_free(buf);
        buf = next;
    }
    SDL_DestroyMutex(pool_mutex);
    pool_mutex = nullptr;
}

CommandBuffer *cmdbuf_acquire()
{
    SDL_LockMutex(pool_mutex);
    CommandBuffer *buf = (CommandBuffer *)SDL_AtomicGetPtr(&pool_head);
    if (buf) {
        SDL_AtomicSetPtr(&pool_head, buf->next);
    }
    SDL_UnlockMutex(pool_mutex);
    if (buf) {
        buf->next = nullptr;
        return buf;
    }
    buf = (CommandBuffer *)SDL_calloc(1, sizeof(CommandBuffer));
    if (!buf) {
        SDL_OutOfMemory();
        return nullptr;
    }
    buf->data = (uint8_t *)SDL_malloc(CMDBUF_INITIAL_CAPACITY);
    if (!buf->data) {
        SDL_free(buf);
        SDL_OutOfMemory();
        return nullptr;
    }
    buf->cap = CMDBUF_INITIAL_CAPACITY;
    return buf;
}

// Whether a pooled buffer of capacity cap suits a request for want bytes better than one of
// capacity best: one that holds want beats one that doesn't; of two that do, the smaller;
// of two that don't, the larger.
static bool fits_better(uint64_t cap, uint64_t best, uint64_t want)
{
    if ((cap >= want) != (best >= want)) {
        return cap >= want;
    }
    return cap >= want ? cap < best : cap > best;
}

CommandBuffer *cmdbuf_acquire_fit(uint64_t want)
{
    SDL_LockMutex(pool_mutex);
    CommandBuffer *head = (CommandBuffer *)SDL_AtomicGetPtr(&pool_head);
    CommandBuffer *best = head, *best_prev = nullptr;
    for (CommandBuffer *prev = head, *b = head ? head->next : nullptr; b; prev = b, b = b->next) {
        if (fits_better(b->cap, best->cap, want)) {
            best = b;
            best_prev = prev;
        }
    }
    if (best) {
        if (best_prev) {
            best_prev->next = best->next;
        } else {
            SDL_AtomicSetPtr(&pool_head, best->next);
        }
    }
    SDL_UnlockMutex(pool_mutex);
    if (best) {
        best->next = nullptr;
        return best;
    }
    return cmdbuf_acquire();
}

void cmdbuf_release(CommandBuffer *buf)
{
    if (!buf) {
        return;
    }
    reset(buf);
    SDL_LockMutex(pool_mutex);
    buf->next = (CommandBuffer *)SDL_AtomicGetPtr(&pool_head);
    SDL_AtomicSetPtr(&pool_head, buf);
    SDL_UnlockMutex(pool_mutex);
}

int cmdbuf_release_frame(CommandBuffer *buf)
{
    cmdbuf_release(buf);
    return 1;
}

int cmdbuf_reserve(CommandBuffer *buf, uint64_t n)
{
    return grow(buf, n) ? 1 : 0;
}

int cmdbuf_write_word_slow(CommandBuffer *buf, const void *word)
{
    return write_raw(buf, word, 4);
}

int cmdbuf_write_pointer(CommandBuffer *buf, uint64_t value)
{
    return write_raw(buf, &value, sizeof value);
}

int cmdbuf_write_bytes(CommandBuffer *buf, const void *bytes, uint32_t n)
{
    if (!bytes) {
        return cmdbuf_write_int(buf, CMDBUF_NULL_STRING);
    }
    if (!buf || buf->failed) {
        return 0;
    }
    // A count above INT32_MAX would read back negative, or as the null-string marker.
    if (n > (uint32_t)INT32_MAX) {
        buf->failed = 1;
        return 0;
    }
    if (!grow(buf, (uint64_t)n + 5)) {
        return 0;
    }
    uint8_t *at = buf->data + buf->len;
    int32_t count = (int32_t)n;
    memcpy(at, &count, 4);
    memcpy(at + 4, bytes, n);
    at[4 + n] = 0;
    buf->len = (buf->len + 4 + n + 1 + 3) & ~(uint64_t)3;
    return 1;
}

int cmdbuf_write_string(CommandBuffer *buf, const char *text)
{
    if (!text) {
        return cmdbuf_write_int(buf, CMDBUF_NULL_STRING);
    }
    size_t n = SDL_strlen(text);
    if (n > (size_t)INT32_MAX) {
        if (buf) {
            buf->failed = 1;
        }
        return 0;
    }
    return cmdbuf_write_bytes(buf, text, (uint32_t)n);
}

bool cmdbuf_at_end(const CommandBuffer *buf)
{
    return !buf || buf->failed || buf->pos >= buf->len;
}

void cmdbuf_read_word_slow(CommandBuffer *buf, void *word)
{
    if (buf) {
        read_raw(buf, word, 4);
    } else {
        memset(word, 0, 4);
    }
}

uint64_t cmdbuf_read_pointer(CommandBuffer *buf)
{
    uint64_t value = 0;
    if (buf) {
        read_raw(buf, &value, sizeof value);
    }
    return value;
}

const char *cmdbuf_read_bytes(CommandBuffer *buf, uint32_t *out_len)
{
    if (out_len) {
        *out_len = 0;
    }
    if (!buf) {
        return empty_text;
    }
    uint32_t word;
    if (!read_raw(buf, &word, sizeof word)) {
        return empty_text;
    }
    if (word == 0xFFFFFFFFu) {
        return nullptr;
    }
    uint64_t start = buf->pos;
    // The text is handed out as NUL-terminated: a count that runs past the length or a text
    // without its NUL (a damaged stream) would make its readers run past the buffer.
    if (start + word + 1 > buf->len || buf->data[start + word] != 0) {
        buf->failed = 1;
        return empty_text;
    }
    buf->pos = (start + word + 1 + 3) & ~(uint64_t)3;
    if (buf->pos > buf->len) {
        buf->pos = buf->len; // a hand-made buffer may end inside the padding
    }
    if (out_len) {
        *out_len = word;
    }
    return (const char *)buf->data + start;
}

const char *cmdbuf_read_string(CommandBuffer *buf, uint32_t *out_len)
{
    return cmdbuf_read_bytes(buf, out_len);
}

CommandQueue *cmdqueue_create()
{
    CommandQueue *queue = (CommandQueue *)SDL_calloc(1, sizeof(CommandQueue));
    if (!queue) {
        SDL_OutOfMemory();
        return nullptr;
    }
    queue->mutex = SDL_CreateMutex();
    if (!queue->mutex) {
        SDL_free(queue);
        return nullptr;
    }
    return queue;
}

void cmdqueue_push(CommandQueue *queue, CommandBuffer *buf)
{
    if (!queue || !buf) {
        return;
    }
    SDL_LockMutex(queue->mutex);
    buf->next = nullptr;
    if (queue->tail) {
        queue->tail->next = buf;
    } else {
        queue->head = buf;
    }
    queue->tail = buf;
    SDL_AtomicAdd(&queue->count, 1);
    SDL_UnlockMutex(queue->mutex);
}

CommandBuffer *cmdqueue_pop(CommandQueue *queue)
{
    if (!queue) {
        return nullptr;
    }
    SDL_LockMutex(queue->mutex);
    CommandBuffer *buf = queue->head;
    if (buf) {
        queue->head = buf->next;
        buf->next = nullptr;
        if (!queue->head) {
            queue->tail = nullptr;
        }
        SDL_AtomicAdd(&queue->count, -1);
    } else {
        queue->head = nullptr;
        queue->tail = nullptr;
    }
    SDL_UnlockMutex(queue->mutex);
    return buf;
}

int cmdqueue_count(CommandQueue *queue)
{
    return queue ? SDL_AtomicGet(&queue->count) : 0;
}

void cmdqueue_destroy(CommandQueue *queue)
{
    if (!queue) {
        return;
    }
    SDL_LockMutex(queue->mutex);
    CommandBuffer *buf = queue->head;
    queue->head = queue->tail = nullptr;
    SDL_AtomicSet(&queue->count, 0);
    SDL_UnlockMutex(queue->mutex);
    // Released outside the queue's lock: the two mutexes are never held together.
    while (buf) {
        CommandBuffer *next = buf->next;
        cmdbuf_release(buf);
        buf = next;
    }
    SDL_DestroyMutex(queue->mutex);
    SDL_free(queue);
}
