# Vyr::Geometry's rectangle functions: the native intersection test and its tolerance, the
# first-match searches over Arrays and script quad trees, find_collisions' pairs and search
# order, and the script-side quad tree and inside_rect?.
TestHooks.bind_geometry
G = Vyr::Geometry

def rect(x, y, w, h)
  { x: x, y: y, w: w, h: h }
end

# Answers x, y, w, h from an Array and logs each call.
class LoggedRect
  attr_reader :log

  def initialize(name, values, log)
    @name = name
    @values = values
    @log = log
  end

  [:x, :y, :w, :h].each_with_index do |m, i|
    define_method(m) do
      @log << :"#{m}#{@name}"
      @values[i]
    end
  end

  def to_s
    "logged #{@name}"
  end
end

# The depth of the node holding target (by identity), or nil.
def depth_of(node, target, depth = 0)
  return nil unless node
  return depth if node[:rects].any? { |r| r.equal?(target) }
  [:top_left, :top_right, :bottom_left, :bottom_right].each do |k|
    d = depth_of(node[k], target, depth + 1)
    return d if d
  end
  nil
end

def tree_depth(node)
  return 0 unless node
  1 + [:top_left, :top_right, :bottom_left, :bottom_right].map { |k| tree_depth(node[k]) }.max
end

assert 'intersect_rect? shrinks both rectangles by the tolerance (0.1 unless a number is given)' do
  a = rect(0, 0, 10, 10)
  nan = Float::NAN
  cases = [
    [a, rect(10, 0, 10, 10), nil, false, 'touching, default'],
    [a, rect(10, 0, 10, 10), 0, true, 'touching, 0 is taken as 0'],
    [a, rect(10, 10, 10, 10), 0, true, 'corners touching, 0'],
    [a, rect(9.85, 0, 10, 10), nil, false, 'overlap 0.15'],
    [a, rect(9.7, 0, 10, 10), nil, true, 'overlap 0.3'],
    [a, rect(9.7, 0, 10, 10), 'a', true, 'a String is the default'],
    [a, rect(9.85, 0, 10, 10), 'a', false, 'a String is the default'],
    [a, rect(9.85, 0, 10, 10), false, false, 'false is the default'],
    [a, rect(10.3, 0, 10, 10), -0.2, true, 'negative: 0.3 apart still meet'],
    [a, rect(10.5, 0, 10, 10), -0.2, false, 'negative: 0.5 apart'],
    [rect(0, 0, 0.15, 10), rect(0, 0, 0.15, 10), nil, false, 'narrower than 0.2 misses itself'],
    [rect(0, 0, 0.15, 10), rect(0, 0, 0.15, 10), 0, true, 'the same with tolerance 0'],
    [rect(0, 0, 10, 0.1), rect(0, 0, 10, 0.1), nil, false, 'lower than 0.2 misses itself'],
    [rect(nan, 0, 10, 10), rect(500, 0, 1, 1), nil, true, 'NaN never makes them apart'],
    [rect(nan, 0, 10, 10), rect(500, 50, 1, 1), nil, false, 'the other axis still can'],
    [a, rect(500, 500, 1, 1), nan, true, 'a NaN tolerance never makes them apart'],
    [[0, 0, 10, 10], rect(5, 5, 10, 10), nil, true, 'Array against Hash'],
    [rect(2**40, 0, 1, 1), rect(2**40 + 1, 0, 1, 1), 0, true, 'Integers narrowed to float first'],
    [rect(1e39, 0, 1, 1), rect(0, 0, 1, 1), 0, false, 'beyond the float range is infinite'],
  ]
  cases.each do |one, two, t, expected, what|
    assert_equal expected, G.intersect_rect?(one, two, t), "#{what} (#{one} #{two})"
    assert_equal expected, G.intersect_rect?(two, one, t), "#{what}, swapped"
    assert_equal expected, one.intersect_rect?(two, t), "#{what}, instance form" unless one.is_a?(Array)
  end
  assert_false G.intersect_rect?(a, rect(10, 0, 10, 10)), 'tolerance omitted'
  assert_false a.intersect_rect?(rect(10, 0, 10, 10)), 'tolerance omitted, instance form'
end

assert 'intersect_rect? reads entities, marked Arrays, points and the mouse' do
  e = Vyr::OpenEntity.new
  e.x = 0
  e.y = 0
  e.w = 10
  e.h = 10
  assert_true e.intersect_rect?(rect(5, 5, 1, 1))
  assert_true G.intersect_rect?(rect(5, 5, 1, 1), e)
  assert_true [0, 0, 10, 10].intersect_rect?(rect(5, 5, 1, 1))
  assert_false [0, 0, 10, 10].intersect_rect?(rect(20, 5, 1, 1))
  mouse = Vyr::Mouse.new
  mouse.x = 5
  mouse.y = 5
  assert_true mouse.intersect_rect?(rect(0, 0, 10, 10))
  assert_false mouse.intersect_rect?(rect(6, 0, 10, 10))
  assert_true Vyr::MousePoint.new(5, 5).intersect_rect?(rect(0, 0, 10, 10))
  assert_true G.intersect_rect?(Vyr::MousePoint.new(5, 5), [0, 0, 10, 10]), 'the receiver of the module form is ignored'
end

assert 'a rectangle without numeric x, y, w, h raises the ArgumentError after all eight are read' do
  one = { 'x' => 0, 'y' => 0, 'w' => 10, 'h' => 10 }
  two = rect(1, 1, 1, 1)
  e = assert_raise(ArgumentError) { G.intersect_rect?(one, two) }
  assert_equal "* ERROR: ~Geometry::intersect_rect~\nI was given arguments that look invalid.\n" \
               "** rect_one:\n#{one}\n** rect_two:\n#{two}\n** NOTE:\n~intersect_rect?~ must be given two objects " \
               "that ~respond_to?~ ~:x~, ~:y~, ~:w~, and ~:h~ all of which must return ~Numeric~ values.", e.message
  log = []
  bad = LoggedRect.new(1, [nil, 0, 1, 1], log)
  good = LoggedRect.new(2, [0, 0, 1, 1], log)
  assert_raise(ArgumentError) { G.intersect_rect?(bad, good) }
  assert_equal [:x1, :y1, :w1, :h1, :x2, :y2, :w2, :h2], log
  [nil, true, :a, '1'].each do |v|
    assert_raise(ArgumentError) { G.intersect_rect?(rect(0, 0, 1, 1), rect(0, v, 1, 1)) }
  end
  assert_raise(NoMethodError) { G.intersect_rect?(Object.new, two) }
end

assert 'the error text stays within 1,024 bytes, cut between characters' do
  long = LoggedRect.new(1, [nil, 0, 1, 1], [])
  def long.to_s
    "é" * 1000
  end
  short = rect(0, 0, 1, nil)
  e = assert_raise(ArgumentError) { G.intersect_rect?(long, short) }
  assert_true e.message.bytesize <= 1023, "#{e.message.bytesize} bytes"
  cut = e.message.split("** rect_one:\n")[1].split("\n** rect_two:")[0]
  assert_equal 'é' * (cut.bytesize / 2), cut
  assert_true cut.bytesize > 500, 'the long text takes the short one\'s share'
  assert_include e.message, "\n** rect_two:\n#{short}\n** NOTE:"
  e = assert_raise(ArgumentError) { G.intersect_rect?(long, long) }
  assert_true e.message.bytesize <= 1023
  assert_true e.message.end_with?('~Numeric~ values.')
end

assert 'find_intersect_rect answers the first overlapping element, never a boolean' do
  a = rect(0, 0, 10, 10)
  b = rect(5, 5, 10, 10)
  c = rect(6, 6, 10, 10)
  far = rect(100, 0, 1, 1)
  assert_true G.find_intersect_rect(rect(7, 7, 1, 1), [far, b, c]).equal?(b)
  assert_true G.find_intersect_rect?(rect(7, 7, 1, 1), [far, b, c]).equal?(b)
  assert_nil G.find_intersect_rect(a, [])
  assert_nil G.find_intersect_rect(nil, [a])
  assert_nil G.find_intersect_rect(a, nil)
  assert_nil G.find_intersect_rect(a, [far])
  assert_true G.find_intersect_rect(rect(10, 0, 1, 1), [a], 0).equal?(a), 'tolerance passed on'
  assert_nil G.find_intersect_rect(rect(10, 0, 1, 1), [a])
  assert_raise(TypeError) { G.find_intersect_rect(a, 5) }
  assert_raise(ArgumentError) { G.find_intersect_rect(a, [far, { x: 1 }, b]) }
  assert_true a.find_intersect_rect(rect(7, 7, 1, 1), [b]).equal?(b), 'instance form ignores the receiver'
end

assert 'find_collisions pairs each overlapping rectangle with the first found, touching included' do
  a = rect(0, 0, 10, 10)
  b = rect(10, 0, 10, 10)
  lone = rect(50, 50, 5, 5)
  assert_equal({}, G.find_collisions(nil))
  assert_equal({}, G.find_collisions([]))
  result = G.find_collisions([a, b, lone])
  assert_equal [a, b], result.keys
  assert_true result[a].equal?(b) && result[b].equal?(a)
  assert_equal({}, G.find_collisions([a, a]), 'an element never collides with itself')
  assert_equal({}, G.find_collisions([lone]))
  assert_raise(TypeError) { G.find_collisions(5) }
end

assert 'find_collisions searches shallower nodes and earlier children first, not input order' do
  s = rect(10, 10, 5, 5)
  m = rect(11, 11, 2, 2)
  big = rect(0, 0, 100, 100)
  result = G.find_collisions([s, m, big])
  assert_true result[s].equal?(big), 's pairs with big at the root, not with m'
  assert_true result[m].equal?(big)
  assert_true result[big].equal?(s)
  # upper left is child 2 and lower left child 0: the lower one is found first
  up = rect(10, 60, 5, 5)
  low = rect(10, 10, 5, 5)
  tall = rect(8, 8, 10, 60)
  result = G.find_collisions([rect(0, 0, 1, 1), rect(99, 99, 1, 1), up, low, tall])
  assert_true result[tall].equal?(low)
  assert_true result[up].equal?(tall)
end

assert 'find_collisions\' root reaches min x + |min x| + |max right|, wider than the union' do
  a = rect(10, 10, 15, 15)
  b = rect(18, 18, 14, 14)
  c = rect(15, 15, 5, 5)
  result = G.find_collisions([a, b, c])
  # With the union as the root, a would stay at the root ahead of b and c would pair with a.
  assert_true result[c].equal?(b)
  assert_true result[a].equal?(b)
  assert_true result[b].equal?(a)
end

assert 'find_collisions reads through methods and counts a non-numeric value as 0' do
  line = rect(5, 5, 'a', 1)
  right = rect(5.5, 5, 1, 1)
  wall = rect(0, 0, 5, 10)
  result = G.find_collisions([line, right, wall])
  assert_true result[line].equal?(wall)
  assert_nil result[right], 'w as 0 leaves the line short of x 5.5'
  e = Vyr::OpenEntity.new
  e.x = 1
  e.y = 1
  e.w = 1
  e.h = 1
  result = G.find_collisions([e, [0, 0, 2, 2], Vyr::MousePoint.new(1, 1)])
  assert_equal 3, result.size
  assert_raise(ArgumentError) { G.intersect_rect?(line, right) }
  nested = { x: 20, y: 20, w: nil, rect: rect(0, 0, 10, 10) } # Hash#w falls back to rect.w, h to rect.h
  moved = rect(100, 25, 1, 1)
  def moved.x
    28
  end
  probe = rect(29, 29, 1, 1)
  result = G.find_collisions([nested, moved, probe])
  assert_true result[probe].equal?(nested), 'a Hash\'s x, y, w, h are its methods\' answers'
  assert_true result[moved].equal?(nested), 'a singleton x is called'
end

assert 'find_collisions copes with its input changing under it and with errors from x' do
  victim = [rect(0, 0, 10, 10)]
  sneaky = Object.new
  sneaky.instance_variable_set(:@victim, victim)
  def sneaky.x
    @victim.clear
    GC.start
    1
  end
  def sneaky.y; 1; end
  def sneaky.w; 1; end
  def sneaky.h; 1; end
  victim << sneaky
  result = G.find_collisions(victim)
  assert_equal 2, result.size
  bomb = Object.new
  def bomb.x
    raise 'boom'
  end
  e = assert_raise(RuntimeError) { G.find_collisions([rect(0, 0, 1, 1), bomb]) }
  assert_equal 'boom', e.message
end

assert 'degenerate rectangles end promptly in both trees' do
  r = rect(0, 0, 10, 10)
  point = rect(0, 0, 0, 0)
  result = G.find_collisions([r, point])
  assert_true result[r].equal?(point) && result[point].equal?(r)
  assert_equal 2, G.find_collisions([r, Vyr::MousePoint.new(0, 0)]).size
  nan = rect(Float::NAN, 0, 1, 1)
  result = G.find_collisions([nan, point, point])
  assert_equal [nan, point], result.keys, 'NaN never makes rectangles apart; point never meets itself'
  assert_equal 2, G.find_collisions([rect(-1e39, -1e39, 1e39, 1e39), rect(0, 0, 0, 0)]).size
  tree = G.quad_tree_create([rect(0, 0, 100, 100), point])
  d = depth_of(tree, point)
  assert_true d && d <= 64, "the zero-size rectangle is stored (depth #{d})"
  assert_true G.find_intersect_rect_quad_tree(rect(0, 0, 1, 1), tree, -1).equal?(tree[:rects][0])
  tree = G.quad_tree_create([rect(0.0, 0.0, 1.0, 1.0), rect(0.0, 0.0, 0.0, 0.0)])
  assert_true tree_depth(tree) <= 66, 'float boxes stop at 64 levels'
end

assert 'quad_tree_bounding_box and quad_tree_create' do
  assert_equal({ x: 0, y: 0, w: 0, h: 0 }, G.quad_tree_bounding_box(nil))
  assert_equal({ x: 0, y: 0, w: 0, h: 0 }, G.quad_tree_bounding_box([]))
  assert_equal({ x: -5, y: 2, w: 25, h: 38 }, G.quad_tree_bounding_box([rect(10, 30, 10, 10), rect(-5, 2, 1, 1)]))
  assert_equal({ bounding_box: { x: 0, y: 0, w: 0, h: 0 }, rects: [] }, G.quad_tree_create([]))
  assert_equal G.quad_tree_create([]), G.create_quad_tree([])
  tall = rect(0, 0, 2, 30)
  tree = G.quad_tree_create([rect(0, 0, 10, 10), tall])
  assert_equal({ x: 0, y: 0, w: 10, h: 30 }, tree[:bounding_box])
  assert_true depth_of(tree, tall) == 0, 'the tall topmost rectangle is stored at the root'
  # Children of a 9 by 9 Integer box are 4 by 4: the last row and column belong to none.
  strip = rect(8, 0, 1, 1)
  tree = G.quad_tree_create([rect(0, 0, 9, 9), strip, rect(0, 0, 1, 1)])
  assert_equal({ x: 4, y: 0, w: 4, h: 4 }, tree[:bottom_right][:bounding_box])
  assert_true tree[:rects][1].equal?(strip)
  assert_equal 2, tree[:rects].size
  assert_nil G.quad_tree_insert_rect(tree, rect(50, 50, 1, 1)), 'outside the root: not stored'
end

assert 'inside_rect? includes edges, widens by the tolerance and is nil for nil' do
  outer = rect(0, 0, 10, 10)
  assert_true G.inside_rect?(rect(0, 0, 10, 10), outer)
  assert_false G.inside_rect?(rect(0, 0, 11, 10), outer)
  assert_true G.inside_rect?(rect(0, 0, 11, 10), outer, 0.5)
  assert_false G.inside_rect?(rect(-1, 0, 1, 1), outer)
  assert_nil G.inside_rect?(nil, outer)
  assert_nil G.inside_rect?(outer, false)
  assert_true rect(1, 1, 1, 1).inside_rect?(outer)
  assert_true Vyr::MousePoint.new(5, 5).inside_rect?(outer)
  e = assert_raise(NoMethodError) { G.inside_rect?(rect(nil, 0, 1, 1), outer) }
  assert_true e.message.start_with?(":inside_rect? failed for inner_rect: #{rect(nil, 0, 1, 1)} outer_rect: #{outer}.\n")
end

assert 'find_intersect_rect_quad_tree walks node rects, then children in order' do
  target = rect(2, 2, 1, 1)
  middle = rect(30, 30, 4, 4)
  tree = G.quad_tree_create([rect(0, 0, 1, 1), rect(63, 63, 1, 1), middle, target])
  assert_true tree[:rects].include?(middle), 'middle straddles the centre'
  assert_true depth_of(tree, target) >= 5
  assert_true G.find_intersect_rect_quad_tree(rect(2, 2, 1, 1), tree).equal?(target), 'found below rects that miss'
  assert_true G.find_intersect_rect_quad_tree(rect(31, 31, 1, 1), tree).equal?(middle)
  assert_nil G.find_intersect_rect_quad_tree(rect(40, 10, 1, 1), tree)
  assert_nil G.find_intersect_rect_quad_tree(nil, tree)
  assert_nil G.find_intersect_rect_quad_tree(target, nil)
  assert_nil G.find_intersect_rect_quad_tree(target, G.quad_tree_create([])), 'the empty tree'
  # top_right comes before bottom_left
  br = rect(60, 10, 2, 2)
  tr = rect(60, 40, 2, 2)
  bl = rect(10, 10, 2, 2)
  tree = G.quad_tree_create([rect(0, 0, 1, 1), rect(63, 63, 1, 1), bl, br, tr])
  assert_true G.find_intersect_rect_quad_tree(rect(5, 5, 58, 40), tree).equal?(tr)
  touching = G.quad_tree_create([rect(10, 10, 10, 10)])
  assert_nil G.find_intersect_rect_quad_tree(rect(20, 10, 5, 5), touching)
  assert_true G.find_intersect_rect_quad_tree(rect(20, 10, 5, 5), touching, 0).equal?(touching[:rects][0])
end

assert 'a malformed script tree raises instead of crashing' do
  node = { bounding_box: rect(0, 0, 10, 10), rects: [] }
  node[:top_left] = node
  e = assert_raise(ArgumentError) { G.find_intersect_rect_quad_tree(rect(1, 1, 1, 1), node) }
  assert_include e.message, '1000'
  assert_raise(TypeError) { G.find_intersect_rect_quad_tree(rect(1, 1, 1, 1), [1]) }
  assert_raise(TypeError) { G.find_intersect_rect_quad_tree(rect(1, 1, 1, 1), { bounding_box: rect(0, 0, 9, 9), rects: 5 }) }
  assert_raise(NoMethodError) { G.find_intersect_rect_quad_tree(rect(1, 1, 1, 1), { rects: [] }) }
  assert_raise(ArgumentError) { G.find_intersect_rect_quad_tree(rect(1, 1, 1, 1), { bounding_box: { x: 0 } }) }
  assert_raise(ArgumentError) do
    G.find_intersect_rect_quad_tree(rect(1, 1, 1, 1), { bounding_box: rect(0, 0, 9, 9), rects: [{ x: 1 }] })
  end
end

assert 'find_collisions follows a game\'s own Hash#x' do
  a = rect(0, 0, 1, 1)
  b = rect(50, 0, 1, 1)
  assert_equal({}, G.find_collisions([a, b]))
  class Hash
    alias_method :__geometry_test_x, :x
    def x
      7
    end
  end
  begin
    assert_equal [a, b], G.find_collisions([a, b]).keys
  ensure
    class Hash
      alias_method :x, :__geometry_test_x
    end
  end
  assert_equal({}, G.find_collisions([a, b]))
end
