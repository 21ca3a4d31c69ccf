// glyph_budget.cpp - the work a frame spends making glyphs and the memory of every font's atlas
// pages, with least-recently-drawn pages dropped past the budget.
#include "render/glyph_budget.h"

#include "base/log.h"
#include "render/glyph.h"

static int64_t budget_bytes(const GlyphBudget *budget)
{
    return budget->budget_bytes > 0 ? budget->budget_bytes : GLYPH_PAGE_BUDGET_BYTES;
}

static int64_t limit_bytes(const GlyphBudget *budget)
{
    return budget->budget_bytes > 0 ? 4 * budget->budget_bytes : GLYPH_PAGE_LIMIT_BYTES;
}

// The page drawn least recently among those drawn in neither this frame nor the one before
// (their draws may still wait in a batch, and a page dropped there would be made again at once).
static GlyphAtlasPage *oldest_droppable(const GlyphBudget *budget)
{
    LruLink *oldest = lru_oldest_before(&budget->pages, budget->frame > 0 ? budget->frame - 1 : 0);
    return oldest ? LRU_RECORD(oldest, GlyphAtlasPage, lru) : nullptr;
}

// Drops pages until `need` more bytes fit in the budget; false when none is left to drop first.
static bool drop_oldest_until(GlyphBudget *budget, int64_t need, SDL_Texture **reuse)
{
    while (budget->bytes + need > budget_bytes(budget)) {
        GlyphAtlasPage *oldest = oldest_droppable(budget);
        if (!oldest) {
            return false;
        }
        glyph_cache_drop_page(oldest->cache, oldest, reuse);
    }
    return true;
}

void glyph_budget_frame_begin(GlyphBudget *budget)
{
    if (!budget) {
        return;
    }
    budget->frame++;
    budget->work_spent = 0;
    budget->made = 0;
    budget->waiting = false;
    drop_oldest_until(budget, 0, nullptr);
}

bool glyph_budget_has_work(const GlyphBudget *budget)
{
    return !budget || (!budget->waiting && budget->work_spent < GLYPH_FRAME_WORK);
}

bool glyph_budget_allows(GlyphBudget *budget, int64_t work)
{
    if (budget && budget->made > 0 && budget->work_spent + work > GLYPH_FRAME_WORK) {
        glyph_budget_stop(budget); // what it gathered is made again next time: no more of that now
        return false;
    }
    return true;
}

void glyph_budget_stop(GlyphBudget *budget)
{
    if (budget) {
        budget->waiting = true;
    }
}

void glyph_budget_spend(GlyphBudget *budget, int64_t work, bool rasterised)
{
    if (budget) {
        budget->work_spent += work;
        budget->made += rasterised;
    }
}

bool glyph_budget_make_room(GlyphBudget *budget, int64_t need, SDL_Texture **reuse)
{
    if (!budget || drop_oldest_until(budget, need, reuse)) {
        return true;
    }
    if (budget->bytes + need > limit_bytes(budget)) {
        return false;
    }
    if (!budget->overdraft_warned) {
        budget->overdraft_warned = true;
        log_warn("Render",
                 "The text drawn in each frame takes more than the %lld MB kept for glyphs: up to %lld MB more is kept "
                 "for it while it is drawn",
                 (long long)(budget_bytes(budget) >> 20),
                 (long long)((limit_bytes(budget) - budget_bytes(budget)) >> 20));
    }
    return true;
}

bool glyph_budget_has_room(const GlyphBudget *budget, int64_t need)
{
    return !budget || budget->bytes + need <= limit_bytes(budget) || oldest_droppable(budget);
}

void glyph_budget_add_page(GlyphBudget *budget, GlyphAtlasPage *page)
{
    if (budget) {
        lru_touch(&budget->pages, &page->lru, budget->frame);
        budget->bytes += page->bytes;
    }
}

void glyph_budget_remove_page(GlyphBudget *budget, GlyphAtlasPage *page)
{
    if (budget && lru_linked(&budget->pages, &page->lru)) {
        lru_remove(&budget->pages, &page->lru);
        budget->bytes -= page->bytes;
    }
}

void glyph_budget_grow_page(GlyphBudget *budget, GlyphAtlasPage *page, int64_t bytes)
{
    page->bytes += bytes;
    if (budget) {
        budget->bytes += bytes;
    }
}

void glyph_page_mark_drawn(GlyphAtlasPage *page)
{
    GlyphBudget *budget = page ? page->cache->budget : nullptr;
    if (budget && lru_linked(&budget->pages, &page->lru)) {
        lru_touch(&budget->pages, &page->lru, budget->frame);
    }
}
