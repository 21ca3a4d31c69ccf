// font_check.h - checks a font file before stb_truetype reads it. The library trusts every
// offset and count in the file and asserts against some malformed data, so each table it
// will read is checked here first: a file that fails is refused as a whole, a glyph outline
// that fails is treated as a glyph the font lacks, and malformed kerning tables are ignored.
// The checks also look glyphs up through the character map with bounded reads.
// No shared state: any thread, on a font's bytes that nobody writes.
#pragma once

#include <cstddef>
#include <cstdint>

#include <stb/stb_truetype.h>

// Where the checked tables lie in the file (byte offsets from its start).
struct FontTables
{
    const uint8_t *data;
    uint32_t size;
    uint32_t num_glyphs; // glyph indices below this are safe to hand to the library
    uint32_t cmap_start, cmap_end;
    uint32_t cmap_subtable;        // the Unicode subtable, the one stb_truetype chooses too
    uint32_t glyf_start, glyf_end; // TrueType outlines; glyf_end 0 for CFF fonts
    uint32_t loca_start;
    uint32_t loca_long;          // 1: 32-bit loca offsets, 0: 16-bit halved ones
    uint32_t cff_start, cff_end; // CFF outlines; cff_end 0 for TrueType fonts
    uint32_t cff_fdselect;       // offset of FDSelect inside the CFF table; 0 when not a CID font
    uint32_t cff_fdarray;        // offsets inside the CFF table of its INDEXes (0: none)
    uint32_t cff_charstrings, cff_gsubrs, cff_subrs;
    uint32_t kern_ok, gpos_ok; // 1 when present and safe to search
};

// Checks the table directory and every table stb_truetype reads when it opens the font.
// 0 and fills out, or -1 with the reason in SDL_GetError().
int font_check_file(const uint8_t *data, size_t size, FontTables *out);

// After stbtt_InitFont succeeded on checked bytes: bounds the library's CFF buffers by the
// table's real size and switches off kerning tables that failed their check.
void font_check_adopt(const FontTables *tables, stbtt_fontinfo *info);

// The glyph index of a code point, 0 when the font has none (or the map is malformed there).
uint32_t font_check_glyph_index(const FontTables *tables, uint32_t codepoint);

// True when the library can read the glyph's outline safely and in bounded time. When it can't
// because of the work it would take (not because the outline is damaged), *too_costly (optional)
// is set. *work (optional) is what the check and the library's gathering of the outline cost:
// the points read and vertices copied of a TrueType glyph, the charstring steps of a CFF one.
bool font_check_outline(const FontTables *tables, uint32_t glyph, bool *too_costly = nullptr, int64_t *work = nullptr);

// The work one glyph may take to rasterise: pieces of flattened curves, the rows each crosses
// and the pixels it walks (font_check_raster.cpp). The library takes 6 to 10 ns a unit for edges
// crossing the bitmap's rows, and about 20 for rows it walks whole because pieces leave the
// bitmap (bench/font_bench's BM_RasteriseCostlyGlyph): from 6 to 25 ms for a glyph at the bound.
// The busiest glyph of an ordinary font at 1000 pixels takes 17,000.
constexpr int64_t FONT_MAX_RASTER_WORK = (int64_t)1 << 20;

enum FontRasterCheck
{
    FONT_RASTER_OK,
    FONT_RASTER_TOO_COSTLY, // past FONT_MAX_RASTER_WORK
    FONT_RASTER_UNSAFE,     // outside what the rasteriser handles (it asserts against it)
};

// Whether the library's rasteriser can turn the outline (its vertices, as stbtt_GetGlyphShape
// gives them) at scale into the w x h bitmap whose top left is (x0, y0) in pixels, y down,
// safely and within FONT_MAX_RASTER_WORK. *work (optional): the units counted, at most a little
// past that bound.
FontRasterCheck font_check_raster(const stbtt_vertex *vertices, int count, float scale, int32_t x0, int32_t y0,
                                  int32_t w, int32_t h, int64_t *work = nullptr);
// The work counted, stopping soon after it passes limit; -1 for an outline that is unsafe.
int64_t font_raster_work(const stbtt_vertex *vertices, int count, float scale, int32_t x0, int32_t y0, int32_t w,
                         int32_t h, int64_t limit);

// The CFF parts of the two checks above (font_check_cff.cpp): the table at [start, end) of
// the file, and one glyph's charstring.
int font_check_cff(const uint8_t *data, uint32_t start, uint32_t end, FontTables *out);
bool font_check_cff_glyph(const FontTables *tables, uint32_t glyph, bool *too_costly, uint32_t *steps);
