// The draw-command executor over SDL's software renderer: hand-built streams, pixels read back.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>

#include "base/file.h"
#include "render/image.h"
#include "render/render_commands.h"
#include "render/render_exec.h"
#include "render/texture_cache.h"
#include "unit/log_capture.h"
#include "unit/render_fixture.h"

using RenderExecTest = RenderTest;

// Colours are packed by the fixture's rgba, the same way screen() reads pixels back, so pixels
// compare as whole words.
static const uint32_t WHITE = rgba(255, 255, 255), RED = rgba(255, 0, 0), GREEN = rgba(0, 255, 0),
                      BLUE = rgba(0, 0, 255), BLACK = rgba(0, 0, 0);

// Each solid's logical rectangle maps to screen rows 720 - (y + h) .. 720 - y. For example, y 0
// with h 100 maps to rows 620..719.
TEST_F(RenderExecTest, SolidsLandOnTheirExactPixelsWithTheBottomLeftOrigin)
{
    // Logical units are screen pixels here (1280 x 720 surface, scale 1); y counts up from the
    // bottom, so a solid at y 0 ends on the last row.
    struct Case
    {
        float x, y, w, h;
        int x0, y0, x1, y1; // expected screen rectangle, exclusive ends
    } cases[] = {
        { 0, 0, 100, 100, 0, 620, 100, 720 },
        { 200, 0, -50, 10, 150, 710, 200, 720 },   // negative width: drawn left of x
        { 300, 100, 20, -30, 300, 620, 320, 650 }, // negative height: drawn below y
        { 1270, 710, 10, 10, 1270, 0, 1280, 10 },  // top-right corner
    };
    for (const Case &c : cases) {
        CommandBuffer *buf = stream();
        origin_bottom_left(buf);
        draw_write_passes(buf, 1, 0);
        screen_pass(buf, WHITE);
        solid(buf, c.x, c.y, c.w, c.h, RED);
        draw_write_end_pass(buf);
        run(buf);
        std::vector<uint32_t> px = screen();
        EXPECT_TRUE(rect_is(px, c.x0, c.y0, c.x1, c.y1, RED)) << "solid at " << c.x << ", " << c.y;
        // The red count must equal the expected rectangle's area, so no pixel outside it was
        // touched.
        EXPECT_EQ(count_of(px, RED), (size_t)(c.x1 - c.x0) * (c.y1 - c.y0)) << "solid at " << c.x << ", " << c.y;
    }
}

// The border is 50 x 40 at logical (10, 10), covering rows 720 - 50 = 670 through 720 - 10 - 1 =
// 709. Only its one-pixel edges take colour. The line runs from x 100 to 140 on row 710 and
// includes both end points, which makes 41 pixels.
TEST_F(RenderExecTest, BorderOutlinesWithoutFillingAndLineJoinsItsEndPoints)
{
    CommandBuffer *buf = stream();
    origin_bottom_left(buf);
    draw_write_passes(buf, 1, 0);
    screen_pass(buf, WHITE);
    draw_write_rect(buf, DRAW_OP_BORDER, 10, 10, 50, 40, 0, 0, 255, 255, 1);
    draw_write_line(buf, 100, 10, 140, 10, 255, 0, 0, 255, 1);
    draw_write_end_pass(buf);
    run(buf);
    std::vector<uint32_t> px = screen();
    // The border covers x 10..59, screen rows 670..709.
    EXPECT_TRUE(rect_is(px, 10, 670, 60, 671, BLUE));
    EXPECT_TRUE(rect_is(px, 10, 709, 60, 710, BLUE));
    EXPECT_TRUE(rect_is(px, 10, 670, 11, 710, BLUE));
    EXPECT_TRUE(rect_is(px, 59, 670, 60, 710, BLUE));
    EXPECT_TRUE(rect_is(px, 11, 671, 59, 709, WHITE)) << "the inside stays as cleared";
    EXPECT_TRUE(rect_is(px, 100, 710, 141, 711, RED));
    EXPECT_EQ(count_of(px, RED), 41u);
}

// A stream without an origin command draws nothing, which shows the origin isn't set by default.
// In the second stream a solid with alpha 0 and a sprite with a = 0 also leave every pixel as
// cleared.
TEST_F(RenderExecTest, AlphaZeroAndUnsetOriginDrawNothing)
{
    CommandBuffer *before = stream();
    draw_write_passes(before, 1, 0);
    screen_pass(before, WHITE);
    solid(before, 0, 0, 100, 100, RED);
    draw_write_end_pass(before);
    run(before);
    EXPECT_EQ(count_of(screen(), WHITE), 1280u * 720u) << "no origin yet: zero-sized";

    put_png("red.png", 1, 1, { RED });
    CommandBuffer *buf = stream();
    origin_bottom_left(buf);
    draw_write_passes(buf, 1, 0);
    screen_pass(buf, WHITE);
    solid(buf, 0, 0, 100, 100, rgba(255, 0, 0, 0));
    DrawSpriteFields f = at(200, 0, 100, 100);
    f.a = 0;
    sprite(buf, "red.png", f);
    draw_write_end_pass(buf);
    run(buf);
    EXPECT_EQ(count_of(screen(), WHITE), 1280u * 720u);
}

// Each blend mode mixes a 10 x 10 solid with a cleared background. Alpha: red at 128 over white
// gives green and blue of 255 * (1 - 128/255) ≈ 127. Add: 100 + 200 on blue clamps to 255. Mod:
// 100 * 255 / 255 keeps 100 and 100 * 0 gives 0. None writes the colour and its alpha as they are.
// An unknown mode, 99, behaves like alpha.
TEST_F(RenderExecTest, BlendModesMixWithTheScreen)
{
    struct Case
    {
        int blend;
        uint32_t drawn, expected;
    } cases[] = {
        { DRAW_BLEND_ALPHA, rgba(255, 0, 0, 128), rgba(255, 127, 127) },
        { DRAW_BLEND_NONE, rgba(255, 0, 0, 128), rgba(255, 0, 0, 128) },
        { DRAW_BLEND_ADD, rgba(0, 0, 200), rgba(100, 100, 255) },
        { DRAW_BLEND_MOD, rgba(255, 0, 255), rgba(100, 0, 100) },
        { 99, rgba(255, 0, 0, 128), rgba(255, 127, 127) }, // unknown: alpha blending
    };
    for (const Case &c : cases) {
        CommandBuffer *buf = stream();
        origin_bottom_left(buf);
        draw_write_passes(buf, 1, 0);
        // Alpha and the unknown mode are checked against white, and the others against grey 100,
        // so that add and mod have something to mix with.
        screen_pass(buf, c.blend == DRAW_BLEND_ALPHA || c.blend == 99 ? WHITE : rgba(100, 100, 100));
        solid(buf, 0, 0, 10, 10, c.drawn, c.blend);
        draw_write_end_pass(buf);
        run(buf);
        // The pixel (5, 715) lies inside the solid, which covers rows 710..719 at the bottom-left.
        uint32_t got = at_px(screen(), 5, 715);
        // Each of the four bytes may differ by 1, to allow for rounding in the renderer's
        // blending.
        for (int shift = 0; shift < 32; shift += 8) {
            EXPECT_NEAR((int)((got >> shift) & 255), (int)((c.expected >> shift) & 255), 1)
                << "blend " << c.blend << " channel " << shift / 8;
        }
    }
}

// A 2 x 2 image: red top-left, green top-right, blue bottom-left, white bottom-right.
static const std::vector<uint32_t> QUAD = { RED, GREEN, BLUE, WHITE };

// The angle turns the sprite counter-clockwise. At 90 degrees the top-right green moves to the
// top-left. A horizontal flip swaps the columns and a vertical flip swaps the rows.
TEST_F(RenderExecTest, SpritesTurnCounterClockwiseAndFlip)
{
    put_png("quad.png", 2, 2, QUAD);
    struct Case
    {
        float angle;
        int flip_h, flip_v;
        uint32_t tl, tr, bl, br;
    } cases[] = {
        { 0, 0, 0, RED, GREEN, BLUE, WHITE },
        { 90, 0, 0, GREEN, WHITE, RED, BLUE },
        { 180, 0, 0, WHITE, BLUE, GREEN, RED },
        { 0, 1, 0, GREEN, RED, WHITE, BLUE },
        { 0, 0, 1, BLUE, WHITE, RED, GREEN },
    };
    for (const Case &c : cases) {
        CommandBuffer *buf = stream();
        origin_bottom_left(buf);
        draw_write_passes(buf, 1, 0);
        screen_pass(buf, BLACK);
        DrawSpriteFields f = at(100, 100, 200, 200); // screen x 100..299, rows 420..619
        f.angle = c.angle;
        f.flip_horizontally = c.flip_h;
        f.flip_vertically = c.flip_v;
        sprite(buf, "quad.png", f);
        draw_write_end_pass(buf);
        run(buf);
        std::vector<uint32_t> px = screen();
        std::string what = "angle " + std::to_string(c.angle) + " flips " + std::to_string(c.flip_h) +
                           std::to_string(c.flip_v);
        // The four sample pixels are the centres of the sprite's four 100 x 100 quarters, one per
        // image pixel.
        EXPECT_EQ(at_px(px, 150, 470), c.tl) << what;
        EXPECT_EQ(at_px(px, 250, 470), c.tr) << what;
        EXPECT_EQ(at_px(px, 150, 570), c.bl) << what;
        EXPECT_EQ(at_px(px, 250, 570), c.br) << what;
    }
}

// While in scope, SDL's allocator refuses every block over the limit and remembers the largest
// asked for; smaller ones go to SDL's own functions.
class SdlLargestAllocation
{
public:
    // The current SDL allocator functions are saved, then replaced by the checking ones. free
    // stays SDL's own, because only sizes are checked.
    explicit SdlLargestAllocation(size_t limit)
    {
        SDL_ClearError();
        SDL_GetMemoryFunctions(&malloc_, &calloc_, &realloc_, &free_);
        limit_ = limit;
        largest_ = 0;
        SDL_SetMemoryFunctions(checked_malloc, checked_calloc, checked_realloc, free_);
    }
    // Restores the functions saved by the constructor, so later tests allocate without limits.
    ~SdlLargestAllocation() { SDL_SetMemoryFunctions(malloc_, calloc_, realloc_, free_); }
    // A copy would restore the saved functions a second time from its own destructor.
    SdlLargestAllocation(const SdlLargestAllocation &) = delete;
    SdlLargestAllocation &operator=(const SdlLargestAllocation &) = delete;
    size_t largest() const { return largest_; }

private:
    // The largest size is recorded even for a refused request, so a test can see the size that was
    // asked for and not only the size that succeeded.
    static bool allowed(size_t size)
    {
        largest_ = std::max(largest_, size);
        return size <= limit_;
    }
    static void *checked_malloc(size_t n) { return allowed(n) ? malloc_(n) : nullptr; }
    static void *checked_calloc(size_t n, size_t size)
    {
        return allowed(n * size) ? calloc_(n, size) : nullptr; // no sizes here come near overflow
    }
    static void *checked_realloc(void *p, size_t n) { return allowed(n) ? realloc_(p, n) : nullptr; }
    // SDL's hooks are plain function pointers with no context argument, so the saved functions and
    // the limits live in static members shared by every instance.
    static inline SDL_malloc_func malloc_;
    static inline SDL_calloc_func calloc_;
    static inline SDL_realloc_func realloc_;
    static inline SDL_free_func free_;
    static inline size_t limit_, largest_;
};

// Each case is a sprite turned or flipped, sized so that a full-size copy would be far larger than
// the limit: 20,000 x 20,000 x 4 bytes is 1.6 billion bytes. With the whole stream run under the
// guard, no single allocation may be asked for above 64 MiB, and the sprite must still cover every
// pixel.
TEST_F(RenderExecTest, AHugeTurnedOrFlippedSpriteCostsWhatShowsOfIt)
{
    // 20,000 pixels a side about the screen's centre: turned or flipped, SDL's software copy
    // would first make a copy of the whole destination, gigabytes.
    put_png("quad.png", 2, 2, QUAD);
    struct Case
    {
        float angle;
        int flip_h, flip_v;
    } cases[] = { { 33, 0, 0 }, { 0, 1, 0 }, { 200, 1, 1 } };
    for (const Case &c : cases) {
        CommandBuffer *buf = stream();
        origin_bottom_left(buf);
        draw_write_passes(buf, 1, 0);
        screen_pass(buf, BLACK);
        DrawSpriteFields f = at(640 - 10000, 360 - 10000, 20000, 20000);
        f.angle = c.angle;
        f.flip_horizontally = c.flip_h;
        f.flip_vertically = c.flip_v;
        sprite(buf, "quad.png", f);
        draw_write_end_pass(buf);
        std::string what = "angle " + std::to_string(c.angle) + " flips " + std::to_string(c.flip_h) +
                           std::to_string(c.flip_v);
        size_t largest;
        {
            // 64u << 20 is 67,108,864 bytes. That is ample for the 1280 x 720 x 4 = 3,686,400-byte
            // surface, but far below the whole sprite.
            SdlLargestAllocation guard(64u << 20);
            run(buf);
            largest = guard.largest();
        }
        // The check is on the largest size requested, so a large request that was refused and then
        // retried smaller still fails the test.
        EXPECT_LE(largest, 64u << 20) << what;
        EXPECT_EQ(count_of(screen(), BLACK), 0u) << what << ": the sprite covers the whole screen";
    }
}

// Each screen row of a 1 x h sprite drawn at 1:1 shows one texture row. Tile y counts down from
// the top: tile_y 10 starts at row 10. Source y counts up from the bottom: source_y 10 with
// source_h 20 covers rows 64 - 30 = 34 to 53.
TEST_F(RenderExecTest, TileCountsFromTheTopAndSourceFromTheBottom)
{
    // 1 x 64 image whose row i has red i.
    std::vector<uint32_t> rows;
    for (uint32_t i = 0; i < 64; i++) {
        rows.push_back(rgba(i, 0, 0));
    }
    put_png("rows.png", 1, 64, rows);
    struct Case
    {
        const char *what;
        float tile_y, tile_h, source_y, source_h, h;
        uint32_t first_row; // texture row at the sprite's top
    } cases[] = {
        { "source_y 10, source_h 20", 0, -1, 10, 20, 20, 34 },
        { "tile_y 10, tile_h 20", 10, 20, 0, -1, 20, 10 },
        { "no rectangle: the whole texture", 0, -1, 0, -1, 64, 0 },
    };
    for (const Case &c : cases) {
        CommandBuffer *buf = stream();
        origin_bottom_left(buf);
        draw_write_passes(buf, 1, 0);
        screen_pass(buf, WHITE);
        DrawSpriteFields f = at(0, 0, 1, c.h); // 1:1, so screen row 720 - h + k shows texture row first + k
        // Tile fields are set only when a case uses a tile, so the other cases keep what at()
        // gives them.
        if (c.tile_y != 0 || c.tile_h != -1) {
            f.tile_y = c.tile_y;
            f.tile_h = c.tile_h;
            f.tile_w = 1;
        }
        f.source_y = c.source_y;
        f.source_h = c.source_h;
        // A source width is given only together with a source rectangle. With source_h -1 the
        // sprite uses no source rectangle.
        if (c.source_h != -1) {
            f.source_w = 1;
        }
        sprite(buf, "rows.png", f);
        draw_write_end_pass(buf);
        run(buf);
        std::vector<uint32_t> px = screen();
        int top = 720 - (int)c.h;
        for (int k = 0; k < (int)c.h; k++) {
            // ASSERT stops at the first wrong row, so a wrong offset reports one row and not
            // dozens.
            ASSERT_EQ(at_px(px, 0, top + k), rgba(c.first_row + k, 0, 0)) << c.what << ", row " << k;
        }
        // The row just above the sprite stays white, which shows the sprite is exactly h rows
        // tall.
        EXPECT_EQ(at_px(px, 0, top - 1), WHITE) << c.what;
    }
}

// The corners (10, 10), (110, 10) and (10, 110) make a right triangle with its right angle at
// screen (10, 710). The point (100, 620) is at logical (100, 100), past the long side where x + y
// = 120. A triangle that is half of a 100 x 100 square is about 5,000 pixels, so the checks allow
// 4,500 to 5,500.
TEST_F(RenderExecTest, TrianglesTakeTheirTexturePointsFromTheBottomOfTheImage)
{
    // A 1 x 2 image, green above blue: texture points count up from the bottom row, like sprites.
    put_png("halves.png", 1, 2, { GREEN, BLUE });
    CommandBuffer *buf = stream();
    origin_bottom_left(buf);
    draw_write_passes(buf, 1, 0);
    screen_pass(buf, WHITE);
    const float corners[6] = { 10, 10, 110, 10, 10, 110 };
    const float points[6] = { 0, 0, 1, 0, 0, 1 }; // the lower half of the image only
    // The 10 after the path is its length, the number of characters in "halves.png".
    draw_write_triangle(buf, corners, 255, 255, 255, 255, "halves.png", 10, points, DRAW_BLEND_ALPHA, 100);
    draw_write_end_pass(buf);
    run(buf);
    std::vector<uint32_t> px = screen();
    EXPECT_EQ(at_px(px, 20, 700), BLUE) << "inside, near the right-angle corner";
    EXPECT_EQ(at_px(px, 100, 620), WHITE) << "beyond the long side";
    EXPECT_EQ(count_of(px, GREEN), 0u);
    size_t blue = count_of(px, BLUE);
    EXPECT_GT(blue, 4500u) << "about half of a 100 x 100 square";
    EXPECT_LT(blue, 5500u);
}

TEST_F(RenderExecTest, ShapesFarOutsideTheTargetOrTexturePointsOutsideTheImageDrawOnlyWhatShows)
{
    // The context keeps the origin from one stream to the next, as a game's frames do: the
    // first stream of each case sets it, the second draws. SDL's software renderer computes
    // in 32-bit integers, and read outside its surfaces on these before they were cut.
    put_png("halves.png", 1, 2, { GREEN, BLUE });
    struct Case
    {
        const char *what;
        float origin_x, origin_y;
        int32_t y_direction;
        float corners[6], points[6];
        int x, y;          // a pixel from the top-left
        uint32_t expected; // its colour afterwards
    } cases[] = {
        { "corners past any target, texture points not numbers (the centred origin)", 640, 360, -1,
          { -5.9e29f, -5.9e29f, -5.9e29f, 0, 0, 0 }, { NAN, NAN, 0, 0, 0, 0 }, 20, 20, WHITE },
        { "texture points far outside the image", 0, 720, -1, { 10, 10, 110, 10, 10, 110 }, { 0, 0, 1e6f, 0, 0, 1 },
          20, 700, BLUE },
        { "a triangle far larger than the screen", 0, 720, -1, { -1e7f, -1e7f, 1e7f, 0, 0, 1e7f }, { 0, 0, 1, 0, 0, 1 },
          640, 360, BLUE },
        { "an origin past the largest integer", 3e9f, -3e9f, 2000000000, { 10, 10, 110, 10, 10, 110 },
          { 0, 0, 1, 0, 0, 1 }, 640, 360, WHITE },
    };
    for (const Case &c : cases) {
        CommandBuffer *first = stream();
        // The origin stream runs first and on its own. The drawing stream below has no origin
        // command and relies on the origin the context kept.
        draw_write_set_origin(first, c.origin_x, c.origin_y, c.y_direction);
        run(first);
        CommandBuffer *buf = stream();
        draw_write_passes(buf, 1, 0);
        screen_pass(buf, WHITE);
        draw_write_triangle(buf, c.corners, 255, 255, 255, 255, "halves.png", 10, c.points, DRAW_BLEND_ALPHA, 100);
        // Every case also draws a solid, a border and a line whose coordinates lie beyond the
        // 32-bit integer range, so their clipping runs under each origin as well.
        solid(buf, 0, 0, 2e9f, 10, RED);
        draw_write_rect(buf, DRAW_OP_BORDER, -1e9f, -1e9f, 3e9f, 2e9f, 255, 0, 0, 255, 1);
        draw_write_line(buf, -3e9f, 5, 3e9f, 5, 255, 0, 0, 255, 1);
        draw_write_end_pass(buf);
        run(buf);
        // The pixel is checked from the top-left of the screen: white where the case must draw
        // nothing there, blue where the triangle must still show.
        EXPECT_EQ(at_px(screen(), c.x, c.y), c.expected) << c.what;
    }
}

TEST_F(RenderExecTest, MissingImageDrawsThePlaceholderAndIsLoadedOnceItExists)
{
    CommandBuffer *buf = stream();
    origin_bottom_left(buf);
    draw_write_passes(buf, 1, 0);
    screen_pass(buf, WHITE);
    sprite(buf, "later.png", at(0, 464, 256, 256)); // screen rows 0..255
    draw_write_end_pass(buf);
    run(buf);
    std::vector<uint32_t> px = screen();
    std::vector<uint32_t> expected(256 * 256);
    // render_fill_placeholder fills a 256 x 256 buffer. The sprite is 256 x 256 at 1:1, with 464 +
    // 256 = 720, so its rows are screen rows 0..255, and each pixel must match the buffer.
    render_fill_placeholder(expected.data());
    for (int y = 0; y < 256; y++) {
        for (int x = 0; x < 256; x++) {
            ASSERT_EQ(at_px(px, x, y), expected[(size_t)y * 256 + x]) << x << ", " << y;
        }
    }
    // Its pattern: a red frame, then squares of 16 starting at column 1, black first on row 1.
    EXPECT_EQ(expected[0], RED);
    EXPECT_EQ(expected[256 + 1], WHITE);
    EXPECT_EQ(expected[256 + 16], WHITE);
    EXPECT_EQ(expected[256 + 17], BLACK);
    EXPECT_EQ(expected[16 * 256 + 1], BLACK);
    EXPECT_EQ(expected[16 * 256 + 17], WHITE);
    EXPECT_EQ(expected[255 * 256 + 100], RED);
    EXPECT_EQ(expected[100 * 256 + 255], RED);

    put_png("later.png", 1, 1, { GREEN });
    // The test clock is moved forward by the recheck interval, so the next run looks for the
    // missing path again and finds the new file.
    memory_clock_advance(LOAD_MEMORY_RECHECK_MS); // when a missing path is looked for again
    run(buf);
    // The new 1 x 1 green image is stretched over all 256 x 256 = 65,536 pixels.
    EXPECT_EQ(count_of(screen(), GREEN), 256u * 256u);
}

// The first pass clears a 100 x 50 target named "rt" to blue and draws red on its left half. The
// screen pass then draws that target as a sprite by its name.
TEST_F(RenderExecTest, RenderTargetIsDrawnOntoTheScreenByName)
{
    CommandBuffer *buf = stream();
    origin_bottom_left(buf);
    draw_write_passes(buf, 2, 0);
    target_pass(buf, "rt", 100, 50, BLUE);
    solid(buf, 0, 0, 50, 50, RED); // y counts up from the target's bottom
    draw_write_end_pass(buf);
    screen_pass(buf, WHITE);
    sprite(buf, "rt", at(0, 0, 100, 50));
    draw_write_end_pass(buf);
    run(buf);
    std::vector<uint32_t> px = screen();
    // The 50-high sprite at the bottom-left covers rows 670..719, with red in columns 0..49 and
    // blue in columns 50..99.
    EXPECT_TRUE(rect_is(px, 0, 670, 50, 720, RED));
    EXPECT_TRUE(rect_is(px, 50, 670, 100, 720, BLUE));
    EXPECT_EQ(at_px(px, 0, 669), WHITE);
    TextureCacheEntry *entry = texture_cache_find(ctx, "rt");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->is_render_target, 1);
}

// The window's context makes the runtime's :pixel target before the first tick: the pass that
// later fills it draws into that texture, and sprites read what the pass drew.
TEST_F(RenderExecTest, APreparedRenderTargetIsTheOneItsPassDrawsInto)
{
    // The target is made before any stream runs. The check at 626 shows that the later pass drew
    // into this same texture instead of making another.
    render_target_prepare(ctx, "rt", 100, 50);
    TextureCacheEntry *entry = texture_cache_find(ctx, "rt");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->is_render_target, 1);
    SDL_Texture *prepared = entry->texture;
    ASSERT_NE(prepared, nullptr);

    CommandBuffer *buf = stream();
    origin_bottom_left(buf);
    draw_write_passes(buf, 2, 0);
    target_pass(buf, "rt", 100, 50, BLUE);
    solid(buf, 0, 0, 50, 50, RED);
    draw_write_end_pass(buf);
    screen_pass(buf, WHITE);
    sprite(buf, "rt", at(0, 0, 100, 50));
    draw_write_end_pass(buf);
    run(buf);
    EXPECT_EQ(entry->texture, prepared);
    std::vector<uint32_t> px = screen();
    EXPECT_TRUE(rect_is(px, 0, 670, 50, 720, RED));
    EXPECT_TRUE(rect_is(px, 50, 670, 100, 720, BLUE));

    // A width one past the maximum texture size leaves either no entry or an entry with no
    // texture.
    render_target_prepare(ctx, "too_big", ctx->max_texture_size + 1, 1);
    TextureCacheEntry *big = texture_cache_find(ctx, "too_big");
    EXPECT_TRUE(!big || !big->texture) << "too large: nothing made, nothing drawn";
}

TEST_F(RenderExecTest, RenderTargetTextureFollowsTheRenderScale)
{
    CommandBuffer *buf = stream();
    origin_bottom_left(buf);
    draw_write_passes(buf, 1, 0);
    target_pass(buf, "scaled", 100, 50, BLUE);
    draw_write_end_pass(buf);

    // render_scale is set directly on the context, and the target's texture is sized from it when
    // the pass runs: 100 x 50 logical at scale 2 is 200 x 100.
    ctx->render_scale = 2.0f;
    run(buf);
    TextureCacheEntry *entry = texture_cache_find(ctx, "scaled");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->width, 200);
    EXPECT_EQ(entry->height, 100);
    SDL_Texture *first = entry->texture;
    // Running again at the same size keeps the same texture, so it is made again only when its
    // pixel size changes.
    run(buf);
    EXPECT_EQ(entry->texture, first) << "same size: kept";
    ctx->render_scale = 1.0f;
    run(buf);
    EXPECT_EQ(entry->width, 100);
    EXPECT_EQ(entry->height, 50);
}

// A target wider than the maximum texture size has its pass skipped, red solid included. The
// screen pass after it still draws its 10 x 10 green, which is 100 pixels.
TEST_F(RenderExecTest, OversizedRenderTargetSkipsItsPassOnly)
{
    CommandBuffer *buf = stream();
    origin_bottom_left(buf);
    draw_write_passes(buf, 2, 0);
    target_pass(buf, "huge", ctx->max_texture_size + 1, 10, BLUE);
    solid(buf, 0, 0, 10, 10, RED);
    draw_write_end_pass(buf);
    screen_pass(buf, WHITE);
    solid(buf, 0, 0, 10, 10, GREEN);
    draw_write_end_pass(buf);
    run(buf);
    TextureCacheEntry *entry = texture_cache_find(ctx, "huge");
    EXPECT_TRUE(!entry || !entry->texture);
    std::vector<uint32_t> px = screen();
    EXPECT_EQ(count_of(px, GREEN), 100u);
    EXPECT_EQ(count_of(px, RED), 0u);
}

// The origin (640, 360) with direction -1 puts logical (0, 0) at the screen centre, with y
// counting up. The green solid then covers columns 640..649 and rows 350..359. The sprite at
// (-300, -300) sized 100 x 100 covers columns 340..439 and rows 360 + 200 = 560 to 659.
TEST_F(RenderExecTest, CentreOriginHoldsForTheScreenAcrossTargetPasses)
{
    // The centre mode's origin; a target of height 100 is drawn first, then the screen.
    CommandBuffer *first = stream();
    draw_write_set_origin(first, 640.0f, 360.0f, -1);
    draw_write_passes(first, 2, 0);
    target_pass(first, "t", 100, 100, BLUE);
    solid(first, 0, 0, 10, 10, RED); // the target's bottom-left corner
    draw_write_end_pass(first);
    screen_pass(first, WHITE);
    solid(first, 0, 0, 10, 10, GREEN); // just above and right of the centre
    sprite(first, "t", at(-300, -300, 100, 100));
    draw_write_end_pass(first);
    run(first);
    std::vector<uint32_t> px = screen();
    EXPECT_TRUE(rect_is(px, 640, 350, 650, 360, GREEN));
    // The target sits at x 340..439, rows 560..659; its red corner at its bottom-left.
    EXPECT_TRUE(rect_is(px, 340, 650, 350, 660, RED));
    // (350, 650) is the target pixel just right of the 10 x 10 red corner, so it shows the blue
    // clear.
    EXPECT_EQ(at_px(px, 350, 650), BLUE);

    // A later frame without an origin command still draws around the centre.
    CommandBuffer *second = stream();
    draw_write_passes(second, 1, 0);
    screen_pass(second, WHITE);
    solid(second, 0, 0, 10, 10, GREEN);
    draw_write_end_pass(second);
    run(second);
    px = screen();
    EXPECT_TRUE(rect_is(px, 640, 350, 650, 360, GREEN));
    EXPECT_EQ(count_of(px, GREEN), 100u);
}

// Each case writes a stream after the origin command and counts the green that reaches the screen.
// That shows where the reader stops and what it still ran before stopping.
TEST_F(RenderExecTest, ReaderStopsWhereTheStreamSaysSo)
{
    struct Case
    {
        const char *what;
        void (*build)(CommandBuffer *);
        size_t green; // green pixels drawn
    } cases[] = {
        { "header only", [](CommandBuffer *) {}, 0 },
        { "a solid at the top level ends the stream",
          [](CommandBuffer *b) {
              solid(b, 0, 0, 10, 10, GREEN);
              draw_write_passes(b, 1, 0);
              screen_pass(b, WHITE);
              solid(b, 0, 0, 10, 10, GREEN);
              draw_write_end_pass(b);
          },
          0 },
        { "an opcode above the table ends the stream",
          [](CommandBuffer *b) {
              // The raw int 20 is read as an opcode that isn't in the table.
              cmdbuf_write_int(b, 20);
              draw_write_passes(b, 1, 0);
              screen_pass(b, WHITE);
              solid(b, 0, 0, 10, 10, GREEN);
              draw_write_end_pass(b);
          },
          0 },
        { "zero passes go on at the top level",
          [](CommandBuffer *b) {
              draw_write_passes(b, 0, 0);
              draw_write_passes(b, 1, 0);
              screen_pass(b, WHITE);
              solid(b, 0, 0, 10, 10, GREEN);
              draw_write_end_pass(b);
          },
          100 },
        { "a top-level word inside a pass ends the stream: its operand 1 never starts a solid",
          [](CommandBuffer *b) {
              draw_write_passes(b, 1, 0);
              screen_pass(b, WHITE);
              draw_write_int_command(b, DRAW_OP_SHOW_CURSOR, 1);
              cmdbuf_write_float(b, 0);  // the solid that the 1 began: x
              cmdbuf_write_float(b, 0);  // y
              cmdbuf_write_float(b, 0);  // z
              cmdbuf_write_float(b, 5);  // w
              cmdbuf_write_float(b, 4);  // h
              cmdbuf_write_int(b, 0);    // r
              cmdbuf_write_int(b, 255);  // g
              cmdbuf_write_int(b, 0);    // b
              cmdbuf_write_int(b, 255);  // a
              cmdbuf_write_int(b, 1);    // blend
              draw_write_end_pass(b);
          },
          0 },
        { "a pass without its end draws what it has",
          [](CommandBuffer *b) {
              draw_write_passes(b, 1, 0);
              screen_pass(b, WHITE);
              solid(b, 0, 0, 10, 10, GREEN);
          },
          100 },
        { "an operand cut off at the end reads as zero and the command still runs",
          [](CommandBuffer *b) {
              draw_write_passes(b, 1, 0);
              screen_pass(b, WHITE);
              solid(b, 0, 0, 10, 10, GREEN);
              b->len -= 4; // blend missing: 0, no blending
          },
          100 },
    };
    for (const Case &c : cases) {
        // The screen is cleared to black by hand because some cases stop before any screen pass
        // clears it. Without this, green left from the case before would be counted.
        SDL_SetRenderDrawColor(ctx->renderer, 0, 0, 0, 255);
        SDL_RenderClear(ctx->renderer);
        CommandBuffer *buf = stream();
        origin_bottom_left(buf);
        c.build(buf);
        run(buf);
        EXPECT_EQ(count_of(screen(), GREEN), c.green) << c.what;
        // The origin command comes before every case's own words, so it has run however early the
        // stream stops.
        EXPECT_TRUE(ctx->origin_set) << c.what;
    }
}

TEST_F(RenderExecTest, PixelArrayBecomesANamedTexture)
{
    CommandBuffer *buf = stream();
    origin_bottom_left(buf);
    const uint32_t pixels[4] = { RED, GREEN, BLUE, WHITE };
    // The 2 after the name is its length, followed by the 2 x 2 size and the four pixels in row
    // order.
    draw_write_pixel_array(buf, "pa", 2, 2, 2, pixels);
    draw_write_passes(buf, 1, 0);
    screen_pass(buf, BLACK);
    sprite(buf, "pa", at(0, 0, 2, 2));
    draw_write_end_pass(buf);
    run(buf);
    std::vector<uint32_t> px = screen();
    // The first array row lands on the sprite's top row, 718, and the second on row 719.
    EXPECT_EQ(at_px(px, 0, 718), RED);
    EXPECT_EQ(at_px(px, 1, 718), GREEN);
    EXPECT_EQ(at_px(px, 0, 719), BLUE);
    EXPECT_EQ(at_px(px, 1, 719), WHITE);

    // Drawn again with one-shot commands left out, the upload doesn't happen again.
    TextureCacheEntry *entry = texture_cache_find(ctx, "pa");
    ASSERT_NE(entry, nullptr);
    // The cached texture is cleared. If the run below had uploaded the pixels again, the entry
    // would have a texture again.
    texture_cache_set(ctx, entry, nullptr, 0);
    run(buf, 0, 1);
    EXPECT_EQ(entry->texture, nullptr);

    // Too large: refused without allocating; the pixels are skipped and the stream goes on.
    CommandBuffer *big = stream();
    // The header declares a width one past the maximum and a height of 1. That many pixels are
    // then written, so the reader can skip exactly past them and reach the screen pass.
    draw_write_pixel_array_header(big, "big", 2, ctx->max_texture_size + 1, 1);
    for (int i = 0; i <= ctx->max_texture_size; i++) {
        cmdbuf_write_int(big, (int32_t)RED);
    }
    draw_write_passes(big, 1, 0);
    screen_pass(big, GREEN);
    draw_write_end_pass(big);
    run(big);
    EXPECT_EQ(texture_cache_find(ctx, "big"), nullptr);
    EXPECT_EQ(count_of(screen(), GREEN), 1280u * 720u);

    // Pixels that run past the end stop the stream without reading beyond it.
    CommandBuffer *cut = stream();
    // The header declares 100 x 100 pixels under the name "cut", but only one pixel follows. The
    // reader marks the buffer as failed and caches nothing.
    draw_write_pixel_array_header(cut, "cut", 3, 100, 100);
    cmdbuf_write_int(cut, (int32_t)RED);
    run(cut);
    EXPECT_TRUE(cut->failed);
    EXPECT_EQ(texture_cache_find(ctx, "cut"), nullptr);
}

TEST_F(RenderExecTest, UnloadDestroysTheTextureAndKeepsTheEntry)
{
    put_png("u.png", 1, 1, { RED });
    // texture_load creates the cache entry and its texture before the stream runs.
    TextureRef ref = texture_load(ctx, "u.png");
    ASSERT_NE(ref.entry, nullptr);
    CommandBuffer *buf = stream();
    draw_write_text_command(buf, DRAW_OP_UNLOAD_TEXTURE, "u.png", 5);
    run(buf, 0, 1);
    EXPECT_NE(ref.entry->texture, nullptr) << "one-shot commands left out";
    run(buf);
    EXPECT_EQ(ref.entry->texture, nullptr);
    // Unloading frees the texture but keeps the entry at the same address, so a TextureRef taken
    // earlier stays usable.
    EXPECT_EQ(texture_cache_find(ctx, "u.png"), ref.entry);
    EXPECT_NE(texture_load(ctx, "u.png").entry, nullptr) << "loaded again on the next use";
}

// Two sprites with a 10-wide tile on a 1-pixel-wide image, drawn over two runs, produce one
// boundary warning. The missing image is named once. Sixty-two invalid mouse grab commands over
// the two full runs produce exactly 30 errors.
TEST_F(RenderExecTest, WarningsAreLoggedOncePerTextureAndBadMouseGrabsAtMostThirtyTimes)
{
    ASSERT_TRUE(log_init());
    log_drain();
    put_png("b.png", 1, 1, { RED });
    CommandBuffer *buf = stream();
    origin_bottom_left(buf);
    draw_write_passes(buf, 1, 0);
    screen_pass(buf, WHITE);
    DrawSpriteFields past = at(0, 0, 10, 10);
    past.tile_w = 10; // the image is 1 pixel wide
    past.tile_h = 1;
    sprite(buf, "b.png", past);
    sprite(buf, "b.png", past);
    sprite(buf, "missing.png", past); // the placeholder never warns of its boundaries; the path is named once
    draw_write_end_pass(buf);
    // The mouse grab commands follow the pass and are one-shot, so the first run, which leaves
    // one-shot commands out, reports none of them.
    for (int i = 0; i < 31; i++) {
        draw_write_int_command(buf, DRAW_OP_MOUSE_GRAB, 3);
    }
    run(buf, 0, 1); // left out with the one-shot commands
    run(buf);
    run(buf);
    std::vector<CapturedLog> logs = log_drain();
    // The warnings are compared as the exact logged text, formatting included.
    EXPECT_EQ(log_texts(logs, LOG_WARN),
              (std::vector<std::string>{ "* WARNING: You are rendering passed the boundaries of the =b.png=.\nThis "
                                        "will cause stretching of the sprite.\n=b.png='s ~w~ and ~h~ are: ~w: 1, "
                                        "h: 1~.\nThe ~rect~ you requested was: ~x: 0.000000, y: 0.000000, w: "
                                        "10.000000, h: 1.000000]~.",
                                        "Image 'missing.png' not found: sprites with this path draw the placeholder" }));
    std::vector<std::string> errors = log_texts(logs, LOG_ERROR);
    EXPECT_EQ(std::count(errors.begin(), errors.end(), "App tried to set an invalid mouse grab value of 3, ignoring"),
              30);
    log_shutdown();
}

// Gives each test a frame helper for a fixed frame with one screenshot command, and a PNG loader,
// with screenshots written into the test's own directory.
class ScreenshotTest : public RenderTest
{
protected:
    // The screenshot directory is set to the test's directory, so relative paths are written there
    // and checked against it.
    void SetUp() override
    {
        RenderTest::SetUp();
        render_set_screenshot_dir(dir.c_str());
    }

    // A frame: white screen with a red 10 x 10 solid at the bottom-left, then one screenshot.
    CommandBuffer *frame(const char *path, float x, float y, float w, float h, uint32_t key, int key_alpha,
                         int tolerance = 0)
    {
        CommandBuffer *buf = stream();
        origin_bottom_left(buf);
        // The second count is the screenshot flag. Without it, the screenshot command writes
        // nothing, as the check at 1030 shows.
        draw_write_passes(buf, 1, 1);
        screen_pass(buf, WHITE);
        solid(buf, 0, 0, 10, 10, RED);
        draw_write_end_pass(buf);
        // The packed key is split byte by byte into the command's three colour values, with the
        // key alpha passed separately.
        draw_write_screenshot(buf, path, (uint32_t)strlen(path), x, y, w, h, tolerance, key & 255, (key >> 8) & 255,
                              (key >> 16) & 255, key_alpha);
        return buf;
    }

    struct PngPixels
    {
        unsigned w = 0, h = 0;
        std::vector<uint32_t> px;
    };

    // The PNG is decoded as 8-bit RGBA, the same packing as the screen pixels. If decoding fails,
    // the result stays empty with a size of 0 x 0.
    PngPixels load(const std::string &name)
    {
        PngPixels out;
        unsigned char *data = nullptr;
        if (lodepng_decode32_file(&data, &out.w, &out.h, (dir / name).c_str()) == 0) {
            out.px.assign((uint32_t *)data, (uint32_t *)data + (size_t)out.w * out.h);
        }
        free(data);
        return out;
    }
};

// The 20 x 10 rectangle at the bottom-left takes the 10 red columns of the solid and 10 white
// ones. The white ones match the key and become white with alpha 0.
TEST_F(ScreenshotTest, WritesTheRectangleWithTheKeyColourTransparent)
{
    run(frame("shots/day 1/a.png", 0, 0, 20, 10, WHITE, 0));
    auto png = load("shots/day 1/a.png");
    ASSERT_EQ(png.w, 20u);
    ASSERT_EQ(png.h, 10u);
    for (unsigned x = 0; x < 20; x++) {
        EXPECT_EQ(png.px[x], x < 10 ? RED : rgba(255, 255, 255, 0)) << "column " << x;
    }
    EXPECT_EQ(count_of(screen(), RED), 100u) << "the screen pass is drawn as well";

    // The writer's default key, black with alpha 0, makes exactly the black pixels transparent.
    CommandBuffer *buf = stream();
    origin_bottom_left(buf);
    draw_write_passes(buf, 1, 1);
    screen_pass(buf, BLACK);
    solid(buf, 0, 0, 2, 1, rgba(1, 0, 0));
    draw_write_end_pass(buf);
    // "b.png" is 5 characters. The key is all zeros with no tolerance, so only exact black becomes
    // transparent, and the nearly black (1, 0, 0) stays opaque.
    draw_write_screenshot(buf, "b.png", 5, 0, 0, 4, 1, 0, 0, 0, 0, 0);
    run(buf);
    auto b = load("b.png");
    ASSERT_EQ(b.px.size(), 4u);
    EXPECT_EQ(b.px[0], rgba(1, 0, 0));
    EXPECT_EQ(b.px[3], rgba(0, 0, 0, 0));
}

// Red (255, 0, 0) lies within 10 of the key (250, 10, 10) on each channel, so it keeps its colour
// but takes the key alpha 7. White is far from the key and stays opaque.
TEST_F(ScreenshotTest, ToleranceWidensTheKey)
{
    run(frame("t.png", 0, 0, 20, 10, rgba(250, 10, 10), 7, 10));
    auto png = load("t.png");
    ASSERT_EQ(png.px.size(), 200u);
    EXPECT_EQ(png.px[0], rgba(255, 0, 0, 7)) << "red lies within 10 of the key";
    EXPECT_EQ(png.px[15], WHITE);
}

// A 100 x 100 rectangle from (1270, 710) keeps only the 10 x 10 inside the screen. A rectangle
// wholly off screen writes no file.
TEST_F(ScreenshotTest, RectangleIsClippedToTheScreen)
{
    run(frame("edge.png", 1270, 710, 100, 100, BLACK, 255));
    auto png = load("edge.png");
    EXPECT_EQ(png.w, 10u);
    EXPECT_EQ(png.h, 10u);
    run(frame("outside.png", 2000, 0, 10, 10, BLACK, 255));
    EXPECT_FALSE(std::filesystem::exists(dir / "outside.png"));
}

TEST_F(ScreenshotTest, PathsLeavingTheDirectoryAreRefused)
{
    // The file would sit beside the test directory. It is tried both as "../" from inside the
    // directory and as an absolute path.
    std::filesystem::path outside = dir.parent_path() / (dir.filename().string() + "-escape.png");
    std::string up = "../" + outside.filename().string();
    run(frame(up.c_str(), 0, 0, 10, 10, BLACK, 255));
    run(frame(outside.c_str(), 0, 0, 10, 10, BLACK, 255));
    EXPECT_FALSE(std::filesystem::exists(outside));
    // The file is removed in case either write got through, so no file is left behind for other
    // runs.
    std::filesystem::remove(outside);

    struct Case
    {
        const char *path;
        bool ok;
    } cases[] = {
        { "a.png", true },        { "shots/a.png", true }, { "..a.png", true },  { "a../b.png", true },
        { "../a.png", false },    { "x/../../a.png", false }, { "/tmp/a.png", false }, { "x/..", false },
        { "..\\a.png", false },   { "", false },
    };
    for (const Case &c : cases) {
        EXPECT_EQ(file_path_confined(c.path), c.ok) << c.path;
    }
    EXPECT_FALSE(file_path_confined(nullptr));
}

// The red sprite drawn from the target shows in both the PNG and the screen. Its columns 0..4 are
// dark red and 5..9 are black, and column 10 is the white clear.
TEST_F(ScreenshotTest, LastPassGoesIntoTheShotAndToItsOwnTarget)
{
    // A render target first, then the screen pass, which is drawn into the screenshot texture
    // and then to the screen.
    CommandBuffer *buf = stream();
    origin_bottom_left(buf);
    draw_write_passes(buf, 2, 1);
    target_pass(buf, "inner", 10, 10, BLACK);
    solid(buf, 0, 0, 5, 10, rgba(40, 0, 0));
    draw_write_end_pass(buf);
    screen_pass(buf, WHITE);
    sprite(buf, "inner", at(0, 0, 10, 10));
    draw_write_end_pass(buf);
    draw_write_screenshot(buf, "two.png", 7, 0, 0, 10, 10, 0, 0, 0, 0, 255);
    run(buf);
    auto png = load("two.png");
    ASSERT_EQ(png.px.size(), 100u);
    EXPECT_EQ(png.px[0], rgba(40, 0, 0));
    EXPECT_EQ(png.px[9], BLACK);
    std::vector<uint32_t> px = screen();
    EXPECT_EQ(at_px(px, 0, 719), rgba(40, 0, 0));
    EXPECT_EQ(at_px(px, 9, 719), BLACK);
    EXPECT_EQ(at_px(px, 10, 719), WHITE);

    // A frame without the screenshot flag writes no file, even with a screenshot command.
    CommandBuffer *plain = stream();
    draw_write_passes(plain, 1, 0);
    screen_pass(plain, WHITE);
    draw_write_end_pass(plain);
    draw_write_screenshot(plain, "none.png", 8, 0, 0, 10, 10, 0, 0, 0, 0, 255);
    run(plain);
    EXPECT_FALSE(std::filesystem::exists(dir / "none.png"));
}

// With the centred origin, the 20 x 20 shot from (-10, -10) holds the 10 x 10 red solid from (-5,
// -5) at its centre, which is exactly 100 red pixels.
TEST_F(ScreenshotTest, CentreOriginAppliesInsideTheScreenshot)
{
    CommandBuffer *buf = stream();
    draw_write_set_origin(buf, 640.0f, 360.0f, -1);
    draw_write_passes(buf, 1, 1);
    screen_pass(buf, WHITE);
    solid(buf, -5, -5, 10, 10, RED);
    draw_write_end_pass(buf);
    draw_write_screenshot(buf, "c.png", 5, -10, -10, 20, 20, 0, 0, 0, 0, 255);
    run(buf);
    auto png = load("c.png");
    ASSERT_EQ(png.px.size(), 400u);
    EXPECT_EQ(png.px[10 * 20 + 10], RED);
    EXPECT_EQ(png.px[0], WHITE);
    EXPECT_EQ(std::count(png.px.begin(), png.px.end(), RED), 100);
}

// At scale 2 a 20 x 10 logical shot is 40 x 20 pixels, and the 10-wide red solid fills columns
// 0..19. The screenshot size is the 2560 x 1440 output, not the canvas.
TEST_F(ScreenshotTest, HdScreenshotsAreInOutputPixels)
{
    make_context(2560, 1440, true, RenderSettings{ 1, 0, 0, 0 });
    run(frame("hd.png", 0, 0, 20, 10, BLACK, 255));
    auto png = load("hd.png");
    ASSERT_EQ(png.w, 40u);
    ASSERT_EQ(png.h, 20u);
    EXPECT_EQ(png.px[0], RED);
    EXPECT_EQ(png.px[19], RED);
    EXPECT_EQ(png.px[20], WHITE);
    EXPECT_EQ(ctx->screenshot_width, 2560);
    EXPECT_EQ(ctx->screenshot_height, 1440);
}
