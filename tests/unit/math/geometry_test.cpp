// The rectangle arithmetic without an interpreter: the tolerant overlap test in single
// precision, and find_collisions' tree against an all-pairs search, on degenerate input and
// when memory runs out.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <random>
#include <vector>

#include "math/geometry.h"
#include "math/math_narrow.h"

// The expectations fit each rectangle losing the tolerance from every side before a closed
// comparison. Touching edges intersect only at zero tolerance. An overlap or width of 0.15 falls
// under 2 × 0.1, while 0.3 does not. A tolerance of -0.2 grows both rectangles, so a 0.3 gap
// closes under 0.4. A NaN anywhere (a coordinate, the tolerance, or an edge summed from
// infinities) counts as an intersection.
TEST(Geometry, OverlapTestIsSinglePrecisionAndShrinksByTheTolerance)
{
    const float nan = NAN;
    struct Case { GeometryRect a, b; float t; bool expected; const char *what; } cases[] = {
        { { 0, 0, 10, 10 }, { 10, 0, 10, 10 }, 0.1f, false, "touching" },
        { { 0, 0, 10, 10 }, { 10, 0, 10, 10 }, 0.0f, true, "touching, no tolerance" },
        { { 0, 0, 10, 10 }, { 9.85f, 0, 10, 10 }, 0.1f, false, "overlap 0.15" },
        { { 0, 0, 10, 10 }, { 9.7f, 0, 10, 10 }, 0.1f, true, "overlap 0.3" },
        { { 0, 0, 10, 10 }, { 0, 10.3f, 10, 10 }, -0.2f, true, "0.3 apart, negative tolerance" },
        { { 0, 0, 0.15f, 10 }, { 0, 0, 0.15f, 10 }, 0.1f, false, "narrower than 0.2" },
        // 1e8 + 5 rounds to 1e8 + 8 in float: the edges meet, where doubles would keep them apart
        { { 1e8f, 0, 5, 1 }, { 1e8f + 8, 0, 1, 1 }, 0.0f, true, "float rounding" },
        { { nan, 0, 10, 10 }, { 100, 0, 1, 1 }, 0.1f, true, "NaN" },
        { { 0, 0, 10, 10 }, { 100, 100, 1, 1 }, nan, true, "NaN tolerance" },
        { { -INFINITY, 0, INFINITY, 1 }, { 0, 0, 1, 1 }, 0.0f, true, "-inf + inf is NaN" },
    };
    for (const Case &c : cases) {
        // Each case also runs with the rectangles swapped, so the answer may not depend on
        // argument order.
        EXPECT_EQ(geometry_rects_intersect(&c.a, &c.b, c.t), c.expected) << c.what;
        EXPECT_EQ(geometry_rects_intersect(&c.b, &c.a, c.t), c.expected) << c.what << ", swapped";
    }
}

TEST(Geometry, NarrowingRoundsToNearestWithInfinitiesBeyondTheFloatRange)
{
    // 1e39 lies above every finite float, so it narrows to infinity of its sign.
    EXPECT_EQ(math_narrow_float(1e39), INFINITY);
    EXPECT_EQ(math_narrow_float(-1e39), -INFINITY);
    EXPECT_EQ(math_narrow_float(3.4028235e38), FLT_MAX) << "the shortest decimal of FLT_MAX, a little above it";
    EXPECT_EQ(math_narrow_float(-3.4028235e38), -FLT_MAX);
    EXPECT_EQ(math_narrow_float(0x1.ffffffp+127), INFINITY) << "halfway rounds to even: infinity";
    // This value lies just under the midpoint 0x1.ffffffp+127 between FLT_MAX and 2^128, so it
    // rounds down to FLT_MAX.
    EXPECT_EQ(math_narrow_float(0x1.fffffefffffffp+127), FLT_MAX);
    EXPECT_EQ(math_narrow_float(0.1), 0.1f);
    EXPECT_TRUE(std::isnan(math_narrow_float(NAN)));
}

// Allocator hooks in resize-then-free form, here the plain C library pair; only the test below
// that counts allocations makes them fail.
static const GeometryMemory libc_memory = { realloc, free };

static bool touches(const GeometryRect &a, const GeometryRect &b)
{
    // Closed boxes: edges that meet touch. Since every comparison with NaN is false, a rectangle
    // holding NaN touches everything.
    return !(b.x > a.x + a.w || a.x > b.x + b.w || b.y > a.y + a.h || a.y > b.y + b.h);
}

// Every rectangle that touches another must find one, and what it finds must touch it.
static void expect_matches_all_pairs(const std::vector<GeometryRect> &rects, const std::vector<uint64_t> &ids)
{
    // -2 marks a slot the search never wrote. Afterwards a non-negative entry is the index, not
    // the id, of one rectangle found touching rect i, and a negative one means none.
    std::vector<int64_t> found(rects.size(), -2);
    ASSERT_EQ(geometry_find_collisions(rects.data(), ids.data(), (int64_t)rects.size(), found.data(), &libc_memory), 0);
    for (size_t i = 0; i < rects.size(); i++) {
        bool any = false;
        for (size_t j = 0; j < rects.size() && !any; j++) {
            // Rectangles sharing an id are one object listed twice and never count as colliding
            // with each other.
            any = ids[j] != ids[i] && touches(rects[i], rects[j]);
        }
        ASSERT_EQ(found[i] >= 0, any) << "rect " << i;
        if (found[i] >= 0) {
            EXPECT_NE(ids[found[i]], ids[i]);
            EXPECT_TRUE(touches(rects[i], rects[found[i]])) << "rect " << i << " found " << found[i];
        }
    }
}

TEST(Geometry, FindCollisionsFindsWhatAnAllPairsSearchFinds)
{
    // Fixed seed, so the 2000 rectangles and any failure repeat from run to run.
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> pos(-300, 900), size(0, 20);
    std::uniform_int_distribution<int> coin(0, 9);
    std::vector<GeometryRect> rects;
    std::vector<uint64_t> ids;
    for (int i = 0; i < 2000; i++) {
        GeometryRect r = { pos(rng), pos(rng), size(rng), size(rng) };
        if (coin(rng) == 0) {
            r.w = 0; // points and lines
        }
        if (coin(rng) == 0) {
            // About one in ten x positions snap to a multiple of 64: for example, 100 / 64 =
            // 1.5625 rounds to 2, giving 128.
            r.x = std::round(r.x / 64) * 64; // on node edges
        }
        rects.push_back(r);
        // About one in ten rectangles after the first reuse the previous id, so runs of three or
        // more sharing an id can occur.
        ids.push_back(coin(rng) == 0 && i > 0 ? ids[i - 1] : (uint64_t)i); // some listed twice
    }
    expect_matches_all_pairs(rects, ids);
}

TEST(Geometry, DegenerateRectanglesEndTheirDescent)
{
    const float nan = NAN, inf = INFINITY;
    std::vector<std::vector<GeometryRect>> sets = {
        { { 0, 0, 10, 10 }, { 0, 0, 0, 0 } },                         // zero size at the root's corner
        { { 0, 0, 0, 0 }, { 0, 0, 0, 0 }, { 0, 0, 0, 0 } },             // a root of no size
        { { 1e30f, 1e30f, 0, 0 }, { -1e30f, -1e30f, 1, 1 }, { 1e30f, 1e30f, 0, 0 } },
        { { nan, 0, 1, 1 }, { 0, nan, 1, 1 }, { 0, 0, 1, 1 } },
        { { 0, 0, 1, 1 }, { -inf, -inf, inf, inf }, { 0, 0, inf, inf }, { inf, inf, 0, 0 } },
        { { 0, 0, -5, -5 }, { -3, -3, -1, -1 }, { 1, 1, 1, 1 } },      // negative sizes
        { { 0, 0, 1e-40f, 1e-40f }, { 0, 0, 1e-40f, 1e-40f } },         // denormals
    };
    // Only the return status is checked for these sets; the brute-force comparison runs on the
    // corner set alone.
    for (const auto &rects : sets) {
        std::vector<uint64_t> ids;
        for (size_t i = 0; i < rects.size(); i++) {
            ids.push_back(i);
        }
        std::vector<int64_t> found(rects.size());
        EXPECT_EQ(geometry_find_collisions(rects.data(), ids.data(), (int64_t)rects.size(), found.data(), &libc_memory), 0);
    }
    std::vector<GeometryRect> corner = { { 0, 0, 10, 10 }, { 0, 0, 0, 0 } };
    expect_matches_all_pairs(corner, { 1, 2 });
}

// Shared with counted_resize and reset before every attempt: the allocations still to grant, and
// how many were refused.
static int allocations_left;
static int allocations_refused;

static void *counted_resize(void *p, size_t n)
{
    // Post-decrement: with allocations_left at 0 the very first call is refused, and at 2 the
    // third is.
    if (allocations_left-- > 0) {
        return realloc(p, n);
    }
    allocations_refused++;
    return nullptr;
}

TEST(Geometry, FindCollisionsReportsRunningOutOfMemory)
{
    std::vector<GeometryRect> rects;
    std::vector<uint64_t> ids;
    for (int i = 0; i < 3000; i++) { // enough nodes that the node array grows
        // A 60-column grid spaced 20 across and 14 down, with 3-by-3 rectangles, so no two touch;
        // only the allocations matter here.
        rects.push_back({ (float)(i % 60) * 20, (float)(i / 60) * 14, 3, 3 });
        ids.push_back(i);
    }
    std::vector<int64_t> found(rects.size());
    const GeometryMemory counted = { counted_resize, free };
    // Fail the first allocation, then the second, and so on, until the search gets through.
    int failures = 0, status = -1;
    // Allowed grants rise from zero until a run succeeds, giving up after 100 attempts.
    for (int allowed = 0; status < 0 && allowed < 100; allowed++) {
        allocations_left = allowed;
        allocations_refused = 0;
        status = geometry_find_collisions(rects.data(), ids.data(), (int64_t)rects.size(), found.data(), &counted);
        if (status < 0) {
            failures++;
            // A refused allocation must surface as -1, and every failure must follow at least one
            // refusal.
            EXPECT_EQ(status, -1);
            EXPECT_GT(allocations_refused, 0) << "failed with every allocation granted";
        }
    }
    EXPECT_EQ(status, 0);
    EXPECT_GE(failures, 6) << "two blocks, a growth of the node array, three packed arrays"; // ASan: no leaks
}
