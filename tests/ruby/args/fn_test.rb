# Vyr::Fn (args.fn): the folds with their edge cases and operator aliases, the logic and Array
# helpers, and the pretty printer in its compact and verbose forms, including values that
# contain themselves.
eval(File.read(File.join(File.dirname(__FILE__), "../runtime_fakes.rb")))
FN = fake_runtime.args.fn

def fn
  FN
end

assert 'args.fn is the script class, not the native one' do
  assert_true(fn.equal?(Vyr::Fn))
end

INF = Float::INFINITY
NAN = 0.0 / 0.0

assert 'folds: the edge cases, exact values and classes' do
  [
    [0, :add, []], [3, :add, [nil, 1, false, 2]], [6, :add, [1, [2, [3]]]], [nil, :add, [1, INF]],
    [nil, :add, [1, NAN]], [3.5, :add, [1, 2.5]],
    [-5, :sub, [5]], [5, :sub, [10, 3, 2]], [nil, :sub, []], [nil, :sub, [nil, false]], [4, :sub, [10, [3, 3]]],
    [nil, :sub, [-INF, 1]],
    [1, :mul, []], [0, :mul, [0]], [24, :mul, [2, 3, 4]], [0, :mul, [5, 0]], [7, :mul, [nil, 7]], [nil, :mul, [2, NAN]],
    [5, :div, [10, 2]], [3, :div, [7, 2]], [-4, :div, [-7, 2]], [nil, :div, [10, 0]], [nil, :div, [0]],
    [0, :div, [4]], [0, :div, [2]], [0.25, :div, [4.0]], [0.5, :div, [2.0]], [1, :div, []], [nil, :div, [1, 0.0]],
    [2.5, :div, [5, 2.0]], [nil, :div, [NAN]],
    [-3, :idiv, [-7, 2]], [3, :idiv, [7, 2]], [0, :idiv, [4]], [nil, :idiv, [4, 0]], [1, :idiv, []],
    [1, :lt, [5, 3, 1]], [nil, :lt, [1, 3]], [nil, :lt, [3, 3]], [2, :lt, [3, nil, 2]], [nil, :lt, [1, INF]], [nil, :lt, []],
    [1, :lte, [3, 3, 1]], [nil, :lte, [1, 3]],
    [5, :gt, [1, 3, 5]], [nil, :gt, [3, 3]], [nil, :gt, [5, 1]],
    [2, :gte, [1, 1, 2]], [nil, :gte, [2, 1]], [1, :gte, [1]]
  ].each do |expected, name, operands|
    actual = fn.send(name, *operands)
    label = "#{name}(#{operands.inspect[1..-2]})"
    assert_equal(expected, actual, label)
    assert_equal(expected.class, actual.class, "class of #{label}")
  end
end

assert 'the operator aliases forward every operand' do
  [[6, :+, [1, 2, 3]], [5, :-, [10, 3, 2]], [24, :*, [2, 3, 4]], [5, :/, [20, 2, 2]],
   [1, :<, [3, 2, 1]], [1, :<=, [1, 1]], [3, :>, [1, 2, 3]], [2, :>=, [2, 2]],
   [true, :==, [1, 1, 1]], [false, :==, [1, 2]]].each do |expected, op, operands|
    assert_equal(expected, fn.send(op, *operands), "#{op}#{operands.inspect}")
  end
end

assert 'operands that are not numbers raise the arithmetic errors' do
  assert_raise(TypeError, NoMethodError) { fn.add(1, 'a') }
  assert_raise(TypeError, NoMethodError, ArgumentError) { fn.lt(1, 'a') }
end

assert 'and, or, eq? and eq_any?' do
  [
    [2, fn.and(1, 2)], [nil, fn.and(1, nil)], [nil, fn.and(false, 1)], [true, fn.and],
    [nil, fn.or(nil, false)], [3, fn.or(nil, 3, 4)], [false, fn.or(false, false, false, false, false, false, false).nil? && false],
    [true, fn.eq?(1, 1, 1)], [false, fn.eq?(1, 2)], [true, fn.eq?(nil, 5)], [true, fn.eq?(false, nil, 2, 2)],
    [false, fn.eq?(1, nil)], [true, fn.eq?], [true, fn.eq?(1, 1.0)],
    [true, fn.eq_any?(2, 1, 2)], [false, fn.eq_any?(2)], [false, fn.eq_any?(:a, 'a')]
  ].each_with_index { |(expected, actual), i| assert_equal(expected, actual, "case #{i}") }
end

assert 'Array helpers' do
  a = [1, 2, 3]
  copy = fn.acopy(a)
  assert_equal(a, copy)
  assert_false(copy.equal?(a))
  assert_equal(2, fn.aget(a, 1))
  assert_nil(fn.aget(nil, 1))
  assert_nil(fn.aget(a, nil))
  assert_equal(3, fn.alength(a))
  assert_nil(fn.alength(false))
  double = ->(x) { x * 2 }
  assert_equal([2, 4, 6], fn.amap(a, double))
  assert_nil(fn.amap(a, nil))
  assert_nil(fn.amap(nil, double))
  assert_equal(6, fn.apply(a, ->(x, y, z) { x + y + z }))
  assert_nil(fn.apply(nil, double))
  order = []
  assert_equal(16, fn.areduce(a, 10, ->(e, agg) { order << [e, agg]; e + agg }))
  assert_equal([[1, 10], [2, 11], [3, 13]], order)
  assert_equal({ a: 1, b: 2 }, fn.array_hash(:a, 1, :b, 2))
end

assert 'gsub applies the pairs in order and ignores a lone last element' do
  [
    ['xbc', ['abc', 'a', 'x', 'c']],
    ['xyc', ['abc', 'a', 'x', 'b', 'y']],
    ['zzc', ['abc', 'a', 'b', 'b', 'z']],
    ['xbc', ['abc', ['a', 'x'], 'c']],
    ['abc', ['abc']]
  ].each { |expected, args| assert_equal(expected, fn.gsub(*args), args.inspect) }
end

assert 'pretty_format: the compact bracket form' do
  [
    ["\n{:a 1\n :b {:c \"x\"}}", { a: 1, b: { c: 'x' } }],
    ["\n[1\n {:a 2}]", [1, { a: 2 }]],
    ["\n{:list [1\n        2]\n k :sym\n :deep {:x {:y 1\n            :z 2}}}",
     { list: [1, 2], 'k' => :sym, deep: { x: { y: 1, z: 2 } } }],
    ["\n[[1, 2]\n 3]", [[1, 2], 3]],
    ["\n{}", {}],
    ["\n5", 5],
    ["\ntext", "  text \n"]
  ].each { |expected, value| assert_equal(expected, fn.pretty_format(value), value.inspect) }
  e = Vyr::OpenEntity.new
  e.as_hash.clear
  e.as_hash[:x] = 1
  assert_equal("\n{:x 1}", fn.pretty_format(e))
end

assert 'pretty_print writes the compact form and answers nil' do
  written = []
  fn.singleton_class.send(:define_method, :puts) { |s| written << s }
  begin
    assert_nil(fn.pretty_print(a: 1))
    assert_equal(5, fn.pretty_print_verbose(5))
  ensure
    fn.singleton_class.send(:remove_method, :puts)
  end
  assert_equal(["\n{:a 1}", "* 5\n", "5"], written)
end

def outline_fixture
  e = Vyr::OpenEntity.new
  e.as_hash[:entity_id] = 7
  e.name = 'ship'
  { items: [1, :two], kind: :player, ship: e }
end

assert 'the verbose outline matches the fixture' do
  expected = File.read(File.join(File.dirname(__FILE__), 'fn_verbose_outline.org'))
  assert_equal(expected, fn.pretty_format_verbose(outline_fixture))
end

assert 'the verbose tree: types, levels, paths and leaves' do
  org = fn.__object_to_org__({ a: [5] })
  assert_equal({ path: [:self], path_s: 'self', level: 0, type: :hash, length: 1 }, org.reject { |k, _| k == :contents })
  kvp = org[:contents][0]
  assert_equal([:kvp, 1, [:self, :a], 'self[:a]', :a], [kvp[:type], kvp[:level], kvp[:path], kvp[:path_s], kvp[:key]])
  entry = kvp[:contents][:contents][0]
  assert_equal({ level: 2, path: [:self, :a, 0], path_s: 'self[:a][0]', type: :array_entry, index: 0, contents: '5' }, entry)
  opts = {}
  fn.__object_to_org__(1, opts)
  assert_equal({ level: 0, path: [:self], path_s: 'self' }, opts)
  strict = Vyr::StrictEntity.new(:box, { w: 3 })
  org = fn.__object_to_org__(strict)
  assert_equal(:entity, org[:type])
  assert_include(org[:contents].map { |c| c[:path_s] }, 'self.w')
end

assert 'an unknown type is refused; a Hash subclass such as Vec2 cannot be written' do
  e = assert_raise(RuntimeError) { fn.__org_s__({ level: 0, type: :mystery }) }
  assert_equal('{:level=>0, :type=>:mystery} not recognized.', e.message)
  class ::Vec2 < Hash; end
  v = Vec2.new
  v[:x] = 1
  assert_equal(:vec2, fn.__object_to_org__(v)[:type])
  assert_raise(RuntimeError) { fn.pretty_format_verbose(v) }
  assert_raise(RuntimeError) { fn.pretty_format_verbose({ at: v }) }
end

assert 'values that contain themselves format without raising' do
  h = { a: 1 }
  h[:self] = h
  assert_equal("\n{:a 1\n :self {...}}", fn.pretty_format(h))
  a = [1]
  a << { back: a }
  assert_equal("\n[1\n {:back [...]}]", fn.pretty_format(a))
  text = fn.pretty_format_verbose(h)
  assert_include(text, "** self\n   :PROPERTIES:\n   :path: self[:self]\n   :key: self\n   :value: {...}\n")
  e = Vyr::OpenEntity.new
  e.me = e
  assert_include(fn.pretty_format_verbose(e), ':value: {...}')
  assert_include(fn.pretty_format_verbose(a), ':value: [...]')
end
