# The engine's walk of a pass's output collections and the runtime's draw pass behind it: the
# drawing order, which items the engine reads itself (Hashes, entities) and which go through
# script methods (Arrays, draw_override, other objects), the routing of mixed primitives, and
# the quirks games may rely on (a Hash line ends at x + w, an Array line at x + w - 1; lines
# read by the engine skip the alpha test).
eval(File.read(File.join(File.dirname(__FILE__), "../runtime_fakes.rb")))
TestHooks.bind_draw

def booted_runtime
  rt = fake_runtime
  fake_boot(rt)
  # The runtime's draw_primitive calls, to tell what went through the script side.
  rt.instance_variable_set(:@primitive_calls, [])
  class << rt
    def draw_primitive(p)
      @primitive_calls << p
      super
    end

    def primitive_calls
      @primitive_calls
    end
  end
  rt
end

def walk(rt, production = false)
  TestHooks.capture_draw { TestHooks.walk(rt, rt.args.outputs, production) }
end

class Drawn
  def initialize(x)
    @x = x
  end

  def draw_override(ffi)
    ffi.draw_solid(@x, 0, 1, 1, 0, 255, 255, 255)
  end
end

# An object answering sprite attributes through methods, counting the calls.
class Plain
  attr_accessor :w, :h, :calls

  def initialize(w, h)
    @w = w
    @h = h
    @calls = []
  end

  [:path, :x, :y, :x2, :y2, :x3, :y3, :r, :g, :b, :a, :angle, :tile_x, :tile_y, :tile_w, :tile_h,
   :flip_horizontally, :flip_vertically, :angle_anchor_x, :angle_anchor_y, :source_x, :source_y,
   :source_w, :source_h, :source_x2, :source_y2, :source_x3, :source_y3, :blendmode_enum].each do |name|
    define_method(name) do
      @calls << name
      name == :x ? 42 : nil
    end
  end
end

assert 'collections draw in a fixed order, each static twin right after its plain one' do
  rt = booted_runtime
  o = rt.args.outputs
  o.solids << { x: 1, y: 0, w: 1, h: 1 }
  o.static_solids << { x: 2, y: 0, w: 1, h: 1 }
  o.sprites << { x: 3, y: 0, w: 1, h: 1, path: "p" }
  o.static_sprites << { x: 4, y: 0, w: 1, h: 1, path: "p" }
  o.primitives << { x: 5, y: 0, w: 1, h: 1, primitive_marker: :border }
  o.static_primitives << { x: 6, y: 0, w: 1, h: 1, primitive_marker: :solid }
  o.labels << { x: 7, y: 0, text: "t" }
  o.static_labels << { x: 8, y: 0, text: "t" }
  o.lines << { x: 9, y: 0, x2: 1, y2: 1 }
  o.static_lines << { x: 10, y: 0, x2: 1, y2: 1 }
  o.borders << { x: 11, y: 0, w: 1, h: 1 }
  o.static_borders << { x: 12, y: 0, w: 1, h: 1 }
  o.debug << { x: 13, y: 0, w: 1, h: 1, primitive_marker: :solid }
  o.static_debug << { x: 14, y: 0, w: 1, h: 1, primitive_marker: :solid }
  o.reserved << { x: 15, y: 0, w: 1, h: 1, primitive_marker: :solid }
  o.static_reserved << { x: 16, y: 0, w: 1, h: 1, primitive_marker: :solid }
  cmds = walk(rt)
  assert_equal (1..16).map(&:to_f), cmds.map { |c| c[c[0] == :sprite ? 2 : 1] }
  assert_equal [:solid, :solid, :sprite, :sprite, :border, :solid, :label, :label, :line, :line,
                :border, :border, :solid, :solid, :solid, :solid], cmds.map(&:first)
end

assert 'a production build does not even read the debug collections' do
  rt = booted_runtime
  o = rt.args.outputs
  o.debug << { x: 13, y: 0, w: 1, h: 1, primitive_marker: :solid }
  o.reserved << { x: 15, y: 0, w: 1, h: 1, primitive_marker: :solid }
  read = []
  o.define_singleton_method(:debug) { read << :debug; [] }
  o.define_singleton_method(:static_debug) { read << :static_debug; [] }
  assert_equal [15.0], walk(rt, true).map { |c| c[1] }
  assert_equal [], read
  walk(rt, false)
  assert_equal [:debug, :static_debug], read
end

assert 'nil elements are skipped without stopping the walk' do
  rt = booted_runtime
  o = rt.args.outputs
  o.sprites.push(nil, { x: 1, w: 1, h: 1, path: "p" }, nil)
  o.solids.push(nil)
  o.lines.push(nil, { x: 2, y: 0, x2: 3, y2: 0 })
  assert_equal [:sprite, :line], walk(rt).map(&:first)
end

assert 'mixed primitives: a Hash marked :sprite or :line is read directly, everything else is drawn by the runtime' do
  rt = booted_runtime
  o = rt.args.outputs
  sprite_hash = { x: 1, w: 1, h: 1, path: "p" }
  line_hash = { x: 2, y: 0, x2: 3, y2: 0, primitive_marker: :line }
  solid_hash = { x: 3, w: 1, h: 1, primitive_marker: :solid }
  sprite_object = Plain.new(5, 5)
  def sprite_object.primitive_marker
    :sprite
  end
  o.primitives << sprite_hash << line_hash << solid_hash << sprite_object
  cmds = walk(rt)
  assert_equal [:sprite, :line, :solid, :sprite], cmds.map(&:first)
  assert_equal 2, rt.primitive_calls.length
  assert_true rt.primitive_calls[0].equal?(solid_hash)
  assert_true rt.primitive_calls[1].equal?(sprite_object)
end

assert 'sprites: entities are read from their attribute Hash or instance variables, not their methods' do
  rt = booted_runtime
  open = rt.args.state.new_entity(:hero, { x: 10, y: 20, w: 30, h: 40, path: "open.png" })
  open.define_singleton_method(:as_hash) { raise "the walk must not ask" }
  strict = rt.args.state.new_entity_strict(:box, { x: 1, y: 2, w: 3, h: 4, path: "strict.png", r: 9 })
  strict.define_singleton_method(:x) { raise "the walk must not ask" }
  triangle = rt.args.state.new_entity_strict(:tri, { x: 0, path: "tri.png", source_x3: 5 })
  unsized = rt.args.state.new_entity_strict(:unsized, { x: 7, path: "unsized.png", w: nil })
  rt.args.outputs.sprites.push(open, strict, triangle, unsized)
  cmds = walk(rt)
  assert_equal ["open.png", "strict.png", "unsized.png"], cmds.map { |c| c[1] }
  assert_equal [10.0, 20.0, 30.0, 40.0], cmds[0][2, 4]
  assert_equal [1.0, 2.0, 3.0, 4.0, 9], [cmds[1][2], cmds[1][3], cmds[1][4], cmds[1][5], cmds[1][7]]
  assert_equal [7.0, 0.0], [cmds[2][2], cmds[2][4]]
end

assert 'sprites: Arrays go through the runtime, drawables draw themselves, other objects answer attributes' do
  rt = booted_runtime
  sized = Plain.new(5, 6)
  triangle = Plain.new(nil, nil)
  rt.args.outputs.sprites.push([1, 2, 3, 4, "array.png"].sprite, Drawn.new(77), sized, triangle)
  cmds = walk(rt)
  assert_equal [:sprite, "array.png", 1.0, 2.0, 3.0, 4.0], cmds[0][0, 6]
  assert_equal [:solid, 77.0], cmds[1][0, 2]
  assert_equal [:sprite, "pixel", 42.0, 0.0, 5.0, 6.0], cmds[2][0, 6]
  assert_equal 3, cmds.length, "w and h both nil make a triangle, which draws nothing"
  assert_equal [:path, :x, :y, :x2, :y2, :x3, :y3, :r, :g, :b, :a, :source_x, :source_y, :source_x2,
                :source_y2, :source_x3, :source_y3, :blendmode_enum], triangle.calls
end

assert 'an object that lacks attribute methods draws with defaults and the walk goes on' do
  rt = booted_runtime
  broken = Object.new
  def broken.w
    8
  end
  rt.args.outputs.sprites.push(broken, { x: 1, w: 1, h: 1, path: "next.png" })
  cmds = walk(rt)
  assert_equal ["next.png"], cmds.map { |c| c[1] }, "a: raised, which is no number and fails the alpha test"
end

assert 'an open entity whose attribute Hash is missing draws nothing and breaks nothing' do
  rt = booted_runtime
  hollow = Class.new(Vyr::OpenEntity) { def initialize; end }.new
  rt.args.outputs.sprites.push(hollow, { x: 1, w: 1, h: 1, path: "after.png" })
  assert_equal ["after.png"], walk(rt).map { |c| c[1] }
end

assert 'lines: a Hash line ends at x + w and skips the alpha test; an Array line ends at x + w - 1 and does not' do
  rt = booted_runtime
  o = rt.args.outputs
  o.lines.push({ x: 10, y: 20, w: 5, h: 0 })
  o.lines.push([10, 20].line)
  o.lines.push({ x: 0, y: 0, x2: 5, y2: 5, a: 0 })
  o.lines.push([0, 0, 5, 5, 255, 255, 255, 0].line)
  cmds = walk(rt)
  assert_equal [[:line, 10.0, 20.0, 15.0, 20.0, 0, 0, 0, 255, 1],
                [:line, 10.0, 20.0, 10.0, 20.0, 0, 0, 0, 255, 1],
                [:line, 0.0, 0.0, 5.0, 5.0, 0, 0, 0, 0, 1]], cmds
end

assert 'lines: open entities through as_hash, strict entities and drawables through their methods' do
  rt = booted_runtime
  open = rt.args.state.new_entity(:l, { x: 1, y: 2, x2: 3, y2: 4 })
  strict = rt.args.state.new_entity_strict(:s, { x: 5, y: 6, x2: 7, y2: 8, path: "ignored" })
  def strict.draw_override(ffi)
    ffi.draw_solid(99, 0, 1, 1, 0, 0, 0, 255)
  end
  rt.args.outputs.lines.push(open, strict)
  rt.args.outputs.sprites.push(strict)
  cmds = walk(rt)
  assert_equal [:sprite, "ignored"], cmds[0][0, 2], "in sprites the instance variables come first"
  assert_equal [:line, 1.0, 2.0, 3.0, 4.0], cmds[1][0, 5]
  assert_equal [:solid, 99.0], cmds[2][0, 2], "in lines draw_override comes first"
end

assert 'the draw pass: solids need a size, labels default to top alignment, diagonals end inside' do
  rt = booted_runtime
  cmds = TestHooks.capture_draw do
    rt.draw_solid({ x: 1, y: 2 })
    rt.draw_solid([1, 2, 3, 4, 255].solid)
    rt.draw_label({ x: 5, y: 6, text: "hi" })
    rt.draw_line({ x: 10, y: 20, w: 10, h: 0 })
    rt.draw_line({ x: 10, y: 20, w: 0, h: 0 })
    rt.draw_border({ x: 1, y: 1, w: 2, h: 2, r: 1 })
    rt.draw_sprite(Plain.new(3, 3))
  end
  assert_equal [[:solid, 1.0, 2.0, 3.0, 4.0, 255, 0, 0, 255, 1],
                [:label, 5.0, 6.0, "hi", nil, 0.0, 0, 0, 0, 0, 255, 2, 1],
                [:line, 10.0, 20.0, 19.0, 20.0, 0, 0, 0, 255, 1],
                [:line, 10.0, 20.0, 10.0, 20.0, 0, 0, 0, 255, 1],
                [:border, 1.0, 1.0, 2.0, 2.0, 1, 0, 0, 255, 1]], cmds[0, 5]
  assert_equal "pixel", cmds[5][1]
end

assert 'a primitive of unknown kind pauses the game with a report; the rest of the pass still draws' do
  rt = booted_runtime
  odd = Object.new
  def odd.primitive_marker
    :triangle
  end
  rt.args.outputs.primitives << odd << { x: 1, w: 1, h: 1, primitive_marker: :solid }
  cmds = walk(rt)
  assert_equal [:solid], cmds.map(&:first)
  assert_true rt.paused?
  assert_include $fake_root["logs/exceptions/current.txt"].to_s, "Game State:"
  assert_include $fake_root["logs/exceptions/current.txt"].to_s,
                 "I don't know how to use the above Object with SDL's FFI. Please\n"
end

assert 'a conversion failure names the primitive and the kind' do
  rt = booted_runtime
  e = assert_raise(NoMethodError) { TestHooks.capture_draw { rt.draw_border(Object.new) } }
  assert_include e.message, "for rendering (border)."
end

assert 'pixel arrays upload when their pixel count matches; screenshots are drawn on request' do
  rt = booted_runtime
  pa = rt.args.pixel_array(:pa)
  pa.w = 2
  pa.h = 2
  pa.pixels = [1, 2, 3]
  assert_equal [], TestHooks.capture_draw { rt.pixel_arrays }
  pa.pixels << 4
  assert_equal [[:pixel_array, "pa", 2, 2, 1, 2, 3, 4]], TestHooks.capture_draw { rt.pixel_arrays }
  rt.args.outputs.screenshots << { x: 0, y: 0, w: 10, h: 10, path: "s.png", a: 255 }
  assert_equal [[:screenshot, "s.png", 0.0, 0.0, 10.0, 10.0, 0, 0, 0, 0, 255]],
               TestHooks.capture_draw { rt.draw_screenshots }
end
