// The registry of records scripts may hold: every tracked record stays findable under its kind
// and serial through growth and removals in any order, and nothing else is found.
#include <gtest/gtest.h>

#include <random>
#include <unordered_map>

#include "base/cptr_registry.h"

// Tracks and untracks records chosen at random among count, checking every `every` steps that
// the registry answers what a plain map of the same operations holds.
static void agrees_with_a_plain_map(uint64_t *records, int count, int steps, int every)
{
    struct Expected
    {
        CPtrKind kind;
        uint64_t serial;
    };
    std::unordered_map<const void *, Expected> expected;
    std::mt19937 rng(54);
    for (int step = 0; step < steps; step++) {
        const void *r = &records[rng() % count];
        if (rng() % 3 == 0) {
            cptr_registry_untrack(r);
            expected.erase(r);
        } else {
            CPtrKind kind = rng() % 2 ? CPTR_AUDIO_SOURCE : CPTR_HTTP_REQUEST;
            uint64_t serial = cptr_registry_track(kind, r);
            ASSERT_NE(serial, 0u);
            auto old = expected.find(r);
            if (old != expected.end()) {
                EXPECT_GT(serial, old->second.serial) << "tracking again gives a new serial";
            }
            expected[r] = Expected{ kind, serial };
        }
        if (step % every != every - 1) {
            continue;
        }
        for (int i = 0; i < count; i++) {
            auto e = expected.find(&records[i]);
            if (e == expected.end()) {
                ASSERT_EQ(cptr_registry_serial(CPTR_AUDIO_SOURCE, &records[i]), 0u) << "step " << step;
                ASSERT_EQ(cptr_registry_serial(CPTR_HTTP_REQUEST, &records[i]), 0u) << "step " << step;
                continue;
            }
            CPtrKind other = e->second.kind == CPTR_AUDIO_SOURCE ? CPTR_HTTP_REQUEST : CPTR_AUDIO_SOURCE;
            ASSERT_EQ(cptr_registry_serial(e->second.kind, &records[i]), e->second.serial) << "step " << step;
            ASSERT_TRUE(cptr_registry_is_live(e->second.kind, &records[i], e->second.serial));
            ASSERT_FALSE(cptr_registry_is_live(e->second.kind, &records[i], e->second.serial + 1));
            ASSERT_FALSE(cptr_registry_is_live(other, &records[i], e->second.serial)) << "wrong kind";
        }
    }
    for (int i = 0; i < count; i++) {
        cptr_registry_untrack(&records[i]);
        EXPECT_EQ(cptr_registry_serial(CPTR_AUDIO_SOURCE, &records[i]), 0u);
        EXPECT_EQ(cptr_registry_serial(CPTR_HTTP_REQUEST, &records[i]), 0u);
    }
}

TEST(CPtrRegistry, AgreesWithAPlainMapThroughTrackingAndRemovalsInAnyOrder)
{
    // A few records first, while the table is small and runs of entries wrap past its end;
    // then thousands, through its growth.
    static uint64_t records[4000];
    agrees_with_a_plain_map(records, 30, 20000, 1);
    agrees_with_a_plain_map(records, 4000, 40000, 1000);
    EXPECT_EQ(cptr_registry_track(CPTR_AUDIO_SOURCE, nullptr), 0u);
    EXPECT_FALSE(cptr_registry_is_live(CPTR_AUDIO_SOURCE, nullptr, 0));
}
