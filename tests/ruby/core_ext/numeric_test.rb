# Numbers in a game's vocabulary: ticks and animation frames, clamping and wrapping, screen
# edges, arithmetic helpers, loops, the Integer and Float extras and the deprecated names.
eval(File.read(File.join(File.dirname(__FILE__), "../runtime_fakes.rb")))

def with_tick(t)
  saved = Kernel.tick_count
  Kernel.tick_count = t
  yield
ensure
  Kernel.tick_count = saved
end

assert 'frame_index, positional and keyword forms, before, during and after the animation' do
  [[10, [6, 4, true], 2], [30, [6, 4, true], 1], [30, [6, 4, false], nil], [0, [6, 4, true], 0],
   [23, [{ count: 6, hold_for: 4, repeat: false }], 5],
   [24, [{ count: 6, hold_for: 4, repeat: false }], nil],
   [24, [{ count: 6, hold_for: 4, repeat: true }], 0]].each do |tick, args, expected|
    with_tick(tick) { assert_equal expected, 0.frame_index(*args), "#{args} at #{tick}" }
  end
  with_tick(5) { assert_nil 10.frame_index(6, 4, true) }
  assert_equal 2, 0.frame_index(6, 4, true, 10)
  assert_equal 5, 0.frame_index(count: 6, hold_for: 4, repeat: false, tick_count_override: 23)
  with_tick(10) { assert_equal 2, 0.frame_index(count: 6, hold_for: 4, repeat: true) }
  e = assert_raise(RuntimeError) { 0.frame_index(6, nil, true, 3) }
  assert_true e.message.start_with?("* ERROR:\n[6, nil, true, 3]\n"), e.message
end

assert 'tick tests read Kernel.tick_count' do
  with_tick(100) do
    assert_equal 600, 10.seconds
    assert_equal 40, 60.elapsed_time
    assert_equal 5, 60.elapsed_time(65)
    assert_true 100.new?
    assert_false 99.new?
    assert_true 90.elapsed?(9)
    assert_false 90.elapsed?(10)
    assert_true 90.elapsed?(10, 101)
    assert_equal 0.5, 80.elapsed_time_percent(40)
    assert_equal 1, 0.elapsed_time_percent(40)
  end
end

assert 'idiv and fdiv, clamp_wrap, numbers, towards, percentage_of and cap_min_max' do
  [[-7, 2, -3], [7, 2, 3], [7, -2, -3], [1, 3, 0]].each { |a, b, q| assert_equal q, a.idiv(b), "#{a}.idiv(#{b})" }
  assert_equal 3.5, 7.fdiv(2)
  [[12, 0, 9, 2], [-1, 0, 9, 9], [5, 9, 0, 5], [10, 0, 9, 0], [9, 0, 9, 9]].each do |n, lo, hi, r|
    assert_equal r, n.clamp_wrap(lo, hi), "#{n}.clamp_wrap(#{lo}, #{hi})"
  end
  assert_equal [0, 1, 2, 3], 3.numbers
  assert_equal [[0, 0], [0, 1], [1, 0], [1, 1]], 1.combinations(1)
  [[5, 10, 2, 7], [9, 10, 2, 10], [10, 10, 2, 10], [10, 5, 2, 8], [6, 5, 2, 5], [5, 10, -2, 7]].each do |n, t, s, r|
    assert_equal r, n.towards(t, s), "#{n}.towards(#{t}, #{s})"
  end
  r = 500.percentage_of(400)
  assert_true r.is_a?(Integer) && r == 1, "500.percentage_of(400) is #{r.inspect}"
  assert_true (-5).percentage_of(400).equal?(0)
  assert_equal 0.25, 100.percentage_of(400)
  assert_equal 3, 1.cap_min_max(3, 9)
  assert_equal 9, 10.cap_min_max(3, 9)
  assert_equal 4.5, 4.5.cap_min_max(3, 9)
end

assert 'clamp with nil bounds answers a given bound as it is' do
  [[5, [], 5], [5, [7], 7], [5, [nil, 3], 3], [5, [1, 9], 5], [0, [1.5, 2], 1.5], [300, [0, 255], 255]].each do |n, a, r|
    assert_equal r, n.clamp(*a), "#{n}.clamp(#{a})"
  end
  assert_equal 3, Numeric.clamp(5, 0, 3)
  assert_equal 255, 300.7.to_byte
  assert_equal 0, -3.to_byte
  assert_equal 12, 12.9.to_byte
end

assert 'screen edges, as instance and class methods, with and without a runtime' do
  $vyr = nil
  assert_equal 710, 10.from_top
  assert_equal 1270, 10.from_right
  assert_equal 10, 10.from_left
  assert_equal 10, 10.from_bottom
  assert_equal 700, Numeric.from_top(20)
  assert_equal 1260, Integer.from_right(20)
  rt = fake_runtime
  assert_equal 710, 10.from_top
  rt.args.grid.origin_center!
  assert_equal 350, 10.from_top
  assert_equal 630, 10.from_right
  assert_equal(-630, 10.from_left)
  assert_equal(-350, 10.from_bottom)
  rt.args.grid.origin_bottom_left!
  $vyr = nil
end

assert 'arithmetic and comparison helpers' do
  assert_equal 2.5, 5.half
  assert_equal 2.0, 6.third
  assert_equal 1.25, 5.quarter
  assert_equal 3, 5.cap(3)
  assert_equal 2, 2.cap(3)
  assert_equal 2, 2.lesser(3)
  assert_equal 3, 2.greater(3)
  assert_true 5.mid?(10, 1)
  assert_true 1.mid?(1, 10)
  assert_false 11.mid?(1, 10)
  assert_true 12.mod_zero?(5, 4)
  assert_false 12.mod_zero?(5, 7)
  assert_true 12.zmod?(3)
  assert_equal 2, 12.mod(5)
  assert_equal [0, 1, 2, 5, 10], [7.zero, 7.one, 7.two, 7.five, 7.ten]
  assert_equal [3, 3, 3, 3], [1.add(2), 1.plus(2), 1.shift_right(2), 1.shift_up(2)]
  assert_equal [-1, -1, -1, -1], [1.subtract(2), 1.minus(2), 1.shift_left(2), 1.shift_down(2)]
  assert_equal [6, 6, 6.0, 7], [2.multiply(3), 2.mult(3), 2.fmult(3), 2.imult(3.5)]
  assert_true 3.gt(2) && 3.above?(2) && 3.right_of?(2) && 3.gte(3)
  assert_true 2.lt(3) && 2.below?(3) && 2.left_of?(3) && 2.lte(2)
  e = assert_raise(StandardError) { 5.shift_left("a") }
  assert_include e.message, "** method: :shift_left"
  e = assert_raise(RuntimeError) { 1.__raise_arithmetic_exception__("x", :+, "boom") }
  assert_equal "* ERROR:\nAttempted to invoke :+ on 1 with the right hand argument of:\n\nx\n\n" \
               "The object above is not a Numeric.\n\nboom\n", e.message
end

assert 'degrees, vectors and the Integer and Float trigonometry' do
  assert_in_delta 1.0, 90.vector_y
  assert_in_delta 0.0, 90.vector_x
  assert_in_delta 2.0, 0.x_vector(2)
  v = 180.to_vector
  assert_in_delta(-1.0, v[:x])
  assert_in_delta Math.sin(90), 90.sin_r
  assert_in_delta 1.0, 90.sin
  assert_in_delta 1.0, 90.sin_d
  assert_in_delta 1.0, 0.cos
  assert_in_delta 1.0, 45.tan
  assert_in_delta 1.0, 90.0.sin
  assert_in_delta Math.cos(2.0), 2.0.cos_r
  assert_in_delta 180.0, Math::PI.to_degrees
  $log_once_ids = nil
  assert_equal 2, 0.vector.length
end

assert 'loops run self times and need a block' do
  assert_equal [1, 1, 1], 3.map { 1 }
  assert_equal [1, 1], 2.7.map { 1 }
  seen = []
  3.each_with_index { |i| seen << i }
  3.times_with_index { |i| seen << i }
  count = 0
  4.each { count += 1 }
  assert_equal [0, 1, 2, 0, 1, 2], seen
  assert_equal 4, count
  assert_equal [0, 2, 4], 3.map_with_index { |i| i * 2 }
  assert_equal [[0, 0], [0, 1], [1, 0], [1, 1]].flatten, 2.map_with_ys(2) { |x, y| [x, y] }
  { each: "each", map: "map", each_with_index: "each_with_index", times_with_index: "times_with_index" }.each do |m, name|
    e = assert_raise(RuntimeError) { 3.send(m) }
    assert_equal "* ERROR:\nA block is required for Numeric##{name}.\n\n", e.message
  end
  assert_raise(RuntimeError) { 3.map_with_index }
  e = assert_raise(StandardError) { 2.map_with_ys(2) { |x, y| raise "inner" } }
  assert_include e.message, "** method: :map_with_ys"
end

assert 'Integer and Float extras' do
  assert_equal 4, 4.round(2)
  assert_equal 3.7, 3.7.round(1)
  assert_equal 4, 3.7.round
  assert_equal [1, 0, -1], [5.sign, 0.sign, -2.sign]
  assert_equal [1, 0, -1], [5.5.sign, 0.0.sign, -2.5.sign]
  assert_true 2.pos?
  assert_true -2.neg?
  assert_false 0.pos?
  assert_true 4.even? && 3.odd?
  assert_equal "3.00", 3.to_sf
  assert_equal "3.14", 3.14159.to_sf
  assert_equal 20, 27.ifloor(10)
  assert_equal 20, 27.5.ifloor(10)
  assert_false 1.nan?
  assert_equal 2.5, 3.center(8)
  assert_true Fixnum.equal?(Integer)
  inf = 1.0 / 0
  [[inf, 10, 10], [-inf, 10, -10], [inf, nil, inf], [inf, false, inf], [2.5, 10, 2.5]].each do |f, s, r|
    assert_equal r, f.replace_infinity(s), "#{f}.replace_infinity(#{s.inspect})"
  end
  nan = 0.0 / 0
  assert_true nan.replace_infinity(10).nan?
  assert_equal 7, 7.serialize
  assert_equal 7.5, 7.5.serialize
end

assert 'randomize keeps within its range' do
  20.times do
    assert_true [10, -10].include?(10.randomize(:sign))
    r = 10.randomize(:ratio)
    assert_true r >= 0 && r < 10
    i = 10.randomize(:int)
    assert_true i.is_a?(Integer) && i >= 0 && i < 10
    assert_true 10.randomize(:sign, :int).abs < 10
  end
  assert_equal 10, 10.randomize
end

assert 'deprecated names on Floats raise texts that show the new call' do
  e = assert_raise(RuntimeError) { 1.5.pos? }
  assert_equal "* ERROR:\nNumeric#pos? has been deprecated.\nYou'll want to convert your code:\n\n" \
               "From:\n\n1.pos?\n\nTo:\n\n1.positive?\n\n", e.message
  assert_include assert_raise(RuntimeError) { 1.5.neg? }.message, "1.negative?"
  e = assert_raise(RuntimeError) { 1.perc_to_zero(0, 10) }
  assert_include e.message, "start_time.ease(duration, :flip)\n\nFor more usages, checkout the the easing sample app\n" \
                            "located at samples/13_easing_functions.\n\n"
  assert_include assert_raise(RuntimeError) { 1.perc_to_one(0, 10) }.message, "To:\n\nstart_time.ease(duration)\n"
end

assert 'the kept originals are the interpreter own operators and the docs are listed' do
  assert_equal 5, 2.__original_add__(3)
  assert_equal 3, 7.__original_divide__(2)
  assert_equal 2.5, 5.0.__original_divide__(2)
  assert_true 3.__original_eq_eq__(3)
  assert_equal [:docs_frame_index, :docs_elapsed_time, :docs_elapsed?, :docs_new?], Numeric.docs_method_sort_order
  Numeric.docs_method_sort_order.each { |m| assert_true Numeric.send(m).start_with?("* DOCS: ~Numeric#") }
end

# Stand-ins record what the shortcuts hand to easing, geometry and the layout grid.
assert 'easing, geometry and layout shortcuts forward their arguments' do
  calls = []
  easing = Vyr::Easing
  [:ease_extended, :ease_spline_extended].each do |m|
    easing.define_singleton_method(m) { |*a| calls << [m, a]; :eased }
  end
  easing.define_singleton_method(:initial_value) { |*a| [:initial, a] }
  easing.define_singleton_method(:final_value) { |*a| [:final, a] }
  Vyr::Geometry.define_singleton_method(:to_square) { |*a| calls << [:to_square, a]; :square }
  rect = Struct.new(:x, :y, :w, :h)
  layout = Object.new
  layout.define_singleton_method(:rect) { |**o| calls << [:rect, o]; rect.new(1, 2, 3, 4) }
  layout.define_singleton_method(:row_max_index) { 11 }
  layout.define_singleton_method(:col_max_index) { 23 }
  saved_layout = $layout
  $layout = layout
  Kernel.global_tick_count = 50
  with_tick(20) do
    assert_equal :eased, 10.ease(30, :identity, :flip)
    assert_equal [:ease_extended, [10, 20, 40, [:initial, [:identity, :flip]], [:final, [:identity, :flip]], :identity, :flip]], calls.pop
    10.global_ease(30, :identity)
    assert_equal [10, 50, 40], calls.pop[1].first(3)
    10.ease_spline(30, [[0, 1]])
    assert_equal [:ease_spline_extended, [10, 20, 40, [[0, 1]]]], calls.pop
    10.global_ease_spline(5, :s)
    assert_equal [:ease_spline_extended, [10, 50, 15, :s]], calls.pop
    10.ease_extended(7, 3, 0, 1, :d)
    assert_equal [:ease_extended, [10, 7, 13, 0, 1, :d]], calls.pop
  end
  assert_equal :square, 4.to_square(1, 2)
  assert_equal [:to_square, [4, 1, 2, 0.5, nil]], calls.pop
  assert_equal 2, 3.to_layout_row(col: 5)
  assert_equal [:rect, { row: 3, col: 5, w: 0, h: 0 }], calls.pop
  assert_equal 1, 3.to_layout_col(w: 2)
  assert_equal [:rect, { row: 0, col: 3, w: 2, h: 0 }], calls.pop
  assert_equal 3, 6.to_layout_w
  assert_equal [:rect, { row: 0, col: 0, w: 6, h: 1 }], calls.pop
  assert_equal 4, 6.to_layout_h
  assert_equal [:rect, { row: 0, col: 0, w: 1, h: 6 }], calls.pop
  1.to_layout_row_from_bottom
  assert_equal 10, calls.pop[1][:row]
  1.to_layout_col_from_right(h: 2)
  assert_equal({ row: 0, col: 22, w: 0, h: 2 }, calls.pop[1])
  $layout = saved_layout
  Kernel.global_tick_count = -1
  [:ease_extended, :ease_spline_extended, :initial_value, :final_value].each { |m| easing.singleton_class.send(:remove_method, m) }
  Vyr::Geometry.singleton_class.send(:remove_method, :to_square)
end
