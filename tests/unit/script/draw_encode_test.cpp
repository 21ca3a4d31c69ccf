// The sprite and line encoders over real interpreter values: defaults, the atlas variant for
// the render scale, paths as Strings, Symbols and anything else, checked narrowing of
// hostile numbers, Hash reading without running script code, and the atlas map itself.
#include <gtest/gtest.h>

#include <mruby.h>
#include <mruby/compile.h>
#include <mruby/hash.h>
#include <mruby/string.h>

#include <cmath>
#include <string>

#include "base/metadata.h"
#include "render/draw_stream.h"
#include "render/texture_atlas.h"
#include "script/draw_symbols.h"
#include "script/bridge_draw.h"
#include "script/bridge_texture_atlas.h"
#include "script/engine_context.h"
#include "unit/log_capture.h"

// One decoded sprite command: its path text and the fields read back in the order the encoder
// writes them.
struct Sprite
{
    std::string path;
    DrawSpriteFields f;
};

class DrawEncodeTest : public ::testing::Test
{
protected:
    EngineContext ctx{};
    mrb_state *mrb = nullptr;
    CommandBuffer *buf = nullptr;

    // The pool is set up before a buffer is taken from it, and the drawing symbols are interned
    // into the context before any encoder reads a Hash by them.
    void SetUp() override
    {
        ASSERT_TRUE(cmdbuf_pool_init());
        engine_context_attach(&ctx, mrb_open());
        mrb = ctx.mrb;
        draw_intern_symbols(&ctx);
        buf = cmdbuf_acquire();
    }

    // Undoes SetUp in reverse, returning the buffer before the pool shuts down, and empties the
    // atlas map so entries put by one test do not reach the next.
    void TearDown() override
    {
        cmdbuf_release(buf);
        mrb_close(mrb);
        texture_atlas_clear();
        cmdbuf_pool_shutdown();
    }

    // The exception is cleared after being reported, so one failing case does not carry into the
    // next load.
    mrb_value ruby(const char *code)
    {
        mrb_value v = mrb_load_string(mrb, code);
        EXPECT_EQ(mrb->exc, nullptr) << code;
        mrb->exc = nullptr;
        return v;
    }

    // Reads one sprite command back in write order; the three floats checked against 0 sit between
    // the fields this reader keeps and must be 0 for the sprites encoded here.
    Sprite read_sprite()
    {
        Sprite s;
        EXPECT_EQ(cmdbuf_read_int(buf), DRAW_OP_SPRITE);
        uint32_t len = 0;
        const char *path = cmdbuf_read_bytes(buf, &len);
        // A null path is recorded as the text (null), so a comparison fails visibly instead of
        // building a string from null.
        s.path = path ? std::string(path, len) : "(null)";
        DrawSpriteFields &f = s.f;
        f.x = cmdbuf_read_float(buf);
        f.y = cmdbuf_read_float(buf);
        EXPECT_EQ(cmdbuf_read_float(buf), 0.0f);
        f.w = cmdbuf_read_float(buf);
        f.h = cmdbuf_read_float(buf);
        EXPECT_EQ(cmdbuf_read_float(buf), 0.0f);
        EXPECT_EQ(cmdbuf_read_float(buf), 0.0f);
        f.angle = cmdbuf_read_float(buf);
        f.r = cmdbuf_read_int(buf);
        f.g = cmdbuf_read_int(buf);
        f.b = cmdbuf_read_int(buf);
        f.a = cmdbuf_read_int(buf);
        f.tile_x = cmdbuf_read_float(buf);
        f.tile_y = cmdbuf_read_float(buf);
        f.tile_w = cmdbuf_read_float(buf);
        f.tile_h = cmdbuf_read_float(buf);
        f.source_x = cmdbuf_read_float(buf);
        f.source_y = cmdbuf_read_float(buf);
        f.source_w = cmdbuf_read_float(buf);
        f.source_h = cmdbuf_read_float(buf);
        f.flip_horizontally = cmdbuf_read_int(buf);
        f.flip_vertically = cmdbuf_read_int(buf);
        f.angle_anchor_x = cmdbuf_read_float(buf);
        f.angle_anchor_y = cmdbuf_read_float(buf);
        f.blend = cmdbuf_read_int(buf);
        f.scale_enum = cmdbuf_read_int(buf);
        EXPECT_FALSE(buf->failed);
        return s;
    }

    // Encodes { path: <path> } as the walk would at the given scale percentage.
    Sprite sprite_with_path(const char *path_code, int32_t percentage)
    {
        // Starts from all-nil attributes so every field but the path takes its default, looks the
        // path up in the atlas, and expects the encoder to report 1.
        DrawSpriteValues v = draw_sprite_values_nil();
        v.path = ruby(path_code);
        EXPECT_EQ(draw_encode_sprite(buf, atlas_lookup(v.path), percentage, mrb, &v), 1) << path_code;
        return read_sprite();
    }
};

TEST_F(DrawEncodeTest, ASpriteWithOnlyAPathGetsEveryDefault)
{
    Sprite s = sprite_with_path("'a.png'", 100);
    EXPECT_EQ(s.path, "a.png");
    const DrawSpriteFields &f = s.f;
    // Summing x, y, w, h and angle to 0 and AND-ing the four channels to 255 checks the position
    // and colour defaults in two lines: nothing placed, opaque white.
    EXPECT_EQ(f.x + f.y + f.w + f.h + f.angle, 0.0f);
    EXPECT_EQ(f.r & f.g & f.b & f.a, 255);
    EXPECT_EQ(f.tile_w, -1.0f);
    EXPECT_EQ(f.tile_h, -1.0f);
    EXPECT_EQ(f.source_w, -1.0f);
    EXPECT_EQ(f.source_h, -1.0f);
    EXPECT_EQ(f.angle_anchor_x, 0.5f);
    EXPECT_EQ(f.angle_anchor_y, 0.5f);
    EXPECT_EQ(f.blend, 1);
    EXPECT_EQ(f.scale_enum, 100);
}

TEST_F(DrawEncodeTest, PathsAreStringsUpToANulSymbolNamesOrPixel)
{
    // A String is cut at its first NUL, a Symbol gives its name, the empty String stays empty, and
    // every other value, nil and false included, encodes as pixel.
    struct Case { const char *code; const char *path; } cases[] = {
        { "\"a\\0b.png\"", "a" }, { ":target", "target" }, { "nil", "pixel" }, { "5", "pixel" },
        { "false", "pixel" }, { "Object.new", "pixel" }, { "''", "" },
    };
    for (const Case &c : cases) {
        EXPECT_EQ(sprite_with_path(c.code, 100).path, c.path) << c.code;
    }
}

TEST_F(DrawEncodeTest, APathNoFileCanHaveGoesAsAStandInNamedOnce)
{
    // 1,000 sprites of a 100 KB path: each copied the path into the frame (100 MB a tick) and had
    // the render thread hash and look it up (a tick took 8 s). No file has such a path (the gate
    // takes at most 1,024 bytes and 64 parts): each sprite now carries a stand-in, and the path
    // is named once in the log.
    ASSERT_TRUE(log_init());
    // Draining first discards earlier messages, so the count below sees only this test's warnings.
    log_drain();
    // The path is 8 + 102400 + 4 = 102412 bytes, the size the warning must name.
    mrb_value h = ruby("{ x: 1, w: 8, h: 8, path: 'sprites/' + 'a' * 102400 + '.png' }");
    for (int i = 0; i < 1000; i++) {
        draw_sprite_from_hash(&ctx, buf, 100, h);
    }
    // 1,000 sprites under 160,000 bytes means no sprite carries the long path; each holds only the
    // short DRAW_PATH_STAND_IN text.
    EXPECT_LT(buf->len, 1000u * 160) << "about 128 bytes a sprite";
    Sprite first = read_sprite();
    EXPECT_EQ(first.path, DRAW_PATH_STAND_IN);
    EXPECT_EQ(first.f.x, 1.0f);
    std::vector<std::string> warnings = log_texts(log_drain(), LOG_WARN);
    // One warning for a thousand sprites of the same Hash: the path is reported once, not per
    // sprite, and the message stays under 400 bytes though it quotes the path's start.
    ASSERT_EQ(warnings.size(), 1u) << ::testing::PrintToString(warnings);
    EXPECT_NE(warnings[0].find("'sprites/aaaa"), std::string::npos) << warnings[0];
    EXPECT_NE(warnings[0].find("102412 bytes"), std::string::npos) << warnings[0];
    EXPECT_LT(warnings[0].size(), 400u);
    log_shutdown();
}

TEST_F(DrawEncodeTest, PathsAreKeptUpToTheGatesLimitsOfBytesAndParts)
{
    ASSERT_TRUE(log_init());
    // A null expected path means the text must come through unchanged. Empty parts between doubled
    // slashes are not counted, so '/a//' * 63 + 'a/' stays within 64 parts.
    struct Case { const char *code; const char *path; } cases[] = {
        { "'a' * 1024", nullptr },
        { "'a' * 1025", DRAW_PATH_STAND_IN },
        { "'a/' * 63 + 'a'", nullptr },                       // 64 parts
        { "'a/' * 64 + 'a'", DRAW_PATH_STAND_IN },            // 65
        { "'/a//' * 63 + 'a/'", nullptr },                     // doubled slashes part nothing
        { "('b' * 2000).to_sym", DRAW_PATH_STAND_IN },        // a render target's name, too
        { "\"a\\0\" + 'b' * 100000", "a" },               // up to the NUL, as before
    };
    for (const Case &c : cases) {
        mrb_value v = ruby(c.code);
        // The source text is taken only for Strings; the Symbol case has an expected path, so its
        // empty text is never compared.
        std::string text = mrb_string_p(v) ? std::string(RSTRING_PTR(v), (size_t)RSTRING_LEN(v)) : "";
        Sprite s = sprite_with_path(c.code, 100);
        if (c.path) {
            EXPECT_EQ(s.path, c.path) << c.code;
        } else {
            EXPECT_EQ(s.path, text) << c.code;
        }
    }
    log_shutdown();
}

TEST_F(DrawEncodeTest, TheAtlasPicksTheVariantForTheScaleExceptForSymbolsAndOddScales)
{
    TextureAtlasEntry e = {};
    // Every scale slot gets an entry; only 200 and 400 percent point at the doubled texture with
    // scale 200, the rest at the plain one with 100.
    for (int i = 0; i < TEXTURE_ATLAS_SCALES; i++) {
        bool doubled = TEXTURE_ATLAS_PERCENTAGES[i] == 200 || TEXTURE_ATLAS_PERCENTAGES[i] == 400;
        e.texture_path[i] = doubled ? "sprites/hero@200.png" : "sprites/hero.png";
        e.texture_path_len[i] = (uint32_t)strlen(e.texture_path[i]);
        e.scale_enum[i] = doubled ? 200 : 100;
    }
    ASSERT_EQ(texture_atlas_put("sprites/hero.png", 16, &e), 0);
    // 175 is not one of the atlas percentages, so the plain path and scale 100 are kept. A Symbol
    // skips the atlas though its name matches a key, and a path with no entry passes through at
    // scale 100.
    struct Case { const char *code; int32_t percentage; const char *path; int32_t scale_enum; } cases[] = {
        { "'sprites/hero.png'", 200, "sprites/hero@200.png", 200 },
        { "'sprites/hero.png'", 400, "sprites/hero@200.png", 200 },
        { "'sprites/hero.png'", 100, "sprites/hero.png", 100 },
        { "'sprites/hero.png'", 175, "sprites/hero.png", 100 },
        { ":'sprites/hero.png'", 200, "sprites/hero.png", 100 },
        { "'sprites/other.png'", 200, "sprites/other.png", 100 },
    };
    for (const Case &c : cases) {
        Sprite s = sprite_with_path(c.code, c.percentage);
        EXPECT_EQ(s.path, c.path) << c.code << " at " << c.percentage;
        EXPECT_EQ(s.f.scale_enum, c.scale_enum) << c.code << " at " << c.percentage;
    }
}

TEST_F(DrawEncodeTest, HostileNumbersNarrowWithoutUndefinedBehaviour)
{
    // Each value lies outside its field: 2.9 truncates to blend 2, 0x1234567890 keeps its low 32
    // bits 0x34567890, 1e300 becomes an infinite float, and NaN or out-of-range values become
    // INT32_MIN in integer fields.
    DrawSpriteValues v = draw_sprite_values_nil();
    v.x = mrb_float_value(mrb, NAN);
    v.y = mrb_float_value(mrb, 1e300);
    v.r = mrb_float_value(mrb, NAN);
    v.g = mrb_float_value(mrb, -1e12);
    v.b = mrb_int_value(mrb, (mrb_int)0x1234567890LL);
    v.blendmode_enum = mrb_float_value(mrb, 2.9);
    v.a = mrb_float_value(mrb, INFINITY);
    ASSERT_EQ(draw_encode_sprite(buf, nullptr, 100, mrb, &v), 1) << "an infinite alpha counts as not 0";
    Sprite s = read_sprite();
    EXPECT_TRUE(std::isnan(s.f.x));
    EXPECT_EQ(s.f.y, INFINITY);
    EXPECT_EQ(s.f.r, INT32_MIN);
    EXPECT_EQ(s.f.g, INT32_MIN);
    EXPECT_EQ(s.f.b, 0x34567890);
    EXPECT_EQ(s.f.a, INT32_MIN);
    EXPECT_EQ(s.f.blend, 2);
}

TEST_F(DrawEncodeTest, LinesEndAtTheSizeOnlyWhenY2IsNil)
{
    // With x 10 and y 20: when y2 is nil the end is x + w and y + h, giving 15 and 20 when h is
    // nil, and an x2 of 99 is ignored. Once y2 is non-nil, false included, x2 and y2 are used as
    // given, nil or false reading as 0. Non-numeric sizes count as 0.
    struct Case { const char *x2, *y2, *w, *h; float ex2, ey2; } cases[] = {
        { "nil", "nil", "5", "nil", 15.0f, 20.0f },
        { "99", "nil", "5", "2.5", 15.0f, 22.5f },
        { "nil", "7", "5", "5", 0.0f, 7.0f },
        { "3", "false", "5", "5", 3.0f, 0.0f },
        { "nil", "nil", "'w'", ":h", 10.0f, 20.0f },
    };
    for (const Case &c : cases) {
        // Fields go in struct order: x, y, w, h, x2, y2, then r, g, b, a and blendmode_enum, all
        // nil.
        DrawLineValues v = { mrb_int_value(mrb, 10), mrb_int_value(mrb, 20), ruby(c.w), ruby(c.h), ruby(c.x2),
                             ruby(c.y2), mrb_nil_value(), mrb_nil_value(), mrb_nil_value(), mrb_nil_value(),
                             mrb_nil_value() };
        ASSERT_EQ(draw_encode_line(buf, mrb, &v), 1);
        EXPECT_EQ(cmdbuf_read_int(buf), DRAW_OP_LINE);
        EXPECT_EQ(cmdbuf_read_float(buf), 10.0f);
        EXPECT_EQ(cmdbuf_read_float(buf), 20.0f);
        // One float between the start and the end is read past without a check.
        cmdbuf_read_float(buf);
        EXPECT_EQ(cmdbuf_read_float(buf), c.ex2) << c.x2 << " " << c.y2;
        EXPECT_EQ(cmdbuf_read_float(buf), c.ey2) << c.x2 << " " << c.y2;
        int32_t rgba[4] = { cmdbuf_read_int(buf), cmdbuf_read_int(buf), cmdbuf_read_int(buf), cmdbuf_read_int(buf) };
        EXPECT_EQ(rgba[0] | rgba[1] | rgba[2], 0) << "unlike a sprite, an uncoloured line is black";
        EXPECT_EQ(rgba[3], 255);
        // A line without blendmode_enum encodes blend 1, as a sprite does.
        EXPECT_EQ(cmdbuf_read_int(buf), 1);
    }
}

TEST_F(DrawEncodeTest, HashesAreReadWithoutRunningScriptCode)
{
    // A default proc and a key method that raise would both escape unprotected C code.
    mrb_value h = ruby("class BadKey; def hash; raise 'no' if $armed; 1; end\n"
                       "def eql?(o); raise 'no' if $armed; equal?(o); end; end\n"
                       "h = Hash.new { |_, k| raise 'default proc ran' }\n"
                       "h[BadKey.new] = 1; h['x'] = 99; h[:x] = 4; h[:path] = 's.png'; h[:flip_vertically] = 0\n"
                       "$armed = true; h");
    draw_sprite_from_hash(&ctx, buf, 100, h);
    EXPECT_EQ(mrb->exc, nullptr);
    Sprite s = read_sprite();
    EXPECT_EQ(s.path, "s.png");
    // 'x' => 99 has a String key and is not read, so x comes from :x. The BadKey entry is passed
    // over without calling its hash or eql?, which would raise now that $armed is set.
    EXPECT_EQ(s.f.x, 4.0f) << "only Symbol keys are attributes";
    EXPECT_EQ(s.f.w, 0.0f);
    // The default proc would raise if w were looked up through it, so w reads as 0 only because
    // absent keys skip it.
    EXPECT_EQ(s.f.flip_vertically, 1) << "0 is truthy";
}

// The Hash reader builds its command from the present entries alone; it must write the very
// bytes the attribute encoder writes for the same values, whatever their types.
TEST_F(DrawEncodeTest, AHashSpriteEncodesAsTheAttributeEncoderDoes)
{
    // The cases mix every type a field may see, unknown keys such as x2 and y3, a String key among
    // Symbols, and a Hash grown past 16 entries.
    const char *hashes[] = {
        "{ path: 'a.png' }",
        "{ x: 1, y: 2.5, w: 16, h: 16, path: 'sprites/dot.png', dx: 3, dy: -1 }",
        "{ x: nil, y: false, w: true, h: :h, path: :target, angle: 45.5 }",
        "{ r: 1, g: 2.9, b: -3, a: 128.9, blendmode_enum: 2, path: nil }",
        "{ a: nil, r: 1e300, g: 0.0/0, b: 0x1234567890, angle: -1e40, path: 5 }",
        "{ tile_x: 1, tile_y: 2, tile_w: 3, tile_h: 4, source_x: 5, source_y: 6, source_w: 7, source_h: 8 }",
        "{ tile_w: nil, tile_h: 'x', source_w: nil, source_h: [], angle_anchor_x: 0, angle_anchor_y: nil }",
        "{ flip_horizontally: 0, flip_vertically: nil, path: \"n\\0ul.png\" }",
        "{ flip_horizontally: false, flip_vertically: 'yes', blendmode_enum: nil, x2: 1, y3: 2 }",
        "{ source_x3: nil, source_y3: 4, x: 7 }",
        "{ 'x' => 9, :y => 3, path: 'a.png' }",
        // Deleted entries leave empty slots in a small Hash; past 16 entries a Hash is a table.
        "h = { x: 1, angle: 30, y: 2, a: 7, path: 'a.png' }; h.delete(:angle); h.delete(:a); h[:w] = 5; h",
        "h = { path: 'big.png', x: 3, y: 4, w: 5, h: 6, angle: 7 }; 20.times { |i| h[\"k#{i}\".to_sym] = i }; h",
    };
    for (const char *code : hashes) {
        mrb_value h = ruby(code);
        // Reads one attribute by this interpreter's Symbol; these Hashes have no default proc or
        // raising keys, so the lookup runs no script code.
        auto get = [&](DrawAttr a) { return mrb_hash_get(mrb, h, mrb_symbol_value(ctx.draw_symbols.attr[a])); };
        DrawSpriteValues v = draw_sprite_values_nil();
        v.x = get(DRAW_ATTR_X);
        v.y = get(DRAW_ATTR_Y);
        v.path = get(DRAW_ATTR_PATH);
        draw_sprite_values_read(&v, get);
        CommandBuffer *expected = cmdbuf_acquire();
        // Both start from the same bytes: the padding after a text is never written.
        memset(expected->data, 0xA5, expected->cap);
        memset(buf->data, 0xA5, buf->cap);
        // The attribute encoder runs only when source_x3 is nil or absent; otherwise the Hash
        // reader must write no bytes for the lengths to match.
        if (mrb_nil_p(get(DRAW_ATTR_SOURCE_X3))) {
            draw_encode_sprite(expected, atlas_lookup(v.path), 100, mrb, &v);
        }
        draw_sprite_from_hash(&ctx, buf, 100, h);
        // Lengths are compared first so memcmp never reads past what either buffer wrote.
        ASSERT_EQ(buf->len, expected->len) << code;
        EXPECT_EQ(memcmp(buf->data, expected->data, buf->len), 0) << code;
        cmdbuf_release(expected);
        // buf is reused across cases, so its length is reset; the fill at the next case overwrites
        // its old bytes.
        buf->len = 0;
    }
}

TEST_F(DrawEncodeTest, AFailedOrMissingBufferGetsNothing)
{
    DrawSpriteValues v = draw_sprite_values_nil();
    // A null buffer yields 0; a buffer already marked failed yields 0 for sprites and lines and
    // its length does not move.
    EXPECT_EQ(draw_encode_sprite(nullptr, nullptr, 100, mrb, &v), 0);
    buf->failed = 1;
    uint64_t len = buf->len;
    EXPECT_EQ(draw_encode_sprite(buf, nullptr, 100, mrb, &v), 0);
    // A line built from the same all-nil values, with x and y standing in the x2 and y2 slots.
    DrawLineValues l = { v.x, v.y, v.w, v.h, v.x, v.y, v.r, v.g, v.b, v.a, v.blendmode_enum };
    EXPECT_EQ(draw_encode_line(buf, mrb, &l), 0);
    EXPECT_EQ(buf->len, len);
}

TEST_F(DrawEncodeTest, TheAtlasMapComparesWholeKeysAndKeepsItsOwnCopies)
{
    EXPECT_EQ(texture_atlas_find("a", 1), nullptr) << "an empty map misses";
    char key[64], text[64];
    for (int i = 0; i < 500; i++) {
        snprintf(key, sizeof key, "sprites/s%d.png", i);
        snprintf(text, sizeof text, "sprites/s%d@200.png", i);
        TextureAtlasEntry e = {};
        for (int k = 0; k < TEXTURE_ATLAS_SCALES; k++) {
            e.texture_path[k] = text;
            e.texture_path_len[k] = (uint32_t)strlen(text);
            e.scale_enum[k] = i;
        }
        ASSERT_EQ(texture_atlas_put(key, strlen(key), &e), 0);
    }
    // Overwriting the shared text after every put has run shows the map keeps copies: the lookup
    // below still reads the original path.
    strcpy(text, "overwritten");
    EXPECT_EQ(texture_atlas_count(), 500u);
    const TextureAtlasEntry *found = texture_atlas_find("sprites/s321.png", 16);
    ASSERT_NE(found, nullptr);
    EXPECT_STREQ(found->texture_path[3], "sprites/s321@200.png");
    EXPECT_EQ(found->scale_enum[6], 321);
    // A key one byte short, or the same key with a trailing NUL counted in the length, misses:
    // keys match only on equal length and bytes.
    EXPECT_EQ(texture_atlas_find("sprites/s321.pn", 15), nullptr);
    EXPECT_EQ(texture_atlas_find("sprites/s321.png\0", 17), nullptr);

    // Putting a modified copy under an existing key replaces that entry, so the count stays 500.
    TextureAtlasEntry again = *found;
    again.scale_enum[0] = -1;
    ASSERT_EQ(texture_atlas_put("sprites/s321.png", 16, &again), 0);
    EXPECT_EQ(texture_atlas_count(), 500u) << "a second put replaces";
    EXPECT_EQ(texture_atlas_find("sprites/s321.png", 16)->scale_enum[0], -1);
    // The percentages run 100, 125, 150, 200, 250, 300, 400, so 250 is index 4 and 175, absent
    // from the list, gives -1.
    EXPECT_EQ(texture_atlas_scale_index(250), 4);
    EXPECT_EQ(texture_atlas_scale_index(175), -1);
}

TEST_F(DrawEncodeTest, StartUpFillsTheAtlasMapFromTheRuntimeOnlyWithHdOn)
{
    // This local context holds only the interpreter and the runtime object and shadows the
    // fixture's, so the build calls get_texture_atlas on this object.
    EngineContext ctx = {};
    ctx.mrb = mrb;
    ctx.runtime = ruby("o = Object.new\n"
                       "def o.get_texture_atlas(dir)\n"
                       "  $asked = dir\n"
                       "  e = {}\n"
                       "  [100, 125, 150, 200, 250, 300, 400].each do |n|\n"
                       "    e[:\"texture_#{n}\"] = n >= 200 ? 'sprites/h@200.png' : 'sprites/h.png'\n"
                       "    e[:\"texture_#{n}_scale_enum\"] = n >= 200 ? 200 : 100\n"
                       "  end\n"
                       "  { 'sprites/h.png' => e, 'odd' => 5, :sym => e, 'partial' => { texture_100: 'x' } }\n"
                       "end\n"
                       "o");
    // game_metadata.hd is process-wide, so it is saved and restored around the two builds.
    int32_t saved_hd = game_metadata.hd;
    game_metadata.hd = 0;
    texture_atlas_build(&ctx);
    // With hd off the runtime is never asked: $asked is still nil and the map stays empty.
    EXPECT_TRUE(mrb_nil_p(ruby("$asked")));
    EXPECT_EQ(texture_atlas_count(), 0u);

    game_metadata.hd = 1;
    texture_atlas_build(&ctx);
    game_metadata.hd = saved_hd;
    EXPECT_EQ(std::string(RSTRING_PTR(ruby("$asked.to_s"))), "sprites");
    // Only the String key with a full Hash of scales is kept: 'odd' maps to a number, :sym is not
    // a String key, and 'partial' lacks most scales.
    EXPECT_EQ(texture_atlas_count(), 1u) << "entries that aren't shaped right are left out";
    const TextureAtlasEntry *e = texture_atlas_find("sprites/h.png", 13);
    ASSERT_NE(e, nullptr);
    // Index 5 is 300 percent, mapped to the doubled texture; index 1 is 125 percent, with scale
    // 100.
    EXPECT_STREQ(e->texture_path[5], "sprites/h@200.png");
    EXPECT_EQ(e->scale_enum[1], 100);
}
