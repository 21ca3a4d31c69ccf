# The notification strip's fade and lifetime, what an open console and a production build
# do to it, the subdued notification, the replayed mouse marks, the console button and the
# console's greeting.
eval(File.read(File.join(File.dirname(__FILE__), "../runtime_fakes.rb")))

def reserved_at(rt, global_tick)
  Kernel.global_tick_count = global_tick
  rt.args.outputs.reserved.clear
  rt.tick_notification
  rt.args.outputs.reserved.to_a
end

assert 'a notification fades in over 15 ticks, holds, fades out over its last 15 and ends' do
  rt = fake_runtime
  Kernel.global_tick_count = 100
  rt.notify!("saved")
  [[100, 0], [105, 85], [115, 255], [200, 255], [385, 255], [390, 170], [399, 17]].each do |tick, alpha|
    solid, label, logo = reserved_at(rt, tick)
    assert_equal({ x: 0.0, y: 0.0, w: 1280, h: 40, r: 0, g: 0, b: 0, primitive_marker: :solid }, solid.reject { |k, _| k == :a }, "tick #{tick}")
    assert_in_delta alpha, solid[:a], 0.01, "strip alpha at #{tick}"
    assert_equal ["saved", 60.0, 30.0, 255, :label], [label[:text], label[:x], label[:y], label[:r], label[:primitive_marker]]
    assert_equal ["console-logo.png", 10.0, 0.0, 40, 40, :sprite], [logo[:path], logo[:x], logo[:y], logo[:w], logo[:h], logo[:primitive_marker]]
    assert_in_delta alpha, logo[:a], 0.01
  end
  assert_equal [], reserved_at(rt, 400)
  assert_equal [], reserved_at(rt, 101), "a notification once over stays over"
end

assert 'the same text does not restart; a new one does; an open console drops it' do
  rt = fake_runtime
  Kernel.global_tick_count = 0
  rt.notify!("saved")
  Kernel.global_tick_count = 50
  rt.notify!("saved")
  assert_in_delta 255, reserved_at(rt, 50)[0][:a]
  rt.notify("loaded")
  assert_in_delta 0, reserved_at(rt, 50)[0][:a]
  assert_equal "loaded", reserved_at(rt, 60)[1][:text]
  rt.console.show
  assert_equal [], reserved_at(rt, 61)
  rt.console.hide
  assert_equal [], reserved_at(rt, 62)
end

assert 'a subdued notification shows only the logo, for 60 ticks' do
  rt = fake_runtime
  Kernel.global_tick_count = 0
  rt.notify_subdued!
  shown = reserved_at(rt, 30)
  assert_equal [:sprite], shown.map { |p| p[:primitive_marker] }
  assert_equal 1, reserved_at(rt, 59).length
  assert_equal [], reserved_at(rt, 60)
end

assert 'a production build shows only notifications marked for it' do
  rt = fake_runtime
  rt.instance_variable_set(:@production, true)
  Kernel.global_tick_count = 0
  rt.notify!("saved")
  assert_equal [], reserved_at(rt, 30)
  rt.notify_extended!(message: "shipped", env: :prod)
  assert_equal "shipped", reserved_at(rt, 30)[1][:text]
  assert_nil rt.console_button_primitive
end

assert 'a replay marks the mouse and rings each click for 0.2 seconds' do
  rt = fake_runtime
  fake_boot(rt)
  reserved = rt.args.outputs.reserved
  rt.render_replay_mouse
  assert_equal [], reserved.to_a, "nothing outside a replay"
  rt.recording.instance_variable_set(:@is_replaying, true)
  mouse = rt.args.inputs.mouse
  mouse.x = 100
  mouse.y = 200
  mouse.click = Vyr::MousePoint.new(100, 200)
  Kernel.tick_count = 10
  rt.render_replay_mouse
  assert_equal [[95, 195, 10, 10, 0], [94, 194, 12, 12, 255], [100.0, 200.0, 0.0, 0.0, 0], [100.0, 200.0, 0.0, 0.0, 255]],
               reserved.to_a.map { |p| [p[:x], p[:y], p[:w], p[:h], p[:r]] }
  assert_equal [:border, :border, :border, :border], reserved.to_a.map { |p| p[:primitive_marker] }
  mouse.click = nil
  reserved.clear
  Kernel.tick_count = 16
  rt.render_replay_mouse
  ring = reserved.to_a[2]
  assert_equal [90.0, 190.0, 20.0, 20.0, 127.5], [ring[:x], ring[:y], ring[:w], ring[:h], ring[:a]]
  reserved.clear
  Kernel.tick_count = 22
  rt.render_replay_mouse
  assert_equal 2, reserved.to_a.length
end

assert 'the console button is made once, top right, and a click inside it opens the console' do
  rt = fake_runtime
  fake_boot(rt)
  button = rt.console_button_primitive
  assert_equal [1225, 670, 50, 50, "console-logo.png", 80, :sprite],
               [button[:x], button[:y], button[:w], button[:h], button[:path], button[:a], button[:primitive_marker]]
  mouse = rt.args.inputs.mouse
  mouse.click = Vyr::MousePoint.new(10, 10)
  assert_true rt.console_button_primitive.equal?(button)
  assert_false rt.console.visible?
  mouse.click = Vyr::MousePoint.new(1250, 700)
  rt.console_button_primitive
  assert_nil mouse.click
  assert_true rt.console.visible?
  assert_nil rt.console_button_primitive
end

assert 'the console greeting is logged once, and never in a no-tick run' do
  rt = fake_runtime
  $fake_log.clear
  2.times { rt.print_console_activation_help }
  assert_equal 1, log_texts.count { |t| t.start_with?("* INFO: Hello World!\nThis is the Tessaroven Console.\nType \"docs\"") }
  Vyr::Log.reset
  $fake_log.clear
  rt.instance_variable_set(:@no_tick, true)
  rt.print_console_activation_help
  assert_equal [], log_texts
end
