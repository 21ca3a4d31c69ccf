# Hashes as primitives: readers with their fallbacks, kind inference and markers, merging and
# copying, the deprecated kind methods, and method_missing turning names into keys.

assert 'x and w read through their fallbacks; a present nil key counts as present for x' do
  r = { x: 7, y: 8, w: 9, h: 10 }
  assert_equal [1, 5, 7, nil, nil], [{ x: 1 }.x, { x1: 5 }.x, { rect: r }.x, {}.x, { x: nil, x1: 5 }.x]
  assert_equal [9, 9, 4, nil], [{ rect: r }.w, { w: nil, rect: r }.w, { w: 4, rect: r }.w, {}.w]
  assert_equal [3, 3], [{ x: 3 }.x1, { point: { x: 3 } }.x]
  assert_equal [1, 11, 2, 12], [{ x: 1, w: 10 }.left, { x: 1, w: 10 }.right, { y: 2 }.bottom, { y: 2, h: 10 }.top]
end

assert 'colour parts come from the key, else from :rgb or :rgba' do
  assert_equal [2, nil, 0], [{ rgb: [1, 2, 3] }.g, { rgb: [1, 2, 3] }.a, { r: 0, rgb: [9, 9, 9] }.r]
  assert_equal 4, { rgba: [1, 2, 3, 4] }.a
  assert_equal 7, { rgb: { r: 7 } }.r
end

assert 'the kind is the marker, else inferred from text, path, x3 and x2 in that order' do
  assert_equal [:label, :label, :sprite, :solid, :line, nil, :border],
               [{ text: "hi" }, { path: "p", text: "t" }, { path: "p" }, { x3: 0 }, { x2: 0 }, {},
                { text: "t", primitive_marker: :border }].map(&:primitive_marker)
end

assert 'sprite! marks in place, to_sprite leaves the Hash alone; both merge options' do
  h = { x: 1 }
  assert_true h.sprite!(r: 2).equal?(h)
  assert_equal({ x: 1, primitive_marker: :sprite, r: 2 }, h)
  g = { x: 1 }
  assert_equal({ x: 1, primitive_marker: :label, a: 3 }, g.to_label(a: 3))
  assert_equal({ x: 1 }, g)
end

assert 'the retired kind methods answer a key of that name, else mark; sprite always warns once' do
  $logged = []
  def log_once(*ids, message)
    $logged << ids
  end
  assert_equal 5, { solid: 5 }.solid
  h = { x: 1 }
  assert_true h.border.equal?(h)
  assert_equal :border, h[:primitive_marker]
  assert_equal 6, { sprite: 6 }.sprite
  assert_equal [[:consider_border!], [:consider_sprite!]], $logged
  text = HashDeprecated.deprecation_text(:line)
  assert_include text, "* WARNING: ~Hash#line~ is deprecated becuase it's poorly named. Use ~Hash#line!~ instead.\n"
  assert_include text, "** Option 2: ~:to_line &OPTIONAL additional_keys_to_merge~\n"
end

assert 'unknown names read and write keys, defined on that Hash alone' do
  h = {}
  assert_nil h.foo
  assert_true h.singleton_methods.include?(:foo)
  h.foo = 3
  assert_equal 3, h[:foo]
  assert_equal 3, h.foo
  assert_equal 4, { class: 4 }.class_
  assert_raise(NoMethodError) { h.foo? }
  assert_raise(NoMethodError) { {}.bar(1, 2) }
  assert_nil({}.baz(1))
  assert_false({}.respond_to?(:foo))
end

assert 'arithmetic on a Hash raises NoMethodError naming the Hash' do
  e = assert_raise(NoMethodError) { { x: 1 } + { x: 2 } }
  assert_equal "Undefined method `+' for #{{ x: 1 }}:Hash", e.message
  assert_raise(NoMethodError) { {} / 2 }
end

assert 'rect helpers answer new Hashes' do
  assert_equal({ x: 4, y: 6 }, { x: 1, y: 2 }.shift_rect(3, 4))
  assert_equal({ x: 3, y: 4 }, {}.shift_rect(3, 4))
  assert_equal({ x: 5, y: 0 }, {}.rect_shift_right(5))
  assert_equal({ x: 5, y: 5, w: 10, h: 10 }, { x: 10, y: 10, w: 10, h: 10 }.anchor_rect(0.5, 0.5))
end

assert 'merge accepts entities; copy is deep; << and >> merge in place' do
  entity = Vyr::OpenEntity.new
  entity.as_hash[:hp] = 3
  assert_equal 3, { x: 1 }.merge(entity)[:hp]
  inner = { a: [1, 2] }
  copy = { inner: inner, n: 1 }.copy
  assert_equal({ inner: { a: [1, 2] }, n: 1 }, copy)
  assert_false copy[:inner].equal?(inner)
  assert_false copy[:inner][:a].equal?(inner[:a])
  # Arrays are copied one level (dup) until Array#copy exists, so a Hash inside an Array
  # value is still shared between the copy and the original; not checked here for that reason.
  a = { x: 1 }
  assert_true (a << { y: 2 }).equal?(a)
  b = {}
  assert_true (a >> b).equal?(b)
  assert_equal({ x: 1, y: 2 }, b)
  assert_equal({ x: 1, k: 2 }, { x: 1 }.associate(k: 2))
  assert_equal 2, { x: 1 }.associate { |h| h.length + 1 }
end

assert 'pretty_format writes one pair per line, nested Hashes indented' do
  assert_equal "{\n  :a => 1,\n    :b => \"s\",\n    :c => nil\n}", { a: 1, b: "s", c: nil }.pretty_format
  assert_equal "{\n  :n => {\n          :x => :y\n        }\n}", { n: { x: :y } }.pretty_format
end

assert 'Enumerable#sum adds up any collection, or what the block makes of each element' do
  cases = [
    [6, [1, 2, 3].sum, "Array"],
    [12, [1, 2, 3].sum { |v| v * 2 }, "Array with a block"],
    [6, (1..3).sum, "Range"],
    [1, { a: 1 }.sum { |_k, v| v }, "Hash with a block"],
    [5, { a: 1, b: 4 }.sum { |pair| pair[1] }, "Hash, one block parameter"],
    [60, [10, 20, 30].each.sum, "Enumerator"],
    [0, (1...1).sum, "empty Range"],
    [2.5, (1..2).sum { |v| v * 0.5 } + 1, "Floats"]
  ]
  cases.each { |expected, actual, what| assert_equal expected, actual, what }
end
