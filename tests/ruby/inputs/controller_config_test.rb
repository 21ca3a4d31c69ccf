# The binding screen for unknown joysticks, driven through the runtime's step: which joystick
# is chosen, the fades, learning buttons, hats and axis directions, the keys, the try-out
# phase, the mapping line and what is handed to FFI::Misc.
eval(File.read(File.join(File.dirname(__FILE__), "../runtime_fakes.rb")))

class FFI::Misc
  def add_controller_config(line)
    $misc_calls << [:add_controller_config, line]
    nil
  end

  def convert_rawjoystick_to_controller(jid)
    $misc_calls << [:convert, jid]
    nil
  end
end

GUID = "0300000012ab000034cd000001000000".freeze
ESCAPE = 27
BACKSPACE = 8
SPACE = 32

def config_runtime
  rt = fake_runtime
  $ms = fake_boot(rt)
  $misc_calls = []
  rt
end

def step(rt, count = 1)
  count.times do
    fake_engine_tick(rt, $ms)
    $ms += 16
  end
end

# A key goes down for one step and up in the next.
def press(rt, code)
  rt.key_down_raw(code, 0)
  step(rt)
  rt.key_up_raw(code, 0)
  step(rt)
end

# Connects a joystick and steps until the fade-in is over.
def open_screen(rt, jid = 3, name = "Pad", guid = GUID)
  rt.rawjoystick_connected(jid, name, guid)
  step(rt, 92)
end

def push_button(rt, button, jid = 3)
  rt.rawjoystick_button(jid, button, true)
  rt.rawjoystick_button(jid, button, false)
end

def primitives(rt)
  rt.args.outputs.primitives.to_a
end

def borders(rt)
  primitives(rt).select { |p| p[:primitive_marker] == :border }.map { |p| [p[:x], p[:y], p[:w], p[:r], p[:g], p[:b]] }
end

def texts(rt)
  primitives(rt).select { |p| p[:primitive_marker] == :label }.map { |p| p[:text] }
end

assert 'a joystick is chosen only with a jid of 0 or more and a 32-digit hexadecimal guid' do
  rt = config_runtime
  cfg = rt.controller_config
  rt.rawjoystick_connected(-2, "Negative", GUID)
  rt.rawjoystick_connected(1, "No guid", nil)
  rt.rawjoystick_connected(2, "Short", GUID[0, 31])
  rt.rawjoystick_connected(4, "Not hex", GUID[0, 31] + "g")
  rt.rawjoystick_connected(5, "Line", GUID[0, 31] + "\n")
  ticks = $game_ticks
  step(rt, 3)
  assert_nil cfg.target
  assert_false cfg.should_tick?
  assert_equal ticks + 3, $game_ticks, "the game keeps ticking"
  assert_equal [2, 4, 5], $fake_closed_joysticks, "joysticks never offered are let go"
  assert_equal({}, cfg.raw_joysticks)
  rt.rawjoystick_connected(7, "Good", GUID)
  rt.rawjoystick_connected(8, "Second", GUID.sub("03", "05"))
  step(rt)
  assert_equal 7, cfg.target[0]
  assert_true cfg.should_tick?
  assert_equal [8], cfg.raw_joysticks.keys, "the next one waits"
end

assert 'the screen fades in over 1.5 s, holds the game tick and then asks for each part' do
  rt = config_runtime
  rt.rawjoystick_connected(3, "Pad", GUID)
  ticks = $game_ticks
  step(rt)
  solid, sprite, name, message = primitives(rt)
  assert_equal [0, 0, 1280, 720, 255, 255, 255, 0], solid.values_at(:x, :y, :w, :h, :r, :g, :b, :a)
  assert_equal ["tessaroven-controller.png", 0, 0, 1280, 720, 0, 0], sprite.values_at(:path, :x, :y, :w, :h, :angle, :a)
  assert_equal ["Pad", 640, 700, 2, 1, 0], name.values_at(:text, :x, :y, :size_enum, :alignment_enum, :a)
  assert_equal ["We don't recognize this controller, so tell us about it!", 650, 255], message.values_at(:text, :y, :a)
  assert_equal 4, primitives(rt).length, "nothing more while fading"
  alphas = []
  90.times do
    step(rt)
    alphas << primitives(rt)[0][:a]
  end
  assert_true alphas.each_cons(2).all? { |a, b| a <= b }, "alpha only rises: #{alphas.inspect}"
  assert_true alphas[44] > 250, "quint curve: mostly in by half time (#{alphas[44]})"
  assert_equal 255, alphas.last
  assert_equal ticks, $game_ticks, "the game's tick is skipped while the screen is open"
  assert_include texts(rt), "Please press the A button."
  assert_include texts(rt), "[ESCAPE]: Ignore controller, [BACKSPACE]: Go back one button, [SPACE]: Skip this button"
  assert_equal [[919, 282, 41, 255, 0, 0], [918, 281, 43, 255, 0, 0], [917, 280, 45, 255, 0, 0]], borders(rt)
  pulse = []
  30.times do
    step(rt)
    pulse << primitives(rt).find { |p| p[:primitive_marker] == :border }[:a]
  end
  assert_equal [10, 20], pulse[0, 2]
  assert_include pulse, 250
  assert_equal [250, 255, 245], pulse[pulse.index(250), 3], "the highlight pulses back down from 255"
end

assert 'learning: buttons, hats and axis directions bind in order; used inputs are refused' do
  # [events as [kind, index, value]], expected bindings of parts 0 and 1
  [
    [[[:button, 0, true], [:button, 0, false], [:button, 0, true], [:button, 0, false]], ["b0"], "a button twice binds once"],
    [[[:button, 0, true], [:button, 1, true]], ["b0", "b1"], "the next part takes the next button"],
    [[[:axis, 0, 1000], [:axis, 0, 20_000], [:axis, 0, 5000]], ["+a0"], "pushed and let back"],
    [[[:axis, 0, 1000], [:axis, 0, 12_000], [:axis, 0, 1000]], [], "not far enough"],
    [[[:axis, 0, 1000], [:axis, 0, 20_000], [:axis, 0, 12_000]], [], "not back far enough"],
    [[[:axis, 1, -1000], [:axis, 1, -20_000], [:axis, 1, 0]], ["-a1"], "minus direction"],
    [[[:axis, 0, 3000], [:axis, 0, 20_000], [:axis, 0, 3000]], ["+a0"], "resting at 3000, pushed up"],
    [[[:axis, 0, 3000], [:axis, 0, -14_000], [:axis, 0, 3000]], ["-a0"], "resting at 3000, pushed down"],
    [[[:axis, 2, -32_000], [:axis, 2, -12_000], [:axis, 2, -30_000]], ["-a2"], "sign of the farthest value, not of the push"],
    [[[:axis, 0, 1000], [:axis, 0, 20_000], [:axis, 0, 0], [:axis, 0, 20_000], [:axis, 0, 0]], ["+a0"],
     "the same direction is refused for the next part"],
    [[[:axis, 0, 1000], [:axis, 0, 20_000], [:axis, 0, 0], [:axis, 0, -20_000], [:axis, 0, 0]], ["+a0", "-a0"],
     "the other direction binds the next part"],
    [[[:hat, 0, 1], [:hat, 0, 0], [:hat, 0, 1], [:hat, 0, 4]], ["h0.1", "h0.4"], "hat positions; centred binds nothing"],
    [[[:button, 0, true, 9], [:hat, 0, 1, 9]], [], "another joystick's input is ignored"]
  ].each do |events, expected, what|
    rt = config_runtime
    open_screen(rt)
    events.each do |kind, index, value, jid|
      rt.send(:"rawjoystick_#{kind}", jid || 3, index, value)
    end
    cfg = rt.controller_config
    assert_equal expected, cfg.bindings.compact, what
    assert_equal expected.length, cfg.current_part, what
  end
end

assert 'input while fading in or out is ignored' do
  rt = config_runtime
  rt.rawjoystick_connected(3, "Pad", GUID)
  step(rt, 10)
  push_button(rt, 0)
  rt.rawjoystick_hat(3, 0, 1)
  assert_equal [], rt.controller_config.bindings
  step(rt, 82)
  press(rt, ESCAPE)
  push_button(rt, 0)
  assert_equal [], rt.controller_config.bindings
end

assert 'keys: Backspace goes back and frees the binding, Space skips, Backspace on part 0 does nothing' do
  rt = config_runtime
  open_screen(rt)
  cfg = rt.controller_config
  press(rt, BACKSPACE)
  assert_equal 0, cfg.current_part
  push_button(rt, 0)
  push_button(rt, 1)
  press(rt, SPACE)
  assert_equal [3, ["b0", "b1"]], [cfg.current_part, cfg.bindings]
  assert_include texts(rt), "Please press the Y button."
  press(rt, BACKSPACE)
  press(rt, BACKSPACE)
  assert_equal [1, ["b0", nil]], [cfg.current_part, cfg.bindings]
  push_button(rt, 1)
  assert_equal [2, ["b0", "b1"]], [cfg.current_part, cfg.bindings], "b1 is free again"
end

assert 'Escape is ignored while fading; at rest it fades out, closes the joystick and gives the tick back' do
  rt = config_runtime
  rt.rawjoystick_connected(3, "Pad", GUID)
  step(rt, 5)
  press(rt, ESCAPE)
  step(rt, 90)
  cfg = rt.controller_config
  assert_equal 3, cfg.target[0], "Escape while fading in is ignored"
  assert_equal 255, primitives(rt)[0][:a]
  press(rt, ESCAPE)
  assert_equal ["Pad"], texts(rt), "fading out: no message, no part"
  step(rt, 10)
  press(rt, ESCAPE)
  ticks = $game_ticks
  steps = 0
  until cfg.target.nil? || steps > 100
    step(rt)
    steps += 1
  end
  assert_nil cfg.target
  assert_true steps < 60, "ends once the alpha truncates to 0 (#{steps} steps)"
  assert_equal [3], $fake_closed_joysticks, "closed once"
  assert_equal [], $misc_calls, "nothing saved"
  step(rt, 2)
  assert_true $game_ticks > ticks, "the game ticks again"
end

assert 'unplugging the joystick being configured ends the screen with a fade-out' do
  [false, true].each do |in_try_out|
    rt = config_runtime
    open_screen(rt)
    cfg = rt.controller_config
    25.times { press(rt, SPACE) } if in_try_out
    assert_equal in_try_out, cfg.playing_around?
    rt.rawjoystick_disconnected(3)
    assert_equal [3], $fake_closed_joysticks
    step(rt, 60)
    assert_nil cfg.target, "try-out #{in_try_out}"
    assert_false cfg.should_tick?
    assert_equal [3], $fake_closed_joysticks, "not closed twice"
    assert_equal [], $misc_calls
  end
end

assert 'the mapping line: stick halves merge into a full or inverted axis, names are made safe' do
  long_name = "\u00e9" * 100 # 200 bytes: cut at 128, between characters
  [
    [{ 4 => "-a0", 5 => "+a0" }, "Pad", "leftx:a0"],
    [{ 4 => "+a0", 5 => "-a0" }, "Pad", "leftx:a0~"],
    [{ 9 => "-a3", 10 => "+a3", 11 => "+a4", 12 => "-a4" }, "Pad", "rightx:a3,righty:a4~"],
    [{ 4 => "-a0", 5 => "+a1" }, "Pad", "-leftx:-a0,+leftx:+a1"],
    [{ 4 => "-a0", 5 => "b3" }, "Pad", "-leftx:-a0,+leftx:b3"],
    [{ 5 => "+a0", 6 => "-a0" }, "Pad", "+leftx:+a0,-lefty:-a0"],
    [{ 0 => "b0", 18 => "h0.1", 24 => "b9" }, "Pad", "a:b0,dpup:h0.1,start:b9"],
    [{}, "Pad", ""],
    [{}, "Pad,One\n", "", "Pad One "],
    [{}, "A\r\tB,\x7f", "", "A  B  "],
    [{}, long_name, "", "\u00e9" * 64],
    [{}, "x" + long_name, "", "x" + "\u00e9" * 63]
  ].each do |bound, name, pairs, safe_name|
    rt = config_runtime
    cfg = rt.controller_config
    rt.rawjoystick_connected(3, name, GUID)
    step(rt)
    bindings = []
    bound.each { |part, text| bindings[part] = text }
    cfg.instance_variable_set(:@bindings, bindings)
    line = cfg.build_binding_string
    assert_equal "#{GUID},#{safe_name || name},platform:Linux,#{pairs}", line, bound.inspect
    assert_true line.bytesize <= 32 + 128 + 17 + pairs.bytesize + 2
  end
end

assert 'try-out: live inputs are highlighted, Escape restarts, Space saves and converts' do
  rt = config_runtime
  open_screen(rt, 3, "Pad")
  cfg = rt.controller_config
  rt.rawjoystick_connected(5, "Twin", GUID)
  rt.rawjoystick_connected(6, "Other", GUID.sub("03", "05"))
  rt.rawjoystick_connected(7, "Twin too", GUID)
  # left stick left and right on axis 0, the other parts buttons
  25.times do |part|
    case part
    when 4 then [1000, -20_000, 0].each { |v| rt.rawjoystick_axis(3, 0, v) }
    when 5 then [20_000, 0].each { |v| rt.rawjoystick_axis(3, 0, v) }
    else push_button(rt, part)
    end
  end
  assert_true cfg.playing_around?
  step(rt)
  assert_include texts(rt), "Now play around with the controller, and make sure it feels right!"
  assert_include texts(rt), "[ESCAPE]: Reconfigure, [SPACE]: Save this configuration"
  assert_equal [], borders(rt)
  rt.rawjoystick_button(3, 2, true)
  rt.rawjoystick_axis(3, 0, 30_000)
  rt.rawjoystick_button(3, 30, true) # unbound: shown nowhere, binds nothing
  step(rt)
  spots = borders(rt).map { |x, y, w| [x, y] if w == 41 }.compact
  assert_equal [[497, 246], [878, 323]], spots, "left stick right and X"
  assert_equal "b24", cfg.bindings[24]
  rt.rawjoystick_button(3, 2, false)
  rt.rawjoystick_axis(3, 0, 0)
  press(rt, ESCAPE)
  assert_equal [false, 0, []], [cfg.playing_around?, cfg.current_part, cfg.bindings]
  24.times { |part| push_button(rt, part) }
  rt.rawjoystick_hat(3, 0, 8)
  press(rt, SPACE)
  line = "#{GUID},Pad,platform:Linux," \
         "a:b0,b:b1,x:b2,y:b3,-leftx:b4,+leftx:b5,-lefty:b6,+lefty:b7,leftstick:b8,-rightx:b9,+rightx:b10," \
         "-righty:b11,+righty:b12,rightstick:b13,leftshoulder:b14,lefttrigger:b15,rightshoulder:b16," \
         "righttrigger:b17,dpup:b18,dpright:b19,dpdown:b20,dpleft:b21,back:b22,guide:b23,start:h0.8"
  assert_equal [[:add_controller_config, line], [:convert, 3], [:convert, 5], [:convert, 7]], $misc_calls
  step(rt, 60)
  assert_equal 6, cfg.target[0], "the other kind is offered next; the twins never are"
  assert_equal [], $fake_closed_joysticks, "converted joysticks are not closed"
end
