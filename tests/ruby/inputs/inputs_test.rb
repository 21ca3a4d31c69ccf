# args.inputs as the event bridge fills it: key names and the key sets across ticks, the
# directional helpers, analog sticks, mouse and finger positions in each grid, controller
# key sets, and the numeric helpers the inputs rely on.
eval(File.read(File.join(File.dirname(__FILE__), "../runtime_fakes.rb")))

LSHIFT = 1
LCTRL = 0x40

assert 'the key-name table: keypad and function keys have no names, shift only counts alone' do
  [[[49, LSHIFT | LCTRL], [:one, :control, :shift]],    # shift with control types no "!"
   [[97, 0x100], [:a, :alt]], [[97, 0x800], [:a, :meta]],
   [[127, 0], [:delete]], [[35, 0], [:hash]], [[37, 0], [:percent_sign]], [[178, 0], [:superscript_two]],
   [[96, LSHIFT], [:tilde, :shift]], [[1073742048, LCTRL], [:control_left, :control, :control]],
   [[1073741906, 0], [:up]], [[1073741913, 0], nil], [[1073741882, 0], nil], [[300, 0], nil]].each do |(code, mod), names|
    assert_equal names, Vyr::KeyboardKeys.sdl_to_key(code, mod), "#{code}/#{mod}"
  end
  assert_nil Vyr::KeyboardKeys.char_with_shift(300, 0)
  assert_equal "A", Vyr::KeyboardKeys.char_with_shift(97, 2)
  assert_equal "a", Vyr::KeyboardKeys.char_with_shift(97, 0x1000) # num lock
end

assert 'a held key keeps its first tick; repeats set only char and raw_key again' do
  rt = fake_runtime
  ms = fake_boot(rt)
  k = rt.args.inputs.keyboard
  rt.key_down_raw(97, LSHIFT)
  fake_engine_tick(rt, ms)
  first = k.key_held.a
  rt.key_down_raw(97, LSHIFT)
  assert_false k.key_down.a, "a repeat does not press the key again"
  assert_equal ["A", 97], [k.key_down.char, k.key_down.raw_key]
  fake_engine_tick(rt, ms + 16)
  assert_equal first, k.key_held.a
  assert_equal [:a, :shift, :char, :raw_key], k.key_held.truthy_keys
end

assert 'key lists follow the keyboard order, not the order keys were set in' do
  keys = Vyr::KeyboardKeys.new
  keys.set([:z, :percent_sign, :enter, :a])
  keys.raw_key = 13
  assert_equal [:enter, :a, :z, :raw_key, :percent_sign], keys.truthy_keys
  assert_equal [:enter, :a, :z, :raw_key, :percent_sign, :truthy_keys], keys.serialize.keys
  keys.clear_key(:z)
  assert_equal [:enter, :a, :raw_key, :percent_sign], keys.truthy_keys
end

assert 'keys the keyboard has no name for reach char and are reported once' do
  rt = fake_runtime
  k = rt.args.inputs.keyboard
  rt.key_down_raw(233, 0)
  rt.key_up_raw(233, 0)
  rt.key_down_raw(233, 0)
  assert_equal [233.chr, 233], [k.key_down.char, k.key_down.raw_key]
  assert_equal [:char, :raw_key], k.key_down.truthy_keys
  assert_equal [], k.key_up.truthy_keys
  assert_equal 1, log_texts.count { |t| t.include?("raw_key 233 has no name") }
end

assert 'reading a key with ! clears it; a key without a reader clears anyway; unknown keys raise' do
  keys = Vyr::KeyboardKeys.new
  keys.set([:a, :percent_sign], 12)
  assert_equal 12, keys.a!
  assert_false keys.a!
  assert_equal 12, keys.percent_sign
  assert_false keys.percent_sign
  keys.set([:b, :c])
  assert_true keys.all?([:b, :c!])
  assert_equal [:b], keys.truthy_keys
  e = assert_raise(NoMethodError) { keys.shft }
  assert_include e.message, "There is no key on the keyboard called :shft. Did you mean :shift_left (raw_key == 1073742049), :shift (raw_key == 1073742053)"
  assert_include e.message, "** :backtick \"`\""
  e = assert_raise(NoMethodError) { keys.shft! }
  assert_include e.message, "There is no key on the keyboard called :shft!. Did you mean"
end

assert 'arrows count while held or released, letters from the press; diagonals are unit vectors' do
  rt = fake_runtime
  ms = fake_boot(rt)
  seen = []
  $game_tick = ->(args) do
    k = args.inputs.keyboard
    seen << [!!k.left, !!k.left_arrow, k.left_right, args.inputs.directional_vector, args.inputs.directional_angle]
  end
  rt.key_down_raw(1073741904, 0)
  fake_engine_tick(rt, ms)
  rt.key_up_raw(1073741904, 0)
  fake_engine_tick(rt, ms + 16)
  rt.key_down_raw(97, 0)
  rt.key_down_raw(119, 0)
  fake_engine_tick(rt, ms + 32)
  assert_equal [false, false, 0, nil, nil], seen[0]
  assert_equal [true, true, -1, { x: -1, y: 0 }, 180.0], seen[1]
  left, arrow, lr, vector, angle = seen[2]
  assert_equal [true, false, -1], [left, arrow, lr]
  assert_in_delta(-0.70711, vector[:x], 0.0001)
  assert_in_delta 0.70711, vector[:y], 0.0001
  assert_in_delta 135.0, angle
  k = rt.args.inputs.keyboard
  k.key_down.set([:a])
  k.key_held.set([:control])
  assert_true !!k.ctrl_a
  k.key_held.clear
  assert_false !!k.ctrl_a
end

assert 'left_right and up_down on key sets, keyboard, controller and inputs' do
  inputs = fake_runtime.args.inputs
  keys = Vyr::KeyboardKeys.new
  keys.set([:right, :down])
  assert_equal [1, -1], [keys.left_right, keys.up_down]
  assert_equal [0, 0], [inputs.left_right, inputs.up_down]
  inputs.keyboard.key_held.set([:left, :w])
  assert_equal [-1, 1], [inputs.keyboard.left_right, inputs.keyboard.up_down]
  inputs.keyboard.key_held.clear
  c = inputs.controller_one
  c.activate_held(:right)
  c.activate_up(:down)
  assert_equal [1, -1], [c.left_right, c.up_down]
  assert_equal [1, -1], [inputs.left_right, inputs.up_down]
end

assert 'the inputs fall back to controller one; its keys read back through back and guide' do
  inputs = fake_runtime.args.inputs
  c = inputs.controller_one
  c.activate_held(:left)
  assert_true !!inputs.left
  assert_equal({ x: -1, y: 0 }, inputs.directional_vector)
  keys = c.key_held
  keys.back = 5
  keys.guide = 6
  assert_equal [5, 6], [keys.select, keys.home]
  c.activate_down(:y)
  c.activate_down(:a)
  assert_equal [:a, :y], c.key_down.truthy_keys
  assert_equal [:a, :y], c.key_down.serialize.keys
  e = assert_raise(RuntimeError) { Class.new { include Vyr::DirectionalInputHelperMethods } }
  assert_include e.message, "- up: false\n"
end

assert 'sticks: a 1000-wide dead zone, quarter steps, y pointing up, only changes delivered' do
  rt = fake_runtime
  c = rt.args.inputs.controller_two
  [[999, 0, 0.0], [-999, 0, 0.0], [7999, 7000, 0.0], [8000, 8000, 0.25], [-8000, -8000, -0.25],
   [16000, 16000, 0.5], [-24999, -24000, -0.75], [32767, 32000, 1.0], [-32768, -32000, -1.0]].each do |value, raw, perc|
    rt.right_analog_x_player_2(value)
    assert_equal [raw, perc], [c.right_analog_x_raw, c.right_analog_x_perc], value.to_s
    rt.right_analog_y_player_2(value)
    assert_equal [-raw, -perc], [c.right_analog_y_raw, c.right_analog_y_perc], "y #{value}"
  end
  assert_nil rt.right_analog_x_player_2(-32500)
  assert_equal(-32000, rt.instance_variable_get(:@stick_values)[:right_analog_x_player_2])
end

assert 'mouse and finger positions follow the grid: bottom-left, centred and portrait' do
  [[{}, nil, [100, 20], [700, 620], :finger_left, :finger_right],
   [{}, :center, [-540, -340], [60, 260], :finger_left, :finger_right],
   [{ portrait: true }, nil, [100, 580], [700, 1180], :finger_left, :finger_right]].each do |opts, origin, mouse_at, finger_at, first_side, second_side|
    rt = fake_runtime("/opt/tessaroven mygame", { "app/main.rb" => "# game" }, **opts)
    rt.args.grid.origin_center! if origin == :center
    inputs = rt.args.inputs
    rt.mouse_move(100, 700)
    assert_equal mouse_at, [inputs.mouse.x, inputs.mouse.y], "mouse #{opts} #{origin}"
    rt.finger_down(1, 100, 700)
    rt.finger_down(2, 700, 100)
    assert_equal finger_at, [inputs.finger_two.x, inputs.finger_two.y], "finger #{opts} #{origin}"
    assert_equal mouse_at[0], inputs.send(first_side)[:x], "left side #{opts} #{origin}"
    assert_equal finger_at[0], inputs.send(second_side)[:x], "right side #{opts} #{origin}"
    assert_equal finger_at, inputs.finger_two.point
    assert_true inputs.finger_two.point.is_a?(Vyr::Primitive::Point)
  end
end

assert 'a finger at the middle takes no side' do
  rt = fake_runtime
  fake_boot(rt)
  rt.finger_down(4, 640, 100)
  inputs = rt.args.inputs
  assert_equal [nil, nil], [inputs.finger_left, inputs.finger_right]
end

assert 'wheel events within one step add up, keep the first direction flag and last one step' do
  rt = fake_runtime
  ms = fake_boot(rt)
  rt.mouse_wheel(1, -2, true)
  rt.mouse_wheel(2, 5, false)
  wheel = rt.args.inputs.mouse.wheel
  assert_equal [3, 3, true], [wheel[:x], wheel[:y], wheel[:inverted]]
  fake_engine_tick(rt, ms)
  assert_nil rt.args.inputs.mouse.wheel
end

assert 'a raw joystick that goes away is closed; unknown and negative ids are left alone' do
  rt = fake_runtime
  rt.rawjoystick_connected(4, "Stick", "03000000")
  rt.rawjoystick_disconnected(5)
  rt.rawjoystick_disconnected(-1)
  rt.rawjoystick_disconnected(4)
  rt.rawjoystick_disconnected(4)
  assert_equal [4], $fake_closed_joysticks
end

assert 'mouse points know their age and the mouse documents itself' do
  rt = fake_runtime
  ms = fake_boot(rt)
  rt.mouse_button_pressed(1)
  click = rt.args.inputs.mouse.click
  fake_engine_tick(rt, ms)
  fake_engine_tick(rt, ms + 16)
  assert_equal 2, click.created_at_elapsed
  docs = Vyr::Mouse.docs_class
  assert_equal "* DOCS: ~Vyr::Mouse~", docs.lines.first.strip
  assert_include docs, "* DOCS: ~Vyr::MousePoint~"
end

assert 'numeric helpers: truncating division, signs, degrees and unit vectors' do
  assert_equal [-3, 3, -32], [(-7).idiv(2), 7.idiv(2), (-32768).idiv(1000)]
  assert_equal [1, -1, 0, -1, 0], [3.sign, -2.sign, 0.sign, -2.5.sign, 0.0.sign]
  assert_in_delta 1.0, 90.vector_y
  assert_in_delta 0.0, 90.vector_x
  assert_in_delta 2.0, 0.vector_x(2)
  assert_in_delta Math::PI, 180.to_radians
  assert_in_delta 180.0, Math::PI.to_degrees
  assert_equal 7, 5.elapsed_time(12)
end

$vyr = nil
