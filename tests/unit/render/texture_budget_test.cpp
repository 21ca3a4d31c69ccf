// The textures of image files share one budget: the least recently drawn go first, never one
// drawn in this frame or the one before; past it, the images drawn in each frame are kept on a
// loan, and render targets are neither counted nor freed.
#include <algorithm>
#include <map>

#include "render/texture_cache.h"
#include "unit/log_capture.h"
#include "unit/render_fixture.h"

using TextureBudgetTest = RenderTest;

// Textures of image files share one budget: a new one first frees the least recently drawn,
// never one drawn in the same frame, and render targets are neither counted nor freed.
TEST_F(TextureBudgetTest, ImageTexturesShareABudgetAndTheLeastRecentlyDrawnGoFirst)
{
    ASSERT_TRUE(log_init());
    log_drain();
    for (const char *name : { "a.png", "b.png", "c.png", "d.png" }) {
        put_png(name, 10, 10, std::vector<uint32_t>(100, rgba(1, 2, 3))); // 400 bytes as a texture
    }
    CommandBuffer *buf = stream();
    draw_write_passes(buf, 1, 0);
    target_pass(buf, "rt", 30, 20, rgba(0, 0, 0));
    draw_write_end_pass(buf);
    run(buf);
    ctx->texture_budget_bytes = 3 * 400;
    auto frame = [&](std::vector<const char *> paths) {
        ctx->frame_count++;
        for (const char *p : paths) {
            texture_load(ctx, p);
        }
    };
    auto loaded = [&](const char *path) { return texture_cache_find(ctx, path)->texture != nullptr; };
    frame({ "a.png" });
    frame({ "b.png" });
    frame({ "c.png" });
    frame({ "a.png", "d.png" }); // b was drawn least recently
    EXPECT_TRUE(loaded("a.png") && loaded("c.png") && loaded("d.png"));
    EXPECT_FALSE(loaded("b.png"));
    EXPECT_EQ(ctx->texture_file_bytes, 3 * 400);
    EXPECT_TRUE(loaded("rt"));

    // Everything in the budget drawn in this frame, and the overdraft (a quarter of it) too
    // small: the fourth image waits until the others are two frames old.
    frame({ "a.png", "c.png", "d.png" });
    EXPECT_EQ(texture_load(ctx, "b.png").texture, ctx->placeholder);
    EXPECT_FALSE(loaded("b.png"));
    frame({ "b.png" });
    EXPECT_FALSE(loaded("b.png")) << "a, c and d were drawn in the frame before";
    frame({ "b.png" });
    EXPECT_TRUE(loaded("b.png"));
    EXPECT_EQ(ctx->texture_file_bytes, 3 * 400);
    EXPECT_EQ(log_texts(log_drain(), LOG_WARN),
              std::vector<std::string>{ "Image 'b.png' of 10 x 10 is not drawn in this frame: the images drawn in it "
                                        "already take the 0 MB kept for images" });

    // An unloaded texture gives its bytes back.
    texture_cache_set(ctx, texture_cache_find(ctx, "b.png"), nullptr, 0);
    EXPECT_EQ(ctx->texture_file_bytes, 2 * 400);
    log_shutdown();
}

// Five images drawn every frame, in an order that changes, where the budget holds four: each
// is decoded once and kept, the fifth on a quarter more lent for them (logged once), and the
// loan is given back when they are no longer drawn. Evicting the least recently drawn made each
// frame destroy an image the next one drew again, and decode one.
TEST_F(TextureBudgetTest, ImagesDrawnEveryFramePastTheBudgetAreKeptNotDecodedAgain)
{
    // At the engine's sizes: a budget of 1 GB, images of 256 MB (8192 x 8192), and the smaller
    // images an ordinary frame draws too (the console's logo, a game's sprites), here drawn first.
    // Four fill the budget; the fifth is kept in the extra beside the small ones; a sixth draws
    // the placeholder. The extra once held exactly one large image, so a small image drawn first
    // left the fifth drawing the placeholder.
    ASSERT_TRUE(log_init());
    log_drain();
    std::vector<std::string> names;
    for (const char *name : { "a.png", "b.png", "c.png", "d.png", "e.png", "f.png" }) {
        put_png(name, 10, 10, std::vector<uint32_t>(100, rgba(1, 2, 3))); // 400 bytes as a texture
        names.push_back(name);
    }
    put_png("logo.png", 5, 5, std::vector<uint32_t>(25, rgba(4, 5, 6))); // 100 bytes
    ctx->texture_budget_bytes = 4 * 400;
    std::vector<std::string> five(names.begin(), names.begin() + 5);
    std::map<std::string, SDL_Texture *> first;
    for (int f = 0; f < 12; f++) {
        ctx->frame_count++;
        std::vector<std::string> order = five;
        std::rotate(order.begin(), order.begin() + f % 5, order.end());
        if (f % 2) {
            std::reverse(order.begin(), order.end());
        }
        order.insert(order.begin(), "logo.png");
        for (const std::string &p : order) {
            SDL_Texture *t = texture_load(ctx, p.c_str()).texture;
            ASSERT_NE(t, ctx->placeholder) << p << " in frame " << f;
            if (!first.count(p)) {
                first[p] = t;
            }
            EXPECT_EQ(t, first[p]) << p << " was decoded again in frame " << f;
        }
        texture_cache_trim(ctx);
        EXPECT_LE(ctx->texture_file_bytes, 5 * 400 + 100);
    }
    // A sixth image past the loan: the placeholder, with nothing drawn lately destroyed.
    ctx->frame_count++;
    texture_load(ctx, "logo.png");
    for (const std::string &p : five) {
        texture_load(ctx, p.c_str());
    }
    EXPECT_EQ(texture_load(ctx, "f.png").texture, ctx->placeholder);
    EXPECT_EQ(ctx->texture_file_bytes, 5 * 400 + 100);
    EXPECT_EQ(log_texts(log_drain(), LOG_WARN),
              (std::vector<std::string>{ "The images drawn in each frame take more than the 0 MB kept for images: up to "
                                         "0 MB more is kept for them while they are drawn",
                                         "Image 'f.png' of 10 x 10 is not drawn in this frame: the images drawn in it "
                                         "already take the 0 MB kept for images" }));
    // Two frames that draw only one of them: the loan goes back, the least recently drawn first.
    for (int f = 0; f < 2; f++) {
        ctx->frame_count++;
        texture_load(ctx, "a.png");
        texture_cache_trim(ctx);
    }
    EXPECT_LE(ctx->texture_file_bytes, 4 * 400);
    EXPECT_NE(texture_cache_find(ctx, "a.png")->texture, nullptr);
    log_shutdown();
}
