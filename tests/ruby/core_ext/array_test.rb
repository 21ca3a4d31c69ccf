# The runtime's Array: index-loop map and reject, a + that refuses non-collections, pairs,
# products, 2D mapping, sampling, copying and the deprecated names.
assert 'map, reject and map_with_index loop over the length at the start' do
  assert_true [1, 2, 3].map.is_a?(Enumerator)
  assert_equal [2, 4, 6], [1, 2, 3].map.with_index.map { |x, i| x * 2 + i - i }
  assert_equal [2, 4, 6], [1, 2, 3].map { |x| x * 2 }
  assert_equal [3, 7], [[1, 2], [3, 4]].map { |a, b| a + b }
  grow = [1, 2]
  assert_equal [1, 2], grow.map { |x| grow << x; x }
  assert_equal [1, 2, 1, 2], grow
  grow = [1, 2, 3]
  assert_equal [1], grow.reject { |x| grow << x; x > 1 }
  assert_true [1, 2].reject.is_a?(Enumerator)
  assert_equal [1, 3], [1, 2, 3].reject(&:even?)
  assert_equal [[:a, 0], [:b, 1]], [:a, :b].map_with_index { |e, i| [e, i] }
  assert_equal [[:a, 1], [:b, 2]], [:a, :b].map_with_index(1).to_a
  assert_equal [2], [1, 2].__original_reject__ { |x| x == 1 }
  assert_equal 6, [1, 2, 3].map { |x| break 6 if x == 2; x }
end

assert '+ takes collections and explains anything else' do
  assert_equal [1, 2, 3], [1] + [2, 3]
  assert_equal [1, 2, [:a, 1]], [1, 2] + { a: 1 }
  assert_equal [1, 2, 3], [1] + (2..3)
  e = assert_raise(RuntimeError) { [1] + 5 }
  assert_equal "* ERROR:\nInteger doesn't look like an Array.\n\n5\n\n" \
               "Attempted to invoke :+ against something that doesn't look like an Array (it's a(n) Integer). " \
               "Did you mean to use << instead of :+? The :<< function adds a single item, while the :+ " \
               "function adds multiple items and expects an Array.\n\n", e.message
  assert_include assert_raise(RuntimeError) { [1] + nil }.message, "NilClass doesn't look like an Array."
end

assert 'rejecting nil and false, as instance and class methods' do
  assert_equal [1, false], [1, nil, false].reject_nil
  assert_equal [1], [1, nil, false].reject_falsey
  assert_equal [1], [1, nil, false].reject_false
  assert_equal [0, false], Array.reject_nil([nil, 0, false])
  assert_equal [0], Array.reject_falsey([nil, 0, false])
end

assert 'product pairs self with one Array; a block gets both last elements and is flattened' do
  assert_equal [[1, 1], [1, 2], [2, 1], [2, 2]], [1, 2].product
  assert_equal [[1, :a], [2, :a]], [1, 2].product([:a])
  assert_equal [1, :a, 1, :b, 2, :a, 2, :b], [1, 2].product([:a, :b]) { |x, y| [x, y] }
  seen = []
  [1, 2].product([3]) { |x, y, l, ol| seen << [x, y, l, ol]; [[x]] }.tap { |r| assert_equal [1, 2], r }
  assert_equal [[1, 3, 2, 3], [2, 3, 2, 3]], seen
  assert_equal [], [].product([1])
end

assert 'pairs, 2D mapping and lookups' do
  assert_equal [[1, 2], [3, 4], [5]], [1, 2, 3, 4, 5].to_a_pairs
  assert_equal({ a: 1, b: 2 }, [[:a, 1], [:b, 2]].pairs_to_hash)
  assert_equal [[0, 0, 1], [0, 1, 2], [1, 0, 3], [1, 1, 4]], [[1, 2], [3, 4]].map_2d { |r, c, v| [r, c, v] }
  assert_true [1, 2, 3].include_any?(5, 3)
  assert_false [1, 2, 3].include_any?(5, 6)
  assert_false [1].include_any?
  assert_nil [].sample
  assert_equal 7, [7].sample
  20.times { assert_include [1, 2, 3], [1, 2, 3].sample }
  assert_equal [2, 3], [1, 2, 3].rest
  assert_equal [], [1].rest
  assert_equal [2, 3], [[1, 2, 3].second, [1, 2, 3].third]
  assert_nil [1].third
  a = [1]
  assert_true a.serialize.equal?(a)
end

assert 'any_intersect_rect? asks each element with the tolerance' do
  box = Class.new do
    def initialize(hit) @hit = hit end
    def intersect_rect?(other, tolerance) @hit && tolerance == 0.1 && other == :r end
  end
  assert_true [box.new(false), box.new(true)].any_intersect_rect?(:r)
  assert_false [box.new(false)].any_intersect_rect?(:r)
  assert_false [box.new(true)].any_intersect_rect?(:r, 0.5)
end

assert 'copy duplicates inner Arrays and Hashes one level' do
  inner_a = [1, [2]]
  inner_h = { a: 1 }
  s = "s"
  original = [inner_a, inner_h, s]
  c = original.copy
  assert_equal original, c
  assert_false c.equal?(original)
  assert_false c[0].equal?(inner_a)
  assert_false c[1].equal?(inner_h)
  assert_true c[0][1].equal?(inner_a[1])
  assert_true c[2].equal?(s)
end

assert 'deprecated names raise texts that show the Hash form' do
  $log_once_ids = nil
  e = assert_raise(RuntimeError) { [1].any_intersects_rect?(1) }
  assert_true e.message.start_with?("* ERROR:\n~Array#any_intersects_rect?~ (with an \"s\") has been removed.\n")
  { solid!: ".solid!", sprite!: "path:", label!: "size_enum: 5", line!: "x2: 1280", border!: ".border!",
    triangle!: "x3: 200" }.each do |m, part|
    e = assert_raise(RuntimeError) { [1, 2].send(m) }
    assert_true e.message.start_with?("\n* INFO: ~Array##{m}~ isn't supported.\n~Array~ does not support the new ~#{m}~ function. " \
                                      "You'll need to convert this array to a ~Hash~ first.\n" \
                                      "Here's an example of how you'd perform this conversion:\n\n#+begin_src\n"), m.to_s
    assert_include e.message, part
    assert_equal 4, e.message.split("#+begin_src").length + e.message.split("#+end_src").length - 2, m.to_s
  end
  assert_equal 2, ArrayDeprecated.instance_method(:value).bind([1, 2]).call(1)
end

assert 'docs are listed in order and headed by their method' do
  assert_equal [:docs_class, :docs_map, :docs_each, :docs_reject_nil, :docs_reject_false, :docs_product,
                :docs_map_2d, :docs_include_any?, :docs_any_intersect_rect?], Array.docs_method_sort_order
  assert_true Array.docs_class.start_with?("* DOCS: ~Array~\n")
  assert_true Array.docs_map_2d.start_with?("* DOCS: ~Array#map_2d~\n")
end
