// font_check.cpp - structural checks of TrueType and CFF font files ahead of stb_truetype, and
// the bounded character-map look-up. Each check mirrors the reads the library will make (the
// same table choice, the same order of fields) so that every one of them lands inside the file,
// and refuses what would reach one of the library's assertions (which stop the process).
// Outline checks are made per glyph when it is first rasterised; they also bound the work of
// composite glyphs and charstring subroutines, which the library would follow without limit.
#include "render/font_check.h"

#include <SDL.h>

constexpr uint32_t FONT_MAX_FILE_SIZE = 0x3FFFFFFF;     // the library's buffers hold int sizes
constexpr int FONT_MAX_COMPOSITE_DEPTH = 12;            // nesting of composite glyphs
constexpr int FONT_MAX_COMPOSITE_PARTS = 4096;          // components visited for one glyph
constexpr int CFF_MAX_SUBR_DEPTH = 10;                  // the library's own limit
constexpr uint32_t CFF_MAX_CHARSTRING_STEPS = 1u << 20; // operators and operands for one glyph
constexpr int CFF_STACK = 48;

static uint16_t be16(const uint8_t *p)
{
    return (uint16_t)(p[0] << 8 | p[1]);
}

static uint32_t be32(const uint8_t *p)
{
    return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3];
}

// True when [off, off + len) lies inside [0, end).
static bool fits(uint64_t off, uint64_t len, uint64_t end)
{
    return off <= end && len <= end - off;
}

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
            uint32_t off = be32(rec + 8);
            // The library takes an offset of 0 for a missing table.
            return off ? TableRef { off, off + be32(rec + 12) } : TableRef { 0, 0 };
        }
    }
    return TableRef { 0, 0 };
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
    uint32_t count = be16(d + cmap.start + 2);
    if (!fits(4, 8ull * count, len)) {
        return SDL_SetError("cmap encoding records outside the table");
    }
    // The library keeps the last Unicode record it meets; so do we.
    uint32_t chosen = 0;
    for (uint32_t i = 0; i < count; i++) {
        const uint8_t *rec = d + cmap.start + 4 + 8 * i;
        uint16_t platform = be16(rec), encoding = be16(rec + 2);
        if (platform == 0 || (platform == 3 && (encoding == 1 || encoding == 10))) {
            chosen = be32(rec + 4);
            if (chosen == 0 || !fits(chosen, 4, len)) {
                return SDL_SetError("cmap subtable outside the table");
            }
        }
    }
    if (chosen == 0) {
        return SDL_SetError("no Unicode character map");
    }
    uint32_t sub = cmap.start + chosen;
    uint16_t format = be16(d + sub);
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
    if (cp > 0xFFFF || !fits(sub, 14, t->cmap_end)) {
        return 0;
    }
    uint32_t seg_x2 = be16(d + sub + 6) & ~1u;
    uint32_t ends = sub + 14, starts = sub + 16 + seg_x2, deltas = starts + seg_x2, ranges = deltas + seg_x2;
    if (seg_x2 == 0 || !fits(sub, 16ull + 4ull * seg_x2, t->cmap_end)) {
        return 0;
    }
    // First segment whose end code is at or above cp (end codes ascend).
    uint32_t lo = 0, hi = seg_x2 / 2;
    while (lo < hi) {
        uint32_t mid = (lo + hi) / 2;
        if (be16(d + ends + 2 * mid) < cp) {
            lo = mid + 1;
        } else {
            hi = mid;
        }
    }
    if (lo == seg_x2 / 2) {
        return 0;
    }
    uint32_t start = be16(d + starts + 2 * lo);
    if (cp < start) {
        return 0;
    }
    uint16_t delta = be16(d + deltas + 2 * lo);
    uint32_t range_at = ranges + 2 * lo;
    uint16_t range = be16(d + range_at);
    if (range == 0) {
        return (cp + delta) & 0xFFFF;
    }
    uint64_t at = (uint64_t)range_at + range + 2ull * (cp - start);
    if (!fits(at, 2, t->cmap_end)) {
        return 0;
    }
    uint32_t glyph = be16(d + at);
    return glyph ? (glyph + delta) & 0xFFFF : 0;
}

static uint32_t cmap_groups(const FontTables *t, uint32_t sub, uint16_t format, uint32_t cp)
{
    const uint8_t *d = t->data;
    if (!fits(sub, 16, t->cmap_end)) {
        return 0;
    }
    uint64_t groups = be32(d + sub + 12);
    uint64_t room = (t->cmap_end - sub - 16) / 12;
    if (groups > room) {
        groups = room;
    }
    uint64_t lo = 0, hi = groups;
    while (lo < hi) {
        uint64_t mid = (lo + hi) / 2;
        const uint8_t *g = d + sub + 16 + 12 * mid;
        uint32_t first = be32(g), last = be32(g + 4);
        if (cp < first) {
            hi = mid;
        } else if (cp > last) {
            lo = mid + 1;
        } else {
            uint32_t glyph = be32(g + 8);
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
    switch (be16(d + sub)) {
    case 0:
        if (cp < 256 && fits(sub + 6ull + cp, 1, t->cmap_end)) {
            glyph = d[sub + 6 + cp];
        }
        break;
    case 4:
        glyph = cmap_format4(t, sub, cp);
        break;
    case 6:
        if (fits(sub, 10, t->cmap_end)) {
            uint32_t first = be16(d + sub + 6), count = be16(d + sub + 8);
            if (cp >= first && cp - first < count && fits(sub + 10ull + 2ull * (cp - first), 2, t->cmap_end)) {
                glyph = be16(d + sub + 10 + 2 * (cp - first));
            }
        }
        break;
    case 12:
    case 13:
        glyph = cmap_groups(t, sub, be16(d + sub), cp);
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
    if (be16(k + 2) < 1) {
        return 1; // the library reads only the table count and finds nothing
    }
    if (len < 12) {
        return 0;
    }
    if (be16(k + 8) != 1) {
        return 1;
    }
    return fits(18, 6ull * be16(k + 10), len) ? 1 : 0;
}

// The highest index a coverage table can answer, or -1 for none; false when it is malformed.
static bool check_coverage(const uint8_t *g, uint32_t len, uint32_t at, int64_t *max_index)
{
    *max_index = -1;
    if (!fits(at, 2, len)) {
        return false;
    }
    uint16_t format = be16(g + at);
    if (format != 1 && format != 2) {
        return true; // the library answers "not covered"
    }
    if (!fits(at, 4, len)) {
        return false;
    }
    uint32_t count = be16(g + at + 2);
    if (format == 1) {
        *max_index = (int64_t)count - 1;
        return fits(at + 4ull, 2ull * count, len);
    }
    if (!fits(at + 4ull, 6ull * count, len)) {
        return false;
    }
    for (uint32_t i = 0; i < count; i++) {
        const uint8_t *r = g + at + 4 + 6 * i;
        uint16_t first = be16(r), last = be16(r + 2), start_index = be16(r + 4);
        if (last >= first && (int64_t)start_index + (last - first) > *max_index) {
            *max_index = (int64_t)start_index + (last - first);
        }
    }
    return true;
}

static bool check_class_def(const uint8_t *g, uint32_t len, uint32_t at)
{
    if (!fits(at, 2, len)) {
        return false;
    }
    uint16_t format = be16(g + at);
    if (format == 1) {
        return fits(at, 6, len) && fits(at + 6ull, 2ull * be16(g + at + 4), len);
    }
    if (format == 2) {
        return fits(at, 4, len) && fits(at + 4ull, 6ull * be16(g + at + 2), len);
    }
    return true;
}

static bool check_pair_subtable(const uint8_t *g, uint32_t len, uint32_t st)
{
    if (!fits(st, 4, len)) {
        return false;
    }
    uint16_t format = be16(g + st);
    int64_t max_index;
    // The library looks the first glyph up in the coverage before it looks at the format.
    if (!check_coverage(g, len, st + be16(g + st + 2), &max_index)) {
        return false;
    }
    if (max_index < 0 || (format != 1 && format != 2)) {
        return true;
    }
    if (!fits(st, 8, len)) {
        return false;
    }
    if (be16(g + st + 4) != 4 || be16(g + st + 6) != 0) {
        return true; // value formats the library skips
    }
    if (format == 1) {
        if (!fits(st, 10, len)) {
            return false;
        }
        uint32_t pair_sets = be16(g + st + 8);
        // Every covered index's offset and the count behind it are read before the
        // index is compared with the number of pair sets.
        if (!fits(st + 10ull, 2ull * (uint64_t)(max_index + 1), len)) {
            return false;
        }
        for (int64_t i = 0; i <= max_index; i++) {
            uint32_t set = st + be16(g + st + 10 + 2 * i);
            if (!fits(set, 2, len)) {
                return false;
            }
            if (i < pair_sets && !fits(set + 2ull, 4ull * be16(g + set), len)) {
                return false;
            }
        }
        return true;
    }
    if (!fits(st, 16, len)) {
        return false;
    }
    if (!check_class_def(g, len, st + be16(g + st + 8)) || !check_class_def(g, len, st + be16(g + st + 10))) {
        return false;
    }
    uint64_t records = 2ull * be16(g + st + 12) * be16(g + st + 14);
    return fits(st + 16ull, records, len);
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
    if (be16(g) != 1 || be16(g + 2) != 0) {
        return 1; // a version the library leaves alone
    }
    if (len < 10) {
        return 0;
    }
    uint32_t list = be16(g + 8);
    if (!fits(list, 2, len)) {
        return 0;
    }
    uint32_t lookups = be16(g + list);
    if (!fits(list + 2ull, 2ull * lookups, len)) {
        return 0;
    }
    for (uint32_t i = 0; i < lookups; i++) {
        uint32_t lookup = list + be16(g + list + 2 + 2 * i);
        if (!fits(lookup, 6, len)) {
            return 0;
        }
        if (be16(g + lookup) != 2) {
            continue;
        }
        uint32_t subtables = be16(g + lookup + 4);
        if (!fits(lookup + 6ull, 2ull * subtables, len)) {
            return 0;
        }
        for (uint32_t s = 0; s < subtables; s++) {
            if (!check_pair_subtable(g, len, lookup + be16(g + lookup + 6 + 2 * s))) {
                return 0;
            }
        }
    }
    return 1;
}

// --- CFF -----------------------------------------------------------------------------------

// A view of bytes with a read position; reads past the end give 0 and don't advance, as the
// library's own buffer reads do.
struct CffCursor
{
    const uint8_t *p;
    uint32_t size, pos;
};

static uint8_t cff_get8(CffCursor *c)
{
    return c->pos < c->size ? c->p[c->pos++] : 0;
}

static uint32_t cff_get(CffCursor *c, uint32_t n)
{
    uint32_t v = 0;
    for (uint32_t i = 0; i < n; i++) {
        v = v << 8 | cff_get8(c);
    }
    return v;
}

// An INDEX located inside the CFF table; start == end means "none".
struct CffIndex
{
    uint32_t start, end, count, offsize;
};

// Reads an INDEX header at `at` as the library does, and checks that all of it lies inside.
static bool cff_read_index(const uint8_t *cff, uint32_t len, uint64_t at, CffIndex *ix)
{
    if (!fits(at, 2, len)) {
        return false;
    }
    uint32_t count = be16(cff + at);
    if (count == 0) {
        *ix = CffIndex { (uint32_t)at, (uint32_t)at + 2, 0, 0 };
        return true;
    }
    if (!fits(at, 3, len)) {
        return false;
    }
    uint32_t offsize = cff[at + 2];
    uint64_t offsets = at + 3, data = offsets + (count + 1ull) * offsize;
    if (offsize < 1 || offsize > 4 || data > len) {
        return false;
    }
    CffCursor c { cff, len, (uint32_t)(offsets + (uint64_t)count * offsize) };
    uint32_t last = cff_get(&c, offsize);
    if (last < 1 || !fits(data, last - 1ull, len)) {
        return false;
    }
    *ix = CffIndex { (uint32_t)at, (uint32_t)(data + last - 1), count, offsize };
    return true;
}

// Element i of a checked INDEX as the library cuts it out (empty when its offsets are bad).
static CffCursor cff_index_element(const uint8_t *cff, const CffIndex *ix, uint32_t i)
{
    CffCursor none { nullptr, 0, 0 };
    if (i >= ix->count) {
        return none;
    }
    CffCursor c { cff + ix->start, ix->end - ix->start, 3 + i * ix->offsize };
    uint32_t first = cff_get(&c, ix->offsize), last = cff_get(&c, ix->offsize);
    uint64_t off = 2 + (ix->count + 1ull) * ix->offsize + first;
    if (last < first || !fits(off, (uint64_t)last - first, ix->end - ix->start)) {
        return none;
    }
    return CffCursor { cff + ix->start + off, last - first, 0 };
}

static void cff_skip_operand(CffCursor *c)
{
    uint8_t b0 = c->p[c->pos];
    if (b0 == 30) {
        c->pos++;
        while (c->pos < c->size) {
            uint8_t v = c->p[c->pos++];
            if ((v & 0xF) == 0xF || (v >> 4) == 0xF) {
                break;
            }
        }
        return;
    }
    uint32_t n = b0 == 28 ? 3 : b0 == 29 ? 5 : b0 <= 246 ? 1 : 2;
    c->pos = c->pos + n < c->size ? c->pos + n : c->size;
}

// True when every operand of the DICT is one the library can skip (it stops the process on
// the reserved bytes 31 and 255).
static bool cff_dict_ok(CffCursor dict)
{
    dict.pos = 0;
    while (dict.pos < dict.size) {
        while (dict.pos < dict.size && dict.p[dict.pos] >= 28) {
            uint8_t b0 = dict.p[dict.pos];
            if (b0 == 31 || b0 == 255) {
                return false;
            }
            cff_skip_operand(&dict);
        }
        if (cff_get8(&dict) == 12) {
            cff_get8(&dict);
        }
    }
    return true;
}

// The first n integer operands of the first entry with the key, as the library reads them;
// out is left alone for a missing key. False when one of them is not an integer (a real
// number would stop the process in the library's reader).
static bool cff_dict_ints(CffCursor dict, int key, int n, uint32_t *out)
{
    dict.pos = 0;
    while (dict.pos < dict.size) {
        uint32_t start = dict.pos;
        while (dict.pos < dict.size && dict.p[dict.pos] >= 28) {
            cff_skip_operand(&dict);
        }
        uint32_t end = dict.pos;
        int op = cff_get8(&dict);
        if (op == 12) {
            op = cff_get8(&dict) | 0x100;
        }
        if (op != key) {
            continue;
        }
        CffCursor operands { dict.p + start, end - start, 0 };
        for (int i = 0; i < n && operands.pos < operands.size; i++) {
            int b0 = cff_get8(&operands);
            if (b0 >= 32 && b0 <= 246) {
                out[i] = (uint32_t)(b0 - 139);
            } else if (b0 >= 247 && b0 <= 250) {
                out[i] = (uint32_t)((b0 - 247) * 256 + cff_get8(&operands) + 108);
            } else if (b0 >= 251 && b0 <= 254) {
                out[i] = (uint32_t)(-(b0 - 251) * 256 - cff_get8(&operands) - 108);
            } else if (b0 == 28) {
                out[i] = cff_get(&operands, 2);
            } else if (b0 == 29) {
                out[i] = cff_get(&operands, 4);
            } else {
                return false;
            }
        }
        return true;
    }
    return true;
}

// The local subroutines a font DICT names through its Private DICT, as the library finds
// them; ix->start == ix->end when there are none. False when they lie outside the table.
static bool cff_find_subrs(const uint8_t *cff, uint32_t len, CffCursor font_dict, CffIndex *ix)
{
    *ix = CffIndex { 0, 0, 0, 0 };
    uint32_t priv[2] = { 0, 0 };
    if (!cff_dict_ints(font_dict, 18, 2, priv)) {
        return false;
    }
    if (!priv[0] || !priv[1]) {
        return true;
    }
    if (!fits(priv[1], priv[0], len)) {
        return false;
    }
    CffCursor pdict { cff + priv[1], priv[0], 0 };
    uint32_t subrs = 0;
    if (!cff_dict_ok(pdict) || !cff_dict_ints(pdict, 19, 1, &subrs)) {
        return false;
    }
    if (!subrs) {
        return true;
    }
    return cff_read_index(cff, len, (uint64_t)priv[1] + subrs, ix);
}

// The FDSelect formats the library reads: every glyph below `glyphs` must name a font DICT
// below `fds` (a glyph without one stops the process in the library).
static bool cff_check_fdselect(const uint8_t *cff, uint32_t len, uint32_t at, uint32_t glyphs, uint32_t fds)
{
    if (!fits(at, 1, len)) {
        return false;
    }
    uint8_t format = cff[at];
    if (format == 0) {
        if (!fits(at + 1ull, glyphs, len)) {
            return false;
        }
        for (uint32_t i = 0; i < glyphs; i++) {
            if (cff[at + 1 + i] >= fds) {
                return false;
            }
        }
        return true;
    }
    if (format != 3 || !fits(at, 5, len)) {
        return false;
    }
    uint32_t ranges = be16(cff + at + 1);
    if (!fits(at + 5ull, 3ull * ranges, len) || be16(cff + at + 3) != 0) {
        return false;
    }
    uint32_t start = 0;
    for (uint32_t i = 0; i < ranges; i++) {
        const uint8_t *r = cff + at + 5 + 3 * i;
        uint32_t end = be16(r + 1);
        if (end <= start || r[0] >= fds) {
            return false;
        }
        start = end;
    }
    return start >= glyphs;
}

static int check_cff(const uint8_t *d, TableRef table, FontTables *t)
{
    const uint8_t *cff = d + table.start;
    uint32_t len = table.end - table.start;
    if (len < 4) {
        return SDL_SetError("CFF table too short");
    }
    CffIndex names, tops, strings, gsubrs, charstrings, fdarray { 0, 0, 0, 0 }, subrs;
    if (!cff_read_index(cff, len, cff[2], &names) || !cff_read_index(cff, len, names.end, &tops)
        || !cff_read_index(cff, len, tops.end, &strings) || !cff_read_index(cff, len, strings.end, &gsubrs)) {
        return SDL_SetError("CFF header indexes outside the table");
    }
    CffCursor top = cff_index_element(cff, &tops, 0);
    if (!top.p || !cff_dict_ok(top)) {
        return SDL_SetError("CFF top DICT malformed");
    }
    uint32_t charstrings_at = 0, cstype = 2, fdarray_at = 0, fdselect_at = 0;
    if (!cff_dict_ints(top, 17, 1, &charstrings_at) || !cff_dict_ints(top, 0x106, 1, &cstype)
        || !cff_dict_ints(top, 0x124, 1, &fdarray_at) || !cff_dict_ints(top, 0x125, 1, &fdselect_at)
        || !cff_find_subrs(cff, len, top, &subrs)) {
        return SDL_SetError("CFF top DICT malformed");
    }
    if (cstype != 2 || charstrings_at == 0) {
        return SDL_SetError("CFF charstrings missing or not Type 2");
    }
    if (!cff_read_index(cff, len, charstrings_at, &charstrings) || charstrings.count == 0) {
        return SDL_SetError("CFF charstrings outside the table");
    }
    if (charstrings.count < t->num_glyphs) {
        t->num_glyphs = charstrings.count;
    }
    if (fdarray_at) {
        if (!fdselect_at || !cff_read_index(cff, len, fdarray_at, &fdarray) || fdarray.count == 0
            || !cff_check_fdselect(cff, len, fdselect_at, t->num_glyphs, fdarray.count)) {
            return SDL_SetError("CFF font DICTs malformed");
        }
        for (uint32_t i = 0; i < fdarray.count; i++) {
            CffCursor fd = cff_index_element(cff, &fdarray, i);
            CffIndex fd_subrs;
            if (!fd.p || !cff_dict_ok(fd) || !cff_find_subrs(cff, len, fd, &fd_subrs)) {
                return SDL_SetError("CFF font DICT %u malformed", i);
            }
        }
    }
    t->cff_start = table.start;
    t->cff_end = table.end;
    t->cff_fdselect = fdarray_at ? fdselect_at : 0;
    t->cff_fdarray = fdarray_at;
    t->cff_charstrings = charstrings_at;
    t->cff_gsubrs = gsubrs.start;
    t->cff_subrs = subrs.start != subrs.end ? subrs.start : 0;
    return 0;
}

// --- the file ------------------------------------------------------------------------------

int font_check_file(const uint8_t *d, size_t size, FontTables *t)
{
    *t = FontTables {};
    if (size < 12) {
        return SDL_SetError("file too short for a font");
    }
    if (size > FONT_MAX_FILE_SIZE) {
        return SDL_SetError("font file too large");
    }
    if (tag_is(d, "ttcf")) {
        return SDL_SetError("font collections are not supported");
    }
    if (be32(d) != 0x00010000 && !tag_is(d, "true") && !tag_is(d, "OTTO")) {
        return SDL_SetError("not a TrueType or OpenType font");
    }
    uint32_t num_tables = be16(d + 4);
    if (!fits(12, 16ull * num_tables, size)) {
        return SDL_SetError("table directory outside the file");
    }
    for (uint32_t i = 0; i < num_tables; i++) {
        const uint8_t *rec = d + 12 + 16 * i;
        if (!fits(be32(rec + 8), be32(rec + 12), size)) {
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
    t->num_glyphs = be16(d + maxp.start + 4);
    uint32_t long_metrics = be16(d + hhea.start + 34);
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
        uint32_t format = be16(d + head.start + 50);
        if (!loca.end || format > 1) {
            return SDL_SetError("glyph locations missing or of an unknown format");
        }
        if (!fits(0, (t->num_glyphs + 1ull) * (format ? 4 : 2), loca.end - loca.start)) {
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
        if (check_cff(d, cff, t) < 0) {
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

static bool check_simple_glyph(const uint8_t *g, uint32_t len, int contours)
{
    uint64_t header = 10 + 2ull * contours;
    if (!fits(0, header + 2, len)) {
        return false;
    }
    int32_t previous = -1;
    for (int i = 0; i < contours; i++) {
        int32_t end = be16(g + 10 + 2 * i);
        if (end <= previous) {
            return false;
        }
        previous = end;
    }
    uint32_t points = (uint32_t)previous + 1;
    uint32_t last_start = contours > 1 ? be16(g + 10 + 2 * (contours - 2)) + 1u : 0u;
    uint64_t p = header + 2 + be16(g + header);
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
    return fits(p, x_bytes + y_bytes, len);
}

static bool check_tt_glyph(const FontTables *t, uint32_t glyph, int depth, int *budget)
{
    if (glyph >= t->num_glyphs) {
        return true; // the library draws nothing for it
    }
    const uint8_t *d = t->data;
    uint64_t g1, g2;
    if (t->loca_long) {
        g1 = be32(d + t->loca_start + 4 * glyph);
        g2 = be32(d + t->loca_start + 4 * glyph + 4);
    } else {
        g1 = 2ull * be16(d + t->loca_start + 2 * glyph);
        g2 = 2ull * be16(d + t->loca_start + 2 * glyph + 2);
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
    int16_t contours = (int16_t)be16(g);
    if (contours > 0) {
        return check_simple_glyph(g, len, contours);
    }
    if (contours == 0) {
        return true;
    }
    if (depth >= FONT_MAX_COMPOSITE_DEPTH) {
        return false;
    }
    uint64_t p = 10;
    for (;;) {
        if (!fits(p, 4, len) || --*budget < 0) {
            return false;
        }
        uint16_t flags = be16(g + p);
        uint16_t part = be16(g + p + 2);
        p += 4;
        if (!(flags & 2)) {
            return false; // point-matched placement: the library stops the process on it
        }
        p += (flags & 1) ? 4 : 2;
        p += (flags & 8) ? 2 : (flags & 64) ? 4 : (flags & 128) ? 8 : 0;
        if (p > len || !check_tt_glyph(t, part, depth + 1, budget)) {
            return false;
        }
        if (!(flags & 32)) {
            return true;
        }
    }
}

// The subroutine INDEX a CID-keyed glyph uses, found through FDSelect as the library does.
static CffIndex cff_glyph_subrs(const FontTables *t, const uint8_t *cff, uint32_t len, uint32_t glyph)
{
    CffIndex none { 0, 0, 0, 0 }, subrs, fdarray;
    uint32_t at = t->cff_fdselect, fd = 0;
    if (cff[at] == 0) {
        fd = cff[at + 1 + glyph];
    } else {
        uint32_t ranges = be16(cff + at + 1);
        for (uint32_t i = 0; i < ranges; i++) {
            const uint8_t *r = cff + at + 5 + 3 * i;
            if (glyph < be16(r + 1)) {
                fd = r[0];
                break;
            }
        }
    }
    if (!cff_read_index(cff, len, t->cff_fdarray, &fdarray)) {
        return none;
    }
    return cff_find_subrs(cff, len, cff_index_element(cff, &fdarray, fd), &subrs) ? subrs : none;
}

static CffCursor cff_subr(const uint8_t *cff, const CffIndex *ix, int32_t n)
{
    int32_t count = (int32_t)ix->count;
    n += count >= 33900 ? 32768 : count >= 1240 ? 1131 : 107;
    if (ix->start == ix->end || n < 0 || n >= count) {
        return CffCursor { nullptr, 0, 0 };
    }
    return cff_index_element(cff, ix, (uint32_t)n);
}

// Runs a glyph's charstring the way the library's interpreter walks it, without drawing:
// the library stops the process when a hint mask runs past the end of its charstring.
static bool check_cff_glyph(const FontTables *t, uint32_t glyph)
{
    if (glyph >= t->num_glyphs) {
        return true;
    }
    const uint8_t *cff = t->data + t->cff_start;
    uint32_t len = t->cff_end - t->cff_start;
    CffIndex charstrings, gsubrs, subrs { 0, 0, 0, 0 };
    if (!cff_read_index(cff, len, t->cff_charstrings, &charstrings) || !cff_read_index(cff, len, t->cff_gsubrs, &gsubrs)
        || (t->cff_subrs && !cff_read_index(cff, len, t->cff_subrs, &subrs))) {
        return false;
    }
    CffCursor b = cff_index_element(cff, &charstrings, glyph);
    CffCursor stack[CFF_MAX_SUBR_DEPTH];
    float s[CFF_STACK];
    int sp = 0, depth = 0, in_header = 1, has_subrs = 0;
    uint32_t maskbits = 0, steps = 0;
    while (b.pos < b.size) {
        if (++steps > CFF_MAX_CHARSTRING_STEPS) {
            return false;
        }
        bool clear = true;
        uint8_t b0 = cff_get8(&b);
        switch (b0) {
        case 0x13:
        case 0x14:
            if (in_header) {
                maskbits += (uint32_t)sp / 2;
            }
            in_header = 0;
            if ((maskbits + 7) / 8 > b.size - b.pos) {
                return false;
            }
            b.pos += (maskbits + 7) / 8;
            break;
        case 0x01:
        case 0x03:
        case 0x12:
        case 0x17:
            maskbits += (uint32_t)sp / 2;
            break;
        case 0x15:
        case 0x04:
        case 0x16:
            in_header = 0;
            if (sp < (b0 == 0x15 ? 2 : 1)) {
                return true;
            }
            break;
        case 0x05: case 0x06: case 0x07: case 0x08: case 0x18: case 0x19:
        case 0x1A: case 0x1B: case 0x1E: case 0x1F:
            break; // drawing operators only read the stack below sp
        case 0x0A:
            if (!has_subrs) {
                if (t->cff_fdselect) {
                    subrs = cff_glyph_subrs(t, cff, len, glyph);
                }
                has_subrs = 1;
            }
            [[fallthrough]];
        case 0x1D: {
            if (sp < 1) {
                return true;
            }
            int32_t v = (int32_t)s[--sp];
            if (depth >= CFF_MAX_SUBR_DEPTH) {
                return true;
            }
            stack[depth++] = b;
            b = cff_subr(cff, b0 == 0x0A ? &subrs : &gsubrs, v);
            if (b.size == 0) {
                return true;
            }
            clear = false;
            break;
        }
        case 0x0B:
            if (depth <= 0) {
                return true;
            }
            b = stack[--depth];
            clear = false;
            break;
        case 0x0E:
            return true;
        case 0x0C:
            cff_get8(&b);
            break;
        default: {
            if (b0 != 255 && b0 != 28 && b0 < 32) {
                return true;
            }
            float f;
            if (b0 == 255) {
                f = (float)(int32_t)cff_get(&b, 4) / 0x10000;
            } else if (b0 == 28) {
                f = (float)(int16_t)cff_get(&b, 2);
            } else if (b0 <= 246) {
                f = (float)(b0 - 139);
            } else if (b0 <= 250) {
                f = (float)(int16_t)((b0 - 247) * 256 + cff_get8(&b) + 108);
            } else {
                f = (float)(int16_t)(-(b0 - 251) * 256 - cff_get8(&b) - 108);
            }
            if (sp >= CFF_STACK) {
                return true;
            }
            s[sp++] = f;
            clear = false;
            break;
        }
        }
        if (clear) {
            sp = 0;
        }
    }
    return true;
}

bool font_check_outline(const FontTables *t, uint32_t glyph)
{
    if (t->cff_end) {
        return check_cff_glyph(t, glyph);
    }
    int budget = FONT_MAX_COMPOSITE_PARTS;
    return check_tt_glyph(t, glyph, 0, &budget);
}
