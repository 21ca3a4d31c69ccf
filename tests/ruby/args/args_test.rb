# args and the render passes handed to the engine: render targets in the order a tick asked
# for them and the screen last, the questions the engine asks about each pass, and the names
# of older versions that now raise.
eval(File.read(File.join(File.dirname(__FILE__), "../runtime_fakes.rb")))

assert 'a tick that makes render targets :a then :b hands three passes over, the screen last' do
  rt = fake_runtime
  ms = fake_boot(rt)
  $game_tick = ->(args) do
    args.render_target(:a).w = 100
    args.outputs[:b].transient = true
    args.render_target("a")
  end
  fake_engine_tick(rt, ms)
  passes = rt.passes
  assert_equal 3, passes.length
  assert_equal ["a", "b", nil], passes.map { |p| rt.target(p) }
  assert_true passes.last.equal?(rt.args.outputs)
  assert_equal [100, 1280, 1280], passes.map { |p| rt.render_width(p) }
  assert_equal [100, 720], [passes[0].w, passes[0].h]
  assert_equal [720, 720, 720], passes.map { |p| rt.render_height(p) }
  assert_equal [false, true, false], passes.map { |p| rt.render_transient(p) }
  assert_equal [255, 255, 255, 0], passes[0].background_color
  assert_equal [230, 230, 230, 255], passes[2].background_color
end

assert 'a render target not asked for in a step is gone from the next one' do
  rt = fake_runtime
  ms = fake_boot(rt)
  made = []
  $game_tick = ->(args) { made << args.render_target(:a) if args.tick_count == 0 }
  fake_engine_tick(rt, ms)
  fake_engine_tick(rt, ms + 16)
  assert_equal [nil], rt.passes.map { |p| rt.target(p) }
  $game_tick = ->(args) { made << args.render_target(:a) }
  fake_engine_tick(rt, ms + 32)
  assert_false made[0].equal?(made[1])
end

assert 'a failure reading the passes is reported, pauses the game and answers no Array' do
  rt = fake_runtime
  fake_boot(rt)
  rt.args.define_singleton_method(:passes) { raise "no passes here" }
  answer = rt.passes
  assert_true answer.is_a?(String)
  assert_include answer, "no passes here"
  assert_true rt.paused?
  assert_include $fake_root["logs/exceptions/current.txt"], "no passes here"
end

assert 'the engine gets harmless answers for a missing pass' do
  rt = fake_runtime
  assert_equal [nil, 0, 0, false],
               [rt.target(nil), rt.render_width(nil), rt.render_height(nil), rt.render_transient(nil)]
end

assert 'the screen pass is cleared between steps but its static collections are kept' do
  rt = fake_runtime
  ms = fake_boot(rt)
  $game_tick = ->(args) do
    if args.tick_count == 0
      args.outputs.solids << { x: 1 }
      args.outputs.static_solids << { x: 2 }
      args.outputs.background_color = [1, 2, 3]
    end
  end
  fake_engine_tick(rt, ms)
  outputs = rt.args.outputs
  assert_equal [[{ x: 1 }], [{ x: 2 }], [1, 2, 3, 255]], [outputs.solids, outputs.static_solids, outputs.background_color]
  fake_engine_tick(rt, ms + 16)
  assert_equal [[], [{ x: 2 }], [230, 230, 230, 255]], [outputs.solids, outputs.static_solids, outputs.background_color]
end

assert 'before the game is ready every pass clears to transparent black' do
  rt = fake_runtime
  assert_equal [0, 0, 0], rt.args.outputs.background_color
end

assert 'take_screenshot asks whether the step requested screenshots, which draw_screenshots writes' do
  rt = fake_runtime
  ms = fake_boot(rt)
  $game_tick = ->(args) { args.outputs.screenshots << { x: 0, y: 0, w: 10, h: 10, path: "shot.png" } if args.tick_count == 1 }
  fake_engine_tick(rt, ms)
  assert_false rt.take_screenshot
  fake_engine_tick(rt, ms + 16)
  assert_true rt.take_screenshot
  rt.draw_screenshots
  assert_equal [:draw_screenshot, "shot.png", 0, 0, 10, 10], $fake_draw.last[0, 6]
end

# Each step's frame carries the requests made since the last one: a request of tick 0 once
# went into tick 1's frame as well, where the origin tick 1 set turned its rectangle.
assert 'a screenshot request goes into the frame of its tick alone; one made before the first tick waits for it' do
  rt = fake_runtime
  ms = fake_boot(rt)
  rt.args.outputs.screenshots << { x: 0, y: 0, w: 10, h: 10, path: "early.png" }
  $game_tick = ->(args) { args.outputs.screenshots << { x: 0, y: 0, w: 10, h: 10, path: "zero.png" } if args.tick_count == 0 }
  taken = (0..2).map do |i|
    fake_engine_tick(rt, ms + 16 * i)
    rt.take_screenshot ? rt.args.outputs.screenshots.map { |s| s[:path] } : []
  end
  assert_equal [["early.png", "zero.png"], [], []], taken
end

assert 'pixel arrays are uploaded only when their pixel count matches their size' do
  rt = fake_runtime
  fake_boot(rt)
  good = rt.args.pixel_array(:good)
  good.width = 2
  good.height = 1
  good.pixels = [0xffffffff, 0]
  bad = rt.args.pixel_array("bad")
  bad.w = 2
  bad.h = 2
  bad.pixels = [1, 2, 3]
  assert_equal [2, 2, 2, 1], [bad.width, bad.height, good.w, good.h]
  assert_true good.equal?(rt.args.pixel_array("good"))
  rt.pixel_arrays
  assert_equal [[:upload_pixel_array, "good", 2, 1, 2]], $fake_draw.select { |d| d[0] == :upload_pixel_array }
end

assert 'args.tick_count is -1 before the first game tick and follows Kernel.tick_count in tick' do
  rt = fake_runtime
  ms = fake_boot(rt)
  assert_equal -1, rt.args.tick_count
  seen = []
  $game_tick = ->(args) { seen << [args.tick_count, Kernel.tick_count] }
  fake_engine_tick(rt, ms)
  fake_engine_tick(rt, ms + 16)
  assert_equal [[0, 0], [1, 1]], seen
end

assert 'a name that exists in state points at args.state; others raise the usual error' do
  rt = fake_runtime
  args = rt.args
  args.state.score = 3
  e = assert_raise(NoMethodError) { args.score }
  assert_true e.message.start_with?("* ERROR - :score method missing on ~Vyr::Args~.\nThe method\n  :score\nwith args\n  []\n")
  assert_include e.message, "** POSSIBLE SOLUTION - ~args.state.score~ exists.\nDid you forget ~.state~ before ~.score~?\n"
  assert_raise(NoMethodError) { args.score(1, 2) }
  assert_raise(NoMethodError) { args.lives }
end

assert 'args gathers the parts of a tick' do
  rt = fake_runtime
  args = rt.args
  assert_true args.vyr.equal?(rt)
  assert_equal [Vyr::Geometry, Vyr::Fn, Vyr::Easing, String], [args.geometry, args.fn, args.easing, args.string]
  assert_equal({ resize_occurred: false }, args.events)
  assert_equal [args.grid, args.inputs, args.state, args.outputs, rt, args.passes], args.destructure
  assert_true args.sprites.equal?(args.outputs.sprites)
  assert_true args.static_labels.equal?(args.outputs.static_labels)
  assert_true args.controller_three.equal?(args.inputs.controllers[2])
  assert_equal [16, 9], [args.layout.ratio_w, args.layout.ratio_h]
  assert_true $args.equal?(args)
  assert_true $cvars.equal?(args.cvars)
  assert_true $state.equal?(args.state)
  assert_true $replay == Vyr::Replay
end

assert 'click and click_at come from the mouse click of the step' do
  rt = fake_runtime
  ms = fake_boot(rt)
  seen = []
  $game_tick = ->(args) { seen << [args.click, args.click_at] }
  fake_engine_tick(rt, ms)
  rt.mouse_move(100, 700)
  rt.mouse_button_pressed(1)
  fake_engine_tick(rt, ms + 16)
  fake_engine_tick(rt, ms + 32)
  assert_equal [[nil, nil], [{ x: 100, y: 20, w: 0, h: 0 }, 0], [nil, nil]], seen
end

assert 'names of older versions raise errors that name their replacement' do
  rt = fake_runtime
  [
    [-> { rt.args.tessar }, "* ERROR:\nArgs#tessar has been deprecated use Args#vyr instead (just rename args.tessar to args.vyr and you should be good to go).\n\n"],
    [-> { rt.args.game }, "* ERROR:\nArgs#game has been deprecated use Args#state instead (just rename args.game to args.state and you should be good to go).\n\n"],
    [-> { rt.current_framerate_raw }, "  * ERROR:\n  current_framerate_raw has been deprecated, use current_framerate instead.\n\n"],
    [-> { rt.suppress_print_help_when_mouse_clicked }, "* ERROR: vyr.suppress_print_help_when_mouse_clicked has been deprecated. Use vyr.log_level which can have the value of :on or :off."],
    [-> { rt.suppress_framerate_warning }, "* ERROR: vyr.suppress_framerate_warning has been deprecated. Use vyr.log_level which can have the value of :on or :off."],
    [-> { rt.suppress_print_help_when_mouse_clicked = true }, "* ERROR: vyr.suppress_print_help_when_mouse_clicked has been deprecated. Use vyr.log_level = :off."],
    [-> { rt.suppress_framerate_warning = true }, "* ERROR: vyr.suppress_framerate_warning has been deprecated. Use vyr.log_level = :off."],
    [-> { rt.on_ticks }, "* ERROR: vyr.on_ticks has been deprecated. Use vyr.scheduled_callbacks instead."],
    [-> { rt.on_tick(5) { } }, "* ERROR: vyr.on_tick TICKCOUNT { BLOCK } has been deprecated. Use vyr.schedule_callback TICKCOUNT { BLOCK } instead."],
    [-> { rt.take_screenshot = true }, "* ERROR: vyr.take_screenshot= has been deprecated. Instead do: args.outputs.screenshots << [0, 0, 1280, 720 'screenshot.png']."]
  ].each do |call, text|
    e = assert_raise(RuntimeError) { call.call }
    assert_equal text, e.message
  end
end

assert 'the conversion error names the primitive, its kind and the contract, with the cause class' do
  rt = fake_runtime
  e = assert_raise(TypeError) { rt.raise_conversion_for_rendering_failed({ x: 1 }, TypeError.new("bad x"), :border) }
  assert_equal "* ERROR:\nFailed to convert {:x=>1} for rendering (border).\n\n" \
               "A primitive must respond to :primitive_marker, and then subsequently\n" \
               "respond to ALL the methods required for that specific marker:\n\n" \
               "#{Vyr::Help.solid_border_contract}\nbad x\n", e.message
end

assert 'reassigning an output collection raises and leaves a source search in the console' do
  rt = fake_runtime
  e = assert_raise(RuntimeError) { rt.args.outputs.sprites = [] }
  assert_equal "* ERROR:\nThe sprites property on outputs no longer supports\nreassignment. Please use the << operator instead. Or if you need to\nclear it use the .clear method instead.\n\n", e.message
  assert_equal '$vyr.grep_source [".sprites =", "remove assignment and use << or .clear instead."]',
               rt.console.prompt.current_input_str
  e = assert_raise(RuntimeError) { rt.args.outputs.lines + [] }
  assert_include e.message, "named args.outputs.lines."
end

$vyr = nil
