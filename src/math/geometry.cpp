// geometry.cpp - rectangle arithmetic of Vyr::Geometry: the tolerant overlap test and the
// quad tree that find_collisions builds for one call. Every sum and comparison is in single
// precision, as written (this directory is compiled with -ffp-contract=off), so results match
// the script-visible rules bit for bit.
#include "math/geometry.h"

#include <cmath>

#include "math/math_narrow.h"

// An item descends at most this many levels below the root; together with the test that the
// children still shrink, it ends the descent of zero-size, NaN and infinite rectangles.
constexpr int GEOMETRY_TREE_MAX_DEPTH = 64;
// Enough for a depth-first walk: each level pops one node and pushes four.
constexpr int GEOMETRY_SEARCH_STACK = 4 * (GEOMETRY_TREE_MAX_DEPTH + 2);
constexpr int32_t GEOMETRY_NODES_INITIAL = 256;

struct GeometryNode
{
    float x, y, w, h;
    int32_t children; // index of child 0; the four children are contiguous; -1 until made
    // While inserting: the items stored here in insertion order, -1 when none. Once packed:
    // the first slot and the count.
    int32_t first_item, last_item;
};

struct GeometryTree
{
    const GeometryMemory *memory;
    GeometryNode *nodes;
    int32_t count, cap;
    int32_t *next_item;   // per item: the next item stored at the same node, -1 at the end
    GeometryRect *packed; // the items node by node (see pack)
    uint64_t *packed_ids;
    int32_t *order; // per packed slot: the item's input index
};

// Appends four nodes for the children of parent; -1 when memory runs out.
static int32_t add_children(GeometryTree *t, int32_t parent)
{
    if (t->count > t->cap - 4) {
        if (t->cap > INT32_MAX / 2) {
            return -1;
        }
        int32_t cap = t->cap * 2;
        GeometryNode *nodes = (GeometryNode *)t->memory->resize(t->nodes, (size_t)cap * sizeof(GeometryNode));
        if (!nodes) {
            return -1;
        }
        t->nodes = nodes;
        t->cap = cap;
    }
    GeometryNode p = t->nodes[parent];
    float hw = p.w * 0.5f;
    float hh = p.h * 0.5f;
    int32_t first = t->count;
    const float xs[4] = { p.x, p.x + hw, p.x, p.x + hw };
    const float ys[4] = { p.y, p.y, p.y + hh, p.y + hh };
    for (int k = 0; k < 4; k++) {
        t->nodes[first + k] = { xs[k], ys[k], hw, hh, -1, -1, -1 };
    }
    t->count += 4;
    t->nodes[parent].children = first;
    return first;
}

static bool fits(const GeometryNode *n, const GeometryRect *r)
{
    return n->x <= r->x && r->x + r->w <= n->x + n->w && n->y <= r->y && r->y + r->h <= n->y + n->h;
}

// Inserts item i, starting at the root; -1 when memory runs out.
static int insert(GeometryTree *t, const GeometryRect *r, int32_t i)
{
    int32_t n = 0;
    for (int depth = 0; depth < GEOMETRY_TREE_MAX_DEPTH; depth++) {
        GeometryNode node = t->nodes[n];
        float hw = node.w * 0.5f;
        float hh = node.h * 0.5f;
        if (hw == 0.0f || hh == 0.0f || node.x + hw == node.x || node.y + hh == node.y) {
            break; // the children would be as large as this node: descending would never end
        }
        int32_t c = node.children >= 0 ? node.children : add_children(t, n);
        if (c < 0) {
            return -1;
        }
        int32_t into = -1;
        for (int k = 0; k < 4 && into < 0; k++) {
            if (fits(&t->nodes[c + k], r)) {
                into = c + k;
            }
        }
        if (into < 0) {
            break;
        }
        n = into;
    }
    GeometryNode *node = &t->nodes[n];
    if (node->last_item < 0) {
        node->first_item = i;
    } else {
        t->next_item[node->last_item] = i;
    }
    node->last_item = i;
    return 0;
}

// Edges and corners touching count as overlap; no tolerance.
static bool touches(const GeometryRect *a, const GeometryRect *b)
{
    return !(b->x > a->x + a->w || a->x > b->x + b->w || b->y > a->y + a->h || a->y > b->y + b->h);
}

// Lays the items out node by node, in insertion order within each node, so the search scans
// each node's rectangles contiguously. Afterwards a node's first_item is its first slot in
// t->order and last_item its count.
static int pack(GeometryTree *t, const GeometryRect *rects, const uint64_t *ids, int32_t count)
{
    t->packed = (GeometryRect *)t->memory->resize(nullptr, (size_t)count * sizeof(GeometryRect));
    t->packed_ids = (uint64_t *)t->memory->resize(nullptr, (size_t)count * sizeof(uint64_t));
    t->order = (int32_t *)t->memory->resize(nullptr, (size_t)count * sizeof(int32_t));
    if (!t->packed || !t->packed_ids || !t->order) {
        return -1;
    }
    int32_t slot = 0;
    for (int32_t n = 0; n < t->count; n++) {
        GeometryNode *node = &t->nodes[n];
        int32_t first = slot;
        for (int32_t j = node->first_item; j >= 0; j = t->next_item[j]) {
            t->packed[slot] = rects[j];
            t->packed_ids[slot] = ids[j];
            t->order[slot] = j;
            slot++;
        }
        node->first_item = first;
        node->last_item = slot - first;
    }
    return 0;
}

static int64_t search(const GeometryTree *t, const GeometryRect *r, uint64_t id)
{
    int32_t stack[GEOMETRY_SEARCH_STACK];
    int sp = 0;
    stack[sp++] = 0;
    while (sp > 0) {
        const GeometryNode *node = &t->nodes[stack[--sp]];
        if (r->x > node->x + node->w || node->x > r->x + r->w || r->y > node->y + node->h || node->y > r->y + r->h) {
            continue;
        }
        const GeometryRect *items = t->packed + node->first_item;
        const uint64_t *item_ids = t->packed_ids + node->first_item;
        for (int32_t k = 0; k < node->last_item; k++) {
            if (item_ids[k] != id && touches(r, &items[k])) {
                return t->order[node->first_item + k];
            }
        }
        if (node->children >= 0) {
            for (int k = 3; k >= 0; k--) { // pushed in reverse: child 0 is searched first
                stack[sp++] = node->children + k;
            }
        }
    }
    return -1;
}

bool geometry_rects_intersect(const GeometryRect *a, const GeometryRect *b, float t)
{
    if ((t + b->x) > ((a->w + a->x) - t)) {
        return false;
    }
    if ((a->x + t) > ((b->w + b->x) - t)) {
        return false;
    }
    if ((t + b->y) > ((a->h + a->y) - t)) {
        return false;
    }
    if ((a->y + t) > ((b->h + b->y) - t)) {
        return false;
    }
    return true;
}

int geometry_find_collisions(const GeometryRect *rects, const uint64_t *ids, int64_t count, int64_t *found,
                             const GeometryMemory *memory)
{
    if (count <= 0) {
        return 0;
    }
    if (count > INT32_MAX) {
        return -1;
    }
    // The root reaches from the lowest corner by the sum of the magnitudes of the lowest and
    // highest coordinates (wider than the union for positive coordinates, but it covers it).
    float min_x = rects[0].x, min_y = rects[0].y;
    float max_right = rects[0].x + rects[0].w, max_top = rects[0].y + rects[0].h;
    for (int64_t i = 1; i < count; i++) {
        const GeometryRect *r = &rects[i];
        float right = r->x + r->w, top = r->y + r->h;
        if (r->x < min_x) {
            min_x = r->x;
        }
        if (r->y < min_y) {
            min_y = r->y;
        }
        if (right > max_right) {
            max_right = right;
        }
        if (top > max_top) {
            max_top = top;
        }
    }
    GeometryTree t = {};
    t.memory = memory;
    t.nodes = (GeometryNode *)memory->resize(nullptr, GEOMETRY_NODES_INITIAL * sizeof(GeometryNode));
    t.next_item = (int32_t *)memory->resize(nullptr, (size_t)count * sizeof(int32_t));
    int status = 0;
    if (!t.nodes || !t.next_item) {
        status = -1;
    } else {
        t.cap = GEOMETRY_NODES_INITIAL;
        t.count = 1;
        t.nodes[0] = { min_x,
                       min_y,
                       math_narrow_float(std::fabs((double)min_x) + std::fabs((double)max_right)),
                       math_narrow_float(std::fabs((double)min_y) + std::fabs((double)max_top)),
                       -1,
                       -1,
                       -1 };
        for (int32_t i = 0; i < (int32_t)count && status == 0; i++) {
            t.next_item[i] = -1;
            status = insert(&t, &rects[i], i);
        }
        if (status == 0) {
            status = pack(&t, rects, ids, (int32_t)count);
        }
        for (int32_t i = 0; i < (int32_t)count && status == 0; i++) {
            found[i] = search(&t, &rects[i], ids[i]);
        }
    }
    memory->release(t.nodes);
    memory->release(t.next_item);
    memory->release(t.packed);
    memory->release(t.packed_ids);
    memory->release(t.order);
    return status;
}
