# The script geometry functions of Vyr::Geometry: points and angles, rectangles, lines, the
# instance forms on every kind of receiver, and the texts of their errors. Results are compared
# by inspect, so 20 and 20.0 differ: Integer input must stay Integer where the functions say so.
G = Vyr::Geometry

def assert_exact(expected, actual, message = nil)
  return if expected.inspect == actual.inspect
  flunk("#{message ? message + ': ' : ''}expected #{expected.inspect}, got #{actual.inspect}")
end

def assert_starts(prefix, text, message = nil)
  return if text.start_with?(prefix)
  flunk("#{message ? message + ': ' : ''}expected a text starting #{prefix.inspect}, got #{text.inspect}")
end

# A game's own rectangle class.
class GeometryBox
  attr_rect
  attr_accessor :x, :y, :w, :h

  def initialize(x, y, w, h)
    @x = x
    @y = y
    @w = w
    @h = h
  end

  def to_s
    "box"
  end
end

INTERSECTS_TEXT = "intersects_rect? (with an \"s\") has been deprecated.\n" \
                  "Use intersect_rect? instead (remove the \"s\").\n" \
                  "\n" \
                  "* NOTE:\n" \
                  "Ruby's naming convention is to *never* include the \"s\" for\n" \
                  "interrogative method names (methods that end with a ?). It\n" \
                  "doesn't sound grammatically correct, but that has been the\n" \
                  "rule for a long time (and why intersects_rect? has been deprecated).\n" \
                  "\n"

assert 'points and angles: rotation, Bezier, distance, angles in (0, 360], strict circles' do
  quarter = G.rotate_point({ x: 1, y: 0 }, 90)
  assert_in_delta 0, quarter.x, 1e-12, 'about the origin, x'
  assert_exact 1.0, quarter.y, 'about the origin, y'
  assert_exact({ x: 1.0, y: 2.0, path: "p" }, G.rotate_point({ x: 2, y: 1, path: "p" }, 90, { x: 1, y: 1 }),
               'around a point, other keys kept')
  [
    [[:cubic_bezier, 0.5, 0, 0, 1, 1], 0.5],
    [[:cubic_bezier, 1, 0, 0, 0, 7], 7],
    [[:cubic_bezier, 0, 3, 9, 9, 9], 3],
    [[:distance, { x: 0, y: 0 }, { x: 3, y: 4 }], 5.0],
    [[:angle_to, { x: 0, y: 0 }, { x: 1, y: 0 }], 360.0],
    [[:angle_to, { x: 0, y: 0 }, { x: 0, y: 1 }], 90.0],
    [[:angle_to, { x: 0, y: 0 }, { x: -1, y: 0 }], 180.0],
    [[:angle_from, { x: 0, y: 0 }, { x: 1, y: 0 }], 180.0],
    [[:angle_from, { x: 0, y: 0 }, { x: 0, y: -1 }], 90.0],
    [[:point_inside_circle?, { x: 3, y: 4 }, { x: 0, y: 0 }, 5], false],
    [[:point_inside_circle?, { x: 3, y: 3.9 }, { x: 0, y: 0 }, 5], true],
    [[:point_inside_circle?, { x: 13, y: 14 }, { x: 10, y: 10 }, 5.01], true],
  ].each do |(name, *args), expected|
    assert_exact expected, G.send(name, *args), "#{name}#{args}"
  end
end

assert 'points and angles re-raise with the function, its arguments and the same class' do
  e = assert_raise(NoMethodError) { G.distance({ x: 0, y: 0 }, Object.new) }
  assert_starts ":distance failed for point_one: #{{ x: 0, y: 0 }} point_two #<Object", e.message
  assert_include e.message, ".\n* ERROR:\nUndefined method x for #<Object"
  e = assert_raise(TypeError) { G.distance({ x: "a", y: 0 }, { x: 0, y: 0 }) }
  assert_starts ":distance failed for point_one: ", e.message
  e = assert_raise(NoMethodError) { G.angle_to({ x: 0, y: 0 }, nil) }
  assert_starts ":angle_to failed for start_point: #{{ x: 0, y: 0 }} end_point: .\n" \
                ":angle_from failed for start_point:  end_point: #{{ x: 0, y: 0 }}.\n", e.message
  e = assert_raise(NoMethodError) { G.point_inside_circle?({ x: 0, y: 0 }, nil, 5) }
  assert_starts ":point_inside_circle? failed for point: #{{ x: 0, y: 0 }} circle_center_point:  radius: 5.\n",
                e.message
end

assert 'rectangles: scale_rect keeps Integers and rest elements, anchors default to x then 0' do
  r = { x: 0, y: 0, w: 10, h: 10 }
  [
    [[{ x: 10, y: 10, w: 100, h: 50 }, 0.5, 0.5], { x: 35.0, y: 22.5, w: 50.0, h: 25.0 }],
    [[[0, 0, 10, 10, "path"], 2], [0, 0, 20, 20, "path"]],
    [[r, 2, 1], { x: -10, y: -10, w: 20, h: 20 }],
    [[r, 2, [1, 0]], { x: -10, y: 0, w: 20, h: 20 }],
    [[r, 2, 1, 0], { x: -10, y: 0, w: 20, h: 20 }],
    [[r.merge(path: "p"), 3], { x: 0, y: 0, w: 30, h: 30, path: "p" }],
    [[r, nil], { x: 0.0, y: 0.0, w: 10.0, h: 10.0 }],
  ].each do |args, expected|
    assert_exact expected, G.scale_rect(*args), "scale_rect#{args}"
  end
  assert_exact({ x: 0, y: 0, w: 10, h: 10 }, r, 'the Hash itself is untouched')
  array = [0, 0, 10, 10, "path"]
  G.scale_rect(array, 2)
  assert_exact [0, 0, 10, 10, "path"], array, 'the Array itself is untouched'
end

assert 'rectangles: scale_rect_extended defaults, keywords and in-place objects' do
  assert_exact({ x: 10.0, y: 20.0, w: 30.0, h: 40.0, r: 1 },
               G.scale_rect_extended({ x: 10, y: 20, w: 30, h: 40, r: 1 }), 'no keywords')
  assert_exact [10.0, 20.0, 30.0, 40.0], G.scale_rect_extended([10, 20, 30, 40]), 'no keywords, Array'
  assert_exact({ x: -10, y: 0.0, w: 20, h: 10.0 },
               G.scale_rect_extended({ x: 0, y: 0, w: 10, h: 10 }, percentage_x: 2, anchor_x: 1,
                                                                   percentage_y: nil), 'nil is the default')
  box = GeometryBox.new(0, 0, 10, 10)
  result = G.scale_rect_extended(box, percentage_x: 3, percentage_y: 2, anchor_x: 1, anchor_y: 1)
  assert_true result.equal?(box), 'an object is changed in place and returned'
  assert_exact [-20, -10, 30, 20], [box.x, box.y, box.w, box.h]
end

assert 'rectangles: scale_rect errors name both functions and keep the class' do
  e = assert_raise(NoMethodError) { G.scale_rect({ x: 0, y: 0, w: "a", h: 1 }, 2) }
  rect_text = { x: 0, y: 0, w: "a", h: 1 }.to_s
  assert_starts ":scale_rect failed for rect: #{rect_text} percentage: 2 anchors [0 (x), 0 (y)].\n" \
                ":scale_rect_extended failed for rect: #{rect_text} percentage_x: 2 percentage_y: 2 " \
                "anchors_x: 0 anchor_y: 0.\n", e.message
end

assert 'rectangles: centring, centre point, squares and the diagonal line' do
  small = { x: 0, y: 0, w: 10, h: 10, path: "p" }
  big = { x: 100, y: 100, w: 50, h: 30 }
  [
    [[:center_inside_rect, small, big], { x: 120.0, y: 110.0, w: 10, h: 10, path: "p" }],
    [[:center_inside_rect_x, small, big], { x: 120.0, y: 100, w: 10, h: 10, path: "p" }],
    [[:center_inside_rect_y, small, big], { x: 100, y: 110.0, w: 10, h: 10, path: "p" }],
    [[:center_inside_rect, [0, 0, 10, 10, "p"], big], [120.0, 110.0, 10, 10, "p"]],
    [[:center_inside_rect_x, [0, 0, 10, 10], big], [120.0, 100, 10, 10]],
    [[:rect_center_point, { x: 10, y: 20, w: 30, h: 5 }], { x: 25.0, y: 22.5 }],
    [[:to_square, 10, 5, 5], [0.0, 0.0, 10, 10]],
    [[:to_square, 10, 5, 5, 1], [-5, -5, 10, 10]],
    [[:to_square, 10, 5, 5, 0, 1], [5, -5, 10, 10]],
    [[:rect_to_line, { x: 0, y: 0, w: 10, h: 10 }],
     { x: 0, y: 0, w: 10, h: 10, primitive_marker: :line, x2: 9, y2: 10 }],
    [[:contract_intersect_rect?], [:x, :y, :w, :h]],
  ].each do |(name, *args), expected|
    assert_exact expected, G.send(name, *args), "#{name}#{args}"
  end
  assert_exact({ x: 0, y: 0, w: 10, h: 10, path: "p" }, small, 'centring copies')
  rect = { x: 0, y: 0, w: 10, h: 10 }
  G.rect_to_line(rect)
  assert_exact({ x: 0, y: 0, w: 10, h: 10 }, rect, 'rect_to_line leaves its argument as it was')
end

assert 'rectangles: centring and square errors name the module as self and keep the class' do
  [:center_inside_rect, :center_inside_rect_x, :center_inside_rect_y].each do |name|
    e = assert_raise(NoMethodError) { G.send(name, { x: 0, y: 0, w: 1, h: 1 }, nil) }
    assert_starts "* ERROR:\n#{name} for self Vyr::Geometry and other_rect .\n", e.message
    assert_true e.message.end_with?(".\n"), name.to_s
  end
  e = assert_raise(TypeError) { G.to_square("s", 1, 2) }
  assert_starts ":to_square failed for size: s x: 1 y: 2 anchor_x: 0.5 anchor_y: 0.5.\n", e.message
end

assert 'intersects_rect? raises the deprecation text in both forms on every receiver' do
  entity = Vyr::OpenEntity.new
  marked = [0, 0, 1, 1]
  marked.mark_as_rect!
  [
    -> { G.intersects_rect?({ x: 0, y: 0, w: 1, h: 1 }, { x: 0, y: 0, w: 1, h: 1 }) },
    -> { G.intersects_rect? },
    -> { { x: 0, y: 0, w: 1, h: 1 }.intersects_rect?({ x: 0, y: 0, w: 1, h: 1 }) },
    -> { marked.intersects_rect?([0, 0, 1, 1]) },
    -> { [0, 0, 1, 1].intersects_rect?([0, 0, 1, 1]) },
    -> { entity.intersects_rect?(marked) },
    -> { GeometryBox.new(0, 0, 1, 1).intersects_rect?(marked) },
  ].each_with_index do |call, i|
    e = assert_raise(RuntimeError) { call.call }
    assert_equal INTERSECTS_TEXT, e.message, "case #{i}"
  end
end

assert 'lines: slope with and without replace_infinity, and the zero-length error' do
  up = { x: 0, y: 0, x2: 0, y2: 10 }
  down = { x: 0, y: 10, x2: 0, y2: 0 }
  [
    [[up], nil],
    [[up, { replace_infinity: 100 }], 100],
    [[down, { replace_infinity: 100 }], -100],
    [[up.merge(replace_infinity: 50)], 50],
    [[up.merge(replace_infinity: 50), { replace_infinity: 7 }], 7],
    [[[0, 0, 0, 10], { replace_infinity: 9 }], 9],
    [[{ x: 0, y: 3, x2: 10, y2: 3 }], 0],
    [[{ x: 0, y: 0, x2: 4, y2: 2 }], 0.5],
    [[{ x: 0, y: 0, x2: 4, y2: -8 }], -2.0],
  ].each do |(line, keywords), expected|
    actual = keywords ? G.line_slope(line, **keywords) : G.line_slope(line)
    assert_exact expected, actual, "line_slope(#{line}, #{keywords})"
  end
  e = assert_raise(RuntimeError) { G.line_slope({ x: 1, y: 1, x2: 1, y2: 1 }) }
  assert_equal "* ERROR: ~Geometry::line_slope~\n" \
               "  I was given a line with zero length and can't compute its slope:\n" \
               "  #{{ x: 1, y: 1, x2: 1, y2: 1 }}\n", e.message
end

assert 'lines: y intercept and angle between lines' do
  assert_exact(-1.0, G.line_y_intercept({ x: 2, y: 3, x2: 4, y2: 7 }))
  assert_exact 0, G.line_y_intercept({ x: 5, y: 0, x2: 0, y2: 0 }), 'horizontal through the origin'
  assert_exact(-500, G.line_y_intercept({ x: 5, y: 0, x2: 5, y2: 10 }, replace_infinity: 100))
  line = { x: 5, y: 0, x2: 5, y2: 10 }
  e = assert_raise(RuntimeError) { G.line_y_intercept(line) }
  assert_starts "* ERROR: ~Geometry::line_y_intercept~\nThe following exception was thrown for line: #{line}\n" \
                "* ERROR - :* method missing on ~NilClass~.", e.message
  assert_true e.message.end_with?("\n\nConsider passing in ~replace_infinity: VALUE~ to handle for vertical lines.\n")
  assert_in_delta(-45.0, G.angle_between_lines({ x: 0, y: 0, x2: 10, y2: 0 }, { x: 0, y: 0, x2: 10, y2: 10 }), 1e-9)
  assert_exact 0.0, G.angle_between_lines({ x: 0, y: 0, x2: 10, y2: 0 }, { x: 0, y: 5, x2: 10, y2: 5 })
end

assert 'lines: rise and run scale the larger component to 1.0' do
  [
    [{ x: 0, y: 0, x2: 3, y2: 10 }, { x: 0.3, y: 1.0 }],
    [{ x: 0, y: 0, x2: 10, y2: 3 }, { x: 1.0, y: 0.3 }],
    [{ x: 0, y: 0, x2: -10, y2: -5 }, { x: -1.0, y: -0.5 }],
    [{ x: 0, y: 0, x2: -2, y2: 2 }, { x: -1.0, y: 1.0 }],
    [{ x: 0, y: 0, x2: 0, y2: -4 }, { x: 0.0, y: -1.0 }],
    [{ x: 1, y: 1, x2: 1, y2: 1 }, { x: 0.0, y: 0.0 }],
  ].each do |line, expected|
    assert_exact expected, G.line_rise_run(line), line.to_s
  end
end

assert 'lines: intersection of infinite lines, Float, floored Integer and parallel' do
  [
    [{ x: 0.0, y: 0.0, x2: 10.0, y2: 10.0 }, { x: 0.0, y: 10.0, x2: 10.0, y2: 0.0 }, { x: 5.0, y: 5.0 }],
    [{ x: 0, y: 0, x2: 10, y2: 10 }, { x: 0, y: 10, x2: 10, y2: 0 }, { x: 0, y: 0 }],
    [{ x: 0, y: 0, x2: 1, y2: 1 }, { x: 10, y: 0, x2: 9, y2: 1 }, { x: 5, y: 5 }],
    [{ x: 0, y: 0, x2: 10, y2: 10 }, { x: 0, y: 5, x2: 10, y2: 15 }, nil],
    [[0.0, 0, 10, 0], [5, -5, 5, 5], { x: 5.0, y: 0.0 }],
  ].each do |one, two, expected|
    assert_exact expected, G.line_intersect(one, two), "#{one} x #{two}"
    assert_exact expected, G.line_intersect(one, two, replace_infinity: 10), 'replace_infinity changes nothing'
  end
  two = { x: 0, y: 0, x2: 1, y2: 1 }
  e = assert_raise(RuntimeError) { G.line_intersect(nil, two) }
  assert_starts "* ERROR: ~Geometry::line_intersect~\n" \
                "The following exception was thrown for line_one: , line_two: #{two}\n* ERROR - :x method missing on ~NilClass~.", e.message
  assert_true e.message.end_with?("\n\nConsider passing in ~replace_infinity: VALUE~ to handle for vertical lines.\n")
end

assert 'lines: ray_test sides, whichever end comes first' do
  rising = { x: 0, y: 0, x2: 10, y2: 10 }
  falling = { x: 0, y: 10, x2: 10, y2: 0 }
  [
    [{ x: 0, y: 5 }, rising, :left],
    [{ x: 5, y: 0 }, rising, :right],
    [{ x: 5, y: 5 }, rising, :on],
    [{ x: 0, y: 5 }, { x: 10, y: 10, x2: 0, y2: 0 }, :left],
    [{ x: 5, y: 0 }, { x: 10, y: 10, x2: 0, y2: 0 }, :right],
    [{ x: 10, y: 10 }, falling, :right],
    [{ x: 0, y: 0 }, falling, :left],
    [{ x: 3, y: 7 }, falling, :on],
    [{ x: 5, y: 8 }, { x: 0, y: 0, x2: 0, y2: 10 }, :right],
    [{ x: Float::NAN, y: 0 }, rising, nil],
  ].each do |point, line, expected|
    assert_exact expected, G.ray_test(point, line), "#{point} against #{line}"
  end
end

assert 'lines: line_rect orders the ends, widens about the centre, refuses negative minimums' do
  [
    [[{ x: 10, y: 0, x2: 0, y2: 10 }], { x: 0, y: 0, w: 10, h: 10 }],
    [[{ x: 5, y: 10, x2: 5, y2: 0 }, { min_w: 4 }], { x: 3, y: 0, w: 4, h: 10 }],
    [[{ x: 0, y: 5, x2: 10, y2: 5 }, { min_h: 3 }], { x: 0, y: 4, w: 10, h: 3 }],
    [[{ x: 0, y: 5, x2: 10, y2: 5 }, { min_w: 4, min_h: 3.0 }], { x: 0, y: 3.5, w: 10, h: 3.0 }],
  ].each do |(line, keywords), expected|
    actual = keywords ? G.line_rect(line, **keywords) : G.line_rect(line)
    assert_exact expected, actual, "line_rect(#{line}, #{keywords})"
  end
  line = { x: 0, y: 0, x2: 1, y2: 1 }
  e = assert_raise(RuntimeError) { G.line_rect(line, min_w: -1) }
  assert_equal "* ERROR: ~Geometry::line_rect~\n" \
               "  ~min_w~ and ~min_h~ must be greater than min\n" \
               "  line:  #{line}\n" \
               "  min_w: -1\n" \
               "  min_h: 0\n", e.message
end

assert 'lines: shift_line copies Arrays and Hashes and refuses other objects' do
  array = [0, 0, 10, 10]
  hash = { x: 0, y: 0, x2: 10, y2: 10, r: 5 }
  assert_exact [1, 2, 11, 12], G.shift_line(array, 1, 2)
  assert_exact [0, 0, 10, 10], array, 'the Array itself is untouched'
  assert_exact({ x: 1.5, y: -2, x2: 11.5, y2: 8, r: 5 }, G.shift_line(hash, 1.5, -2))
  assert_exact({ x: 0, y: 0, x2: 10, y2: 10, r: 5 }, hash, 'the Hash itself is untouched')
  e = assert_raise(RuntimeError) { G.shift_line(GeometryBox.new(0, 0, 1, 1), 1, 1) }
  assert_equal "shift_line for box is not supported.", e.message
end

# Answers a comparable form of a result: objects changed in place by their rectangle.
def geometry_result(value)
  return value.inspect if value.is_a?(Hash) || value.is_a?(Array) || !value.respond_to?(:w)
  [value.x, value.y, value.w, value.h].inspect
end

assert 'instance forms on a Hash, a marked Array, entities, an attr_rect object and the mouse' do
  receivers = {
    'Hash' => -> { { x: 10, y: 20, w: 30, h: 40 } },
    'marked Array' => -> { [10, 20, 30, 40].mark_as_rect! },
    'OpenEntity' => lambda {
      e = Vyr::OpenEntity.new
      e.x = 10
      e.y = 20
      e.w = 30
      e.h = 40
      e
    },
    'StrictEntity' => -> { Vyr::Entity.new_entity_strict(:geometry_box, { x: 10, y: 20, w: 30, h: 40 }) },
    'attr_rect' => -> { GeometryBox.new(10, 20, 30, 40) },
  }
  rect_calls = [
    [:scale_rect, 0.5, 0.5],
    [:scale_rect, 2],
    [:scale_rect_extended, { percentage_x: 2, anchor_y: 1 }],
    [:rect_center_point],
    [:angle_to, { x: 0, y: 0 }],
    [:angle_from, { x: 0, y: 0 }],
    [:point_inside_circle?, { x: 0, y: 0 }, 30],
    [:point_inside_circle?, { x: 10, y: 10 }, 30],
    [:inside_rect?, { x: 0, y: 0, w: 100, h: 100 }],
  ]
  # Only these have a shift_rect to copy themselves with; a marked Array's own
  # center_inside_rect takes the other rectangle as an Array.
  shifting_calls = lambda do |other|
    [[:center_inside_rect, other], [:center_inside_rect_x, other], [:center_inside_rect_y, other]]
  end
  receivers.each do |kind, make|
    calls = rect_calls
    calls += shifting_calls.call({ x: 0, y: 0, w: 100, h: 100 }) if kind == 'Hash'
    calls += shifting_calls.call([0, 0, 100, 100]) if kind == 'marked Array'
    calls.each do |name, *args|
      keywords = args.last.is_a?(Hash) && name == :scale_rect_extended ? args.pop : nil
      instance = keywords ? make.call.send(name, *args, **keywords) : make.call.send(name, *args)
      module_form = keywords ? G.send(name, make.call, *args, **keywords) : G.send(name, make.call, *args)
      assert_equal geometry_result(module_form), geometry_result(instance), "#{kind}.#{name}#{args}"
    end
  end
  mouse = Vyr::MousePoint.new(0, 0)
  assert_exact 360.0, mouse.angle_to({ x: 5, y: 0 }), 'mouse angle_to'
  assert_true mouse.point_inside_circle?({ x: 1, y: 1 }, 2), 'mouse point_inside_circle?'
end

assert 'instance only: anchor_rect, angle_given_point, scale_rect_extended reading the receiver' do
  assert_exact({ x: 0.0, y: 0.0, w: 20, h: 20 }, { x: 10, y: 10, w: 20, h: 20 }.anchor_rect(0.5, 0.5))
  assert_exact [0.0, 5.0, 20, 20], [10, 10, 20, 20].anchor_rect(0.5, 0.25), 'an unmarked Array is marked first'
  assert_exact({ x: -10, y: 0.0, w: 20, h: 10.0, percentage_x: 2 },
               { x: 0, y: 0, w: 10, h: 10, percentage_x: 2 }.scale_rect_extended(anchor_x: 1),
               "the Hash's own percentage_x")
  assert_exact({ x: 0.0, y: 0.0, w: 30, h: 10.0, percentage_x: 2 },
               { x: 0, y: 0, w: 10, h: 10, percentage_x: 2 }.scale_rect_extended(percentage_x: 3),
               'a keyword given wins')
  assert_exact [0.0, 0.0, 20, 10.0], [0, 0, 10, 10].mark_as_rect!.scale_rect_extended(percentage_x: 2),
               'an Array has no such readers'
  # The calls as the manual writes them, on Arrays nothing marked yet: the method that marks
  # the Array passes the keywords on as keywords, and a braceless Hash for a method that
  # takes none still arrives as its Hash.
  [
    [[10, 20, 30, 40], :scale_rect_extended, [], { percentage_x: 2, percentage_y: 2, anchor_x: 0, anchor_y: 0 },
     [10, 20, 60, 80]],
    [[10, 20, 30, 40], :scale_rect_extended, [], { percentage_x: 3, anchor_x: 1 }, [-50, 20.0, 90, 40.0]],
    [[0, 0, 10, 10, "p"], :scale_rect_extended, [], { percentage_y: 2 }, [0.0, 0.0, 10.0, 20, "p"]],
    [[1, 1, 2, 2], :inside_rect?, [], { x: 0, y: 0, w: 10, h: 10 }, true],
    [[5, 5], :angle_to, [], { x: 5, y: 10 }, 90.0]
  ].each do |array, name, args, keywords, expected|
    assert_exact expected, array.send(name, *args, **keywords), "unmarked #{array}.#{name}(#{keywords})"
  end
  [{ x: 0, y: 0 }, [0, 0], GeometryBox.new(0, 0, 1, 1)].each do |point|
    e = assert_raise(RuntimeError) { point.angle_given_point({ x: 1, y: 1 }) }
    assert_equal ":angle_given_point has been deprecated use :angle_from instead.", e.message
  end
  assert_false G.respond_to?(:anchor_rect), 'no module form of anchor_rect'
  assert_false G.respond_to?(:angle_given_point), 'no module form of angle_given_point'
end

assert 'the Geometry documentation module answers its topics' do
  assert_equal [:docs_class, :docs_scale_rect], Geometry.docs_method_sort_order
  assert_starts "* DOCS: ~Geometry~\n", Geometry.docs_class
  assert_starts "* DOCS: ~Geometry::scale_rect~\n", Geometry.docs_scale_rect
  assert_include Geometry.docs_scale_rect, "#+begin_src\n  def tick args\n"
end
