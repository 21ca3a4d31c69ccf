// CommandBuffer and CommandQueue: byte-exact items, growth, the sticky failure flag, the
// pool's LIFO reuse and a producer/consumer pair on one queue.
#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

#include "base/cmdbuf.h"
#include "unit/sdl_alloc_fail.h"

// Each test starts from a freshly initialised pool, so buffers grown or pooled by one test never
// reach the next.
class CmdbufTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(cmdbuf_pool_init()); }
    void TearDown() override { cmdbuf_pool_shutdown(); }
};

// Copies bytes 0 to len, whatever has been read, so a test can compare the whole encoding at once.
static std::vector<uint8_t> bytes_of(const CommandBuffer *buf)
{
    return std::vector<uint8_t>(buf->data, buf->data + buf->len);
}

TEST_F(CmdbufTest, StringsAreCountBytesNulAndPadding)
{
    // A string is a 4-byte count, the bytes, a NUL, then padding to a multiple of 4: "" is
    // 4+0+1=5, padded to 8; "abc" is 4+3+1=8; "abcd" is 4+4+1=9, padded to 12; "abcdefg" is
    // 4+7+1=12.
    struct Case { const char *text; uint64_t len; } cases[] = {
        { "", 8 }, { "abc", 8 }, { "abcd", 12 }, { "abcdefg", 12 },
    };
    for (const Case &c : cases) {
        CommandBuffer *buf = cmdbuf_acquire();
        ASSERT_EQ(cmdbuf_write_string(buf, c.text), 1);
        EXPECT_EQ(buf->len, c.len) << c.text;
        int32_t count;
        memcpy(&count, buf->data, 4);
        EXPECT_EQ((size_t)count, strlen(c.text));
        EXPECT_EQ(0, memcmp(buf->data + 4, c.text, strlen(c.text) + 1)) << "bytes then a NUL";
        // The 99 shows that the read really stores the length rather than leaving n as it was.
        uint32_t n = 99;
        const char *back = cmdbuf_read_string(buf, &n);
        ASSERT_NE(back, nullptr);
        EXPECT_STREQ(back, c.text);
        EXPECT_EQ(n, strlen(c.text));
        // Being at the end after one read shows the reader skipped the padding along with the
        // text.
        EXPECT_TRUE(cmdbuf_at_end(buf));
        cmdbuf_release(buf);
    }
}

TEST_F(CmdbufTest, NullStringIsOneWordAndTheNextItemFollows)
{
    CommandBuffer *buf = cmdbuf_acquire();
    // A null string and null bytes each become one 0xFF word, and the length 5 given with the null
    // bytes writes nothing, so the int 7 starts at offset 8.
    cmdbuf_write_string(buf, nullptr);
    cmdbuf_write_bytes(buf, nullptr, 5);
    cmdbuf_write_int(buf, 7);
    EXPECT_EQ(bytes_of(buf), (std::vector<uint8_t>{ 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 7, 0, 0, 0 }));
    // n starts at 5 so the check shows that reading a null string sets it to 0.
    uint32_t n = 5;
    EXPECT_EQ(cmdbuf_read_string(buf, &n), nullptr);
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(cmdbuf_read_bytes(buf, nullptr), nullptr);
    EXPECT_EQ(cmdbuf_read_int(buf), 7);
    // Null markers are valid items, so reading them does not set the failure flag.
    EXPECT_FALSE(buf->failed);
    cmdbuf_release(buf);
}

TEST_F(CmdbufTest, EmbeddedNulsSurviveAByteString)
{
    CommandBuffer *buf = cmdbuf_acquire();
    // The count prefix, not a terminator, gives the length, so the NUL in the middle is kept.
    cmdbuf_write_bytes(buf, "a\0b", 3);
    uint32_t n = 0;
    const char *back = cmdbuf_read_bytes(buf, &n);
    ASSERT_EQ(n, 3u);
    // Four bytes are compared, so this also requires a NUL right after the 3 data bytes.
    EXPECT_EQ(0, memcmp(back, "a\0b", 4));
    cmdbuf_release(buf);
}

TEST_F(CmdbufTest, ValuesRoundTripLittleEndian)
{
    CommandBuffer *buf = cmdbuf_acquire();
    // The int and the float take 4 bytes each and the pointer takes 8, so len is 16. In
    // little-endian order data[0] is the low byte of -2 (0xFE) and data[8] is the low byte of the
    // pointer (0x88).
    cmdbuf_write_int(buf, -2);
    cmdbuf_write_float(buf, 1.5f);
    cmdbuf_write_pointer(buf, 0x1122334455667788ull);
    EXPECT_EQ(buf->len, 16u);
    EXPECT_EQ(buf->data[0], 0xFE);
    EXPECT_EQ(buf->data[8], 0x88);
    EXPECT_EQ(cmdbuf_read_int(buf), -2);
    EXPECT_EQ(cmdbuf_read_float(buf), 1.5f);
    EXPECT_EQ(cmdbuf_read_pointer(buf), 0x1122334455667788ull);
    EXPECT_TRUE(cmdbuf_at_end(buf));
    cmdbuf_release(buf);
}

TEST_F(CmdbufTest, GrowsByDoublingOnlyWhenFull)
{
    CommandBuffer *buf = cmdbuf_acquire();
    // 256 ints fill exactly the 1024 initial bytes without growing, and only the 257th write
    // doubles the capacity to 2048.
    EXPECT_EQ(buf->cap, 1024u);
    for (int i = 0; i < 256; i++) {
        cmdbuf_write_int(buf, i);
    }
    EXPECT_EQ(buf->cap, 1024u);
    cmdbuf_write_int(buf, 256);
    EXPECT_EQ(buf->cap, 2048u);
    // Reading all 257 values back shows that growth kept what was written before it.
    for (int i = 0; i <= 256; i++) {
        ASSERT_EQ(cmdbuf_read_int(buf), i);
    }
    cmdbuf_release(buf);

    buf = cmdbuf_acquire();
    // Release keeps a grown buffer's capacity, and with one buffer in the pool, acquire returns
    // that same buffer.
    EXPECT_EQ(buf->cap, 2048u) << "the pool hands back the grown buffer";
    cmdbuf_release(buf);

    // A 3-byte string at 1016 fits exactly: 4 + 3 + NUL.
    CommandBuffer *fresh = (CommandBuffer *)SDL_calloc(1, sizeof(CommandBuffer));
    // This buffer is built outside the pool so len can be set to 1016 directly; calloc leaves pos
    // and failed at zero, and it is freed by hand.
    fresh->data = (uint8_t *)SDL_malloc(1024);
    fresh->cap = 1024;
    fresh->len = 1016;
    cmdbuf_write_string(fresh, "abc");
    EXPECT_EQ(fresh->cap, 1024u);
    EXPECT_EQ(fresh->len, 1024u);
    SDL_free(fresh->data);
    SDL_free(fresh);
}

TEST_F(CmdbufTest, FailedAllocationIsStickyUntilRelease)
{
    CommandBuffer *buf = cmdbuf_acquire();
    // The buffer is filled to exactly 1024 bytes so the next write must grow it, which is the
    // allocation made to fail.
    for (int i = 0; i < 256; i++) {
        cmdbuf_write_int(buf, i);
    }
    {
        SdlAllocFailure fail;
        // Inside this scope the write that needs more memory returns 0.
        EXPECT_EQ(cmdbuf_write_int(buf, 1), 0);
    }
    EXPECT_EQ(buf->failed, 1);
    EXPECT_EQ(buf->len, 1024u) << "data written so far is kept";
    // The flag is sticky: writes of any kind keep returning 0 until the buffer is released.
    EXPECT_EQ(cmdbuf_write_int(buf, 1), 0) << "later writes do nothing though memory is back";
    EXPECT_EQ(cmdbuf_write_string(buf, "x"), 0);
    // A failed buffer reports being at the end, so a reader loop stops even though unread bytes
    // remain.
    EXPECT_TRUE(cmdbuf_at_end(buf)) << "at end although pos < len";
    cmdbuf_release(buf);
    // Release clears failed and len, and LIFO reuse hands back the same buffer, now usable again.
    CommandBuffer *again = cmdbuf_acquire();
    EXPECT_EQ(again, buf);
    EXPECT_EQ(again->failed, 0);
    EXPECT_EQ(again->len, 0u);
    EXPECT_EQ(cmdbuf_write_int(again, 5), 1);
    cmdbuf_release(again);
}

TEST_F(CmdbufTest, OversizedCountsFailInsteadOfReadingBackNegative)
{
    CommandBuffer *buf = cmdbuf_acquire();
    // 0x80000000 is 2^31, which does not fit a signed 32-bit count, so the write is refused before
    // anything is copied, the flag is set and len stays 0.
    EXPECT_EQ(cmdbuf_write_bytes(buf, "x", 0x80000000u), 0);
    EXPECT_EQ(buf->failed, 1);
    EXPECT_EQ(buf->len, 0u);
    cmdbuf_release(buf);
}

TEST_F(CmdbufTest, ReadsPastTheEndFailAndStayFailed)
{
    CommandBuffer *buf = cmdbuf_acquire();
    // With len forced to 2, a 4-byte read would run past the end, so it returns 0, sets failed and
    // leaves pos at 0.
    buf->len = 2;
    EXPECT_EQ(cmdbuf_read_int(buf), 0);
    EXPECT_EQ(buf->failed, 1);
    EXPECT_EQ(buf->pos, 0u);
    cmdbuf_release(buf);

    // A count that runs past the length: an empty (non-NULL) text, position after the word.
    buf = cmdbuf_acquire();
    // The count says 100 but only 4 bytes follow. The reader consumes just the count word (pos 4)
    // and returns an empty, non-null text.
    cmdbuf_write_int(buf, 100);
    cmdbuf_write_int(buf, 0);
    uint32_t n = 9;
    const char *s = cmdbuf_read_string(buf, &n);
    ASSERT_NE(s, nullptr);
    EXPECT_STREQ(s, "");
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(buf->pos, 4u);
    EXPECT_TRUE(cmdbuf_at_end(buf));
    // Once failed, every kind of read returns zero.
    EXPECT_EQ(cmdbuf_read_int(buf), 0) << "later reads fail too";
    EXPECT_EQ(cmdbuf_read_pointer(buf), 0u);
    EXPECT_EQ(cmdbuf_read_float(buf), 0.0f);
    cmdbuf_release(buf);

    // A text whose NUL is missing is refused like one that runs past the end.
    buf = cmdbuf_acquire();
    // Count 4 followed by "abcdefgh": the fifth byte is 'e' rather than a NUL, so the text is
    // refused.
    cmdbuf_write_int(buf, 4);
    int32_t words[2];
    memcpy(words, "abcdefgh", 8);
    cmdbuf_write_int(buf, words[0]);
    cmdbuf_write_int(buf, words[1]);
    s = cmdbuf_read_string(buf, &n);
    ASSERT_NE(s, nullptr);
    EXPECT_STREQ(s, "");
    EXPECT_EQ(n, 0u);
    EXPECT_TRUE(cmdbuf_at_end(buf));
    cmdbuf_release(buf);
}

TEST_F(CmdbufTest, NullBuffersAreHarmless)
{
    // Each call accepts a null buffer or queue: writes return 0, reads return 0, at_end is true,
    // and release, push and destroy do nothing.
    EXPECT_EQ(cmdbuf_write_int(nullptr, 1), 0);
    EXPECT_EQ(cmdbuf_write_string(nullptr, "a"), 0);
    EXPECT_EQ(cmdbuf_write_string(nullptr, nullptr), 0);
    EXPECT_TRUE(cmdbuf_at_end(nullptr));
    EXPECT_EQ(cmdbuf_read_int(nullptr), 0);
    cmdbuf_release(nullptr);
    cmdqueue_push(nullptr, nullptr);
    EXPECT_EQ(cmdqueue_pop(nullptr), nullptr);
    EXPECT_EQ(cmdqueue_count(nullptr), 0);
    cmdqueue_destroy(nullptr);
}

TEST_F(CmdbufTest, PoolReusesLastInFirstOut)
{
    CommandBuffer *a = cmdbuf_acquire();
    CommandBuffer *b = cmdbuf_acquire();
    // Released a then b, so LIFO reuse gives b first and then a.
    cmdbuf_release(a);
    cmdbuf_release(b);
    EXPECT_EQ(cmdbuf_acquire(), b);
    EXPECT_EQ(cmdbuf_acquire(), a);
    EXPECT_EQ(cmdbuf_release_frame(a), 1);
    cmdbuf_release(b);
}

TEST_F(CmdbufTest, AFittingAcquireTakesTheSmallestThatHoldsElseTheLargest)
{
    // Pooled capacities 4096, 1024 and 65536, in the pool's order from the top down.
    CommandBuffer *grown[3];
    // The buffers are grown in the order 65536, 1024, 4096 and released in that order, so 4096
    // ends on top; reserving 1024 leaves a fresh buffer as it is.
    const uint64_t caps[3] = { 65536, 1024, 4096 };
    for (int i = 0; i < 3; i++) {
        grown[i] = cmdbuf_acquire();
        ASSERT_EQ(cmdbuf_reserve(grown[i], caps[i]), 1);
    }
    for (CommandBuffer *b : grown) {
        cmdbuf_release(b);
    }
    // Want 0 takes the smallest (1024), 1025 takes the smallest that holds it (4096), 4096 takes
    // an exact fit, and 100000 fits none and gets the largest (65536). Each is released before the
    // next case, so all three stay pooled.
    struct Case { uint64_t want, cap; } cases[] = {
        { 0, 1024 }, { 1025, 4096 }, { 4096, 4096 }, { 100000, 65536 },
    };
    for (const Case &c : cases) {
        CommandBuffer *b = cmdbuf_acquire_fit(c.want);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->cap, c.cap) << "want " << c.want;
        // A buffer taken from the middle of the pool must come out unlinked.
        EXPECT_EQ(b->next, nullptr);
        cmdbuf_release(b);
    }
    // Three fitting acquires empty the pool; a sum equal to the three capacities shows none was
    // handed out twice.
    CommandBuffer *all[3] = { cmdbuf_acquire_fit(0), cmdbuf_acquire_fit(0), cmdbuf_acquire_fit(0) };
    EXPECT_EQ(all[0]->cap + all[1]->cap + all[2]->cap, 1024u + 4096u + 65536u) << "each taken once";
    // With the pool empty, even a 1 MiB want gets a new buffer at the initial capacity, not one
    // grown to the want.
    CommandBuffer *fresh = cmdbuf_acquire_fit(1 << 20);
    ASSERT_NE(fresh, nullptr) << "an empty pool makes a new buffer";
    EXPECT_EQ(fresh->cap, CMDBUF_INITIAL_CAPACITY);
    for (CommandBuffer *b : all) {
        cmdbuf_release(b);
    }
    cmdbuf_release(fresh);
}

// However many buffers come back at once (a burst of messages), the pool keeps at most its
// bound of each capacity and frees the rest; what it keeps still serves a fitting acquire.
TEST_F(CmdbufTest, ThePoolKeepsABoundedNumberOfEachCapacity)
{
    // 3000 buffers, 1000 grown to 4096 and 2000 left at 1024; the final count shows each capacity
    // class is cut to its bound.
    constexpr int N = 3000;
    std::vector<CommandBuffer *> held;
    for (int i = 0; i < N; i++) {
        CommandBuffer *b = cmdbuf_acquire();
        ASSERT_NE(b, nullptr);
        if (i % 3 == 0) {
            ASSERT_EQ(cmdbuf_reserve(b, 4096), 1); // a third grown to 4096
        }
        held.push_back(b);
    }
    for (CommandBuffer *b : held) {
        cmdbuf_release(b);
    }
    EXPECT_EQ(cmdbuf_pool_count(), 2 * CMDBUF_POOL_CLASS_MAX);
    // One 4096 buffer and one 1024 buffer are taken, so the count drops by 2, and releasing them
    // brings it back.
    CommandBuffer *fit = cmdbuf_acquire_fit(3000);
    EXPECT_EQ(fit->cap, 4096u);
    CommandBuffer *small = cmdbuf_acquire();
    EXPECT_EQ(small->cap, 1024u) << "a plain acquire takes the smallest";
    EXPECT_EQ(cmdbuf_pool_count(), 2 * CMDBUF_POOL_CLASS_MAX - 2);
    cmdbuf_release(fit);
    cmdbuf_release(small);
    EXPECT_EQ(cmdbuf_pool_count(), 2 * CMDBUF_POOL_CLASS_MAX);
}

TEST_F(CmdbufTest, QueueIsFirstInFirstOutAndCounts)
{
    CommandQueue *q = cmdqueue_create();
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(cmdqueue_pop(q), nullptr);
    CommandBuffer *a = cmdbuf_acquire(), *b = cmdbuf_acquire();
    cmdqueue_push(q, a);
    EXPECT_EQ(cmdqueue_count(q), 1);
    cmdqueue_push(q, b);
    EXPECT_EQ(cmdqueue_count(q), 2);
    EXPECT_EQ(cmdqueue_pop(q), a);
    // Pop clears next, so a popped buffer keeps no link into the queue.
    EXPECT_EQ(a->next, nullptr);
    EXPECT_EQ(cmdqueue_count(q), 1);
    EXPECT_EQ(cmdqueue_pop(q), b);
    EXPECT_EQ(cmdqueue_count(q), 0);
    EXPECT_EQ(cmdqueue_pop(q), nullptr);
    cmdqueue_push(q, a);
    cmdqueue_push(q, b);
    cmdqueue_destroy(q); // returns both to the pool
    // The order in which destroy returns buffers is not checked, only that both come back.
    CommandBuffer *x = cmdbuf_acquire(), *y = cmdbuf_acquire();
    EXPECT_TRUE((x == a && y == b) || (x == b && y == a));
    cmdbuf_release(x);
    cmdbuf_release(y);
}

TEST_F(CmdbufTest, ProducerAndConsumerKeepOrderAcrossThreads)
{
    CommandQueue *q = cmdqueue_create();
    constexpr int N = 20000;
    // The producer acquires from the pool while the consumer releases to it, so the pool is used
    // from both threads at once.
    std::thread producer([q] {
        for (int i = 0; i < N; i++) {
            CommandBuffer *buf = cmdbuf_acquire();
            cmdbuf_write_int(buf, i);
            cmdbuf_write_string(buf, "frame");
            cmdqueue_push(q, buf);
        }
    });
    int expected = 0;
    bool in_order = true;
    while (expected < N) {
        // The consumer pops only as many items as the count reported; items pushed later wait for
        // the next pass, and the loop spins until N have arrived.
        int n = cmdqueue_count(q);
        for (int i = 0; i < n; i++) {
            CommandBuffer *buf = cmdqueue_pop(q);
            // A flag is set instead of asserting here, because an assertion would return while the
            // producer thread is still joinable, and destroying a joinable std::thread terminates
            // the program.
            if (!buf || cmdbuf_read_int(buf) != expected) {
                in_order = false;
            }
            expected++;
            cmdbuf_release(buf);
        }
    }
    producer.join();
    EXPECT_TRUE(in_order);
    EXPECT_EQ(cmdqueue_count(q), 0);
    cmdqueue_destroy(q);
}
