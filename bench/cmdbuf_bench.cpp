// cmdbuf_bench - writing and reading draw commands: one sprite-sized command (an opcode, a
// path and 26 words), and a frame of 10,000 of them in a recycled buffer.
#include <benchmark/benchmark.h>

#include "base/cmdbuf.h"

static void write_sprite(CommandBuffer *buf, int i)
{
    cmdbuf_write_int(buf, 2);
    cmdbuf_write_string(buf, "sprites/hero.png");
    for (int w = 0; w < 26; w++) {
        cmdbuf_write_float(buf, (float)(i + w));
    }
}

static float read_sprite(CommandBuffer *buf)
{
    float sum = (float)cmdbuf_read_int(buf);
    uint32_t n;
    cmdbuf_read_string(buf, &n);
    for (int w = 0; w < 26; w++) {
        sum += cmdbuf_read_float(buf);
    }
    return sum + (float)n;
}

static void BM_OneSpriteCommand(benchmark::State &state)
{
    cmdbuf_pool_init();
    CommandBuffer *buf = cmdbuf_acquire();
    for (auto _ : state) {
        buf->len = buf->pos = 0;
        write_sprite(buf, 1);
        benchmark::DoNotOptimize(read_sprite(buf));
    }
    cmdbuf_release(buf);
    cmdbuf_pool_shutdown();
}
BENCHMARK(BM_OneSpriteCommand);

static void BM_TenThousandCommandFrame(benchmark::State &state)
{
    cmdbuf_pool_init();
    for (auto _ : state) {
        CommandBuffer *buf = cmdbuf_acquire();
        for (int i = 0; i < 10000; i++) {
            write_sprite(buf, i);
        }
        float sum = 0;
        while (!cmdbuf_at_end(buf)) {
            sum += read_sprite(buf);
        }
        benchmark::DoNotOptimize(sum);
        cmdbuf_release(buf);
    }
    state.SetItemsProcessed(state.iterations() * 10000);
    cmdbuf_pool_shutdown();
}
BENCHMARK(BM_TenThousandCommandFrame)->Unit(benchmark::kMicrosecond);

// Taking and returning a frame's buffer (and an HTTP message's) after a burst of N buffers of
// mixed sizes came back to the pool at once, as a response in tiny pieces leaves them: the
// cost per pair must not grow with N.
static void BM_AcquireReleaseAfterABurst(benchmark::State &state)
{
    cmdbuf_pool_init();
    int n = (int)state.range(0);
    CommandBuffer **burst = (CommandBuffer **)SDL_malloc((size_t)n * sizeof *burst);
    for (int i = 0; i < n; i++) {
        burst[i] = cmdbuf_acquire();
        cmdbuf_reserve(burst[i], (uint64_t)1024 << (i % 4));
    }
    for (int i = 0; i < n; i++) {
        cmdbuf_release(burst[i]);
    }
    SDL_free(burst);
    for (auto _ : state) {
        CommandBuffer *frame = cmdbuf_acquire_fit(1 << 20);
        CommandBuffer *message = cmdbuf_acquire();
        benchmark::DoNotOptimize(frame);
        benchmark::DoNotOptimize(message);
        cmdbuf_release(message);
        cmdbuf_release(frame);
    }
    cmdbuf_pool_shutdown();
}
BENCHMARK(BM_AcquireReleaseAfterABurst)->Arg(100)->Arg(10000)->Arg(1000000);
