// The interpreter's Hash keys, in a bare interpreter: Strings and Integers picked to share one
// bucket of a Hash whose hash has no key (tests/data/hostile/fnv_flood.rb makes the Strings) cost
// what ordinary keys cost, and each interpreter draws its own key, so such keys can't be made ahead
// of time. Cost is what the interpreter counts (mrb->hash_probes: the buckets its Hash lookups and
// stores visit), which no load on the machine changes.
#include <gtest/gtest.h>

#include "unit/bare_interpreter.h"

// The buckets visited to store the keys $k in a Hash and find each again.
static uint64_t probes_to_store_and_find(mrb_state *mrb, const char *keys)
{
    EXPECT_EQ(bare_interpreter_run(mrb, std::string("$k = ") + keys + "; $k.size"), "20000") << keys;
    uint64_t before = mrb->hash_probes;
    EXPECT_EQ(bare_interpreter_run(mrb, "h = {}; $k.each { |k| h[k] = k }; [h.size, $k.all? { |k| h[k] == k }]"), "[20000, true]")
        << keys;
    return mrb->hash_probes - before;
}

TEST(InterpreterHash, KeysPickedToShareABucketCostWhatOrdinaryKeysCost)
{
    mrb_state *mrb = mrb_open();
    ASSERT_NE(mrb, nullptr);
    ASSERT_EQ(bare_interpreter_run(mrb, bare_interpreter_data("hostile/fnv_flood.rb") + "; FnvFlood.keys(3).size"), "3");
    struct Case
    {
        const char *name, *picked, *ordinary;
    } cases[] = {
        { "Strings sharing the low 24 bits of their FNV-1 hash", "FnvFlood.keys(20_000)",
          "FnvFlood.ordinary_keys(20_000)" },
        { "Integers sharing their low 32 bits", "(0...20_000).map { |i| i << 32 }", "(0...20_000).to_a" },
    };
    for (const Case &c : cases) {
        uint64_t picked = probes_to_store_and_find(mrb, c.picked);
        uint64_t ordinary = probes_to_store_and_find(mrb, c.ordinary);
        EXPECT_LE(picked, 2 * ordinary) << c.name << ": " << picked << " buckets visited, " << ordinary
                                        << " for ordinary keys";
    }
    mrb_close(mrb);
}

TEST(InterpreterHash, EachInterpreterDrawsItsOwnKey)
{
    mrb_state *one = mrb_open(), *other = mrb_open();
    ASSERT_NE(one, nullptr);
    ASSERT_NE(other, nullptr);
    const char *code = "['', 'a', 'héllo', 'k' * 40].map(&:hash)";
    std::string hashes = bare_interpreter_run(one, code);
    EXPECT_EQ(bare_interpreter_run(one, code), hashes) << "one interpreter, one key";
    EXPECT_NE(bare_interpreter_run(other, code), hashes) << "two interpreters drew the same key";
    // Symbols are found through the same hash: made in both, they still answer as one.
    EXPECT_EQ(bare_interpreter_run(other, "'made_here'.to_sym == :made_here && :\"x y\".to_s == 'x y'"), "true");
    mrb_close(one);
    mrb_close(other);
}
