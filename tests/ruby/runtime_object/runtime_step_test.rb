# The runtime object's starting state and its step: when a step is due, how often the game's
# tick runs, the load status before the game is ready, and the exception report that pauses
# the game.
eval(File.read(File.join(File.dirname(__FILE__), "../runtime_fakes.rb")))

assert 'a new runtime watches the game\'s main file and times its ticks, and the globals name its objects' do
  rt = fake_runtime
  assert_true rt.instance_variable_get(:@file_mtimes).key?("app/main.rb")
  assert_true rt.instance_variable_get(:@tick_time).is_a?(Integer)
  args = rt.args
  [[$vyr, rt], [$runtime, rt], [$recording, rt.recording], [$console, rt.console], [$args, args],
   [$state, args.state], [$grid, args.grid], [$tests, rt.instance_variable_get(:@tests)], [$wizards, args.wizards],
   [$fn, args.fn], [$api, rt.instance_variable_get(:@api)], [$layout, args.layout], [$cvars, args.cvars],
   [$inputs, args.inputs], [$outputs, args.outputs], [$audio, args.audio],
   [$remote_hotload_client, rt.remote_hotload_client_wrapper], [$replay, Vyr::Replay], [$geometry, Vyr::Geometry],
   [$log, Vyr::Log]].each_with_index do |(global, object), i|
    assert_true global.equal?(object), "global #{i}"
  end
end

# Each part makes its state in its own *_init: what a session of steps, input, reloads,
# a failing tick, a failed load and the game's requests use was there from the start. A
# method that makes state on first use (@x ||= ... outside a *_init) fails this.
assert 'a session adds no instance variable to those a new runtime holds' do
  rt = fake_runtime("/opt/tessaroven mygame --speed 1")
  made = rt.instance_variables
  ms = fake_boot(rt)
  step = -> { ms = fake_engine_tick(rt, ms + 16) }
  $game_tick = ->(args) do
    case args.tick_count
    when 2 then rt.slowmo!(2)
    when 4 then rt.reset_next_tick
    when 8 then raise "the tick failed"
    end
  end
  rt.schedule_callback(3) { nil }
  rt.key_down_raw(1073742049, 1)
  rt.key_down_raw(97, 1)
  rt.textinput("A")
  rt.mouse_move(10, 20)
  rt.mouse_button_pressed(1)
  rt.mouse_button_up(1)
  rt.mouse_wheel(0, 1)
  rt.left_analog_x_player_1(12000)
  rt.key_down_player_one(15)
  rt.finger_down(1, 100, 100)
  rt.current_fps(59, 60)
  step.call
  rt.key_up_raw(97, 1)
  rt.key_up_raw(1073742049, 0)
  rt.finger_up(1)
  rt.notify!("hello")
  rt.console_button_primitive
  rt.queue_music("music.ogg", true)
  [:set_mouse_grab, :toggle_fullscreen, :toggle_cursor].each { |m| rt.ffi_draw.define_singleton_method(m) { |*_| nil } }
  rt.set_mouse_grab(true)
  rt.set_window_fullscreen(true)
  rt.hide_cursor
  rt.with_log_color(1) { rt.log_info("coloured") }
  rt.framerate_diagnostics
  rt.grep_source("tick")
  rt.exit_status
  12.times { step.call }
  rt.unpause!
  $fake_files["app/other.rb"] = "# other"
  rt.require("app/other.rb")
  # A save of a file over the size of a source file that is backed up.
  $fake_files["app/big.rb"] = "#" * (1024 * 1024 + 1)
  rt.reload_if_needed("app/big.rb", true)
  step.call
  $fake_files["app/main.rb"] = "def tick(args"
  rt.reload_if_needed("app/main.rb", true)
  rt.file_load_failed("app/other.rb", "boom")
  3.times { step.call }
  assert_true rt.paused?, "the failures were reported"
  assert_equal [], rt.instance_variables - made
end

assert 'each part makes its state once, at creation: a later call of its *_init fails as a private call does' do
  rt = fake_runtime
  inits = Vyr::Runtime.instance_methods.select { |m| m.to_s.end_with?("_init") }
  assert_include inits, :api_init
  assert_include inits, :hotload_init
  inits.each do |name|
    e = assert_raise(NoMethodError) { rt.send(name) }
    assert_equal name, e.name, name.to_s
    assert_false rt.respond_to?(name), name.to_s
  end
  assert_equal [], rt.autocomplete_methods.select { |m| m.to_s.end_with?("_init") }
  assert_true fake_runtime.args.is_a?(Vyr::Args), "a second runtime is made as the first was"
end

# Only what the start ran is closed: another method whose name ends in _init, a game's top-level
# one (a method of every object) or one added to the runtime, is still there to call.
assert 'the start closes the *_init methods it ran and no other' do
  begin
    Object.send(:define_method, :level_init) { :level }
    Vyr::Runtime.send(:define_method, :cache_init) { :cache }
    rt = fake_runtime
    assert_equal :level, rt.level_init
    assert_equal :cache, rt.cache_init
    assert_true rt.respond_to?(:cache_init)
    [:launch_init, :api_init, :globals_init].each do |name|
      assert_raise(NoMethodError, name.to_s) { rt.send(name) }
    end
  ensure
    Vyr::Runtime.send(:remove_method, :cache_init)
    Object.send(:remove_method, :level_init)
  end
end

assert 'steps need 15 ms of the engine clock; the first call only records the time' do
  rt = fake_runtime
  ms = fake_boot(rt)
  before = $game_ticks
  [[ms, 1], [ms + 5, 0], [ms + 14, 0], [ms + 16, 1], [ms + 32, 1], [ms + 37, 0]].each do |t, runs|
    count = $game_ticks
    fake_engine_tick(rt, t)
    assert_equal runs, $game_ticks - count, "engine tick at #{t}"
  end
  assert_equal 3, $game_ticks - before
end

assert '--speed runs that many steps per engine tick; 0 and non-numbers count as 1, negatives by size' do
  [["3", 3], ["-4", 4], ["0", 1], ["fast", 1]].each do |speed, steps|
    rt = fake_runtime("/opt/tessaroven mygame --speed #{speed}")
    ms = fake_boot(rt)
    count = $game_ticks
    fake_engine_tick(rt, ms)
    assert_equal steps, $game_ticks - count, "--speed #{speed}"
    assert_equal Kernel.tick_count, rt.args.state.tick_count
  end
end

assert 'before the game is loaded the tick counters stay at -1 and no game tick runs' do
  rt = fake_runtime
  assert_equal :tessaroven_started, rt.load_status
  fake_engine_tick(rt, 1000)
  assert_equal :main_rb_first_time_load, rt.load_status
  fake_engine_tick(rt, 1016)
  assert_equal [-1, -1, 0], [Kernel.tick_count, Kernel.global_tick_count, $game_ticks]
  assert_equal :ready, rt.load_status
  seen = []
  $game_tick = ->(args) { seen << [args.tick_count, Kernel.tick_count, Kernel.global_tick_count] }
  fake_engine_tick(rt, 1032)
  fake_engine_tick(rt, 1048)
  assert_equal [[0, 0, 0], [1, 1, 1]], seen
  assert_include log_texts, "* INFO: ~Vyr::Runtime#load_status~ set to ~:ready~."
end

assert 'a game without app/main.rb never becomes ready' do
  rt = fake_runtime("/opt/tessaroven mygame", {})
  fake_boot(rt)
  fake_engine_tick(rt, 2000)
  assert_equal :main_rb_first_time_load, rt.load_status
  assert_equal 0, $game_ticks
end

assert 'an exception in tick writes both reports, opens the console with a reset command and pauses' do
  rt = fake_runtime
  ms = fake_boot(rt)
  $game_tick = ->(args) { args.state.score = 42; raise "boom" if args.tick_count == 2 }
  ms = fake_engine_tick(rt, ms) + 16
  ms = fake_engine_tick(rt, ms) + 16
  fake_engine_tick(rt, ms)
  assert_true rt.paused?
  current = $fake_root["logs/exceptions/current.txt"]
  assert_equal current, $fake_root["logs/exceptions/game_state_2.txt"]
  # The report heads the file as comments, then comes the state.
  assert_true current.start_with?("# * EXCEPTION: boom\n"), current[0, 40]
  assert_include current, "\n\nGame State:\n{:state=>"
  assert_include current, ":score=>42"
  assert_include log_texts, "Game state and exception will be written to logs/exceptions/game_state_2.txt and logs/exceptions/current.txt."
  assert_true log_texts.any? { |t| t.start_with?("* EXCEPTION: boom") }
  assert_true rt.console.visible?
  assert_equal :exception, rt.console.show_reason
  assert_equal "$vyr.reset seed: #{rt.seed}", rt.console.prompt.current_input_str
  assert_equal rt.seed.class, Integer

  # Later steps keep running the runtime's own work but not the game's tick.
  ticks = $game_ticks
  global = Kernel.global_tick_count
  fake_engine_tick(rt, ms + 16)
  fake_engine_tick(rt, ms + 32)
  assert_equal ticks, $game_ticks
  assert_equal global + 2, Kernel.global_tick_count

  rt.unpause!
  fake_engine_tick(rt, ms + 48)
  assert_equal ticks + 1, $game_ticks
end

assert 'a report naming its documentation puts that command into the prompt instead' do
  rt = fake_runtime
  ms = fake_boot(rt)
  $game_tick = ->(args) { raise "* ERROR - :foo missing\n** docs: $vyr.docs_foo  \n** more" }
  fake_engine_tick(rt, ms)
  assert_equal "$vyr.docs_foo", rt.console.prompt.current_input_str
  assert_include rt.console.command_history, "$vyr.reset seed: #{rt.seed}"
end

assert 'a failing export is logged and the step still pauses' do
  rt = fake_runtime
  ms = fake_boot(rt)
  def (rt.ffi_file).write_root(path, data)
    raise IOError, "disk full" if path.start_with?("logs/exceptions/")
    true
  end
  $game_tick = ->(args) { raise "boom" }
  fake_engine_tick(rt, ms)
  assert_true rt.paused?
  assert_true log_texts.any? { |t| t.start_with?("* ERROR:\nExporting the game state failed:\n\nExport exception: disk full.") }
end

assert 'slowmo!(2) in every tick runs the game on every third step; normal speed returns when it stops' do
  rt = fake_runtime
  ms = fake_boot(rt)
  $game_tick = ->(args) { args.vyr.slowmo!(2) if args.state.slow }
  rt.args.state.slow = true
  steps = []
  9.times do |i|
    count = $game_ticks
    fake_engine_tick(rt, ms + 16 * i)
    steps << $game_ticks - count
  end
  assert_equal [1, 0, 0, 1, 0, 0, 1, 0, 0], steps
  assert_include log_texts, "~def tick args~ SlowMo factor has been set to a factor of 2."
  rt.args.state.slow = false
  ms += 16 * 9
  steps = []
  5.times do |i|
    count = $game_ticks
    fake_engine_tick(rt, ms + 16 * i)
    steps << $game_ticks - count
  end
  assert_equal [1, 1, 1, 1, 1], steps
end

assert 'input given during slow-motion steps is kept for the next game tick' do
  rt = fake_runtime
  ms = fake_boot(rt)
  clicks = []
  $game_tick = ->(args) { clicks << args.inputs.mouse.click; args.vyr.slowmo!(3) }
  fake_engine_tick(rt, ms)
  rt.mouse_button_pressed(1)
  fake_engine_tick(rt, ms + 16)
  fake_engine_tick(rt, ms + 32)
  fake_engine_tick(rt, ms + 48)
  fake_engine_tick(rt, ms + 64)
  assert_equal 2, clicks.length
  assert_nil clicks[0]
  assert_true clicks[1].is_a?(Vyr::MousePoint)
end

assert 'request_quit logs the global tick and quit_requested? answers it' do
  rt = fake_runtime
  ms = fake_boot(rt)
  assert_false rt.quit_requested?
  $game_tick = ->(args) { args.vyr.request_quit if args.tick_count == 1 }
  fake_engine_tick(rt, ms)
  fake_engine_tick(rt, ms + 16)
  assert_true rt.quit_requested?
  assert_include log_texts, "* INFO: Quit requested (1)."
  assert_equal ["Engine", 2, "* INFO: Quit requested (1)."], $fake_log.find { |e| e[2].include?("Quit requested") }
end

assert 'quit! saves the console history and rejects pending development-server requests' do
  rt = fake_runtime
  fake_boot(rt)
  rt.console.set_command("puts 1")
  rt.new_http_request("127.0.0.1", "GET", "/x", {}, "", :req)
  rt.quit!
  assert_equal "puts 1\n", $fake_root["logs/console_history.txt"]
  assert_equal [[:req, 400, "This request was rejected, sorry.\n", ["Content-Type: text/plain; charset=utf-8"]]],
               $fake_responses
  assert_equal [], rt.pending_http_requests
end

assert 'a request nobody answers is rejected after 1,800 game ticks' do
  rt = fake_runtime
  ms = fake_boot(rt)
  # No route answers it either.
  rt.instance_variable_get(:@api).define_singleton_method(:tick) { |_args| nil }
  fake_engine_tick(rt, ms)
  rt.new_http_request("127.0.0.1", "GET", "/x", {}, "", :req)
  Kernel.tick_count = 1799
  fake_engine_tick(rt, ms + 16)
  assert_equal 1, $fake_responses.length
  assert_equal 400, $fake_responses[0][1]
end

assert 'temp_state is emptied after every step while state persists' do
  rt = fake_runtime
  ms = fake_boot(rt)
  seen = []
  $game_tick = ->(args) do
    seen << [args.temp_state.hits, args.state.total]
    args.temp_state.hits ||= 0
    args.temp_state.hits += 1
    args.state.total ||= 0
    args.state.total += 1
  end
  3.times { |i| fake_engine_tick(rt, ms + 16 * i) }
  assert_equal [[nil, nil], [nil, 1], [nil, 2]], seen
end

assert 'a main file with a syntax error at its first load is queued; the engine\'s report pauses the game before any tick' do
  rt = fake_runtime
  mrb = Object.new
  def mrb.parse(text)
    text.include?("def (") ? "line 1:5: syntax error" : "Syntax OK"
  end
  rt.instance_variable_set(:@ffi_mrb, mrb)
  $fake_files["app/main.rb"] = "def ("
  fake_engine_tick(rt, 1000)
  list = rt.get_ruby_reload_list
  assert_equal ["app/main.rb"], list
  list.shift
  rt.file_load_failed("app/main.rb", "line 1:5: syntax error\n")
  rt.reload_complete
  3.times { |i| fake_engine_tick(rt, 1016 + 16 * i) }
  assert_true rt.paused?
  assert_equal 0, $game_ticks
  assert_include $fake_root["logs/exceptions/current.txt"], "# ** Failed to reload app/main.rb.\n# line 1:5: syntax error\n"
end

$vyr = nil
