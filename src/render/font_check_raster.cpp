// font_check_raster.cpp - the work of rasterising one glyph outline, counted before the library
// does it. stb_truetype flattens every curve until it is within a third of a pixel of its chord
// (up to 2^17 pieces a curve), then walks each piece over the rows it crosses, and over the
// whole row where a piece leaves the bitmap. An outline inside every point limit can still ask
// for minutes of that: curves far larger than their glyph's box, or tens of thousands of lines
// crossing every row. The count mirrors the library's flattening and scan conversion with the
// same floats, and stops as soon as it passes the budget, so it costs no more than the budget.
// It also finds an outline the rasteriser is not made for: a piece wholly above a bitmap whose
// top is row 0, which it neither clips nor skips but asserts against (a TrueType glyph's box
// can be smaller than its outline).
#include "render/font_check.h"

#include <cmath>
#include <initializer_list>

namespace {

// The library's own constants: curves flattened to 0.35 pixels, 16 levels of halving at most.
constexpr float FLATNESS_PX = 0.35f;
constexpr int MAX_SUBDIVISION = 16;

struct RasterCount
{
    int64_t left; // units of work still allowed; below 0, over the budget
    float scale;
    int32_t x0, y0, w, h; // the bitmap: its origin in pixels (y down) and size
    float px, py;         // the point the next piece starts from, font units
    bool started;
    bool unsafe; // the outline is one the rasteriser is not made for
};

// One straight piece from the previous point to (x, y), font units: a unit to sort and insert it,
// and one a row it is active in, plus the pixels it crosses inside the bitmap, or the whole row
// where it leaves the bitmap (the library's brute-force path).
void add_piece(RasterCount *c, float x, float y)
{
    float ax = c->px, ay = c->py;
    c->px = x;
    c->py = y;
    c->left -= 1;
    if (!c->started || ay == y) {
        return; // before any contour, or horizontal: the library makes no edge of it
    }
    float xa = ax * c->scale - (float)c->x0, ya = -ay * c->scale - (float)c->y0;
    float xb = x * c->scale - (float)c->x0, yb = -y * c->scale - (float)c->y0;
    if (ya > yb) {
        float t = ya;
        ya = yb;
        yb = t;
        t = xa;
        xa = xb;
        xb = t;
    }
    double first = std::floor((double)ya) > 0 ? std::floor((double)ya) : 0;
    double last = std::ceil((double)yb) < c->h ? std::ceil((double)yb) : c->h;
    if (c->y0 == 0 && yb < 0) {
        c->unsafe = true; // the rasteriser clamps such a piece to the top row only when that isn't 0
        c->left = -1;
        return;
    }
    if (!(first < last)) {
        // The library still takes up a piece above the bitmap (and one starting on its bottom
        // edge) in a row of its own, where it may cross the whole row.
        if (ya <= (float)c->h) {
            c->left -= c->w;
        }
        return;
    }
    int64_t rows = (int64_t)(last - first);
    if (xa == xb || !(yb > ya)) {
        c->left -= rows; // vertical (one step a row), or flat once scaled (never inserted)
        return;
    }
    // Where the piece stays inside [0, w) each row costs the pixels it crosses; a row where it
    // reaches a side (x = w counts as outside, as the library tests it) costs the whole row.
    double slope = ((double)xb - xa) / ((double)yb - ya);
    double lo = first > ya ? first : ya, hi = last < yb ? last : yb;
    double in_lo = lo, in_hi = hi;
    bool cut_lo = false, cut_hi = false;
    for (double side : { 0.0, (double)c->w }) {
        double cross = ya + (side - xa) / slope; // the height at which x reaches the side
        // Going right, the piece is inside above (after) the left side and below the right one.
        if ((slope > 0) == (side == 0.0)) {
            if (cross >= in_lo) {
                in_lo = cross;
                cut_lo = true;
            }
        } else if (cross <= in_hi) {
            in_hi = cross;
            cut_hi = true;
        }
    }
    int64_t whole_rows = rows;
    double crossed = 0;
    if (in_lo < in_hi) {
        whole_rows = 0;
        if (cut_lo) {
            whole_rows += (int64_t)std::floor(in_lo) - (int64_t)std::floor(lo) + 1;
        }
        if (cut_hi) {
            whole_rows += (int64_t)std::ceil(hi) - (int64_t)std::ceil(in_hi) + 1;
        }
        whole_rows = whole_rows > rows ? rows : whole_rows;
        crossed = std::fabs(slope) * (in_hi - in_lo);
    }
    c->left -= rows + (int64_t)crossed + whole_rows * (int64_t)c->w;
}

// stbtt__tesselate_curve's halving: two units a call, the library flattening twice.
void count_curve(RasterCount *c, float x0, float y0, float x1, float y1, float x2, float y2, float flat_sq, int n)
{
    if ((c->left -= 2) < 0) {
        return;
    }
    float mx = (x0 + 2 * x1 + x2) / 4, my = (y0 + 2 * y1 + y2) / 4;
    float dx = (x0 + x2) / 2 - mx, dy = (y0 + y2) / 2 - my;
    if (n > MAX_SUBDIVISION) {
        return;
    }
    if (dx * dx + dy * dy > flat_sq) {
        count_curve(c, x0, y0, (x0 + x1) / 2.0f, (y0 + y1) / 2.0f, mx, my, flat_sq, n + 1);
        count_curve(c, mx, my, (x1 + x2) / 2.0f, (y1 + y2) / 2.0f, x2, y2, flat_sq, n + 1);
    } else {
        add_piece(c, x2, y2);
    }
}

// stbtt__tesselate_cubic's halving, as count_curve.
void count_cubic(RasterCount *c, float x0, float y0, float x1, float y1, float x2, float y2, float x3, float y3,
                 float flat_sq, int n)
{
    if ((c->left -= 2) < 0) {
        return;
    }
    float dx0 = x1 - x0, dy0 = y1 - y0, dx1 = x2 - x1, dy1 = y2 - y1, dx2 = x3 - x2, dy2 = y3 - y2;
    float dx = x3 - x0, dy = y3 - y0;
    float longlen =
        (float)(std::sqrt(dx0 * dx0 + dy0 * dy0) + std::sqrt(dx1 * dx1 + dy1 * dy1) + std::sqrt(dx2 * dx2 + dy2 * dy2));
    float shortlen = (float)std::sqrt(dx * dx + dy * dy);
    float flatness_sq = longlen * longlen - shortlen * shortlen;
    if (n > MAX_SUBDIVISION) {
        return;
    }
    if (flatness_sq > flat_sq) {
        float x01 = (x0 + x1) / 2, y01 = (y0 + y1) / 2, x12 = (x1 + x2) / 2, y12 = (y1 + y2) / 2;
        float x23 = (x2 + x3) / 2, y23 = (y2 + y3) / 2;
        float xa = (x01 + x12) / 2, ya = (y01 + y12) / 2, xb = (x12 + x23) / 2, yb = (y12 + y23) / 2;
        float mx = (xa + xb) / 2, my = (ya + yb) / 2;
        count_cubic(c, x0, y0, x01, y01, xa, ya, mx, my, flat_sq, n + 1);
        count_cubic(c, mx, my, xb, yb, x23, y23, x3, y3, flat_sq, n + 1);
    } else {
        add_piece(c, x3, y3);
    }
}

} // namespace

int64_t font_raster_work(const stbtt_vertex *v, int count, float scale, int32_t x0, int32_t y0, int32_t w, int32_t h,
                         int64_t limit)
{
    if (!(scale > 0) || w <= 0 || h <= 0) {
        return 0; // the library rasterises nothing
    }
    RasterCount c{ limit, scale, x0, y0, w, h, 0, 0, false, false };
    float flat = FLATNESS_PX / scale, flat_sq = flat * flat;
    float x = 0, y = 0, start_x = 0, start_y = 0;
    for (int i = 0; i < count && c.left >= 0; i++) {
        float vx = v[i].x, vy = v[i].y;
        switch (v[i].type) {
        case STBTT_vmove:
            if (c.started) {
                add_piece(&c, start_x, start_y); // the contour's closing piece
            }
            c.px = start_x = vx;
            c.py = start_y = vy;
            c.started = true;
            c.left -= 1;
            break;
        case STBTT_vline:
            add_piece(&c, vx, vy);
            break;
        case STBTT_vcurve:
            count_curve(&c, x, y, v[i].cx, v[i].cy, vx, vy, flat_sq, 0);
            break;
        case STBTT_vcubic:
            count_cubic(&c, x, y, v[i].cx, v[i].cy, v[i].cx1, v[i].cy1, vx, vy, flat_sq, 0);
            break;
        default:
            break;
        }
        x = vx;
        y = vy;
    }
    if (c.started && c.left >= 0) {
        add_piece(&c, start_x, start_y);
    }
    return c.unsafe ? -1 : limit - c.left;
}

FontRasterCheck font_check_raster(const stbtt_vertex *v, int count, float scale, int32_t x0, int32_t y0, int32_t w,
                                  int32_t h, int64_t *work)
{
    int64_t counted = font_raster_work(v, count, scale, x0, y0, w, h, FONT_MAX_RASTER_WORK);
    if (work) {
        *work = counted < 0 ? FONT_MAX_RASTER_WORK : counted;
    }
    return counted < 0 ? FONT_RASTER_UNSAFE : counted > FONT_MAX_RASTER_WORK ? FONT_RASTER_TOO_COSTLY : FONT_RASTER_OK;
}
