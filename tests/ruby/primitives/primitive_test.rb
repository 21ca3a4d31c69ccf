# Arrays as primitives (marking, element layouts, the quirks of module order, the error texts)
# and the sprite attribute modules a game's own classes include.

assert 'a solid Array answers its layout; its to_hash is the solid form' do
  s = [10, 20, 30, 40, 255, 0, 0]
  assert_true s.solid.equal?(s)
  assert_equal [255, nil, nil, :solid], [s.r, s.a, s.blendmode_enum, s.primitive_marker]
  assert_equal({ x: 10, y: 20, z: 0, w: 30, h: 40, r: 255, g: 0, b: 0, a: nil, blendmode_enum: nil,
                 primitive_marker: :solid }, s.to_hash)
  assert_equal [0, 0, 0, 255], [0, 0, 1, 1, "sprites/a.png"].solid.then { |a| [a.r, a.g, a.b, a.a] }
end

# Every kind a marked Array takes on keeps its kind in to_hash (and so in merge and associate),
# whether the rect or point module came after the kind's or before it.
assert 'to_hash, merge and associate of a marked Array keep its kind, its colour and its path' do
  [
    [:solid, [1, 2, 3, 4, 255, 0, 0], { r: 255, w: 3 }],
    [:border, [1, 2, 3, 4, 0, 255, 0, 9], { g: 255, a: 9 }],
    [:sprite, [0, 0, 1, 1, "p"], { path: "p", w: 1 }],
    [:sprite, [0, 0, 1, 1, "p", 90, 128, 1, 2, 3], { path: "p", angle: 90, a: 128, r: 1, b: 3 }],
    [:label, [10, 20, "hi", 255, 0, 0], { text: "hi", r: 255, size_enum: 0 }],
    [:label, [10, 20, "hi", 2, 1, 9, 8, 7, 6, "f.ttf"], { size_enum: 2, alignment_enum: 1, b: 7, font: "f.ttf" }],
    [:line, [0, 0, 100, 50, 255, 0, 0, 255, 2], { x2: 100, y2: 50, r: 255, blendmode_enum: 2 }]
  ].each do |kind, elements, expected|
    [[], [:mark_as_rect!], [:mark_as_point!]].each do |before|
      array = elements.dup
      before.each { |m| array.send(m) }
      array.send(kind)
      hash = array.to_hash
      name = "#{kind} #{elements} marked #{before.first || 'as nothing'} first"
      assert_equal kind, hash[:primitive_marker], name
      expected.each { |k, v| assert_equal v, hash[k], "#{name}: #{k}" }
      assert_equal kind, array.merge(x: 5)[:primitive_marker], "#{name}: merge"
      assert_equal [5, kind], array.associate(y: 5).values_at(:y, :primitive_marker), "#{name}: associate"
    end
  end
  assert_equal({ x: 1, y: 2, w: 3, h: 4, primitive_marker: :rect }, [1, 2, 3, 4].rect.to_hash, "a plain rect")
  assert_equal({ x: 1, y: 2, z: 0, w: 0, h: 0, primitive_marker: :point }, [1, 2].mark_as_point!.to_hash, "a plain point")
end

assert 'marking flattens the Array in place once' do
  a = [[1, 2], 3, 4]
  assert_equal 1, a.x
  assert_equal [1, 2, 3, 4], a
end

def solid_here
  [0, 0, 1, 1].solid
end

def solid_there
  [0, 0, 1, 1].solid
end

assert 'the array-primitive warning shows once for each line of the game that makes one' do
  $warn_array_primitives = true
  $warn_array_primitives_caller_lookup = {}
  TestHooks.capture_stdout_begin
  2.times { solid_here }
  solid_there
  out = TestHooks.capture_stdout_end
  $warn_array_primitives = false
  assert_equal 2, out.split("* ARRAY PRIMITIVE DETECTED AT:").length - 1, out
  assert_include out, "in solid_here"
  assert_include out, "in solid_there"
end

assert 'labels with and without the size and alignment enums' do
  plain = [10, 20, "hi", 255, 0, 0].label
  assert_equal [255, 0, :label], [plain.r, plain.size_enum, plain.primitive_marker]
  assert_equal 2, [10, 20, "hi", 2].label.size_enum
  sized = [10, 20, "hi", 2, 1, 9, 8, 7, 6, "f.ttf", 0, 3]
  sized.label
  assert_equal [2, 1, 9, 8, 7, 6, "f.ttf", 0, 3],
               [sized.size_enum, sized.alignment_enum, sized.r, sized.g, sized.b, sized.a, sized.font,
                sized.vertical_alignment_enum, sized.blendmode_enum]
  e = assert_raise(RuntimeError) { plain.size_enum = 4 }
  assert_equal "* ERROR:\nIt doesn't look like this label is structured in such a way that allows for text_size.\n\n", e.message
end

assert 'rect helpers keep the elements after the rect' do
  assert_equal [5, 0, 10, 10, 1, 2], [0, 0, 10, 10, 1, 2].rect_shift_right(5)
  assert_equal [0, -3, 10, 10], [0, 0, 10, 10].rect_shift_down(3)
  assert_equal [2, 4, 10, 10], [0, 0, 10, 10].shift_rect([2, 4])
  assert_equal [45.0, 20.0, 10, 10], [1, 2, 10, 10].center_inside_rect(0, 0, 100, 50)
  assert_equal [45.0, 20.0, 10, 10], [1, 2, 10, 10].center_inside_rect([0, 0, 100, 50])
  r = [1, 2, 3, 4, 5].rect
  assert_equal [[1, 2, 3, 4], 4, 6, 3, 3], [r, [1, 2, 3, 4].right, [1, 2, 3, 4].top, [1, 2, 3].width, [1, 2, 3, nil].h + 3]
end

assert 'a line Array: blend from element 8, colour from 4 to 7, no size' do
  l = [0, 0, 100, 100, 255, 0, 0, 255, 2].line
  assert_equal [2, 255, 100, 100, nil, nil, :line], [l.blendmode_enum, l.r, l.x2, l.y2, l.w, l.h, l.primitive_marker]
end

assert 'a sprite Array answers every attribute by index' do
  s = [1, 2, 3, 4, "p.png", 90, 128, 1, 2, 3, 4, 5, 6, 7, true, false, 0.1, 0.2, 8, 9, 10, 11, 3].sprite
  assert_equal [1, 2, 3, 4, "p.png", 90, 128, 1, 2, 3, 4, 5, 6, 7, true, false, 0.1, 0.2, 8, 9, 10, 11, 3, 0, 0],
               [s.x, s.y, s.w, s.h, s.path, s.angle, s.a, s.r, s.g, s.b, s.tile_x, s.tile_y, s.tile_w, s.tile_h,
                s.flip_horizontally, s.flip_vertically, s.angle_anchor_x, s.angle_anchor_y, s.source_x,
                s.source_y, s.source_w, s.source_h, s.blendmode_enum, s.angle_x, s.angle_y]
  s.path = "q.png"
  assert_equal "q.png", s[4]
end

assert 'a frozen Array cannot be marked: the error names the method and the mark method' do
  e = assert_raise(RuntimeError) { [0, 0, 10, 10].freeze.x }
  assert_include e.message, "The primitive function ~x~ was invoked on array [0, 0, 10, 10], which\n" \
                            "required the invocation of ~mark_as_point!~"
  assert_raise(FrozenError) { [0, 0].freeze.z }
end

assert 'ambiguous and triangle methods raise their explanations' do
  e = assert_raise(RuntimeError) { [1, 2, 3].a }
  assert_include e.message, "* ERROR:\nThe invocation of :a is ambiguous on [1, 2, 3] "
  assert_include e.message, "self.solid.a\nself.label.a\nself.sprite.a\nself.line.a\nself.border.a\n\n"
  assert_include assert_raise(RuntimeError) { [1].to_hash }.message, "self.rect.to_hash\nself.point.to_hash\n"
  [:x3, :source_y3].each do |m|
    e = assert_raise(RuntimeError) { [1, 2, 3].send(m) }
    assert_include e.message, "* ERROR: ~Array##{m}~ is not supported, use a ~Hash~.\n"
  end
end

assert 'marking order decides which module answers; primitive_marker is :pending for bare points' do
  p = [1, 2, 3, 4]
  p.mark_as_point!
  assert_equal :pending, p.primitive_marker
  assert_equal [1, 2], p.point
  p.mark_as_label!
  e = assert_raise(RuntimeError) { p.w }
  assert_equal "Labels do not support :w.", e.message
  l = [1, 2, "t"].label
  assert_equal "t", l.w, "marked as a label, then as a point: Point answers w with element 2"
end

assert 'Array#sprites treats the Array as a collection of sprites' do
  list = [[0, 0, 1, 1, "a.png"], { x: 1, path: "b.png" }]
  assert_true list.sprites.equal?(list)
  assert_equal [:sprite, :sprite], list.map(&:primitive_marker)
end

class Hero
  attr_sprite

  def initialize(x, y, w, h, path)
    @x = x
    @y = y
    @w = w
    @h = h
    @path = path
  end
end

class Ray
  attr_line
end

class Box
  attr_rect

  def x
    10
  end

  def w
    7
  end
end

assert 'attr_sprite, attr_line and attr_rect give game classes the attributes and markers' do
  hero = Hero.new(1, 2, 3, 4, "hero.png")
  assert_equal [:sprite, 1, 4, 2, 6, nil, hero], [hero.primitive_marker, hero.left, hero.right, hero.y1, hero.top,
                                                  hero.source_x3, hero.sprite]
  hero.x1 = 9
  assert_equal 9, hero.x
  ray = Ray.new
  ray.x1 = 5
  assert_equal [5, :line], [ray.x, ray.primitive_marker]
  assert_equal 17, Box.new.right, "right falls back to the x and w methods"
end
