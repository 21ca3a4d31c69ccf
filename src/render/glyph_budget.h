// glyph_budget.h - what the fonts of one registry share on the render thread: the work a frame
// may spend making glyphs, so that a label of costly glyphs is drawn over several frames rather
// than holding one, and the memory their atlas pages take, past which the pages drawn least
// recently are dropped. The registry's lock guards it; render thread only.
#pragma once

#include <cstdint>

#include "base/lru.h"

struct GlyphAtlasPage;
struct SDL_Texture;

// The work one frame may spend making glyphs, in the rasteriser's units (font_check.h): the
// outline's check and gathering, the rasteriser's counted work, and a quarter of a unit a pixel
// of the image (summed, converted and uploaded), about as much as one glyph at the bound: 6 to
// 25 ms. A screen of ordinary text, hundreds of glyphs of a few hundred units each, never meets
// it; a glyph that would pass it waits for a later frame, unless it is the frame's first.
constexpr int64_t GLYPH_FRAME_WORK = (int64_t)1 << 20;
// What making any glyph costs besides its outline and pixels: look-ups, allocations, placing.
constexpr int64_t GLYPH_WORK_EACH = 64;
// The atlas pages of every font, with their glyphs' records: sixteen full pages. Past it, the
// pages drawn least recently are dropped, never one drawn in this frame or the one before;
// when those alone take more, they may take up to GLYPH_PAGE_LIMIT_BYTES (logged once), and a
// glyph that needs a page past that waits until one can be dropped.
constexpr int64_t GLYPH_PAGE_BUDGET_BYTES = (int64_t)64 << 20;
constexpr int64_t GLYPH_PAGE_LIMIT_BYTES = (int64_t)256 << 20;

struct GlyphBudget
{
    uint64_t frame;        // frames begun
    int64_t work_spent;    // by this frame
    int32_t made;          // glyphs rasterised in this frame
    bool waiting;          // a glyph waits for a later frame: no more are tried in this one
    int64_t bytes;         // every page's bytes
    int64_t budget_bytes;  // 0: GLYPH_PAGE_BUDGET_BYTES; the limit is four times the budget
    LruList pages;         // every font's pages, the one drawn least recently last
    bool overdraft_warned; // the pages of two frames passed the budget, and that was logged
};

// A new frame: its work starts from nothing, and pages drawn in neither of the last two frames
// are dropped while the pages take more than the budget. NULL does nothing.
void glyph_budget_frame_begin(GlyphBudget *budget);

// Whether this frame may still make glyphs. True for NULL.
bool glyph_budget_has_work(const GlyphBudget *budget);
// Whether a glyph costing `work` more may be rasterised now: it fits what is left of the frame's
// work, or no glyph was rasterised in this frame yet. When it may not, the frame tries no more.
// True for NULL.
bool glyph_budget_allows(GlyphBudget *budget, int64_t work);
// Counts work done in this frame; `rasterised` counts a glyph made. NULL does nothing.
void glyph_budget_spend(GlyphBudget *budget, int64_t work, bool rasterised);
// A glyph waits for a later frame: no more are tried in this one. NULL does nothing.
void glyph_budget_stop(GlyphBudget *budget);

// Room for `need` more bytes of pages: drops pages drawn least recently (not in this frame or
// the one before) while the budget is passed, then allows up to the limit. False when even that
// is passed. True for NULL. With `reuse`, the first page dropped leaves its texture there for a
// new page to take over (the caller destroys it if it can't): a driver makes a new texture of
// fresh memory it zeroes first, which cost more than the glyphs when a zooming label's pages
// came and went.
bool glyph_budget_make_room(GlyphBudget *budget, int64_t need, SDL_Texture **reuse);

// Whether `need` more bytes could be had now (glyph_budget_make_room would not fail). True for
// NULL.
bool glyph_budget_has_room(const GlyphBudget *budget, int64_t need);

// Counts a new page in (its bytes already set), or takes one out before it is freed; a page's
// bytes grow with the glyphs recorded on it (room made first). NULL budget: only the page counts.
void glyph_budget_add_page(GlyphBudget *budget, GlyphAtlasPage *page);
void glyph_budget_remove_page(GlyphBudget *budget, GlyphAtlasPage *page);
void glyph_budget_grow_page(GlyphBudget *budget, GlyphAtlasPage *page, int64_t bytes);

// Marks the page as drawn (or written) in the budget's frame.
void glyph_page_mark_drawn(GlyphAtlasPage *page);
