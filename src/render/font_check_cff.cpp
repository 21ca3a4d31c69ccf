// font_check_cff.cpp - checks of a CFF table ahead of stb_truetype: the INDEXes and DICTs its
// font set-up reads, FDSelect of CID-keyed fonts, and each glyph's charstring, walked the way
// the library's interpreter walks it (it asserts against a hint mask past the end).
// The library sizes its CFF buffer at 512 MB, so every offset it follows is checked against
// the table's real size first.
#include <SDL.h>

#include "render/font_check.h"
#include "render/font_check_read.h"

constexpr int CFF_MAX_SUBR_DEPTH = 10;                  // the library's own limit
constexpr uint32_t CFF_MAX_CHARSTRING_STEPS = 1u << 20; // operators and operands for one glyph
// Outline vertices of one glyph, as a TrueType glyph's points are bounded: inside the step
// limit, one subroutine of 500,000 lines cost the library seconds to gather and rasterise.
constexpr uint32_t CFF_MAX_GLYPH_VERTICES = 65536;
constexpr int CFF_STACK = 48;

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
    if (!font_fits(at, 2, len)) {
        return false;
    }
    uint32_t count = font_be16(cff + at);
    if (count == 0) {
        *ix = CffIndex{ (uint32_t)at, (uint32_t)at + 2, 0, 0 };
        return true;
    }
    if (!font_fits(at, 3, len)) {
        return false;
    }
    uint32_t offsize = cff[at + 2];
    uint64_t offsets = at + 3, data = offsets + (count + 1ull) * offsize;
    if (offsize < 1 || offsize > 4 || data > len) {
        return false;
    }
    CffCursor c{ cff, len, (uint32_t)(offsets + (uint64_t)count * offsize) };
    uint32_t last = cff_get(&c, offsize);
    if (last < 1 || !font_fits(data, last - 1ull, len)) {
        return false;
    }
    *ix = CffIndex{ (uint32_t)at, (uint32_t)(data + last - 1), count, offsize };
    return true;
}

// Element i of a checked INDEX as the library cuts it out (empty when its offsets are bad).
static CffCursor cff_index_element(const uint8_t *cff, const CffIndex *ix, uint32_t i)
{
    CffCursor none{ nullptr, 0, 0 };
    if (i >= ix->count) {
        return none;
    }
    CffCursor c{ cff + ix->start, ix->end - ix->start, 3 + i * ix->offsize };
    uint32_t first = cff_get(&c, ix->offsize), last = cff_get(&c, ix->offsize);
    uint64_t off = 2 + (ix->count + 1ull) * ix->offsize + first;
    if (last < first || !font_fits(off, (uint64_t)last - first, ix->end - ix->start)) {
        return none;
    }
    return CffCursor{ cff + ix->start + off, last - first, 0 };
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

// True when every operand of the DICT is one the library can skip (it asserts against the
// reserved bytes 31 and 255).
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
// out is left alone for a missing key. False when one of them is not an integer (the
// library's reader asserts against a real number).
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
        CffCursor operands{ dict.p + start, end - start, 0 };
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
    *ix = CffIndex{ 0, 0, 0, 0 };
    uint32_t priv[2] = { 0, 0 };
    if (!cff_dict_ints(font_dict, 18, 2, priv)) {
        return false;
    }
    if (!priv[0] || !priv[1]) {
        return true;
    }
    if (!font_fits(priv[1], priv[0], len)) {
        return false;
    }
    CffCursor pdict{ cff + priv[1], priv[0], 0 };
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
// below `fds` (the library asserts against a glyph without one).
static bool cff_check_fdselect(const uint8_t *cff, uint32_t len, uint32_t at, uint32_t glyphs, uint32_t fds)
{
    if (!font_fits(at, 1, len)) {
        return false;
    }
    uint8_t format = cff[at];
    if (format == 0) {
        if (!font_fits(at + 1ull, glyphs, len)) {
            return false;
        }
        for (uint32_t i = 0; i < glyphs; i++) {
            if (cff[at + 1 + i] >= fds) {
                return false;
            }
        }
        return true;
    }
    if (format != 3 || !font_fits(at, 5, len)) {
        return false;
    }
    uint32_t ranges = font_be16(cff + at + 1);
    if (!font_fits(at + 5ull, 3ull * ranges, len) || font_be16(cff + at + 3) != 0) {
        return false;
    }
    uint32_t start = 0;
    for (uint32_t i = 0; i < ranges; i++) {
        const uint8_t *r = cff + at + 5 + 3 * i;
        uint32_t end = font_be16(r + 1);
        if (end <= start || r[0] >= fds) {
            return false;
        }
        start = end;
    }
    return start >= glyphs;
}

int font_check_cff(const uint8_t *d, uint32_t start, uint32_t end, FontTables *t)
{
    const uint8_t *cff = d + start;
    uint32_t len = end - start;
    if (len < 4) {
        return SDL_SetError("CFF table too short");
    }
    CffIndex names, tops, strings, gsubrs, charstrings, fdarray{ 0, 0, 0, 0 }, subrs;
    if (!cff_read_index(cff, len, cff[2], &names) || !cff_read_index(cff, len, names.end, &tops) ||
        !cff_read_index(cff, len, tops.end, &strings) || !cff_read_index(cff, len, strings.end, &gsubrs)) {
        return SDL_SetError("CFF header indexes outside the table");
    }
    CffCursor top = cff_index_element(cff, &tops, 0);
    if (!top.p || !cff_dict_ok(top)) {
        return SDL_SetError("CFF top DICT malformed");
    }
    uint32_t charstrings_at = 0, cstype = 2, fdarray_at = 0, fdselect_at = 0;
    if (!cff_dict_ints(top, 17, 1, &charstrings_at) || !cff_dict_ints(top, 0x106, 1, &cstype) ||
        !cff_dict_ints(top, 0x124, 1, &fdarray_at) || !cff_dict_ints(top, 0x125, 1, &fdselect_at) ||
        !cff_find_subrs(cff, len, top, &subrs)) {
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
        if (!fdselect_at || !cff_read_index(cff, len, fdarray_at, &fdarray) || fdarray.count == 0 ||
            !cff_check_fdselect(cff, len, fdselect_at, t->num_glyphs, fdarray.count)) {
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
    t->cff_start = start;
    t->cff_end = end;
    t->cff_fdselect = fdarray_at ? fdselect_at : 0;
    t->cff_fdarray = fdarray_at;
    t->cff_charstrings = charstrings_at;
    t->cff_gsubrs = gsubrs.start;
    t->cff_subrs = subrs.start != subrs.end ? subrs.start : 0;
    return 0;
}

// The subroutine INDEX a CID-keyed glyph uses, found through FDSelect as the library does.
static CffIndex cff_glyph_subrs(const FontTables *t, const uint8_t *cff, uint32_t len, uint32_t glyph)
{
    CffIndex none{ 0, 0, 0, 0 }, subrs, fdarray;
    uint32_t at = t->cff_fdselect, fd = 0;
    if (cff[at] == 0) {
        fd = cff[at + 1 + glyph];
    } else {
        uint32_t ranges = font_be16(cff + at + 1);
        for (uint32_t i = 0; i < ranges; i++) {
            const uint8_t *r = cff + at + 5 + 3 * i;
            if (glyph < font_be16(r + 1)) {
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
        return CffCursor{ nullptr, 0, 0 };
    }
    return cff_index_element(cff, ix, (uint32_t)n);
}

// The most vertices the library makes of a drawing operator with sp operands: a line or curve
// a pair, a quadruple or a sextuple of them (the alternating forms add one), two for a move
// (the closing line of the contour before it and the move).
static uint32_t cff_vertices(uint8_t op, int sp)
{
    switch (op) {
    case 0x15:
    case 0x04:
    case 0x16:
        return 2;
    case 0x05:
        return (uint32_t)sp / 2;
    case 0x06:
    case 0x07:
        return (uint32_t)sp;
    case 0x08:
        return (uint32_t)sp / 6;
    case 0x18:
    case 0x19:
        return (uint32_t)sp / 2 + 1;
    case 0x1A:
    case 0x1B:
    case 0x1E:
    case 0x1F:
        return (uint32_t)sp / 4 + 1;
    default:
        return 0;
    }
}

// Runs a glyph's charstring the way the library's interpreter walks it, without drawing:
// the library asserts against a hint mask that runs past the end of its charstring. The
// steps and the vertices drawn are bounded (*too_costly set when one runs out); *steps_taken
// says how many it walked.
bool font_check_cff_glyph(const FontTables *t, uint32_t glyph, bool *too_costly, uint32_t *steps_taken)
{
    *too_costly = false;
    *steps_taken = 0;
    if (glyph >= t->num_glyphs) {
        return true;
    }
    const uint8_t *cff = t->data + t->cff_start;
    uint32_t len = t->cff_end - t->cff_start;
    CffIndex charstrings, gsubrs, subrs{ 0, 0, 0, 0 };
    if (!cff_read_index(cff, len, t->cff_charstrings, &charstrings) ||
        !cff_read_index(cff, len, t->cff_gsubrs, &gsubrs) ||
        (t->cff_subrs && !cff_read_index(cff, len, t->cff_subrs, &subrs))) {
        return false;
    }
    CffCursor b = cff_index_element(cff, &charstrings, glyph);
    CffCursor stack[CFF_MAX_SUBR_DEPTH];
    float s[CFF_STACK];
    int sp = 0, depth = 0, in_header = 1, has_subrs = 0;
    uint32_t maskbits = 0, vertices = 0;
    uint32_t &steps = *steps_taken;
    while (b.pos < b.size) {
        if (++steps > CFF_MAX_CHARSTRING_STEPS) {
            *too_costly = true;
            return false;
        }
        bool clear = true;
        uint8_t b0 = cff_get8(&b);
        vertices += cff_vertices(b0, sp);
        if (vertices > CFF_MAX_GLYPH_VERTICES) {
            *too_costly = true;
            return false;
        }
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
        case 0x05:
        case 0x06:
        case 0x07:
        case 0x08:
        case 0x18:
        case 0x19:
        case 0x1A:
        case 0x1B:
        case 0x1E:
        case 0x1F:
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
            if (uint8_t b1 = cff_get8(&b); b1 >= 0x22 && b1 <= 0x25) {
                vertices += 2; // the flex operators draw two curves
            }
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
