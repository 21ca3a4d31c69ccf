# TICK and its shorthands: the canvas and scene sprite each tick, sld!'s argument table and
# its error, colour defaults, slds!, bg!, no_clear!, scene!'s scale and centring, the palette
# and the trigonometry in degrees and radians.
eval(File.read(File.join(File.dirname(__FILE__), "../runtime_fakes.rb")))

def tick_runtime(&block)
  rt = fake_runtime
  ms = fake_boot(rt)
  $tweetcart_palette = nil
  TICK(&block)
  fake_engine_tick(rt, ms)
  rt
end

def pixel(x, y, w, h, r, g, b, a)
  { x: x, y: y, w: w, h: h, r: r, g: g, b: b, a: a, path: :pixel }
end

assert 'TICK makes the 160x90 scene, runs the block and shows the canvas over the screen' do
  seen = nil
  rt = tick_runtime { |args| seen = [args.tick_count, tc]; sld!(10, 10) }
  assert_equal [0, 0], seen
  canvas = rt.args.outputs[:scene]
  assert_equal [160, 90, [0, 0, 0, 0]], [canvas.width, canvas.height, canvas.background_color]
  assert_equal [pixel(10, 10, 1, 1, 255, 255, 255, 255)], canvas.sprites.to_a
  assert_equal({ x: 0, y: 0, w: 1280, h: 720, path: :scene }, rt.args.state.tweet_scene)
  assert_include rt.args.outputs.sprites.to_a, rt.args.state.tweet_scene
end

assert 'sld! reads its arguments by count, with colour defaults, and refuses other counts' do
  rt = tick_runtime {}
  [[[1, 2], pixel(1, 2, 1, 1, 255, 255, 255, 255)],
   [[1, 2, [255, 0]], pixel(1, 2, 1, 1, 255, 0, 0, 255)],
   [[1, 2, []], pixel(1, 2, 1, 1, 255, 255, 255, 255)],
   [[1, 2, [9, 8, 7, 6]], pixel(1, 2, 1, 1, 9, 8, 7, 6)],
   [[1, 2, 3, 4], pixel(1, 2, 3, 4, 255, 255, 255, 255)],
   [[1, 2, 3, 4, [10]], pixel(1, 2, 3, 4, 10, 10, 10, 255)],
   [[1, 2, 3, 4, 5, 6, 7], pixel(1, 2, 3, 4, 5, 6, 7, 255)],
   [[1, 2, 3, 4, 5, 6, 7, 8], pixel(1, 2, 3, 4, 5, 6, 7, 8)]].each do |params, expected|
    slds.clear
    sld!(*params)
    assert_equal [expected], slds.to_a, params.inspect
  end
  [[1, 2, 3], [1], [1, 2, 3, 4, 5], [1, 2, 3, 4, 5, 6]].each do |params|
    e = assert_raise(RuntimeError) { sld!(*params) }
    assert_equal "I don't know how to render #{params} with reasonable defaults.", e.message
  end
  assert_true rt.args.outputs[:scene].sprites.equal?(slds)
end

assert 'slds! draws one pixel from numbers, or one per argument otherwise' do
  tick_runtime {}
  slds.clear
  slds!(1, 2, 3, 4)
  assert_equal [pixel(1, 2, 3, 4, 255, 255, 255, 255)], slds.to_a
  slds.clear
  slds!([1, 2], [3, 4, [0]])
  assert_equal [pixel(1, 2, 1, 1, 255, 255, 255, 255), pixel(3, 4, 1, 1, 0, 0, 0, 255)], slds.to_a
end

assert 'bg! fills missing channels from the previous one; no_clear! keeps a target drawn' do
  rt = tick_runtime {}
  [[[40], [40, 40, 40]], [[10, 20], [10, 20, 20]], [[], [255, 255, 255]], [[1, 2, 3], [1, 2, 3]]].each do |rgb, expected|
    assert_equal expected, bg!(*rgb)
    assert_equal expected, rt.args.outputs.background_color[0, 3], rgb.inspect
  end
  no_clear!
  no_clr!(:other)
  assert_equal [false, false], [rt.args.outputs[:scene].clear_before_render, rt.args.outputs[:other].clear_before_render]
end

assert 'scene! resizes the canvas, scales by whole numbers for Integers and centres the sprite' do
  rt = tick_runtime {}
  scene!(320, 180)
  assert_equal [320, 180], [rt.args.outputs[:scene].width, rt.args.outputs[:scene].height]
  assert_equal({ x: 0, y: 0, w: 1280, h: 720, path: :scene }, rt.args.state.tweet_scene)
  scene!(300, 200)
  assert_equal({ x: 190, y: 60, w: 900, h: 600, path: :scene }, rt.args.state.tweet_scene)
  scene!(100, 100, 2)
  assert_equal({ x: 540, y: 260, w: 200, h: 200, path: :scene }, rt.args.state.tweet_scene)
  scene!(400.0, 180)
  assert_in_delta 1280.0, rt.args.state.tweet_scene[:w]
  assert_in_delta 576.0, rt.args.state.tweet_scene[:h]
end

assert 'the palette holds 32 colours in order; trigonometry in degrees and radians' do
  tick_runtime {}
  assert_equal 32, pal.length
  assert_equal [[0, 0, 0], [34, 32, 52], [255, 255, 255], [138, 111, 48]], [pal[0], pal[1], pal[21], pal[31]]
  assert_true create_tweetcart_palette == pal && !create_tweetcart_palette.equal?(pal)
  assert_in_delta 1.0, sin(90)
  assert_in_delta(-1.0, cos(180))
  assert_in_delta 0.5, sin_d(30)
  assert_in_delta 0.5, cos_d(60)
  assert_in_delta 1.0, sin_r(Math::PI / 2)
  assert_in_delta(-1.0, cos_r(Math::PI))
end
