// font_check.cpp - structural checks of font files ahead of stb_truetype (the CFF table is
// font_check_cff.cpp's), and the bounded character-map look-up. Each check mirrors the reads
// the library will make (the same table choice, the same order of fields) so that every one of
// them lands inside the file, and refuses what would reach one of the library's assertions
// (past which it is not made to go). Outline checks are made per glyph when it is first rasterised;
// they also bound the work of composite glyphs, which the library would follow without limit.
#include "render/font_check.h"

#include <SDL.h>

#include "render/font_check_read.h"

constexpr uint32_t FONT_MAX_FILE_SIZE = 0x3FFFFFFF; // the library's buffers hold int sizes
constexpr int FONT_MAX_COMPOSITE_DEPTH = 12;        // nesting of composite glyphs
constexpr int FONT_MAX_COMPOSITE_PARTS = 4096;      // components visited for one glyph
// Outline points of one glyph summed over its components: as many as one simple glyph can
// hold. The library rasterises the whole, so a glyph made of thousands of references to a
// large one would take it minutes.
constexpr int64_t FONT_MAX_GLYPH_POINTS = 65536;
// Outline vertices the library copies while it gathers a composite glyph: at every component
// it copies the outline so far, so 4,096 references to a 16-point glyph (inside the point
// limit) copied 150 million vertices, seconds a glyph. 2^20 is a few milliseconds.
constexpr int64_t FONT_MAX_GLYPH_COPIES = (int64_t)1 << 20;

static bool tag_is(const uint8_t *p, const char *tag)
{
    return p[0] == (uint8_t)tag[0] && p[1] == (uint8_t)tag[1] && p[2] == (uint8_t)tag[2] && p[3] == (uint8_t)tag[3];
}

struct TableRef
{
    uint32_t start, end; // end 0: absent
};

// The first directory record with the tag, as the library searches.
static TableRef find_table(const uint8_t *data, uint32_t num_tables, const char *tag)
{
    for (uint32_t i = 0; i < num_tables; i++) {
        const uint8_t *rec = data + 12 + 16 * i;
        if (tag_is(rec, tag)) {
            uint32_t off = font_be32(rec + 8);
            // The library takes an offset of 0 for a missing table.
            return off ? TableRef{ off, off + font_be32(rec + 12) } : TableRef{ 0, 0 };
        }
    }
    return TableRef{ 0, 0 };
}

// --- character map ---------------------------------------------------------------------------

static bool cmap_format_supported(uint16_t format)
{
    return format == 0 || format == 4 || format == 6 || format == 12 || format == 13;
}

static int check_cmap(const uint8_t *d, TableRef cmap, FontTables *t)
{
    uint32_t len = cmap.end - cmap.start;
    if (len < 4) {
        return SDL_SetError("cmap table too short");
    }
    uint32_t count = font_be16(d + cmap.start + 2);
    if (!font_fits(4, 8ull * count, len)) {
        return SDL_SetError("cmap encoding records outside the table");
    }
    // The library keeps the last Unicode record it meets; so do we.
    uint32_t chosen = 0;
    for (uint32_t i = 0; i < count; i++) {
        const uint8_t *rec = d + cmap.start + 4 + 8 * i;
        uint16_t platform = font_be16(rec), encoding = font_be16(rec + 2);
        if (platform == 0 || (platform == 3 && (encoding == 1 || encoding == 10))) {
            chosen = font_be32(rec + 4);
            if (chosen == 0 || !font_fits(chosen, 4, len)) {
                return SDL_SetError("cmap subtable outside the table");
            }
        }
    }
    if (chosen == 0) {
        return SDL_SetError("no Unicode character map");
    }
    uint32_t sub = cmap.start + chosen;
    uint16_t format = font_be16(d + sub);
    if (!cmap_format_supported(format)) {
        return SDL_SetError("character map format %u is not supported", format);
    }
    t->cmap_start = cmap.start;
    t->cmap_end = cmap.end;
    t->cmap_subtable = sub;
    return 0;
}

static uint32_t cmap_format4(const FontTables *t, uint32_t sub, uint32_t cp)
{
    const uint8_t *d = t->data;
    if (cp > 0xFFFF || !font_fits(sub, 14, t->cmap_end)) {
        return 0;
    }
    uint32_t seg_x2 = font_be16(d + sub + 6) & ~1u;
    uint32_t ends = sub + 14, starts = sub + 16 + seg_x2, deltas = starts + seg_x2, ranges = deltas + seg_x2;
    if (seg_x2 == 0 || !font_fits(sub, 16ull + 4ull * seg_x2, t->cmap_end)) {
        return 0;
    }
    // First segment whose end code is at or above cp (end codes ascend).
    uint32_t lo = 0, hi = seg_x2 / 2;
    while (lo < hi) {
        uint32_t mid = (lo + hi) / 2;
        if (font_be16(d + ends + 2 * mid) < cp) {
            lo = mid + 1;
        } else {
            hi = mid;
        }
    }
    if (lo == seg_x2 / 2) {
        return 0;
    }
    uint32_t start = font_be16(d + starts + 2 * lo);
    if (cp < start) {
        return 0;
    }
    uint16_t delta = font_be16(d + deltas + 2 * lo);
    uint32_t range_at = ranges + 2 * lo;
    uint16_t range = font_be16(d + range_at);
    if (range == 0) {
        return (cp + delta) & 0xFFFF;
    }
    uint64_t at = (uint64_t)range_at + range + 2ull * (cp - start);
    if (!font_fits(at, 2, t->cmap_end)) {
        return 0;
    }
    uint32_t glyph = font_be16(d + at);
    return glyph ? (glyph + delta) & 0xFFFF : 0;
}

static uint32_t cmap_groups(const FontTables *t, uint32_t sub, uint16_t format, uint32_t cp)
{
    const uint8_t *d = t->data;
    if (!font_fits(sub, 16, t->cmap_end)) {
        return 0;
    }
    uint64_t groups = font_be32(d + sub + 12);
    uint64_t room = (t->cmap_end - sub - 16) / 12;
    if (groups > room) {
        groups = room;
    }
    uint64_t lo = 0, hi = groups;
    while (lo < hi) {
        uint64_t mid = (lo + hi) / 2;
        const uint8_t *g = d + sub + 16 + 12 * mid;
        uint32_t first = font_be32(g), last = font_be32(g + 4);
        if (cp < first) {
            hi = mid;
        } else if (cp > last) {
            lo = mid + 1;
        } else {
            uint32_t glyph = font_be32(g + 8);
            return format == 12 ? glyph + (cp - first) : glyph;
        }
    }
    return 0;
}

uint32_t font_check_glyph_index(const FontTables *t, uint32_t cp)
{
    const uint8_t *d = t->data;
    uint32_t sub = t->cmap_subtable;
    uint32_t glyph = 0;
    switch (font_be16(d + sub)) {
    case 0:
        if (cp < 256 && font_fits(sub + 6ull + cp, 1, t->cmap_end)) {
            glyph = d[sub + 6 + cp];
        }
        break;
    case 4:
        glyph = cmap_format4(t, sub, cp);
        break;
    case 6:
        if (font_fits(sub, 10, t->cmap_end)) {
            uint32_t first = font_be16(d + sub + 6), count = font_be16(d + sub + 8);
            if (cp >= first && cp - first < count && font_fits(sub + 10ull + 2ull * (cp - first), 2, t->cmap_end)) {
                glyph = font_be16(d + sub + 10 + 2 * (cp - first));
            }
        }
        break;
    case 12:
    case 13:
        glyph = cmap_groups(t, sub, font_be16(d + sub), cp);
        break;
    default:
        break;
    }
    return glyph < t->num_glyphs ? glyph : 0;
}

// --- kerning tables ------------------------------------------------------------------------

static uint32_t check_kern(const uint8_t *d, TableRef kern)
{
    if (!kern.end) {
        return 0;
    }
    uint32_t len = kern.end - kern.start;
    const uint8_t *k = d + kern.start;
    if (len < 4) {
        return 0;
    }
    if (font_be16(k + 2) < 1) {
        return 1; // the library reads only the table count and finds nothing
    }
    if (len < 12) {
        return 0;
    }
    if (font_be16(k + 8) != 1) {
        return 1;
    }
    return font_fits(18, 6ull * font_be16(k + 10), len) ? 1 : 0;
}

// The highest index a coverage table can answer, or -1 for none; false when it is malformed.
static bool check_coverage(const uint8_t *g, uint32_t len, uint32_t at, int64_t *max_index)
{
    *max_index = -1;
    if (!font_fits(at, 2, len)) {
        return false;
    }
    uint16_t format = font_be16(g + at);
    if (format != 1 && format != 2) {
        return true; // the library answers "not covered"
    }
    if (!font_fits(at, 4, len)) {
        return false;
    }
    uint32_t count = font_be16(g + at + 2);
    if (format == 1) {
        *max_index = (int64_t)count - 1;
        return font_fits(at + 4ull, 2ull * count, len);
    }
    if (!font_fits(at + 4ull, 6ull * count, len)) {
        return false;
    }
    for (uint32_t i = 0; i < count; i++) {
        const uint8_t *r = g + at + 4 + 6 * i;
        uint16_t first = font_be16(r), last = font_be16(r + 2), start_index = font_be16(r + 4);
        if (last >= first && (int64_t)start_index + (last - first) > *max_index) {
            *max_index = (int64_t)start_index + (last - first);
        }
    }
    return true;
}

static bool check_class_def(const uint8_t *g, uint32_t len, uint32_t at)
{
    if (!font_fits(at, 2, len)) {
        return false;
    }
    uint16_t format = font_be16(g + at);
    if (format == 1) {
        return font_fits(at, 6, len) && font_fits(at + 6ull, 2ull * font_be16(g + at + 4), len);
    }
    if (format == 2) {
        return font_fits(at, 4, len) && font_fits(at + 4ull, 6ull * font_be16(g + at + 2), len);
    }
    return true;
}

static bool check_pair_subtable(const uint8_t *g, uint32_t len, uint32_t st)
{
    if (!font_fits(st, 4, len)) {
        return false;
    }
    uint16_t format = font_be16(g + st);
    int64_t max_index;
    // The library looks the first glyph up in the coverage before it looks at the format.
    if (!check_coverage(g, len, st + font_be16(g + st + 2), &max_index)) {
        return false;
    }
    if (max_index < 0 || (format != 1 && format != 2)) {
        return true;
    }
    if (!font_fits(st, 8, len)) {
        return false;
    }
    if (font_be16(g + st + 4) != 4 || font_be16(g + st + 6) != 0) {
        return true; // value formats the library skips
    }
    if (format == 1) {
        if (!font_fits(st, 10, len)) {
            return false;
        }
        uint32_t pair_sets = font_be16(g + st + 8);
        // Every covered index's offset and the count behind it are read before the
        // index is compared with the number of pair sets.
        if (!font_fits(st + 10ull, 2ull * (uint64_t)(max_index + 1), len)) {
            return false;
        }
        for (int64_t i = 0; i <= max_index; i++) {
            uint32_t set = st + font_be16(g + st + 10 + 2 * i);
            if (!font_fits(set, 2, len)) {
                return false;
            }
            if (i < pair_sets && !font_fits(set + 2ull, 4ull * font_be16(g + set), len)) {
                return false;
            }
        }
        return true;
    }
    if (!font_fits(st, 16, len)) {
        return false;
    }
    if (!check_class_def(g, len, st + font_be16(g + st + 8)) || !check_class_def(g, len, st + font_be16(g + st + 10))) {
        return false;
    }
    uint64_t records = 2ull * font_be16(g + st + 12) * font_be16(g + st + 14);
    return font_fits(st + 16ull, records, len);
}

static uint32_t check_gpos(const uint8_t *d, TableRef gpos)
{
    if (!gpos.end) {
        return 0;
    }
    const uint8_t *g = d + gpos.start;
    uint32_t len = gpos.end - gpos.start;
    if (len < 4) {
        return 0;
    }
    if (font_be16(g) != 1 || font_be16(g + 2) != 0) {
        return 1; // a version the library leaves alone
    }
    if (len < 10) {
        return 0;
    }
    uint32_t list = font_be16(g + 8);
    if (!font_fits(list, 2, len)) {
        return 0;
    }
    uint32_t lookups = font_be16(g + list);
    if (!font_fits(list + 2ull, 2ull * lookups, len)) {
        return 0;
    }
    for (uint32_t i = 0; i < lookups; i++) {
        uint32_t lookup = list + font_be16(g + list + 2 + 2 * i);
        if (!font_fits(lookup, 6, len)) {
            return 0;
        }
        if (font_be16(g + lookup) != 2) {
            continue;
        }
        uint32_t subtables = font_be16(g + lookup + 4);
        if (!font_fits(lookup + 6ull, 2ull * subtables, len)) {
            return 0;
        }
        for (uint32_t s = 0; s < subtables; s++) {
            if (!check_pair_subtable(g, len, lookup + font_be16(g + lookup + 6 + 2 * s))) {
                return 0;
            }
        }
    }
    return 1;
}

// --- the file ------------------------------------------------------------------------------

int font_check_file(const uint8_t *d, size_t size, FontTables *t)
{
    *t = FontTables{};
    if (size < 12) {
        return SDL_SetError("file too short for a font");
    }
    if (size > FONT_MAX_FILE_SIZE) {
        return SDL_SetError("font file too large");
    }
    if (tag_is(d, "ttcf")) {
        return SDL_SetError("font collections are not supported");
    }
    if (font_be32(d) != 0x00010000 && !tag_is(d, "true") && !tag_is(d, "OTTO")) {
        return SDL_SetError("not a TrueType or OpenType font");
    }
    uint32_t num_tables = font_be16(d + 4);
    if (!font_fits(12, 16ull * num_tables, size)) {
        return SDL_SetError("table directory outside the file");
    }
    for (uint32_t i = 0; i < num_tables; i++) {
        const uint8_t *rec = d + 12 + 16 * i;
        if (!font_fits(font_be32(rec + 8), font_be32(rec + 12), size)) {
            return SDL_SetError("table %.4s outside the file", (const char *)rec);
        }
    }
    t->data = d;
    t->size = (uint32_t)size;

    TableRef head = find_table(d, num_tables, "head"), hhea = find_table(d, num_tables, "hhea");
    TableRef maxp = find_table(d, num_tables, "maxp"), hmtx = find_table(d, num_tables, "hmtx");
    TableRef cmap = find_table(d, num_tables, "cmap");
    if (!head.end || !hhea.end || !maxp.end || !hmtx.end || !cmap.end) {
        return SDL_SetError("a required table is missing");
    }
    if (head.end - head.start < 54 || hhea.end - hhea.start < 36 || maxp.end - maxp.start < 6) {
        return SDL_SetError("head, hhea or maxp table too short");
    }
    t->num_glyphs = font_be16(d + maxp.start + 4);
    uint32_t long_metrics = font_be16(d + hhea.start + 34);
    if (long_metrics == 0) {
        return SDL_SetError("no horizontal metrics");
    }
    uint64_t hmtx_need = 4ull * (long_metrics < t->num_glyphs ? long_metrics : t->num_glyphs);
    if (t->num_glyphs > long_metrics) {
        hmtx_need += 2ull * (t->num_glyphs - long_metrics);
    }
    if (hmtx.end - hmtx.start < hmtx_need || hmtx.end - hmtx.start < 4) {
        return SDL_SetError("hmtx table too short");
    }
    if (check_cmap(d, cmap, t) < 0) {
        return -1;
    }

    TableRef glyf = find_table(d, num_tables, "glyf");
    if (glyf.end) {
        TableRef loca = find_table(d, num_tables, "loca");
        uint32_t format = font_be16(d + head.start + 50);
        if (!loca.end || format > 1) {
            return SDL_SetError("glyph locations missing or of an unknown format");
        }
        if (!font_fits(0, (t->num_glyphs + 1ull) * (format ? 4 : 2), loca.end - loca.start)) {
            return SDL_SetError("loca table too short");
        }
        t->glyf_start = glyf.start;
        t->glyf_end = glyf.end;
        t->loca_start = loca.start;
        t->loca_long = format;
    } else {
        TableRef cff = find_table(d, num_tables, "CFF ");
        if (!cff.end) {
            return SDL_SetError("no glyph outlines");
        }
        if (font_check_cff(d, cff.start, cff.end, t) < 0) {
            return -1;
        }
    }
    t->kern_ok = check_kern(d, find_table(d, num_tables, "kern"));
    t->gpos_ok = check_gpos(d, find_table(d, num_tables, "GPOS"));
    return 0;
}

void font_check_adopt(const FontTables *t, stbtt_fontinfo *info)
{
    if (t->cff_end) {
        // The library sizes its CFF buffer at 512 MB; the table's own size keeps it inside.
        uint32_t len = t->cff_end - t->cff_start;
        info->cff.size = (int)len;
        if (t->cff_fdselect) {
            info->fdselect.size = (int)(len - t->cff_fdselect);
        }
    }
    if (!t->kern_ok) {
        info->kern = 0;
    }
    if (!t->gpos_ok) {
        info->gpos = 0;
    }
}

// --- outlines ------------------------------------------------------------------------------

// What one glyph's outline may still cost: components visited, points read, vertices copied.
// too_costly is set when one of them runs out.
struct OutlineBudget
{
    int parts;
    int64_t points, copies;
    bool too_costly;
};

// The glyph's points come out of the budget; *vertices is the most the library makes of them.
static bool check_simple_glyph(const uint8_t *g, uint32_t len, int contours, OutlineBudget *budget, uint64_t *vertices)
{
    uint64_t header = 10 + 2ull * contours;
    if (!font_fits(0, header + 2, len)) {
        return false;
    }
    int32_t previous = -1;
    for (int i = 0; i < contours; i++) {
        int32_t end = font_be16(g + 10 + 2 * i);
        if (end <= previous) {
            return false;
        }
        previous = end;
    }
    uint32_t points = (uint32_t)previous + 1;
    budget->points -= points;
    if (budget->points < 0) {
        budget->too_costly = true;
        return false; // before the flags are read: that walk costs as much again
    }
    *vertices = points + 2ull * contours; // what the library allocates for them
    uint32_t last_start = contours > 1 ? font_be16(g + 10 + 2 * (contours - 2)) + 1u : 0u;
    uint64_t p = header + 2 + font_be16(g + header);
    uint64_t x_bytes = 0, y_bytes = 0;
    uint32_t i = 0;
    uint8_t flags = 0;
    while (i < points) {
        if (p >= len) {
            return false;
        }
        flags = g[p++];
        uint32_t repeat = 1;
        if (flags & 8) {
            if (p >= len) {
                return false;
            }
            repeat += g[p++];
        }
        if (repeat > points - i) {
            repeat = points - i;
        }
        x_bytes += repeat * ((flags & 2) ? 1u : (flags & 16) ? 0u : 2u);
        y_bytes += repeat * ((flags & 4) ? 1u : (flags & 32) ? 0u : 2u);
        if (i <= last_start && last_start < i + repeat && last_start == points - 1 && !(flags & 1)) {
            return false; // a one-point contour at the end that starts off the curve
        }
        i += repeat;
    }
    return font_fits(p, x_bytes + y_bytes, len);
}

// *vertices: the most vertices the library makes of the glyph (0 when it draws nothing).
static bool check_tt_glyph(const FontTables *t, uint32_t glyph, int depth, OutlineBudget *budget, uint64_t *vertices)
{
    *vertices = 0;
    if (glyph >= t->num_glyphs) {
        return true; // the library draws nothing for it
    }
    const uint8_t *d = t->data;
    uint64_t g1, g2;
    if (t->loca_long) {
        g1 = font_be32(d + t->loca_start + 4 * glyph);
        g2 = font_be32(d + t->loca_start + 4 * glyph + 4);
    } else {
        g1 = 2ull * font_be16(d + t->loca_start + 2 * glyph);
        g2 = 2ull * font_be16(d + t->loca_start + 2 * glyph + 2);
    }
    if (g1 == g2) {
        return true;
    }
    uint64_t glyf_len = t->glyf_end - t->glyf_start;
    if (g1 > g2 || g2 > glyf_len || g2 - g1 < 10) {
        return false;
    }
    const uint8_t *g = d + t->glyf_start + g1;
    uint32_t len = (uint32_t)(g2 - g1);
    int16_t contours = (int16_t)font_be16(g);
    if (contours > 0) {
        return check_simple_glyph(g, len, contours, budget, vertices);
    }
    if (contours == 0) {
        return true;
    }
    if (depth >= FONT_MAX_COMPOSITE_DEPTH) {
        return false;
    }
    uint64_t p = 10, gathered = 0;
    for (;;) {
        if (!font_fits(p, 4, len)) {
            return false;
        }
        if (--budget->parts < 0) {
            budget->too_costly = true;
            return false;
        }
        uint16_t flags = font_be16(g + p);
        uint16_t part = font_be16(g + p + 2);
        p += 4;
        if (!(flags & 2)) {
            return false; // point-matched placement: the library asserts against it
        }
        p += (flags & 1) ? 4 : 2;
        p += (flags & 8) ? 2 : (flags & 64) ? 4 : (flags & 128) ? 8 : 0;
        uint64_t part_vertices = 0;
        if (p > len || !check_tt_glyph(t, part, depth + 1, budget, &part_vertices)) {
            return false;
        }
        if (part_vertices > 0) {
            // The library makes a block for all gathered so far and copies them all into it.
            gathered += part_vertices;
            budget->copies -= (int64_t)gathered;
            if (budget->copies < 0) {
                budget->too_costly = true;
                return false;
            }
        }
        if (!(flags & 32)) {
            *vertices = gathered;
            return true;
        }
    }
}

bool font_check_outline(const FontTables *t, uint32_t glyph, bool *too_costly, int64_t *work)
{
    bool costly = false;
    bool ok;
    int64_t spent = 0;
    if (t->cff_end) {
        uint32_t steps = 0;
        ok = font_check_cff_glyph(t, glyph, &costly, &steps);
        spent = steps;
    } else {
        OutlineBudget budget{ FONT_MAX_COMPOSITE_PARTS, FONT_MAX_GLYPH_POINTS, FONT_MAX_GLYPH_COPIES, false };
        uint64_t vertices = 0;
        ok = check_tt_glyph(t, glyph, 0, &budget, &vertices);
        costly = budget.too_costly;
        spent = (FONT_MAX_GLYPH_POINTS - budget.points) + (FONT_MAX_GLYPH_COPIES - budget.copies);
    }
    if (too_costly) {
        *too_costly = !ok && costly;
    }
    if (work) {
        *work = spent;
    }
    return ok;
}
