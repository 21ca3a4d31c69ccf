// font_fixture.h - fonts for the text tests: DejaVu Sans as the game's font.ttf in a temporary
// PhysicsFS directory, a software renderer drawing onto a surface, and a builder of tiny sfnt
// files (CFF outlines) whose bytes a test can bend.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "render/font.h"
#include "unit/vfs_fixture.h"

constexpr const char *DEJAVU_SANS = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

inline std::string read_native_file(const char *path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class FontTest : public VfsTest
{
protected:
    std::string dejavu;
    FontRegistry *registry = nullptr;

    void SetUp() override
    {
        VfsTest::SetUp();
        dejavu = read_native_file(DEJAVU_SANS);
        ASSERT_GT(dejavu.size(), 100000u) << "fonts-dejavu-core provides " << DEJAVU_SANS;
        put("font.ttf", dejavu);
    }

    void TearDown() override
    {
        font_registry_destroy(registry);
        VfsTest::TearDown();
    }

    // A registry without renderer (measuring only), or over the given one.
    FontRegistry *make_registry(SDL_Renderer *renderer = nullptr, int32_t max_texture = 0)
    {
        registry = font_registry_create(renderer, max_texture, max_texture, nullptr);
        return registry;
    }
};

// A renderer drawing onto an ARGB8888 surface, as the render thread would on a window.
struct SurfaceRenderer
{
    SDL_Surface *surface = nullptr;
    SDL_Renderer *renderer = nullptr;

    SurfaceRenderer(int w, int h)
    {
        surface = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
        renderer = surface ? SDL_CreateSoftwareRenderer(surface) : nullptr;
    }
    ~SurfaceRenderer()
    {
        if (renderer) {
            SDL_DestroyRenderer(renderer);
        }
        SDL_FreeSurface(surface);
    }
    SurfaceRenderer(const SurfaceRenderer &) = delete;
    SurfaceRenderer &operator=(const SurfaceRenderer &) = delete;

    void clear()
    {
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderClear(renderer);
    }

    // The pixels as drawn (ARGB8888, row by row).
    std::vector<uint32_t> read()
    {
        std::vector<uint32_t> px((size_t)surface->w * surface->h);
        SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, px.data(), surface->w * 4);
        return px;
    }
};

// Builds an sfnt file from (tag, bytes) tables.
struct SfntBuilder
{
    std::vector<std::pair<std::string, std::string>> tables;

    static void u8(std::string &s, uint32_t v) { s.push_back((char)(v & 0xFF)); }
    static void u16(std::string &s, uint32_t v) { u8(s, v >> 8); u8(s, v); }
    static void u32(std::string &s, uint32_t v) { u16(s, v >> 16); u16(s, v); }

    std::string build(uint32_t version) const
    {
        std::string out;
        u32(out, version);
        u16(out, (uint32_t)tables.size());
        u16(out, 0);
        u16(out, 0);
        u16(out, 0);
        uint32_t offset = 12 + 16 * (uint32_t)tables.size();
        std::string body;
        for (const auto &[tag, bytes] : tables) {
            out += tag;
            u32(out, 0);
            u32(out, offset + (uint32_t)body.size());
            u32(out, (uint32_t)bytes.size());
            body += bytes;
            while (body.size() % 4) {
                body.push_back(0);
            }
        }
        return out + body;
    }
};

// A CFF-outlined font with two glyphs: .notdef and 'A', a 400 x 700 unit rectangle starting at
// x = 100 (1000 units from descender to ascender), drawn partly through a local subroutine.
// `charstring_a` replaces A's charstring; `top_dict_extra` is appended to the top DICT;
// `extra_tables` go last in the file. A non-empty `cid_fdselect` makes the font CID-keyed with
// that FDSelect and one font DICT.
inline std::string make_cff_font(const std::string &charstring_a = "", const std::string &top_dict_extra = "",
                                 const std::vector<std::pair<std::string, std::string>> &extra_tables = {},
                                 const std::string &cid_fdselect = "")
{
    using B = SfntBuilder;
    auto num = [](std::string &s, int v) { s.push_back(28); B::u16(s, (uint32_t)(uint16_t)(int16_t)v); };
    auto num32 = [](std::string &s, uint32_t v) { s.push_back(29); B::u32(s, v); };
    auto index = [](const std::vector<std::string> &items) {
        std::string s;
        B::u16(s, (uint32_t)items.size());
        if (items.empty()) {
            return s;
        }
        B::u8(s, 4);
        uint32_t off = 1;
        B::u32(s, off);
        for (const std::string &i : items) {
            off += (uint32_t)i.size();
            B::u32(s, off);
        }
        for (const std::string &i : items) {
            s += i;
        }
        return s;
    };

    std::string glyph_a = charstring_a;
    if (glyph_a.empty()) {
        num(glyph_a, 100);
        num(glyph_a, 0);
        glyph_a.push_back(0x15); // rmoveto
        num(glyph_a, -107);
        glyph_a.push_back(0x0A); // callsubr: 400 hlineto
        num(glyph_a, 700);
        glyph_a.push_back(0x07); // vlineto
        num(glyph_a, -400);
        glyph_a.push_back(0x06); // hlineto
        glyph_a.push_back(0x0E); // endchar
    }
    std::string subr0;
    num(subr0, 400);
    subr0.push_back(0x06); // hlineto
    subr0.push_back(0x0B); // return

    std::string head_part;
    B::u8(head_part, 1);
    B::u8(head_part, 0);
    B::u8(head_part, 4);
    B::u8(head_part, 4);
    std::string names = index({ "T" });
    // The top DICT's offsets are written with a fixed width, so its size is known up front.
    // The top DICT's offsets are written with a fixed width, so its size is known up front.
    size_t top_size = cid_fdselect.empty() ? 5 + 1 + 5 + 5 + 1 : 5 + 1 + 5 + 2 + 5 + 2;
    std::string strings = index({}), gsubrs = index({});
    uint32_t charstrings_at = (uint32_t)(head_part.size() + names.size() + index({ std::string(top_size, '\0') + top_dict_extra }).size()
                                         + strings.size() + gsubrs.size());
    std::string charstrings = index({ std::string(1, 0x0E), glyph_a });
    // Private DICT: Subrs right after it (4 bytes on).
    std::string private_dict;
    num(private_dict, 4);
    private_dict.push_back(19);
    std::string tail, top;
    num32(top, charstrings_at);
    top.push_back(17);
    uint32_t after_charstrings = charstrings_at + (uint32_t)charstrings.size();
    if (cid_fdselect.empty()) {
        num32(top, (uint32_t)private_dict.size());
        num32(top, after_charstrings);
        top.push_back(18);
        tail = private_dict + index({ subr0 });
    } else {
        // CID-keyed: FDSelect, then one font DICT naming the Private DICT, which follows it.
        uint32_t fdarray_at = after_charstrings + (uint32_t)cid_fdselect.size();
        std::string font_dict;
        num32(font_dict, (uint32_t)private_dict.size());
        num32(font_dict, 0);
        font_dict.push_back(18);
        uint32_t private_at = fdarray_at + (uint32_t)index({ font_dict }).size();
        font_dict.clear();
        num32(font_dict, (uint32_t)private_dict.size());
        num32(font_dict, private_at);
        font_dict.push_back(18);
        num32(top, fdarray_at);
        top += "\x0c\x24";
        num32(top, after_charstrings);
        top += "\x0c\x25";
        tail = cid_fdselect + index({ font_dict }) + private_dict + index({ subr0 });
    }
    top += top_dict_extra;
    std::string cff = head_part + names + index({ top }) + strings + gsubrs + charstrings + tail;

    std::string head(54, '\0');
    head[0] = 0, head[1] = 1;   // version 1.0
    head[18] = 0x03, head[19] = (char)0xE8; // units per em 1000
    std::string hhea(36, '\0');
    hhea[0] = 0, hhea[1] = 1;
    hhea[4] = 0x03, hhea[5] = 0x20;               // ascender 800
    hhea[6] = (char)0xFF, hhea[7] = 0x38;         // descender -200
    hhea[35] = 2;                                 // two long metrics
    std::string maxp;
    B::u32(maxp, 0x00005000);
    B::u16(maxp, 2);
    std::string hmtx;
    B::u16(hmtx, 500), B::u16(hmtx, 0), B::u16(hmtx, 600), B::u16(hmtx, 100);
    std::string cmap;
    B::u16(cmap, 0), B::u16(cmap, 1), B::u16(cmap, 3), B::u16(cmap, 1), B::u32(cmap, 12);
    // format 4: 'A' -> glyph 1, and the closing 0xFFFF segment
    B::u16(cmap, 4), B::u16(cmap, 32), B::u16(cmap, 0), B::u16(cmap, 4), B::u16(cmap, 4), B::u16(cmap, 1), B::u16(cmap, 0);
    B::u16(cmap, 'A'), B::u16(cmap, 0xFFFF), B::u16(cmap, 0);
    B::u16(cmap, 'A'), B::u16(cmap, 0xFFFF);
    B::u16(cmap, (uint32_t)(uint16_t)(1 - 'A')), B::u16(cmap, 1);
    B::u16(cmap, 0), B::u16(cmap, 0);

    SfntBuilder b;
    b.tables = { { "CFF ", cff }, { "cmap", cmap }, { "head", head }, { "hhea", hhea }, { "hmtx", hmtx }, { "maxp", maxp } };
    b.tables.insert(b.tables.end(), extra_tables.begin(), extra_tables.end());
    return b.build(0x4F54544F); // "OTTO"
}
