// The interpreter's Hash keys, in a bare interpreter: Strings and Integers picked to share one
// bucket of a Hash whose hash has no key (tests/data/hostile/fnv_flood.rb makes the Strings) cost
// what ordinary keys cost, and each interpreter draws its own key, so such keys can't be made ahead
// of time. Cost is what the interpreter counts (mrb->hash_probes: the buckets its Hash lookups and
// stores visit), which no load on the machine changes.
#include <gtest/gtest.h>

#include <mruby.h>
#include <mruby/compile.h>
#include <mruby/string.h>

#include <fstream>
#include <sstream>
#include <string>

static std::string read_data(const char *name)
{
    std::ifstream in(std::string(TESSAROVEN_TEST_DATA) + "/" + name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The answer of code as text, or the exception's report.
static std::string run(mrb_state *mrb, const std::string &code)
{
    mrb_value v = mrb_load_nstring(mrb, code.data(), code.size());
    if (mrb->exc) {
        v = mrb_inspect(mrb, mrb_obj_value(mrb->exc));
        mrb->exc = nullptr;
        return "raised " + std::string(RSTRING_PTR(v), RSTRING_LEN(v));
    }
    v = mrb_obj_as_string(mrb, v);
    return std::string(RSTRING_PTR(v), RSTRING_LEN(v));
}

// The buckets visited to store the keys $k in a Hash and find each again.
static uint64_t probes_to_store_and_find(mrb_state *mrb, const char *keys)
{
    EXPECT_EQ(run(mrb, std::string("$k = ") + keys + "; $k.size"), "20000") << keys;
    uint64_t before = mrb->hash_probes;
    EXPECT_EQ(run(mrb, "h = {}; $k.each { |k| h[k] = k }; [h.size, $k.all? { |k| h[k] == k }]"), "[20000, true]")
        << keys;
    return mrb->hash_probes - before;
}

TEST(InterpreterHash, KeysPickedToShareABucketCostWhatOrdinaryKeysCost)
{
    mrb_state *mrb = mrb_open();
    ASSERT_NE(mrb, nullptr);
    ASSERT_EQ(run(mrb, read_data("hostile/fnv_flood.rb") + "; FnvFlood.keys(3).size"), "3");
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
    std::string hashes = run(one, code);
    EXPECT_EQ(run(one, code), hashes) << "one interpreter, one key";
    EXPECT_NE(run(other, code), hashes) << "two interpreters drew the same key";
    // Symbols are found through the same hash: made in both, they still answer as one.
    EXPECT_EQ(run(other, "'made_here'.to_sym == :made_here && :\"x y\".to_s == 'x y'"), "true");
    mrb_close(one);
    mrb_close(other);
}
