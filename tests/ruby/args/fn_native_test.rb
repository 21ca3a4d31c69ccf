# The native loops of the class Fn and Array#a_map / #a_each: results, argument order, what a
# block that changes the Array sees, errors, and a long walk that must neither lose results to
# a collection nor grow the GC arena.
TestHooks.bind_fn

# Records every call made on it by name.
class Recorder
  attr_reader :calls

  def initialize
    @calls = []
  end

  def handle(*args)
    @calls << args
    :ignored
  end

  def no_arguments; end
end

assert 'map forms answer the block results, the each forms nil' do
  [
    [[2, 4, 6], Fn.map([1, 2, 3]) { |x| x * 2 }],
    [[2, 3, 4], [1, 2, 3].a_map { |x| x + 1 }],
    [nil, Fn.each([1, 2]) { |x| x }],
    [nil, Fn.each_with_index([1, 2]) { |x, _| x }],
    [nil, [1, 2].a_each { |x| x }]
  ].each_with_index { |(expected, actual), i| assert_equal(expected, actual, "case #{i}") }
end

assert 'each_with_index passes (element, index) in order; each passes the element only' do
  seen = []
  Fn.each_with_index(%w[a b]) { |*args| seen << args }
  assert_equal([['a', 0], ['b', 1]], seen)
  seen = []
  Fn.each(%w[a b]) { |*args| seen << args }
  [:x, :y].a_each { |*args| seen << args }
  assert_equal([['a'], ['b'], [:x], [:y]], seen)
end

assert 'the _send forms call the method by name with exactly the element (and index)' do
  r = Recorder.new
  assert_nil(Fn.each_send([1, 2], r, :handle))
  assert_nil(Fn.each_with_index_send(%w[a b], r, 'handle'))
  assert_equal([[1], [2], ['a', 0], ['b', 1]], r.calls)
  assert_nil(Fn.each_send(nil, r, :handle))
  assert_nil(Fn.each_with_index_send(nil, r, :handle))
  assert_equal(4, r.calls.length)
end

assert 'empty Arrays: nil or [] with or without a block' do
  assert_nil(Fn.each([]))
  assert_nil(Fn.each([]) { flunk('called') })
  assert_nil(Fn.each_with_index([]))
  assert_equal([], Fn.map([]))
  assert_equal([], Fn.map([]) { flunk('called') })
  assert_nil([].a_each)
  assert_equal([], [].a_map)
  assert_nil(Fn.each_send([], nil, :nothing))
end

assert 'without a block the first element raises the method-missing report' do
  assert_raise(NoMethodError) { Fn.each([1]) }
  assert_raise(NoMethodError) { Fn.map([1]) }
  assert_raise(NoMethodError) { [1].a_map }
  assert_raise(NoMethodError) { [1].a_each }
end

assert 'a block that appends visits only the original elements' do
  a = [1, 2, 3]
  seen = []
  a.a_each { |x| seen << x; a << x * 10 }
  assert_equal([1, 2, 3], seen)
  assert_equal([1, 2, 3, 10, 20, 30], a)
  b = [1, 2, 3]
  assert_equal([1, 2, 3], Fn.map(b) { |x| b << x; x })
  assert_equal(6, b.length)
end

assert 'a block that shortens the Array stops at its new end; map still answers n elements' do
  a = [1, 2, 3]
  seen = []
  Fn.each(a) { |x| seen << x; a.clear }
  assert_equal([1], seen)
  b = [1, 2, 3, 4]
  assert_equal([10, 20, nil, nil], b.a_map { |x| b.pop; x * 10 })
  seen = []
  c = [1, 2, 3]
  Fn.each_with_index(c) { |x, i| seen << [x, i]; c.shift }
  assert_equal([[1, 0], [3, 1]], seen)
end

assert 'an exception in a call ends the walk and propagates after the earlier calls' do
  seen = []
  e = assert_raise(ArgumentError) do
    [1, 2, 3].a_each { |x| seen << x; raise ArgumentError, 'stop' if x == 2 }
  end
  assert_equal('stop', e.message)
  assert_equal([1, 2], seen)
  r = Recorder.new
  assert_raise(NoMethodError) { Fn.each_send([1], r, :missing) }
  assert_raise(ArgumentError) { Fn.each_send([1], r, :no_arguments) }
end

assert 'a first argument that is not an Array raises TypeError' do
  r = Recorder.new
  [
    -> { Fn.each({a: 1}) { |x| x } },
    -> { Fn.each_with_index('ab') { |x| x } },
    -> { Fn.map(nil) { |x| x } },
    -> { Fn.map(5) { |x| x } },
    -> { Fn.each_send(:a, r, :handle) },
    -> { Fn.each_with_index_send(1..2, r, :handle) }
  ].each { |l| assert_raise(TypeError) { l.call } }
  assert_equal([], r.calls)
end

assert 'a 100,000-element a_map keeps every result and leaves the arena as it was' do
  a = Array.new(100_000) { |i| i }
  arena = []
  out = a.a_map { |x| arena << TestHooks.arena_index if x == 1 || x == 99_999; "s#{x}" }
  assert_equal(arena[0], arena[1], 'arena index at the second and the last call')
  assert_equal(100_000, out.length)
  GC.start
  assert_equal('s0', out[0])
  assert_equal('s54321', out[54_321])
  assert_equal('s99999', out[99_999])
  assert_equal(100_000, Fn.map(a) { |x| [x] }.count { |e| e.is_a?(Array) })
  n = 0
  Fn.each_with_index(a) { |x, i| n += 1 if x == i }
  assert_equal(100_000, n)
end
