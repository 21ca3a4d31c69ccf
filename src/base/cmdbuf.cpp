// cmdbuf.cpp - pooled byte buffers carrying draw commands, event batches and HTTP messages
// between threads. Writers don't check each call: a failed allocation marks the buffer
// failed and later writes do nothing; readers stop at cmdbuf_at_end().
// A buffer has one writer at a time; the pool itself is guarded by pool_mutex.
#include "base/cmdbuf.h"

#include <cstring> // plain memcpy: inlined for the 4-byte items of the hot paths

// Growth beyond this is refused: doubling stays far from overflowing 64 bits.
constexpr uint64_t CMDBUF_MAX_CAPACITY = (uint64_t)1 << 40;

// The pool keeps one free list per capacity (1024 << class), so taking a buffer costs the same
// however many are pooled, and at most CMDBUF_POOL_CLASS_MAX in each: a burst of messages (an
// HTTP response in tiny pieces) leaves no more behind than ordinary frames use, the rest freed.
constexpr int POOL_CLASSES = 41; // 1024 << 0 .. 1024 << 40

static SDL_mutex *pool_mutex;
// Guarded by pool_mutex: each class's list (last in, first out), its length, and a bit per
// class that holds a buffer.
static CommandBuffer *pool_heads[POOL_CLASSES];
static uint32_t pool_counts[POOL_CLASSES];
static uint64_t pool_filled;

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

// The class whose capacity a buffer of capacity cap has at least.
static int class_of(uint64_t cap)
{
    int k = 0;
    while (k + 1 < POOL_CLASSES && (CMDBUF_INITIAL_CAPACITY << (k + 1)) <= cap) {
        k++;
    }
    return k;
}

// Takes the top buffer of class k, which holds one. Under pool_mutex.
static CommandBuffer *pool_take(int k)
{
    CommandBuffer *buf = pool_heads[k];
    pool_heads[k] = buf->next;
    if (--pool_counts[k] == 0) {
        pool_filled &= ~((uint64_t)1 << k);
    }
    buf->next = nullptr;
    return buf;
}

static void free_buffer(CommandBuffer *buf)
{
    SDL_free(buf->data);
    SDL_free(buf);
}

bool cmdbuf_pool_init()
{
    SDL_memset(pool_heads, 0, sizeof pool_heads);
    SDL_memset(pool_counts, 0, sizeof pool_counts);
    pool_filled = 0;
    pool_mutex = SDL_CreateMutex();
    return pool_mutex != nullptr;
}

void cmdbuf_pool_shutdown()
{
    if (pool_mutex) {
        SDL_LockMutex(pool_mutex);
    }
    CommandBuffer *lists[POOL_CLASSES];
    SDL_memcpy(lists, pool_heads, sizeof lists);
    SDL_memset(pool_heads, 0, sizeof pool_heads);
    SDL_memset(pool_counts, 0, sizeof pool_counts);
    pool_filled = 0;
    if (pool_mutex) {
        SDL_UnlockMutex(pool_mutex);
    }
    for (CommandBuffer *buf : lists) {
        while (buf) {
            CommandBuffer *next = buf->next;
            free_buffer(buf);
            buf = next;
        }
    }
    SDL_DestroyMutex(pool_mutex);
    pool_mutex = nullptr;
}

static CommandBuffer *create()
{
    CommandBuffer *buf = (CommandBuffer *)SDL_calloc(1, sizeof(CommandBuffer));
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

CommandBuffer *cmdbuf_acquire()
{
    // The smallest pooled buffer: the grown ones stay for the frames that ask for room.
    SDL_LockMutex(pool_mutex);
    CommandBuffer *buf = pool_filled ? pool_take(__builtin_ctzll(pool_filled)) : nullptr;
    SDL_UnlockMutex(pool_mutex);
    return buf ? buf : create();
}

CommandBuffer *cmdbuf_acquire_fit(uint64_t want)
{
    // The smallest class whose every buffer holds want bytes, then the first filled one from
    // there up; with none, the largest filled class below it.
    int k = 0;
    while (k < POOL_CLASSES && (CMDBUF_INITIAL_CAPACITY << k) < want) {
        k++;
    }
    SDL_LockMutex(pool_mutex);
    uint64_t holding = k < POOL_CLASSES ? pool_filled & ~(((uint64_t)1 << k) - 1) : 0;
    CommandBuffer *buf = nullptr;
    if (holding) {
        buf = pool_take(__builtin_ctzll(holding));
    } else if (pool_filled) {
        buf = pool_take(63 - __builtin_clzll(pool_filled));
    }
    SDL_UnlockMutex(pool_mutex);
    return buf ? buf : create();
}

void cmdbuf_release(CommandBuffer *buf)
{
    if (!buf) {
        return;
    }
    reset(buf);
    int k = class_of(buf->cap);
    SDL_LockMutex(pool_mutex);
    bool kept = pool_counts[k] < CMDBUF_POOL_CLASS_MAX;
    if (kept) {
        buf->next = pool_heads[k];
        pool_heads[k] = buf;
        pool_counts[k]++;
        pool_filled |= (uint64_t)1 << k;
    }
    SDL_UnlockMutex(pool_mutex);
    if (!kept) {
        free_buffer(buf);
    }
}

int cmdbuf_release_frame(CommandBuffer *buf)
{
    cmdbuf_release(buf);
    return 1;
}

uint32_t cmdbuf_pool_count()
{
    SDL_LockMutex(pool_mutex);
    uint32_t n = 0;
    for (uint32_t c : pool_counts) {
        n += c;
    }
    SDL_UnlockMutex(pool_mutex);
    return n;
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
