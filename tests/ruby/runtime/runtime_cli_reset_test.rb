# The runtime's command-line options and its reset, seed and scheduled callbacks.
eval(File.read(File.join(File.dirname(__FILE__), "../runtime_fakes.rb")))

assert 'the command line splits into options at " --"' do
  rt = fake_runtime("C:/games/tessaroven.exe mygame --eval x.rb --no-tick")
  assert_equal({ tessaroven: "mygame", eval: "x.rb", "no-tick": nil }, rt.cli_arguments)
  [["/opt/tessaroven", { tessaroven: "mygame" }],
   ["/opt/tessaroven ./ --speed 2", { tessaroven: "", speed: "2" }],
   ["/opt/tessaroven g --title  a   b --title c", { tessaroven: "g", title: "c" }],
   ["/opt/tessaroven g --title  a   b", { tessaroven: "g", title: "a b" }]].each do |text, expected|
    assert_equal expected, Vyr::Runtime.parse_cli_text(text, false), text
  end
end

assert 'single options read from other command-line texts, dashes as underscores' do
  text = "/opt/tessaroven mygame --window-scale 2 --window_position_x 30"
  assert_equal "2", Vyr::Runtime.parse_cli_argument(text, :window_scale)
  assert_equal 2.0, Vyr::Runtime.argv_window_scale(text)
  assert_equal 1.0, Vyr::Runtime.argv_window_scale("/opt/tessaroven mygame")
  assert_equal [30, -1], [Vyr::Runtime.argv_window_position_x(text), Vyr::Runtime.argv_window_position_y(text)]
  assert_equal 7, Vyr::Runtime.parse_cli_argument_i(text, :missing, 7)
end

assert 'an --eval --no-tick run loads its file in the first steps and quits once it completed' do
  rt = fake_runtime("/opt/tessaroven mygame --eval x.rb --no-tick", { "app/main.rb" => "#", "x.rb" => "puts 1" })
  ms = fake_boot(rt)
  assert_include log_texts, "--eval switch found. Executing code inside of x.rb before first tick executes."
  assert_include log_texts, "--no-tick switch found. Exiting."
  assert_true rt.reload_history["x.rb"] != nil
  fake_engine_tick(rt, ms)
  fake_engine_tick(rt, ms + 16)
  assert_true rt.quit_requested?
  assert_equal 0, $game_ticks
end

assert 'a missing --eval or --test file is logged; a run that only evaluates or tests quits with status 1' do
  [["--eval gone.rb --no-tick", true], ["--test gone.rb", true], ["--eval gone.rb", false]].each do |opts, quits|
    rt = fake_runtime("/opt/tessaroven mygame #{opts}")
    ms = fake_boot(rt)
    4.times { |i| fake_engine_tick(rt, ms + 16 * i) }
    assert_include log_texts, "File does not exist: gone.rb"
    assert_equal quits, rt.quit_requested?, opts
    assert_equal quits ? 1 : 0, rt.exit_status, opts
    assert_nil rt.reload_history["gone.rb"]
  end
  assert_equal 0, fake_runtime("/opt/tessaroven mygame").exit_status
end

assert 'an executable path with blanks still gives the game directory' do
  exe = "/tmp/tessaroven-e2e-1/my dir/tessaroven"
  rt = VYRRuntime.new("Linux", false, 0, 1280, 720, "#{exe} /tmp/tessaroven-e2e-1/game --speed 2", exe,
                      0.0, :landscape, false)
  assert_equal({ tessaroven: "/tmp/tessaroven-e2e-1/game", speed: "2" }, rt.cli_arguments)
  assert_equal({ tessaroven: "mygame" }, Vyr::Runtime.parse_cli_text(exe, false, exe))
  assert_equal({ tessaroven: "g", eval: "x" }, Vyr::Runtime.parse_cli_text("/opt/my games/tessaroven g --eval x", false))
end

assert 'only the first of --record, --replay, --eval and --test is acted on' do
  rt = fake_runtime("/opt/tessaroven mygame --replay --record")
  fake_engine_tick(rt, 1000)
  assert_include log_texts, "--record switch found. Recording will be started with a seed value of 100 (--seed)."
  assert_false log_texts.any? { |t| t.start_with?("--replay switch found") }
  rt = fake_runtime("/opt/tessaroven mygame --replay --speed 2")
  fake_engine_tick(rt, 1000)
  assert_include log_texts, "--replay switch found. Replay will be started using file [last_replay.txt] (--replay FILENAME) with replay speed [2] (--speed SPEED)."
end

assert 'game_directory joins the game folder with a file; only an empty folder loses the slash' do
  [
    ["/opt/tessaroven", false, "app/main.rb", "mygame/app/main.rb"],
    ["/opt/tessaroven ./", false, "app/x.rb", "app/x.rb"],
    ["/opt/tessaroven ./", false, "/app/x.rb", "app/x.rb"],
    ["/opt/tessaroven /home/me/g5", false, "a.txt", "/home/me/g5/a.txt"],
    ["/opt/tessaroven /home/me/g5/", false, "a.txt", "/home/me/g5/a.txt"],
    ["/opt/tessaroven games/g5", false, "a.txt", "games/g5/a.txt"],
    ["/opt/tessaroven /home/me/g5", true, "a.txt", "a.txt"],
    ["/opt/tessaroven /home/me/g5", true, "/a.txt", "a.txt"]
  ].each do |argv, production, file, expected|
    rt = fake_runtime(argv)
    rt.instance_variable_set(:@production, production)
    assert_equal expected, rt.game_directory(file), "#{argv} production #{production}: #{file}"
  end
end

assert 'reset in the first game tick does nothing; reset_next_tick there resets at the next' do
  rt = fake_runtime
  ms = fake_boot(rt)
  seen = []
  $game_tick = ->(args) do
    seen << args.tick_count
    next unless seen.length == 1
    args.state.mark = :set
    args.vyr.reset
    args.vyr.reset_next_tick
  end
  fake_engine_tick(rt, ms)
  assert_equal :set, rt.args.state.mark
  fake_engine_tick(rt, ms + 16)
  fake_engine_tick(rt, ms + 32)
  # The reset before tick 1 restarts the count: that step runs no game tick.
  assert_equal [0, 0], seen
  assert_nil rt.args.state.mark
end

assert 'an exception right after a reset in the tick recommends reset_next_tick and shows where reset was called' do
  rt = fake_runtime
  ms = fake_boot(rt)
  $game_tick = ->(args) do
    next unless args.tick_count == 2
    args.vyr.reset
    raise "lost my player"
  end
  3.times { |i| fake_engine_tick(rt, ms + 16 * i) }
  report = $fake_root["logs/exceptions/current.txt"].to_s
  assert_include report, "# * EXCEPTION POSSIBLY CAUSED BY CALLING ~vyr.reset~: maybe use ~$vyr.reset_next_tick~ instead."
  assert_include report, "# lost my player"
  assert_include report, "# * Backtrace ~$vyr.reset~ last invocation:"
  assert_false log_texts.any? { |t| t.include?("KALLER") }, "no debugging output in the log"
end

assert 'two resets in one step reset once, and the seed stays unless one is given' do
  rt = fake_runtime
  ms = fake_boot(rt)
  first_seed = rt.seed
  assert_true first_seed.is_a?(Integer)
  $game_tick = ->(args) do
    args.state.count = (args.state.count || 0) + 1
    if args.tick_count == 3
      args.vyr.reset
      args.vyr.reset(seed: 99)
    end
  end
  4.times { |i| fake_engine_tick(rt, ms + 16 * i) }
  assert_equal first_seed, rt.seed
  assert_equal [-1, -1], [Kernel.tick_count, rt.args.tick_count]
  assert_equal rt.last_reset_global_at, Kernel.global_tick_count
  Kernel.tick_count = 5
  rt.reset(seed: 99)
  assert_equal 99, rt.seed
  assert_include log_texts, "RNG seed has been set to 99."
end

assert 'reset empties state and outputs, unpauses and calls the game reset' do
  rt = fake_runtime
  fake_boot(rt)
  $reset_called = 0
  def $top_level.reset
    $reset_called += 1
  end
  rt.args.state.x = 1
  rt.args.outputs.static_solids << { x: 1 }
  rt.pause!
  Kernel.tick_count = 10
  rt.reset
  assert_equal [nil, [], false, 1], [rt.args.state.x, rt.args.outputs.static_solids, rt.paused?, $reset_called]
  assert_equal -1, rt.args.state.tick_count
end

assert 'scheduled callbacks run just before the game tick of their tick count; a second one raises' do
  rt = fake_runtime
  ms = fake_boot(rt)
  order = []
  rt.schedule_callback(1) { order << [:callback, Kernel.tick_count] }
  $game_tick = ->(args) { order << [:tick, args.tick_count] }
  3.times { |i| fake_engine_tick(rt, ms + 16 * i) }
  assert_equal [[:tick, 0], [:callback, 1], [:tick, 1], [:tick, 2]], order
  e = assert_raise(RuntimeError) { rt.schedule_callback(1) { } }
  assert_equal "Callback has already been scheduled for tick 1. If you meant to do this, execute $vyr.scheduled_callbacks.clear first.", e.message
end

assert 'slowmo! of 0 or less means normal speed and is logged only on a change' do
  rt = fake_runtime
  rt.slowmo!(0)
  rt.slowmo!(-3)
  assert_false log_texts.any? { |t| t.include?("SlowMo") }
  rt.slowmo!(2)
  rt.slowmo!(1)
  assert_equal ["~def tick args~ SlowMo factor has been set to a factor of 2.",
                "~def tick args~ SlowMo factor has been set to normal speed."],
               log_texts.select { |t| t.include?("SlowMo") }
end

$vyr = nil
