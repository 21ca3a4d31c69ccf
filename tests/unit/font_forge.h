// font_forge.h - tiny font files built byte by byte for the text tests (unit and end-to-end):
// an sfnt builder, a CFF font whose 'A' a test can rewrite, TrueType and CFF fonts whose 'A' is
// inside every outline limit yet costs the rasteriser seconds to minutes, one whose every
// character is a glyph as costly as the limits allow, and a real font given one more table of
// gigabytes of zeros, written as a hole in the file.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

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

    // The tables of an sfnt file, in its directory's order (empty when it is no sfnt file).
    static std::vector<std::pair<std::string, std::string>> read(const std::string &font)
    {
        auto be = [&](size_t at, int n) {
            uint32_t v = 0;
            for (int i = 0; i < n; i++) {
                v = v << 8 | (uint8_t)font[at + i];
            }
            return v;
        };
        std::vector<std::pair<std::string, std::string>> out;
        if (font.size() < 12) {
            return out;
        }
        uint32_t count = be(4, 2);
        for (uint32_t i = 0; i < count && 12 + 16 * (i + 1) <= font.size(); i++) {
            size_t rec = 12 + 16 * i;
            out.push_back({ font.substr(rec, 4), font.substr(be(rec + 8, 4), be(rec + 12, 4)) });
        }
        return out;
    }
};

// `font` (an sfnt file) with a table `tag` (in place of its own, if it has one) of pad_bytes
// zeros (below 4 GB) after all the others: the bytes before those zeros, which a file then
// extends by pad_bytes with a hole (ftruncate), so a font of gigabytes, as valid as the one it
// came from, takes a few hundred kilobytes of disk.
inline std::string padded_font_head(const std::string &font, const std::string &tag, uint64_t pad_bytes)
{
    SfntBuilder b;
    for (const auto &table : SfntBuilder::read(font)) {
        if (table.first != tag) {
            b.tables.push_back(table);
        }
    }
    b.tables.push_back({ tag, "" });
    std::string out = b.build((uint32_t)(uint8_t)font[0] << 24 | (uint32_t)(uint8_t)font[1] << 16 |
                              (uint32_t)(uint8_t)font[2] << 8 | (uint8_t)font[3]);
    size_t length_at = 12 + 16 * (b.tables.size() - 1) + 12; // the padded table's length field
    for (int i = 0; i < 4; i++) {
        out[length_at + i] = (char)(uint8_t)(pad_bytes >> (24 - 8 * i));
    }
    return out;
}

// Writes padded_font_head and its hole to native_path; false when the file can't be made.
inline bool write_padded_font(const std::string &native_path, const std::string &font, const std::string &tag,
                              uint64_t pad_bytes)
{
    std::string head = padded_font_head(font, tag, pad_bytes);
    int fd = open(native_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    bool ok = fd >= 0 && write(fd, head.data(), head.size()) == (ssize_t)head.size() &&
              ftruncate(fd, (off_t)(head.size() + pad_bytes)) == 0;
    if (fd >= 0) {
        close(fd);
    }
    return ok;
}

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

// A character map (format 13) taking the code points first .. last all to one glyph.
inline std::string cmap_one_glyph(uint32_t first, uint32_t last, uint32_t glyph)
{
    std::string cmap;
    for (uint32_t v : { 0u, 1u, 3u, 10u }) { // version, one subtable: Windows, Unicode full
        SfntBuilder::u16(cmap, v);
    }
    SfntBuilder::u32(cmap, 12);
    SfntBuilder::u16(cmap, 13), SfntBuilder::u16(cmap, 0);
    for (uint32_t v : { 28u, 0u, 1u, first, last, glyph }) { // length, language, one group
        SfntBuilder::u32(cmap, v);
    }
    return cmap;
}

// A TrueType font of three glyphs whose 'A' is glyph 1 (or what `cmap` maps); glyph 2 follows
// it in glyf. Units per em 1000, from descender to ascender 1000.
inline std::string make_tt_font(const std::string &glyph_1, const std::string &glyph_2, const std::string &cmap_table = "")
{
    using B = SfntBuilder;
    std::string first = glyph_1;
    while (first.size() % 4) {
        first.push_back(0);
    }
    std::string glyf = first + glyph_2, loca;
    for (uint32_t at : { 0u, 0u, (uint32_t)first.size(), (uint32_t)glyf.size() }) {
        B::u32(loca, at);
    }
    std::string head(54, '\0');
    head[1] = 1;                            // version 1.0
    head[18] = 0x03, head[19] = (char)0xE8; // units per em 1000
    head[51] = 1;                           // 32-bit loca offsets
    std::string hhea(36, '\0');
    hhea[1] = 1;
    hhea[4] = 0x03, hhea[5] = 0x20;       // ascender 800
    hhea[6] = (char)0xFF, hhea[7] = 0x38; // descender -200
    hhea[35] = 3;                         // three long metrics
    std::string maxp, hmtx, cmap;
    B::u32(maxp, 0x00010000);
    B::u16(maxp, 3);
    maxp += std::string(26, '\0');
    for (int i = 0; i < 3; i++) {
        B::u16(hmtx, 600), B::u16(hmtx, 0);
    }
    // format 6: 'A' alone, to glyph 1
    for (uint32_t v : { 0u, 1u, 3u, 1u, 0u, 12u, 6u, 12u, 0u, (uint32_t)'A', 1u, 1u }) {
        B::u16(cmap, v);
    }
    if (!cmap_table.empty()) {
        cmap = cmap_table;
    }
    SfntBuilder b;
    b.tables = { { "cmap", cmap }, { "glyf", glyf }, { "head", head }, { "hhea", hhea },
                 { "hmtx", hmtx }, { "loca", loca }, { "maxp", maxp } };
    return b.build(0x00010000);
}

// A simple glyph of one contour of `points` points whose header claims the box (0, 0)-(box, box),
// followed by the points' flags and coordinates.
inline std::string simple_glyph(uint32_t points, uint32_t box, const std::string &flags_and_coords)
{
    std::string g;
    for (uint32_t v : { 1u, 0u, 0u, box, box, points - 1, 0u }) { // contours, box, end point, no instructions
        SfntBuilder::u16(g, v);
    }
    return g + flags_and_coords;
}

// 'A' is `refs` references to glyph 2, a simple glyph of one contour of `points` points, all at
// the origin (no coordinate bytes: a tiny file).
inline std::string make_composite_font(uint32_t refs, uint32_t points)
{
    using B = SfntBuilder;
    std::string flags;
    for (uint32_t left = points; left > 0;) {
        uint32_t run = left < 256 ? left : 256;
        B::u8(flags, 0x31 | (run > 1 ? 0x08 : 0)); // on the curve, x and y unchanged
        if (run > 1) {
            B::u8(flags, run - 1);
        }
        left -= run;
    }
    std::string composite;
    for (uint32_t v : { 0xFFFFu, 0u, 0u, 500u, 700u }) { // a composite, with a plausible box
        B::u16(composite, v);
    }
    for (uint32_t i = 0; i < refs; i++) {
        B::u16(composite, 0x0002 | (i + 1 < refs ? 0x0020 : 0)); // placed by offsets; more follow
        B::u16(composite, 2);
        B::u16(composite, 0); // byte offsets 0, 0
    }
    return make_tt_font(composite, simple_glyph(points, 10, flags));
}

// 'A' is one contour of `points` points inside a 1000-unit box, every other one off the curve
// 30,000 units up and right: thousands of curves each far larger than the glyph, which the
// library flattens into pieces a third of a pixel from the curve.
inline std::string make_huge_curves_font(uint32_t points)
{
    std::string flags, xs, ys;
    for (uint32_t i = 0; i < points; i++) {
        int32_t delta = i == 0 ? 0 : i % 2 ? 30000 : -30000;
        SfntBuilder::u8(flags, i % 2 ? 0x00 : 0x01); // off or on the curve, two-byte deltas
        SfntBuilder::u16(xs, (uint32_t)(uint16_t)(int16_t)delta);
        SfntBuilder::u16(ys, (uint32_t)(uint16_t)(int16_t)delta);
    }
    return make_tt_font(simple_glyph(points, 1000, flags + xs + ys), std::string());
}

// A CFF 'A' of `lines` lines drawn by hlineto, 48 at a time: one unit right, `height` up, one
// left, `height` down, over and over (a comb of tall edges one unit wide).
inline std::string make_cff_lines_font(uint32_t lines, int height)
{
    auto num = [](std::string &s, int v) { // the charstring's one- and two-byte integers
        if (v >= -107 && v <= 107) {
            s.push_back((char)(v + 139));
        } else if (v > 0) {
            s.push_back((char)(247 + (v - 108) / 256)), s.push_back((char)((v - 108) % 256));
        } else {
            s.push_back((char)(251 + (-v - 108) / 256)), s.push_back((char)((-v - 108) % 256));
        }
    };
    std::string cs;
    num(cs, 100), num(cs, 0), cs.push_back(0x15); // rmoveto
    for (uint32_t i = 0; i < lines; i++) {
        const int step[4] = { 1, height, -1, -height };
        num(cs, step[i % 4]);
        if (i % 48 == 47 || i + 1 == lines) {
            cs.push_back(0x06); // hlineto
        }
    }
    cs.push_back(0x0E); // endchar
    return make_cff_font(cs);
}

// Glyph 1 is a comb of `teeth` one-unit teeth `height` units tall, drawn over one another (a
// contour of 4 x teeth points, a 1 x height box); every code point first .. last maps to it.
// At `height` pixels each tooth's two edges cross every row: 2 x teeth x height units of the
// rasteriser's work, the slowest kind per unit, for a glyph each character makes anew.
inline std::string make_comb_font(uint32_t teeth, uint32_t height, uint32_t first, uint32_t last)
{
    std::string glyph, flags, xs, ys;
    uint32_t points = 4 * teeth;
    for (uint32_t v : { 1u, 0u, 0u, 1u, height, points - 1, 0u }) { // contours, box, end point, no instructions
        SfntBuilder::u16(glyph, v);
    }
    for (uint32_t i = 0; i < points; i++) {
        // From (0, 0): right 1, up, left 1, down, and again.
        int32_t dx = i % 4 == 1 ? 1 : i % 4 == 3 ? -1 : 0;
        int32_t dy = i % 4 == 2 ? (int32_t)height : i % 4 == 0 && i > 0 ? -(int32_t)height : 0;
        SfntBuilder::u8(flags, 0x01); // on the curve, two-byte deltas
        SfntBuilder::u16(xs, (uint32_t)(uint16_t)(int16_t)dx);
        SfntBuilder::u16(ys, (uint32_t)(uint16_t)(int16_t)dy);
    }
    return make_tt_font(glyph + flags + xs + ys, std::string(), cmap_one_glyph(first, last, 1));
}
