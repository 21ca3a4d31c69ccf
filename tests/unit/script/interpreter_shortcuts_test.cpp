// The interpreter's shortcuts on the simulation step's hot paths, in a bare interpreter: builtin
// Hash and Array methods run in place of a call, the method cache checked inline, the stack check
// inline on every call, and Symbol keys of a small Hash compared by id. Each case is code whose
// answer Ruby fixes, where a shortcut taken too widely would answer otherwise: a redefined method
// skipped, the wrong arguments accepted, another class's method found, a stack not grown, a slot
// not read. Each case runs in an interpreter of its own, so a redefinition stays in its case.
#include <gtest/gtest.h>

#include "unit/bare_interpreter.h"

#include <string>

struct ShortcutCase
{
    const char *name, *code, *answer;
};

static void expect_answers(const ShortcutCase *cases, size_t count)
{
    for (size_t i = 0; i < count; i++) {
        mrb_state *mrb = mrb_open();
        ASSERT_NE(mrb, nullptr);
        EXPECT_EQ(bare_interpreter_run(mrb, cases[i].code), cases[i].answer) << cases[i].name;
        mrb_close(mrb);
    }
}

// h[k] += v and a.length compile to calls, which run the builtin in place when the call finds it.
TEST(InterpreterShortcuts, BuiltinsRunInPlaceOnlyWhereTheCallMeansThem)
{
    const ShortcutCase cases[] = {
        { "a Hash read and stored", "h = { a: 1 }; h[:a] += 1; h", "{:a=>2}" },
        { "a subclass's own []", "class Sub < Hash; def [](k) 10; end; end; s = Sub.new; s[:a] += 1; s.to_a",
          "[[:a, 11]]" },
        { "a singleton []=", "h = {}; def h.[]=(k, v) super(k, v * 2); end; h[:a] = 1; h[:a] += 1; h", "{:a=>6}" },
        { "Hash#[] redefined after the first calls",
          "h = {}; h[:n] = h[:n].to_i + 1; class Hash; alias_method :plain, :[]; def [](k) plain(k) || 0; end; end; "
          "h[:m] += 1; h",
          "{:n=>1, :m=>1}" },
        { "a default block", "h = Hash.new { |hash, k| hash[k] = k.to_s * 2 }; h[:ab] += '!'; h", "{:ab=>\"abab!\"}" },
        { "a frozen Hash", "h = { a: 1 }.freeze; begin; h[:a] += 1; rescue FrozenError; 'FrozenError'; end",
          "FrozenError" },
        { "Hash#[] given two arguments", "begin; { a: 1 }.[](:a, :b); rescue ArgumentError; 'ArgumentError'; end",
          "ArgumentError" },
        { "Hash#[]= given one", "begin; { a: 1 }.[]=(:a); rescue ArgumentError; 'ArgumentError'; end",
          "ArgumentError" },
        { "Array#length and #size", "a = [1, 2, 3]; a << 4; [a.length, a.size]", "[4, 4]" },
        { "a subclass's own size", "class Pair < Array; def size; 2; end; end; [Pair.new.size, Pair.new.length]",
          "[2, 0]" },
    };
    expect_answers(cases, sizeof cases / sizeof cases[0]);
}

// A call whose method is in the cache takes it from there without the full search, so whatever
// changes what the search finds (a definition, a removal, a module let in) must empty the cache.
TEST(InterpreterShortcuts, AMethodFromTheCacheIsTheOneTheSearchFinds)
{
    const ShortcutCase cases[] = {
        { "two classes' methods of one name, called in turn",
          "class A; def v; :a; end; end; class B; def v; :b; end; end; [A.new, B.new, A.new, B.new].map { |o| o.v }",
          "[:a, :b, :a, :b]" },
        { "super from a module's method, called again",
          "module Plus; def v; super + 10; end; end; class Base; def v; 1; end; end; "
          "class Derived < Base; include Plus; end; d = Derived.new; [d.v, d.v, d.v]",
          "[11, 11, 11]" },
        { "a method redefined after its calls were cached",
          "class K; def v; 1; end; end; k = K.new; a = [k.v, k.v]; class K; def v; 2; end; end; a << k.v", "[1, 1, 2]" },
        { "a module prepended after",
          "class P; def v; 1; end; end; p = P.new; a = [p.v, p.v]; P.prepend(Module.new { def v; super * 5; end }); "
          "a << p.v",
          "[1, 1, 5]" },
        { "a singleton method defined after",
          "class S; def v; 1; end; end; s = S.new; a = [s.v, s.v]; def s.v; 3; end; a << s.v << S.new.v", "[1, 1, 3, 1]" },
        { "a method removed after", "class R; def v; 1; end; end; r = R.new; a = [r.v, r.v]; R.send(:remove_method, :v); "
          "begin; r.v; rescue NoMethodError; a << :gone; end",
          "[1, 1, :gone]" },
        { "a method removed after, leaving the superclass's",
          "class Up; def v; :up; end; end; class Own < Up; def v; :own; end; end; o = Own.new; a = [o.v, o.v]; "
          "class Own; remove_method :v; end; a << o.v",
          "[:own, :own, :up]" },
        { "a method removed after from an included module",
          "module Mix; def v; 1; end; end; class M; include Mix; end; m = M.new; a = [m.v, m.v]; "
          "Mix.send(:remove_method, :v); begin; m.v; rescue NoMethodError; a << :gone; end",
          "[1, 1, :gone]" },
        { "a singleton method removed after",
          "class T; def v; 1; end; end; t = T.new; def t.v; 2; end; a = [t.v, t.v]; "
          "t.singleton_class.send(:remove_method, :v); a << t.v",
          "[2, 2, 1]" },
        { "a method undefined after, hiding the superclass's",
          "class Up; def v; 1; end; end; class Hid < Up; end; h = Hid.new; a = [h.v, h.v]; class Hid; undef_method :v; end; "
          "begin; h.v; rescue NoMethodError; a << :gone; end; a << Up.new.v",
          "[1, 1, :gone, 1]" },
    };
    expect_answers(cases, sizeof cases / sizeof cases[0]);
}

// Every call of a method or block makes sure the stack has room for the callee's registers. (The
// interpreter allows about a thousand calls in one chain.)
TEST(InterpreterShortcuts, DeepCallsGrowTheStackAndRunawayOnesRaise)
{
    std::string locals;
    for (int i = 0; i < 100; i++) {
        locals += "l" + std::to_string(i) + " = " + std::to_string(i) + "; ";
    }
    std::string wide = "def wide(n); " + locals + "n == 0 ? l99 + l0 : wide(n - 1) + 1; end; wide(900)";
    const ShortcutCase cases[] = {
        { "a method 900 calls deep", "def depth(n) n == 0 ? 0 : 1 + depth(n - 1); end; depth(900)", "900" },
        { "a block 400 calls deep", "f = nil; f = ->(n) { n == 0 ? 0 : 1 + f.call(n - 1) }; f.call(400)", "400" },
        { "super at the end of 900 calls",
          "class Up; def d(n) n; end; end; class Down < Up; def d(n) n == 0 ? super : 1 + d(n - 1); end; end; "
          "Down.new.d(900)",
          "900" },
        { "a method of 100 locals 900 calls deep", wide.c_str(), "999" },
        { "an exception rescued in each of 500 calls",
          "def r(n) n == 0 ? raise('x') : r(n - 1); rescue => e; raise e unless n == 500; e.message; end; r(500)", "x" },
        { "recursion with no end",
          "def forever(n) forever(n + 1); end; begin; forever(0); rescue SystemStackError; 'SystemStackError'; end",
          "SystemStackError" },
    };
    expect_answers(cases, sizeof cases / sizeof cases[0]);
}

// A Symbol key of a small Hash is compared by its id with every used slot, deleted ones included.
TEST(InterpreterShortcuts, SymbolKeysOfASmallHashAreFoundAsAnyKeyIs)
{
    const ShortcutCase cases[] = {
        { "deleted, then stored again",
          "h = { a: 1, 'a' => 2, b: 3 }; h.delete(:a); r = [h[:a], h['a'], h[:b]]; h[:a] = 4; r + [h[:a], h.keys]",
          "[nil, 2, 3, 4, [\"a\", :b, :a]]" },
        { "past a deleted slot", "h = { a: 1, b: 2, c: 3 }; h.delete(:a); h.delete(:b); [h[:c], h.fetch(:c), h.key?(:c)]",
          "[3, 3, true]" },
        { "a Symbol is not its name", "h = { 'x' => 1 }; [h[:x], h['x'], h.key?(:x)]", "[nil, 1, false]" },
        { "keys of every kind beside Symbols", "h = { 1 => :one, a: :sym, 'a' => :str, 1.0 => :float }; "
                                               "[h[1], h[:a], h['a'], h[1.0], h.size]",
          "[:one, :sym, :str, :float, 4]" },
        { "a missing Symbol gets the default", "h = Hash.new(7); h[:c] = 1; [h[:c], h[:d]]", "[1, 7]" },
        { "a missing Symbol calls the default block", "h = Hash.new { |_, k| k.to_s }; h[:c] = 1; [h[:c], h[:z]]",
          "[1, \"z\"]" },
        { "stored over in place", "h = { a: 1, b: 2 }; h[:b] = 3; h[:a] = 0; h", "{:a=>0, :b=>3}" },
        { "a Hash grown past the small form, then shrunk",
          "h = {}; 40.times { |i| h[:\"k#{i}\"] = i }; 35.times { |i| h.delete(:\"k#{i}\") }; [h.size, h[:k36], h[:k3]]",
          "[5, 36, nil]" },
    };
    expect_answers(cases, sizeof cases / sizeof cases[0]);
}
