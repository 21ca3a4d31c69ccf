// The texture and cursor caches: hash buckets, loading once, the placeholder, sizes for the
// simulation thread, render targets by name, cursors made once (on a window system faked here);
// images through the loader: the memory of failures, the frame's in-line budget, the loading
// queue, and the bounds on what a hostile file costs.
#include <dlfcn.h>
#include <sys/stat.h> // for mkfifo

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>

#include "base/load_cost.h"
#include "render/cursor_cache.h"
#include "render/image_loader.h"
#include "render/render_frame.h"
#include "render/texture_cache.h"
#include "unit/image_forge.h"
#include "unit/log_capture.h"
#include "unit/render_fixture.h"

// Every question the engine asks the virtual file system about a path goes through PHYSFS_stat
// (opening a file asks it first): counted here for the paths that start with counted_prefix,
// with the opens of such paths and the bytes read on the test's own thread.
static const char *counted_prefix = nullptr;
static int stat_calls = 0;
static int open_calls = 0;
static std::atomic<int64_t> bytes_read_here{ 0 };
static SDL_threadID test_thread = 0;

static bool counted(const char *fname)
{
    return counted_prefix && fname && strncmp(fname, counted_prefix, strlen(counted_prefix)) == 0;
}

extern "C" int PHYSFS_stat(const char *fname, PHYSFS_Stat *stat)
{
    using Stat = int (*)(const char *, PHYSFS_Stat *);
    static Stat real = (Stat)dlsym(RTLD_NEXT, "PHYSFS_stat");
    if (counted(fname)) {
        stat_calls++;
    }
    return real(fname, stat);
}

extern "C" PHYSFS_File *PHYSFS_openRead(const char *fname)
{
    using Open = PHYSFS_File *(*)(const char *);
    static Open real = (Open)dlsym(RTLD_NEXT, "PHYSFS_openRead");
    if (counted(fname)) {
        open_calls++;
    }
    return real(fname);
}

extern "C" PHYSFS_sint64 PHYSFS_readBytes(PHYSFS_File *handle, void *buffer, PHYSFS_uint64 len)
{
    using Read = PHYSFS_sint64 (*)(PHYSFS_File *, void *, PHYSFS_uint64);
    static Read real = (Read)dlsym(RTLD_NEXT, "PHYSFS_readBytes");
    PHYSFS_sint64 got = real(handle, buffer, len);
    if (got > 0 && SDL_ThreadID() == test_thread) {
        bytes_read_here += got;
    }
    return got;
}

// A window system's cursors while fake_cursors is set. The dummy video driver makes no cursor
// and has no default one (both NULL), so a cursor made once could not be told from one made at
// every call, nor the default cursor from the one shown. Here each cursor made is a cell of
// cursor_cells ([0] is the default), counted, with the hot spot and size it was made of
// (x, y, w, h); with cursors_refused the window system makes none.
static bool fake_cursors = false;
static bool cursors_refused = false;
static int cursors_made = 0;
static SDL_Rect cursor_made_of;
static char cursor_cells[16];
static SDL_Cursor *cursor_shown = nullptr;

static SDL_Cursor *cursor_cell(int i)
{
    return (SDL_Cursor *)&cursor_cells[i];
}

extern "C" SDL_Cursor *SDL_CreateColorCursor(SDL_Surface *surface, int hot_x, int hot_y)
{
    using Create = SDL_Cursor *(*)(SDL_Surface *, int, int);
    static Create real = (Create)dlsym(RTLD_NEXT, "SDL_CreateColorCursor");
    if (!fake_cursors) {
        return real(surface, hot_x, hot_y);
    }
    cursors_made++;
    cursor_made_of = { hot_x, hot_y, surface->w, surface->h };
    return cursors_refused ? nullptr : cursor_cell(1 + cursors_made % 15);
}

extern "C" SDL_Cursor *SDL_GetDefaultCursor(void)
{
    using Get = SDL_Cursor *(*)();
    static Get real = (Get)dlsym(RTLD_NEXT, "SDL_GetDefaultCursor");
    return fake_cursors ? cursor_cell(0) : real();
}

extern "C" SDL_Cursor *SDL_GetCursor(void)
{
    using Get = SDL_Cursor *(*)();
    static Get real = (Get)dlsym(RTLD_NEXT, "SDL_GetCursor");
    return fake_cursors ? cursor_shown : real();
}

extern "C" void SDL_SetCursor(SDL_Cursor *cursor)
{
    using Set = void (*)(SDL_Cursor *);
    static Set real = (Set)dlsym(RTLD_NEXT, "SDL_SetCursor");
    if (fake_cursors) {
        cursor_shown = cursor ? cursor : cursor_cell(0);
    } else {
        real(cursor);
    }
}

extern "C" void SDL_FreeCursor(SDL_Cursor *cursor)
{
    using Free = void (*)(SDL_Cursor *);
    static Free real = (Free)dlsym(RTLD_NEXT, "SDL_FreeCursor");
    char *at = (char *)cursor;
    if (at < cursor_cells || at >= cursor_cells + sizeof cursor_cells) {
        real(cursor);
    }
}

TEST(PathHash, PicksTheBucketsOfTheEightBitHash)
{
    struct Case
    {
        const char *key;
        uint8_t texture_bucket, cursor_bucket;
    } cases[] = { { "a", 196, 4 }, { "pixel", 77, 13 }, { "", 5, 5 } };
    for (const Case &c : cases) {
        EXPECT_EQ(path_hash8(c.key), c.texture_bucket) << c.key;
        EXPECT_EQ(path_hash8(c.key) & 15, c.cursor_bucket) << c.key;
    }
}

class TextureCacheTest : public RenderTest
{
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        test_thread = SDL_ThreadID();
    }
    void TearDown() override
    {
        counted_prefix = nullptr;
        RenderTest::TearDown();
    }

    // A file of `bytes` that starts with head and is a hole after it: zeros that take no disk.
    void put_hole(const std::string &name, const std::string &head, uint64_t bytes)
    {
        put(name, head);
        std::filesystem::resize_file(dir / name, bytes);
    }
};

TEST_F(TextureCacheTest, LoadsEachPathOnceAndTellsCaseApart)
{
    put_png("Hero.png", 3, 2, std::vector<uint32_t>(6, rgba(1, 2, 3)));
    put_png("hero.png", 5, 1, std::vector<uint32_t>(5, rgba(1, 2, 3)));
    TextureRef first = texture_load(ctx, "Hero.png");
    ASSERT_NE(first.entry, nullptr);
    EXPECT_EQ(first.entry->width, 3);
    EXPECT_EQ(first.entry->height, 2);
    EXPECT_EQ(first.is_render_target, 0);
    // Removing the file proves the second call doesn't read it again.
    std::filesystem::remove(dir / "Hero.png");
    TextureRef again = texture_load(ctx, "Hero.png");
    EXPECT_EQ(again.texture, first.texture);
    EXPECT_EQ(again.entry, first.entry);
    TextureRef lower = texture_load(ctx, "hero.png");
    EXPECT_NE(lower.entry, first.entry);
    EXPECT_EQ(lower.entry->width, 5);
    EXPECT_EQ(texture_cache_lookup(ctx, "Hero.png"), first.entry);
    // Other spellings of one file draw its one texture: 300 spellings made 300 textures.
    for (const char *spelling : { "/hero.png", "hero.png/", "//hero.png" }) {
        EXPECT_EQ(texture_load(ctx, spelling).texture, lower.texture) << spelling;
    }
}

TEST_F(TextureCacheTest, MissingFileGivesThePlaceholderUntilItAppears)
{
    TextureRef missing = texture_load(ctx, "soon.png");
    EXPECT_EQ(missing.texture, ctx->placeholder);
    EXPECT_EQ(missing.entry, nullptr);
    TextureRef null_path = texture_load(ctx, nullptr);
    EXPECT_EQ(null_path.texture, ctx->placeholder);
    put_png("soon.png", 2, 2, std::vector<uint32_t>(4, rgba(9, 9, 9)));
    memory_clock_advance(LOAD_MEMORY_RECHECK_MS); // when a missing path is looked for again
    TextureRef found = texture_load(ctx, "soon.png");
    EXPECT_NE(found.texture, ctx->placeholder);
    EXPECT_NE(found.entry, nullptr);
}

TEST_F(TextureCacheTest, APathWithoutAFileIsLookedForOnceInAWhileNotOncePerSprite)
{
    // A sprite of a path with no file searched the file system for it (image_query_size, then the
    // search path) every time it was drawn: 5,000 sprites of a missing path ran at 5 to 19 frames
    // a second where the file drawn ran at hundreds. The path is remembered and looked for again
    // once a second (LOAD_MEMORY_RECHECK_MS); the file is drawn once it is there.
    ASSERT_TRUE(log_init());
    log_drain();
    counted_prefix = "none.png";
    stat_calls = 0;
    for (int frame = 0; frame < 3; frame++) {
        ctx->frame_count++;
        for (int i = 0; i < 5000; i++) {
            ASSERT_EQ(texture_load(ctx, "none.png").texture, ctx->placeholder);
        }
        memory_clock_advance(16);
    }
    EXPECT_EQ(stat_calls, 1) << "looked for once in three frames of 5,000 sprites";
    memory_clock_advance(LOAD_MEMORY_RECHECK_MS);
    texture_load(ctx, "none.png");
    EXPECT_EQ(stat_calls, 2) << "and again once a second has passed";
    put_png("none.png", 2, 2, std::vector<uint32_t>(4, rgba(9, 9, 9)));
    memory_clock_advance(LOAD_MEMORY_RECHECK_MS);
    EXPECT_NE(texture_load(ctx, "none.png").texture, ctx->placeholder) << "drawn once it is there";
    counted_prefix = nullptr;

    // A FIFO, or a directory, is not a file to decode: said so, once, and remembered the same way.
    ASSERT_EQ(mkfifo((dir / "fifo.png").c_str(), 0600), 0);
    std::filesystem::create_directories(dir / "dir.png");
    for (int frame = 0; frame < 2; frame++) {
        memory_clock_advance(LOAD_MEMORY_RECHECK_MS);
        for (const char *path : { "fifo.png", "dir.png", "gone.png" }) {
            EXPECT_EQ(texture_load(ctx, path).texture, ctx->placeholder) << path;
        }
    }
    EXPECT_EQ(log_texts(log_drain(), LOG_WARN),
              (std::vector<std::string>{
                  "Image 'none.png' not found: sprites with this path draw the placeholder",
                  "Image 'fifo.png' is not a regular file: sprites with this path draw the placeholder",
                  "Image 'dir.png' is not a regular file: sprites with this path draw the placeholder",
                  "Image 'gone.png' not found: sprites with this path draw the placeholder" }));

    // Each distinct missing path kept about 140 bytes for good, as an entry of the texture cache:
    // none is made for them.
    for (int i = 0; i < 2000; i++) {
        std::string path = "level/missing" + std::to_string(i) + ".png";
        EXPECT_EQ(texture_load(ctx, path.c_str()).texture, ctx->placeholder);
        ASSERT_EQ(texture_cache_find(ctx, path.c_str()), nullptr) << path;
    }
    log_shutdown();
}

TEST_F(TextureCacheTest, MissingPathsDrawnInACycleAreLookedForOnlyPastWhatTheMemoryHolds)
{
    // 2,000 missing paths drawn in a cycle: the table of 1,024 paths forgot them in turn, so
    // every sprite looked for its file on disk (3 to 13 frames a second, against 20 to 100 for
    // 1,000 paths). The memory keeps what was used lately: with room for them all a cycle looks
    // for no file; with room for 500, for the other 1,500 only, never for those it holds.
    struct Case
    {
        int capacity; // 0: the memory's own
        int looks_per_cycle;
    } cases[] = { { 0, 0 }, { 500, 1500 } };
    counted_prefix = "level/";
    for (const Case &c : cases) {
        load_memory_set_capacity(c.capacity);
        for (int cycle = 0; cycle < 3; cycle++) {
            stat_calls = 0;
            ctx->frame_count++;
            for (int i = 0; i < 2000; i++) {
                std::string path = "level/missing" + std::to_string(i) + ".png";
                ASSERT_EQ(texture_load(ctx, path.c_str()).texture, ctx->placeholder);
            }
            memory_clock_advance(16);
            if (cycle > 0) {
                EXPECT_EQ(stat_calls, c.looks_per_cycle) << "capacity " << c.capacity << ", cycle " << cycle;
            }
        }
    }
}

TEST_F(TextureCacheTest, AnImageFailingLateInTheRunIsStillNamed)
{
    // Image warnings shared one limit of 30 a run: a sprite missing later in the run was never
    // named. Each failing file is named once, whatever was named before it.
    ASSERT_TRUE(log_init());
    log_drain();
    put("notes.png", "not a picture");
    for (int i = 0; i < 40; i++) {
        texture_load(ctx, ("early" + std::to_string(i) + ".png").c_str());
    }
    for (int frame = 0; frame < 3; frame++) {
        ctx->frame_count++;
        texture_load(ctx, "late.png");
        texture_load(ctx, "notes.png");
    }
    std::vector<std::string> warnings = log_texts(log_drain(), LOG_WARN);
    ASSERT_EQ(warnings.size(), 42u);
    EXPECT_EQ(warnings[40], "Image 'late.png' not found: sprites with this path draw the placeholder");
    EXPECT_EQ(warnings[41], "Image 'notes.png' can't be decoded: sprites with this path draw the placeholder");
    log_shutdown();
}

// Frames until the loading job of path's texture is taken in (a guard against a hang, not a
// measure of time).
static bool wait_for_decode(RenderContext *ctx, const char *path)
{
    for (int i = 0; i < 60000; i++) {
        ctx->frame_count++;
        render_take_loaded(ctx);
        TextureCacheEntry *entry = texture_cache_find(ctx, path);
        if (entry && entry->state != TEXTURE_DECODING) {
            return true;
        }
        SDL_Delay(1);
    }
    return false;
}

TEST_F(TextureCacheTest, AnImagePastTheFramesInlineBudgetDecodesOffTheFrame)
{
    // Every new image of a frame was decoded in line on the render thread: ten 631-byte JPEGs
    // froze the window for over a minute and held the quit. A frame decodes what its in-line
    // budget takes (INLINE_BUDGET_UNITS: pixels' bytes and file bytes) and draws it at once; the
    // rest decode on the loading queue, drawing nothing until they are taken in, with their
    // bytes kept in the textures' budget meanwhile.
    using namespace forge;
    const unsigned side = 1400; // 7.8 MB of pixels: three fit a frame's budget, four don't
    for (const char *name : { "a.png", "b.png", "c.png", "d.png", "e.png" }) {
        put(name, png_inflating(side, side, (uint64_t)side * (side * 4 + 1)));
    }
    put_png("small.png", 2, 2, std::vector<uint32_t>(4, rgba(1, 2, 3)));
    const int64_t bytes = (int64_t)side * side * 4;
    ctx->frame_count++;
    for (const char *name : { "a.png", "b.png", "c.png" }) {
        TextureRef ref = texture_load(ctx, name);
        EXPECT_NE(ref.texture, nullptr) << name << ": within the frame's budget, drawn at once";
        EXPECT_NE(ref.texture, ctx->placeholder) << name;
    }
    TextureRef later = texture_load(ctx, "d.png");
    EXPECT_EQ(later.texture, nullptr) << "past the budget: nothing drawn while it decodes";
    ASSERT_NE(later.entry, nullptr);
    EXPECT_EQ(later.entry->state, TEXTURE_DECODING);
    EXPECT_EQ(ctx->texture_file_bytes, 4 * bytes) << "its bytes kept for it";
    TextureRef small = texture_load(ctx, "small.png");
    EXPECT_NE(small.texture, nullptr) << "a small one fits what is left";
    EXPECT_NE(small.texture, ctx->placeholder);

    // Given up while it decodes (unloaded, as a render target of its name would): its decode is
    // dropped when it comes, and the bytes kept for it are given back at once.
    texture_cache_set(ctx, later.entry, nullptr, 0);
    EXPECT_EQ(later.entry->state, TEXTURE_EMPTY);
    EXPECT_EQ(ctx->texture_file_bytes, 3 * bytes + 16);
    EXPECT_EQ(texture_load(ctx, "d.png").texture, nullptr) << "asked again: decoded again, off the frame";
    ctx->frame_count++;
    EXPECT_NE(texture_load(ctx, "e.png").texture, nullptr) << "the next frame's budget is whole again";
    ASSERT_TRUE(wait_for_decode(ctx, "d.png"));
    TextureRef done = texture_load(ctx, "d.png");
    ASSERT_NE(done.texture, nullptr);
    EXPECT_NE(done.texture, ctx->placeholder);
    EXPECT_EQ(done.entry->width, (int)side);
    EXPECT_EQ(ctx->texture_file_bytes, 5 * bytes + 16);
}

// A 2048 x 2048 PNG of one colour, padded with a chunk the decoder skips to `bytes` in all.
static std::string png_2048_of(size_t bytes)
{
    std::vector<unsigned char> pixels((size_t)2048 * 2048 * 4, 0x40);
    unsigned char *png = nullptr;
    size_t size = 0;
    EXPECT_EQ(lodepng_encode32(&png, &size, pixels.data(), 2048, 2048), 0u);
    std::string file((const char *)png, size);
    free(png);
    std::string end = file.substr(file.size() - 12); // IEND
    file.resize(file.size() - 12);
    return file + forge::png_chunk("pAdD", std::string(bytes - file.size() - 12 - 12, '\0')) + end;
}

TEST_F(TextureCacheTest, A2048SquareImageFromAFileOfUpTo8MBIsDrawnInTheFrameThatNamesIt)
{
    // The manual's figure: a frame decodes one 2048 x 2048 image in line, drawn at once. The
    // budget counted pixels and file bytes against 4 million, so no such image ever fit; it counts
    // the pixels' bytes and the file's against INLINE_BUDGET_UNITS, which one from a file of up to
    // 8 MB fits, and no larger.
    struct Case
    {
        const char *path;
        size_t bytes;
        bool at_once;
    } cases[] = { { "fits.png", (size_t)8 << 20, true }, { "past.png", ((size_t)8 << 20) + 1, false } };
    for (const Case &c : cases) {
        put(c.path, png_2048_of(c.bytes));
        ASSERT_EQ(std::filesystem::file_size(dir / c.path), c.bytes);
        ctx->frame_count++;
        TextureRef ref = texture_load(ctx, c.path);
        ASSERT_NE(ref.entry, nullptr) << c.path;
        EXPECT_EQ(ref.texture != nullptr, c.at_once) << c.path;
        EXPECT_EQ(ref.entry->state, c.at_once ? TEXTURE_LOADED : TEXTURE_DECODING) << c.path;
        if (!c.at_once) {
            ASSERT_TRUE(wait_for_decode(ctx, c.path));
            EXPECT_EQ(ref.entry->state, TEXTURE_LOADED) << c.path << ": drawn once it lands";
        }
    }
}

TEST_F(TextureCacheTest, AFileThatFailedToDecodeIsDecodedAgainOnlyOnceItChanges)
{
    // A file whose decode fails late (a JPEG of many scans: a second and more) was decoded again
    // in every frame that drew it. It is decoded again only when its size or time changes. Here
    // the good file replaces the bad one at the same size and time: still the placeholder; then
    // its time changes and it loads.
    put_png("late.png", 8, 8, std::vector<uint32_t>(64, rgba(1, 2, 3)));
    std::filesystem::path file = dir / "late.png";
    std::string good;
    {
        std::ifstream in(file, std::ios::binary);
        good.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    size_t idat = good.find("IDAT");
    ASSERT_NE(idat, std::string::npos);
    std::string bad = good;
    for (size_t i = idat + 6; i < idat + 12; i++) {
        bad[i] = (char)0xFF; // the compressed data, past its header: a code that names nothing
    }
    put("late.png", bad);
    auto when = std::filesystem::last_write_time(file);
    for (int frame = 0; frame < 3; frame++) {
        ctx->frame_count++;
        memory_clock_advance(LOAD_MEMORY_RECHECK_MS);
        EXPECT_EQ(texture_load(ctx, "late.png").texture, ctx->placeholder) << frame;
    }
    put("late.png", good);
    std::filesystem::last_write_time(file, when);
    ctx->frame_count++;
    memory_clock_advance(LOAD_MEMORY_RECHECK_MS);
    EXPECT_EQ(texture_load(ctx, "late.png").texture, ctx->placeholder) << "not decoded again";
    std::filesystem::last_write_time(file, when + std::chrono::seconds(10));
    ctx->frame_count++;
    memory_clock_advance(LOAD_MEMORY_RECHECK_MS);
    TextureRef loaded = texture_load(ctx, "late.png");
    EXPECT_NE(loaded.texture, ctx->placeholder);
    ASSERT_NE(loaded.entry, nullptr);
    EXPECT_EQ(loaded.entry->width, 8);
}

TEST_F(TextureCacheTest, SizesForTheSimulationThreadNeedNoTexture)
{
    put_png("tall.png", 4, 9, std::vector<uint32_t>(36, rgba(1, 1, 1)));
    // Run on another SDL thread, as the simulation thread would, while nothing is loaded yet.
    struct Query
    {
        RenderContext *ctx;
        int w, h, mw, mh;
    } q = { ctx, 0, 0, 0, 0 };
    SDL_Thread *sim = SDL_CreateThread(
        [](void *data) {
            Query *q = (Query *)data;
            texture_size_get(q->ctx, "tall.png", &q->w, &q->h);
            texture_size_get(q->ctx, "missing.png", &q->mw, &q->mh);
            return 0;
        },
        "simulation", &q);
    ASSERT_NE(sim, nullptr) << SDL_GetError();
    SDL_WaitThread(sim, nullptr);
    int w = q.w, h = q.h, mw = q.mw, mh = q.mh;
    EXPECT_EQ(w, 4);
    EXPECT_EQ(h, 9);
    EXPECT_EQ(mw, RENDER_PLACEHOLDER_SIZE) << "the placeholder's size";
    EXPECT_EQ(mh, RENDER_PLACEHOLDER_SIZE);
    EXPECT_EQ(texture_cache_find(ctx, "tall.png"), nullptr) << "no entry or texture was made";

    // A render target drawn earlier answers for its name, even over a file of that name.
    put_png("rt", 1, 1, { rgba(1, 1, 1) });
    CommandBuffer *buf = stream();
    draw_write_passes(buf, 1, 0);
    target_pass(buf, "rt", 30, 20, rgba(0, 0, 0));
    draw_write_end_pass(buf);
    run(buf);
    EXPECT_EQ(texture_size_get(ctx, "rt", &w, &h), 0);
    EXPECT_EQ(w, 30);
    EXPECT_EQ(h, 20);
    TextureRef ref = texture_load(ctx, "rt");
    EXPECT_EQ(ref.is_render_target, 1);
    EXPECT_EQ(texture_size_get(nullptr, "rt", &w, &h), -1);
}

// A .hdr image decodes to floats and has a quarter of the pixel budget: one past it is refused
// from its header with the size warning, once, not taken for an undecodable file.
TEST_F(TextureCacheTest, AHighDynamicRangeImagePastItsBudgetIsRefusedForItsSize)
{
    ASSERT_TRUE(log_init());
    log_drain();
    put("big.hdr", "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 4096 +X 4097\n");
    for (int f = 0; f < 2; f++) {
        ctx->frame_count++;
        EXPECT_EQ(texture_load(ctx, "big.hdr").texture, ctx->placeholder);
    }
    std::vector<std::string> warnings = log_texts(log_drain(), LOG_WARN);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].rfind("Image 'big.hdr' of 4097 x 4096 is not drawn: an image may be at most", 0), 0u)
        << warnings[0];
    log_shutdown();
}

// The cursor tests run on the window system's cursors faked above.
class CursorTest : public TextureCacheTest
{
protected:
    void SetUp() override
    {
        TextureCacheTest::SetUp();
        fake_cursors = true;
        cursors_refused = false;
        cursors_made = 0;
        cursor_shown = SDL_GetDefaultCursor();
    }
    void TearDown() override
    {
        TextureCacheTest::TearDown();
        fake_cursors = false;
    }
};

TEST_F(CursorTest, ImageCursorsAreLoadedOnceAndAFailureIsRememberedAndNamedOnce)
{
    // A cursor was decoded on the render thread at every set_cursor, and a failure never
    // remembered: a game setting its cursor every tick decoded the file every frame, and the log
    // never named it; a cursor the window system refused left its entry empty, to be decoded
    // again at the next call. Each file is now read once and a failure named once; the cursor is
    // made once and answers every call after, or, refused, the default cursor stands for it.
    ASSERT_TRUE(log_init());
    SDL_Cursor *fallback = SDL_GetDefaultCursor();
    put("cursors/notes.png", "not a picture");
    put_png("cursors/arrow.png", 2, 2, std::vector<uint32_t>(4, rgba(0, 0, 0)));
    counted_prefix = "cursors/";
    for (bool refused : { true, false }) {
        SCOPED_TRACE(refused ? "the window system refuses the cursor" : "the window system makes the cursor");
        make_context(1280, 720, true, RenderSettings{});
        load_memory_clear();
        log_drain();
        cursors_refused = refused;
        cursors_made = 0;
        open_calls = 0;
        stat_calls = 0;
        SDL_Cursor *arrow = nullptr;
        int looks_in_first_frame = 0;
        for (int frame = 0; frame < 10; frame++) {
            ctx->frame_count++;
            render_take_loaded(ctx);
            EXPECT_EQ(cursor_from_image(ctx, "cursors/missing.png", 0, 0), fallback);
            EXPECT_EQ(cursor_from_image(ctx, "cursors/notes.png", 0, 0), fallback);
            SDL_Cursor *got = cursor_from_image(ctx, "cursors/arrow.png", 1, 1);
            if (frame == 0) {
                arrow = got;
                looks_in_first_frame = stat_calls + open_calls;
            }
            EXPECT_EQ(got, arrow) << "frame " << frame;
            memory_clock_advance(16);
        }
        EXPECT_EQ(open_calls, 3) << "the bad file's header read once, the good file's header and pixels once";
        EXPECT_EQ(stat_calls + open_calls, looks_in_first_frame) << "no file looked at again after the first frame";
        EXPECT_EQ(cursors_made, 1) << "the window system asked once";
        EXPECT_EQ(log_texts(log_drain(), LOG_WARN),
                  (std::vector<std::string>{
                      "Image 'cursors/missing.png' not found: sprites with this path draw the placeholder",
                      "Image 'cursors/notes.png' can't be decoded: sprites with this path draw the placeholder" }));
        CursorCacheEntry *entry = cursor_cache_lookup(ctx, "cursors/arrow.png");
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->state, refused ? CURSOR_REFUSED : CURSOR_MADE);
        if (refused) {
            EXPECT_EQ(arrow, fallback) << "the default cursor stands for it from then on";
        } else {
            EXPECT_NE(arrow, fallback);
            EXPECT_EQ(arrow, entry->cursor);
        }
    }
    EXPECT_EQ(cursor_system_get(ctx, 99), fallback) << "no such system cursor";

    // A missing cursor is read once it appears.
    put_png("cursors/missing.png", 2, 2, std::vector<uint32_t>(4, rgba(0, 0, 0)));
    memory_clock_advance(LOAD_MEMORY_RECHECK_MS);
    SDL_Cursor *appeared = cursor_from_image(ctx, "cursors/missing.png", 0, 0);
    EXPECT_NE(appeared, fallback);
    EXPECT_EQ(cursor_cache_lookup(ctx, "cursors/missing.png")->state, CURSOR_MADE);
    EXPECT_EQ(cursors_made, 2);
    log_shutdown();
}

TEST_F(CursorTest, ACostlyCursorLoadsOffTheFrameAndIsSetWhenItLands)
{
    // A cursor image past the frame's in-line budget (a 3000 x 3000 PNG: 36 MB of pixels) is
    // decoded on the loading queue; the cursor shown stays meanwhile, and the cursor asked for
    // last is made once it lands, from pixels shrunk to CURSOR_MAX_SIDE, its hot spot with them.
    put_png("small.png", 2, 2, std::vector<uint32_t>(4, rgba(0, 0, 0)));
    put("big.png", forge::png_inflating(3000, 3000, (uint64_t)3000 * (3000 * 4 + 1)));
    ctx->frame_count++;
    SDL_Cursor *small = cursor_from_image(ctx, "small.png", 0, 0);
    ASSERT_NE(small, SDL_GetDefaultCursor());
    SDL_SetCursor(small);
    EXPECT_EQ(cursor_from_image(ctx, "big.png", 2999, 1500), small) << "the cursor shown stays";
    CursorCacheEntry *entry = cursor_cache_lookup(ctx, "big.png");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->state, CURSOR_DECODING);
    EXPECT_EQ(ctx->cursor_wanted, entry);
    for (int i = 0; i < 60000 && entry->state == CURSOR_DECODING; i++) {
        ctx->frame_count++;
        render_take_loaded(ctx);
        SDL_Delay(1);
    }
    EXPECT_EQ(entry->state, CURSOR_MADE);
    EXPECT_EQ(ctx->cursor_wanted, nullptr) << "set once it landed";
    EXPECT_EQ(SDL_GetCursor(), entry->cursor);
    EXPECT_EQ(cursors_made, 2);
    EXPECT_EQ(cursor_made_of.w, CURSOR_MAX_SIDE);
    EXPECT_EQ(cursor_made_of.h, CURSOR_MAX_SIDE);
    EXPECT_EQ(cursor_made_of.x, 2999 * CURSOR_MAX_SIDE / 3000);
    EXPECT_EQ(cursor_made_of.y, 1500 * CURSOR_MAX_SIDE / 3000);
}

// 8 KB of a JPEG's start (its APP0 segment), then the rest of `bytes` zeros: the decoder searches
// them byte by byte for the next marker.
static std::string jpeg_app0_head()
{
    return forge::SOI + forge::segment(0xE0, "JFIF" + std::string(8187, '\0'));
}

TEST_F(TextureCacheTest, EveryUseOfAHostileFileReadsItWithinItsBoundsAndNamesItOnce)
{
    // A 512 MB JPEG of zeros after its APP0 (8 KB on disk): its header query ran before any
    // budget and read all of it, on the render thread for a sprite (the window froze for the
    // whole run), in calcspritebox on every call (a 64 MB one: 1.5 s a tick), in load_image and
    // for the cursor. That file, and a 4 GB hole, are past the image cap: refused from their size,
    // unread. One of 300 MB is within it: whichever use meets it first reads at most
    // LOAD_HEADER_READ_LIMIT of it; the others, and the same use again, read nothing. Each file is
    // named once.
    ASSERT_TRUE(log_init());
    log_drain();
    put_hole("zeros.jpg", jpeg_app0_head(), (uint64_t)512 << 20);
    put_hole("zeros300.jpg", jpeg_app0_head(), (uint64_t)300 << 20);
    put_hole("huge.png", forge::PNG_SIGNATURE, (uint64_t)4 << 30);
    struct File
    {
        const char *path;
        int64_t most_read;
        std::string named;
    } files[] = {
        { "zeros.jpg", 0,
          "Image 'zeros.jpg' is larger than the 320 MB an image file may be: sprites with this path draw the "
          "placeholder" },
        { "zeros300.jpg", LOAD_HEADER_READ_LIMIT,
          "Image 'zeros300.jpg' can't be decoded: sprites with this path draw the placeholder" },
        { "huge.png", 0,
          "Image 'huge.png' is larger than the 320 MB an image file may be: sprites with this path draw the "
          "placeholder" },
    };
    const char *path = nullptr;
    struct Use
    {
        const char *what;
        std::function<void()> call;
    } uses[] = {
        { "sprite", [&] { EXPECT_EQ(texture_load(ctx, path).texture, ctx->placeholder); } },
        { "calcspritebox",
          [&] {
              int w = 0, h = 0;
              texture_size_get(ctx, path, &w, &h);
              EXPECT_EQ(w, RENDER_PLACEHOLDER_SIZE);
          } },
        { "load_image",
          [&] {
              int w = 0, h = 0;
              EXPECT_EQ(image_loader_load_now(path, 16384, (int64_t)16 << 20, &w, &h), nullptr);
          } },
        { "cursor", [&] { cursor_from_image(ctx, path, 0, 0); } },
    };
    for (const File &f : files) {
        path = f.path;
        for (size_t first = 0; first < std::size(uses); first++) {
            make_context(1280, 720, true, RenderSettings{});
            load_memory_clear();
            bytes_read_here = 0;
            for (int frame = 0; frame < 3; frame++) {
                ctx->frame_count++;
                for (size_t i = 0; i < std::size(uses); i++) {
                    uses[(first + i) % std::size(uses)].call();
                }
            }
            EXPECT_LE(bytes_read_here, f.most_read) << f.path << ", " << uses[first].what << " first";
            std::vector<std::string> warnings = log_texts(log_drain(), LOG_WARN);
            EXPECT_EQ(warnings, std::vector<std::string>{ f.named }) << f.path << ", " << uses[first].what << " first";
        }
    }
    log_shutdown();
}

TEST_F(TextureCacheTest, ManyHostileFilesInOneFrameReadNoMoreInLineThanTheFramesBudget)
{
    // A hundred 64 MB JPEGs of zeros drawn in one frame: each header search is bounded, and the
    // frame reads in line only what its budget takes; the rest are read on the loading queue, and
    // every one is refused and named once.
    ASSERT_TRUE(log_init());
    log_drain();
    std::vector<std::string> paths;
    for (int i = 0; i < 100; i++) {
        paths.push_back("zeros" + std::to_string(i) + ".jpg");
        put_hole(paths.back(), jpeg_app0_head(), (uint64_t)64 << 20);
    }
    bytes_read_here = 0;
    ctx->frame_count++;
    for (const std::string &p : paths) {
        texture_load(ctx, p.c_str());
    }
    EXPECT_LE(bytes_read_here, INLINE_BUDGET_UNITS);
    for (int i = 0; i < 60000; i++) {
        ctx->frame_count++;
        render_take_loaded(ctx);
        int settled = 0;
        for (const std::string &p : paths) {
            settled += texture_load(ctx, p.c_str()).texture == ctx->placeholder;
        }
        if (settled == 100) {
            break;
        }
        SDL_Delay(1);
    }
    std::vector<std::string> warnings = log_texts(log_drain(), LOG_WARN);
    EXPECT_EQ(warnings.size(), 100u);
    for (const std::string &p : paths) {
        EXPECT_EQ(std::count(warnings.begin(), warnings.end(),
                             "Image '" + p + "' can't be decoded: sprites with this path draw the placeholder"),
                  1)
            << p;
    }
    log_shutdown();
}
