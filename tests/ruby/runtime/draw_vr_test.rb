# The depth twin of the draw mixin (DrawVR) makes the same FFI::Draw calls as Draw, each in
# its draw_vr_ form with the primitive's depth: nothing calls it today, so this pins what a
# renderer with a depth mode would receive.
eval(File.read(File.join(File.dirname(__FILE__), "../runtime_fakes.rb")))

# Records every call it is sent, as [name, arguments].
class DepthRecorder
  attr_reader :calls

  def initialize
    @calls = []
  end

  def respond_to_missing?(_name, _all = false)
    true
  end

  def method_missing(name, *args)
    @calls << [name, args]
    nil
  end
end

FLAT = { x: 1, y: 2, z: 3, w: 4, h: 5, r: 6, g: 7, b: 8, a: 9, blendmode_enum: 2 }
TRIANGLE = { x: 1, y: 2, z: 3, x2: 4, y2: 5, z2: 6, x3: 7, y3: 8, z3: 9, r: 10 }

assert 'each draw_vr_ method calls its draw_vr_ twin with the depth' do
  rt = fake_runtime
  recorder = DepthRecorder.new
  rt.instance_variable_set(:@ffi_draw, recorder)
  sprite = FLAT.merge(path: "sprites/a.png", angle: 10, angle_x: 11, angle_y: 12, tile_x: 13, source_w: 14,
                      flip_horizontally: 1, angle_anchor_x: 0.5)
  [[:draw_vr_solid, FLAT, [:draw_vr_solid, [1, 2, 4, 5, 6, 7, 8, 9, 2, 3]]],
   [:draw_vr_solid, TRIANGLE,
    [:draw_vr_triangle, [1, 2, 3, 4, 5, 6, 7, 8, 9, 10, nil, nil, nil, nil, nil, nil, nil, nil, nil, nil, 1]]],
   [:draw_vr_sprite, sprite,
    [:draw_vr_sprite, [1, 2, 4, 5, "sprites/a.png", 10, 9, 6, 7, 8, 13, nil, nil, nil, true, false, 0.5, nil,
                       nil, nil, 14, nil, 2, 3, 11, 12]]],
   [:draw_vr_sprite, FLAT,
    [:draw_vr_sprite, [1, 2, 4, 5, "", nil, 9, 6, 7, 8, nil, nil, nil, nil, false, false, nil, nil,
                       nil, nil, nil, nil, 2, 3, nil, nil]]],
   [:draw_vr_sprite, TRIANGLE,
    [:draw_vr_triangle, [1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 255, 255, 255, "pixel", nil, nil, nil, nil, nil, nil, 1]]],
   [:draw_vr_label, FLAT.merge(text: "hi", size_enum: 1, font: "f.ttf"),
    [:draw_vr_label, [1, 2, "hi", 1, nil, 6, 7, 8, 9, "f.ttf", 2, 2, 3]]],
   [:draw_vr_line, FLAT.merge(x2: 20, y2: 30), [:draw_vr_line, [1, 2, 20, 30, 6, 7, 8, 9, 2, 3]]],
   [:draw_vr_line, FLAT, [:draw_vr_line, [1, 2, 4, 6, 6, 7, 8, 9, 2, 3]]],
   [:draw_vr_border, FLAT, [:draw_vr_border, [1, 2, 4, 5, 6, 7, 8, 9, 2, 3]]]].each do |method, p, call|
    recorder.calls.clear
    rt.send(method, p.dup)
    assert_equal [call], recorder.calls, "#{method} #{p.inspect}"
  end
  assert_nil rt.draw_vr_solid(nil)
end

assert 'draw_vr_primitive routes by the marker, draw_override gets the engine, a failure pauses' do
  rt = fake_runtime
  recorder = DepthRecorder.new
  rt.instance_variable_set(:@ffi_draw, recorder)
  rt.draw_vr_primitive(FLAT.merge(text: "t"))
  assert_equal :draw_vr_label, recorder.calls.last[0]
  overriding = Object.new
  def overriding.draw_override(ffi)
    $override_got = ffi
  end
  rt.draw_vr_border(overriding)
  assert_true $override_got.equal?(recorder)
  rt.instance_variable_set(:@ffi_draw, Object.new)
  rt.draw_vr_primitive(FLAT.merge(text: "t"))
  assert_true rt.instance_variable_get(:@paused), "an FFI::Draw without draw_vr_ methods pauses the game"
end
