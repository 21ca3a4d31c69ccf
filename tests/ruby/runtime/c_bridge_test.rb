# The entry points the engine calls with events, and how the step moves and clears the
# input they leave in args.inputs.
eval(File.read(File.join(File.dirname(__FILE__), "../runtime_fakes.rb")))

A_KEY = 97
LEFT_ARROW = 1073741904

assert 'a key press is in key_down for its tick, then held, and in key_up for the release tick' do
  rt = fake_runtime
  ms = fake_boot(rt)
  seen = []
  $game_tick = ->(args) do
    k = args.inputs.keyboard
    seen << [!!k.key_down.a, !!k.key_held.a, !!k.key_up.a]
  end
  fake_engine_tick(rt, ms)
  rt.key_down_raw(A_KEY, 0)
  fake_engine_tick(rt, ms + 16)
  rt.key_down_raw(A_KEY, 0)
  fake_engine_tick(rt, ms + 32)
  rt.key_up_raw(A_KEY, 0)
  fake_engine_tick(rt, ms + 48)
  fake_engine_tick(rt, ms + 64)
  assert_equal [[false, false, false], [true, false, false], [false, true, false],
                [false, false, true], [false, false, false]], seen
end

ONE_KEY = 49
B_KEY = 98
LSHIFT = 1073742049
RSHIFT = 1073742053

# Runs steps through the event bridge, each a list of events ([:down or :up, key code,
# modifier]) then one step; answers what each tick saw, as "down / held / up" key names.
def keys_through_steps(steps)
  rt = fake_runtime
  ms = fake_boot(rt)
  seen = []
  $game_tick = ->(args) do
    k = args.inputs.keyboard
    seen << [k.key_down, k.key_held, k.key_up].map { |set| (set.truthy_keys - [:char, :raw_key]).map(&:to_s).sort.join(",") }.join(" / ")
  end
  steps.each do |events|
    events.each { |kind, code, mod| kind == :down ? rt.key_down_raw(code, mod) : rt.key_up_raw(code, mod) }
    ms = fake_engine_tick(rt, ms + 16)
  end
  seen
end

assert 'taps within one step, repeats under a modifier and release orders leave the right keys down, held and up' do
  [
    ["a tap within one step is down, then up, never held",
     [[[:down, A_KEY, 0], [:up, A_KEY, 0]], [], []],
     ["a /  / ", " /  / a", " /  / "]],
    ["pressed, released and pressed again within one step: down, then held",
     [[[:down, A_KEY, 0], [:up, A_KEY, 0], [:down, A_KEY, 0]], [], [[:up, A_KEY, 0]], []],
     ["a /  / ", " / a / ", " /  / a", " /  / "]],
    ["two taps within one step are one press and one release",
     [[[:down, A_KEY, 0], [:up, A_KEY, 0], [:down, A_KEY, 0], [:up, A_KEY, 0]], []],
     ["a /  / ", " /  / a"]],
    ["a tap, then a press in the next step: the press is not lost to the tap's release",
     [[[:down, A_KEY, 0], [:up, A_KEY, 0]], [[:down, A_KEY, 0]], [], [[:up, A_KEY, 0]]],
     ["a /  / ", "a /  / a", " / a / ", " /  / a"]],
    ["a held key released and pressed again within one step stays held",
     [[[:down, A_KEY, 0]], [], [[:up, A_KEY, 0], [:down, A_KEY, 0]], []],
     ["a /  / ", " / a / ", "a /  / a", " / a / "]],
    ["1 held, Shift pressed during the hold, 1 released, then Shift",
     [[[:down, ONE_KEY, 0]], [[:down, ONE_KEY, 0]], [[:down, LSHIFT, 1]], [[:down, ONE_KEY, 1]],
      [[:up, ONE_KEY, 1]], [[:up, LSHIFT, 0]], []],
     ["one /  / ", " / one / ", "shift,shift_left / one / ", "exclamation_point / one,shift,shift_left / ",
      " / shift,shift_left / exclamation_point,one,shift", " /  / shift,shift_left", " /  / "]],
    ["1 held, Shift pressed during the hold and released first",
     [[[:down, ONE_KEY, 0]], [[:down, LSHIFT, 1]], [[:down, ONE_KEY, 1]], [[:up, LSHIFT, 0]],
      [[:down, ONE_KEY, 0]], [[:up, ONE_KEY, 0]], []],
     ["one /  / ", "shift,shift_left / one / ", "exclamation_point / one,shift,shift_left / ",
      " / exclamation_point,one / shift,shift_left", " / exclamation_point,one / ", " /  / exclamation_point,one", " /  / "]],
    ["Shift before 1: 1's release reports shift but leaves it held by the Shift key",
     [[[:down, LSHIFT, 1]], [[:down, ONE_KEY, 1]], [[:up, ONE_KEY, 1]], [[:up, LSHIFT, 0]]],
     ["shift,shift_left /  / ", "exclamation_point / shift,shift_left / ", " / shift,shift_left / exclamation_point,shift",
      " /  / shift,shift_left"]],
    ["Shift and a pressed in one step, a let go in it: shift stays held",
     [[[:down, LSHIFT, 1], [:down, A_KEY, 1], [:up, A_KEY, 1]], [], [[:up, LSHIFT, 0]]],
     ["a,shift,shift_left /  / shift", " / shift,shift_left / a", " /  / shift,shift_left"]],
    ["1 and Shift tapped within one step each",
     [[[:down, ONE_KEY, 0], [:up, ONE_KEY, 0]], [[:down, LSHIFT, 1], [:up, LSHIFT, 0]], []],
     ["one /  / ", "shift,shift_left /  / one", " /  / shift,shift_left"]],
    ["Control held, b pressed and let go: control is reported up with b and stays held",
     [[[:down, 1073742048, 0x40]], [[:down, B_KEY, 0x40]], [], [[:up, B_KEY, 0x40]], [[:up, 1073742048, 0]]],
     ["control,control_left /  / ", "b / control,control_left / ", " / b,control,control_left / ",
      " / control,control_left / b,control", " /  / control,control_left"]],
    ["two keys held, released one at a time",
     [[[:down, A_KEY, 0], [:down, B_KEY, 0]], [], [[:up, A_KEY, 0]], [[:up, B_KEY, 0]]],
     ["a,b /  / ", " / a,b / ", " / b / a", " /  / b"]],
    ["both Shift keys: shift stays held until the last is let go",
     [[[:down, LSHIFT, 1]], [[:down, RSHIFT, 3]], [[:up, LSHIFT, 2]], [[:up, RSHIFT, 0]]],
     ["shift,shift_left /  / ", "shift_right / shift,shift_left / ", " / shift,shift_right / shift,shift_left",
      " /  / shift,shift_right"]]
  ].each do |name, steps, expected|
    assert_equal expected, keys_through_steps(steps), name
  end
end

# A replay may bring thousands of key events in one step: what one costs, in objects made,
# with a hundred keys down (rebuilding the key sets' name lists at every event made 3,174).
assert 'a key event with a hundred keys down costs a few hundred objects, not a walk of every name' do
  rt = fake_runtime
  ms = fake_boot(rt)
  fake_engine_tick(rt, ms)
  # ^, ` and ~ open the console, which would take the keys from the game.
  codes = (33..125).to_a - [94, 96] + (1073741903..1073741906).to_a + [LSHIFT, RSHIFT]
  codes.each { |c| rt.key_down_raw(c, 0) }
  ms = fake_engine_tick(rt, ms + 16)
  GC.start
  GC.disable
  before = ObjectSpace.count_objects[:TOTAL] - ObjectSpace.count_objects[:FREE]
  50.times { rt.key_down_raw(32, 0); rt.key_up_raw(32, 0) }
  made = ObjectSpace.count_objects[:TOTAL] - ObjectSpace.count_objects[:FREE] - before
  GC.enable
  assert_true made / 100 < 600, "#{made / 100} objects a key event"
  ms = fake_engine_tick(rt, ms + 16)
  assert_true rt.args.inputs.keyboard.key_up.truthy_keys.include?(:space)
end

assert 'key names come from the key code and the modifiers' do
  [[[A_KEY, 0], [:a]], [[A_KEY, 1], [:a, :shift]], [[49, 1], [:exclamation_point, :shift]],
   [[1073742049, 1], [:shift_left, :shift, :shift]], [[LEFT_ARROW, 0x40], [:left, :control]],
   [[A_KEY, 0x2000], [:a]], [[1073741882, 0], nil]].each do |(code, mod), names|
    assert_equal names, Vyr::KeyboardKeys.sdl_to_key(code, mod), "#{code}/#{mod}"
  end
end

SLASH_KEY = 47
KMOD_NUM = 0x1000
KMOD_CAPS = 0x2000
KMOD_MODE = 0x4000
KMOD_SCROLL = 0x8000

assert 'lock states in the modifier mask change neither the character nor the names Shift gives' do
  rt = fake_runtime
  ms = fake_boot(rt)
  seen = nil
  $game_tick = ->(args) do
    k = args.inputs.keyboard.key_down
    seen = [(k.truthy_keys - [:char, :raw_key]).sort, k.char]
  end
  [
    ["Shift+1, Num Lock on", ONE_KEY, 1 | KMOD_NUM, [:exclamation_point, :shift], "!"],
    ["Shift+1, Caps Lock on", ONE_KEY, 1 | KMOD_CAPS, [:exclamation_point, :shift], "!"],
    ["right Shift+/, Num and Caps Lock on", SLASH_KEY, 2 | KMOD_NUM | KMOD_CAPS, [:question_mark, :shift], "?"],
    ["Shift+1, AltGr mode on", ONE_KEY, 1 | KMOD_MODE, [:exclamation_point, :shift], "!"],
    ["Shift+1, Scroll Lock on", ONE_KEY, 1 | KMOD_SCROLL, [:exclamation_point, :shift], "!"],
    ["both Shifts+1, every lock on", ONE_KEY, 3 | KMOD_NUM | KMOD_CAPS | KMOD_MODE | KMOD_SCROLL,
     [:exclamation_point, :shift], "!"],
    ["Shift+a, Caps Lock on", A_KEY, 1 | KMOD_CAPS, [:a, :shift], "A"],
    ["a, Caps Lock alone", A_KEY, KMOD_CAPS, [:a], "a"],
    ["1, Num Lock alone", ONE_KEY, KMOD_NUM, [:one], "1"],
    ["Shift+Control+1, Num Lock on", ONE_KEY, 1 | 0x40 | KMOD_NUM, [:control, :one, :shift], "1"],
    ["Shift+Alt+1, Caps Lock on", ONE_KEY, 1 | 0x100 | KMOD_CAPS, [:alt, :one, :shift], "1"],
    ["Shift+Control+/", SLASH_KEY, 2 | 0x80, [:control, :forward_slash, :shift], "/"]
  ].each do |name, code, mod, names, char|
    rt.key_down_raw(code, mod)
    ms = fake_engine_tick(rt, ms + 16)
    assert_equal [names, char], seen, name
    rt.key_up_raw(code, mod)
    ms = fake_engine_tick(rt, ms + 16)
  end
end

assert 'the mouse moves in grid coordinates; clicks last one step and wheels add up' do
  rt = fake_runtime
  ms = fake_boot(rt)
  rt.mouse_move(100, 700)
  rt.mouse_move(110, 690)
  rt.mouse_button_pressed(3)
  rt.mouse_wheel(0, 1)
  rt.mouse_wheel(0, 2)
  mouse = rt.args.inputs.mouse
  assert_equal [110, 30, 10, 10], [mouse.x, mouse.y, mouse.relative_x, mouse.relative_y]
  assert_equal [true, false, 4], [mouse.button_right, mouse.button_left, mouse.button_bits]
  assert_equal 3, mouse.wheel[:y]
  fake_engine_tick(rt, ms)
  assert_equal [nil, nil, 0], [mouse.click, mouse.wheel, mouse.relative_x]
  assert_equal [110, 30], [mouse.previous_click.x, mouse.previous_click.y]
  assert_true mouse.button_right
  rt.mouse_button_up(3)
  assert_false mouse.button_right
end

assert 'a mouse button pressed and released within one step is down in it and up in the next' do
  [
    ["a click within one step", [[[:press, 1], [:up, 1]], [], []],
     ["left click", "up", ""]],
    ["pressed, released and pressed again within one step", [[[:press, 1], [:up, 1], [:press, 1]], [], [[:up, 1]]],
     ["left click", "left", "up"]],
    ["held over steps", [[[:press, 3]], [], [[:up, 3]], []],
     ["right click", "right", "up", ""]],
    ["a left click within one step while the right button is held", [[[:press, 3]], [[:press, 1], [:up, 1]], [[:up, 3]]],
     ["right click", "left right click", "up"]]
  ].each do |name, steps, expected|
    rt = fake_runtime
    ms = fake_boot(rt)
    seen = []
    $game_tick = ->(args) do
      m = args.inputs.mouse
      seen << [("left" if m.button_left), ("right" if m.button_right), ("click" if m.click), ("up" if m.up)].compact.join(" ")
    end
    steps.each do |events|
      events.each { |kind, button| kind == :press ? rt.mouse_button_pressed(button) : rt.mouse_button_up(button) }
      ms = fake_engine_tick(rt, ms + 16)
    end
    assert_equal expected, seen, name
  end
end

assert 'sticks deliver quantised values only on change, y pointing up' do
  rt = fake_runtime
  c = rt.args.inputs.controller_one
  rt.left_analog_x_player_1(12345)
  assert_equal [12000, 0.25], [c.left_analog_x_raw, c.left_analog_x_perc]
  assert_nil rt.left_analog_x_player_1(12999)
  rt.left_analog_x_player_1(13000)
  assert_equal 13000, c.left_analog_x_raw
  rt.left_analog_y_player_1(16000)
  assert_equal [-16000, -0.5], [c.left_analog_y_raw, c.left_analog_y_perc]
  rt.right_analog_x_player_4(32767)
  assert_equal [32000, 1.0], [rt.args.inputs.controller_four.right_analog_x_raw, rt.args.inputs.controller_four.right_analog_x_perc]
end

assert 'controller keys go down for one tick, stay held with their first tick, and go up' do
  rt = fake_runtime
  ms = fake_boot(rt)
  c = rt.args.inputs.controller_three
  rt.key_down_player_three(15)
  assert_true !!c.key_down.a
  fake_engine_tick(rt, ms)
  assert_nil c.key_down.a
  rt.key_held_player_three(15)
  first = c.key_held.a
  fake_engine_tick(rt, ms + 16)
  rt.key_held_player_three(15)
  assert_equal first, c.key_held.a
  rt.key_up_player_three(15)
  assert_equal [nil, true], [c.key_held.a, !!c.key_up.a]
  e = assert_raise(RuntimeError) { rt.controller_key_event(2, 15, :key_sideways) }
  assert_equal "  * ERROR:\n  Layout#set_key failed for player_num: 2, raw_key: 15, event: key_sideways.\n\n", e.message
  rt.controller_two_connected
  assert_true rt.args.inputs.controller_two.connected
end

assert 'touches become finger_one and two by order; lifting the last finger resets the order' do
  rt = fake_runtime
  rt.finger_down(7, 100, 700)
  rt.finger_down(8, 640, 700)
  inputs = rt.args.inputs
  assert_equal [0, 1], [inputs.finger_one.touch_order, inputs.finger_two.touch_order]
  assert_equal({ x: 100, y: 20, w: 1, h: 1 }, inputs.finger_left)
  assert_nil inputs.finger_right
  rt.finger_up(7)
  rt.finger_up(8)
  assert_equal [nil, nil, nil], [inputs.finger_one, inputs.finger_two, inputs.finger_left]
  rt.finger_down(9, 900, 100)
  assert_equal 0, inputs.finger_one.touch_order
  assert_equal 900, inputs.finger_right[:x]
end

assert 'first_tick_down is true in the step a finger goes down and false after it' do
  rt = fake_runtime
  ms = fake_boot(rt)
  seen = []
  $game_tick = ->(args) { seen << args.inputs.touch.values.map(&:first_tick_down) }
  rt.finger_down(3, 100, 700)
  fake_engine_tick(rt, ms)
  rt.finger_move(3, 110, 700)
  fake_engine_tick(rt, ms + 16)
  rt.finger_down(4, 600, 700)
  fake_engine_tick(rt, ms + 32)
  assert_equal [[true], [false], [false, true]], seen
end

assert 'sizes, resizes, log entries and text reach the grid, events, the console and inputs' do
  rt = fake_runtime
  rt.device_and_render_sizes(0, 1280, 720, 0, 1280, 720, 0, 0, 1920, 1080, 1.5, 150)
  assert_equal [1920, 1080, 1.5, 150], [rt.args.grid.native_width, rt.args.grid.native_height,
                                        rt.args.grid.native_scale, rt.args.grid.native_scale_enum]
  rt.set_resize_occurred(true)
  assert_true rt.args.events[:resize_occurred]
  rt.new_log_entry(3, 100, "Engine", "careful")
  assert_equal "!c!3careful", rt.console.log.last
  rt.textinput("h")
  rt.textinput("i")
  assert_equal ["h", "i"], rt.args.inputs.text
  rt.current_fps(59, 61)
  assert_equal [59, 61], [rt.current_framerate_calc, rt.current_framerate_render]
  rt.window_keyboard_focus_changed(true)
  assert_true rt.args.inputs.keyboard.has_focus
end

assert 'the grid writes one origin command per change of mode' do
  rt = fake_runtime
  grid = rt.args.grid
  $fake_draw.clear
  grid.origin_center!
  grid.origin_center!
  grid.origin_bottom_left!
  assert_equal [[:set_grid, 640.0, 360.0, -1.0], [:set_grid, 0.0, 720, -1.0]], $fake_draw
  assert_equal [720, 0], [grid.transform_y(0), grid.untransform_y(720)]
end

$vyr = nil
