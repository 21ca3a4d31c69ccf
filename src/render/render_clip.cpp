// render_clip.cpp - see render_clip.h.
#include "render/render_clip.h"

#include <cmath>

bool render_clip_coord_ok(float v)
{
    // NaN compares false and an infinity exceeds the limit, so both are refused.
    return std::fabs(v) <= RENDER_CLIP_COORD_LIMIT; // false for NaN too
}

// One side: keeps the part where keep(vertex) >= 0. Returns the new count.
template <typename F>
static int cut(const SDL_Vertex *in, int n, SDL_Vertex *out, F keep)
{
    // One clipping pass over each edge a to b: a is kept when it lies inside, and where the edge
    // crosses the side, the crossing point is added. For example, ka = 2 and kb = -2 give t = 0.5,
    // the midpoint. The signs differ there, so ka - kb is never zero.
    int m = 0;
    for (int i = 0; i < n; i++) {
        const SDL_Vertex &a = in[i], &b = in[(i + 1) % n];
        const float ka = keep(a), kb = keep(b);
        if (ka >= 0) {
            out[m++] = a;
        }
        if ((ka >= 0) != (kb >= 0)) {
            const float t = ka / (ka - kb);
            SDL_Vertex v = a;
            v.position.x = a.position.x + (b.position.x - a.position.x) * t;
            v.position.y = a.position.y + (b.position.y - a.position.y) * t;
            v.tex_coord.x = a.tex_coord.x + (b.tex_coord.x - a.tex_coord.x) * t;
            v.tex_coord.y = a.tex_coord.y + (b.tex_coord.y - a.tex_coord.y) * t;
            out[m++] = v;
        }
    }
    return m;
}

int render_clip_polygon(const SDL_Vertex *in, int n, float x0, float y0, float x1, float y1, SDL_Vertex *out)
{
    // Each side adds at most one vertex; the passes alternate between two buffers of n + 4.
    SDL_Vertex a[16], b[16];
    // With n at most 12, four passes reach at most 16 vertices, which fits a and b.
    if (n < 3 || n > 12) {
        return 0;
    }
    int m = cut(in, n, a, [x0](const SDL_Vertex &v) { return v.position.x - x0; });
    m = cut(a, m, b, [x1](const SDL_Vertex &v) { return x1 - v.position.x; });
    m = cut(b, m, a, [y0](const SDL_Vertex &v) { return v.position.y - y0; });
    m = cut(a, m, out, [y1](const SDL_Vertex &v) { return y1 - v.position.y; });
    // An interpolated vertex takes its colour from a, so the colours are made uniform here.
    for (int i = 1; i < m; i++) {
        out[i].color = out[0].color;
    }
    return m;
}

bool render_clip_segment(SDL_FPoint *a, SDL_FPoint *b, float x0, float y0, float x1, float y1)
{
    // Liang-Barsky: the part t0..t1 of a + t (b - a) within all four sides.
    const double dx = (double)b->x - a->x, dy = (double)b->y - a->y;
    // p is the direction's sign against each side, and q is a's distance inside it. When p is 0
    // the segment runs parallel to that side, and a negative q puts it wholly outside.
    const double p[4] = { -dx, dx, -dy, dy };
    const double q[4] = { (double)a->x - x0, (double)x1 - a->x, (double)a->y - y0, (double)y1 - a->y };
    double t0 = 0, t1 = 1;
    for (int i = 0; i < 4; i++) {
        if (p[i] == 0) {
            if (q[i] < 0) {
                return false;
            }
            continue;
        }
        const double t = q[i] / p[i];
        // Entering sides raise t0 and leaving sides lower t1. For example, a = (-10, 0), b = (10,
        // 0) and x0 = 0 give t = -10 / -20 = 0.5, so a becomes (0, 0).
        if (p[i] < 0) {
            t0 = SDL_max(t0, t);
        } else {
            t1 = SDL_min(t1, t);
        }
    }
    if (t0 > t1) {
        return false;
    }
    // b is computed from a's old position, because a may already have been moved.
    const SDL_FPoint from = *a;
    if (t0 > 0) {
        *a = SDL_FPoint{ (float)(from.x + t0 * dx), (float)(from.y + t0 * dy) };
    }
    if (t1 < 1) {
        *b = SDL_FPoint{ (float)(from.x + t1 * dx), (float)(from.y + t1 * dy) };
    }
    return true;
}
