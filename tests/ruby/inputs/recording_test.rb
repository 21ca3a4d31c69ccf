# Recording input and replaying it: the replay file, the replayed calls, the refusals and
# the files a replay refuses to read.
eval(File.read(File.join(File.dirname(__FILE__), "../runtime_fakes.rb")))

# Boots a runtime and logs, for each game tick, the tick count and the input the game saw.
def recording_runtime(argv = "/opt/tessaroven mygame", files = { "app/main.rb" => "# game" })
  rt = fake_runtime(argv, files)
  ms = fake_boot(rt)
  $seen = []
  $game_tick = ->(args) do
    t = args.tick_count
    k = args.inputs.keyboard
    m = args.inputs.mouse
    $seen << "#{t} rand #{rand(1_000_000)}" if t == 0
    $seen << "#{t} down #{k.key_down.truthy_keys.inspect}" unless k.key_down.truthy_keys.empty?
    $seen << "#{t} up #{k.key_up.truthy_keys.inspect}" unless k.key_up.truthy_keys.empty?
    $seen << "#{t} move #{m.x},#{m.y}" if m.moved
    $seen << "#{t} click #{m.button_bits}" if m.click
    $seen << "#{t} wheel #{m.wheel[:x]},#{m.wheel[:y]},#{m.wheel[:inverted]}" if m.wheel
    $seen << "#{t} pad #{args.inputs.controller_one.key_down.truthy_keys.inspect}" unless args.inputs.controller_one.key_down.truthy_keys.empty?
  end
  [rt, ms]
end

# The engine's side of one recorded session: events between steps, then a stop.
def play_session(rt, ms, pause_steps: 0)
  events = {
    2 => -> { rt.key_down_raw(97, 0) },
    3 => -> { rt.key_up_raw(97, 0); rt.mouse_move(100, 700) },
    5 => -> { rt.mouse_button_pressed(1); rt.mouse_wheel(0, -2) },
    6 => -> { rt.mouse_button_up(1); rt.mouse_wheel(1, 0) },
    7 => -> { rt.key_down_player_one(15) }
  }
  10.times do |step|
    events[step].call if events[step]
    # A pause in the middle must not move later events to other steps.
    if step == 4 && pause_steps > 0
      rt.pause!
      pause_steps.times { ms = fake_engine_tick(rt, ms + 16) }
      rt.unpause!
    end
    ms = fake_engine_tick(rt, ms + 16)
  end
  ms
end

def replay_lines(text)
  text.split("\n")
end

assert 'a recording writes the version, stopped_at, seed, recorded_at and one entry per event' do
  rt, ms = recording_runtime
  year = Time.now.year
  $recording.start 100
  assert_true $recording.is_recording?
  ms = play_session(rt, ms)
  recorded = $seen.dup
  $recording.stop "rec.txt"
  assert_false $recording.is_recording?
  lines = replay_lines($fake_files["rec.txt"])
  assert_equal ["replay_version 2.0", "stopped_at 10", "seed 100"], lines[0..2]
  # A year may end while it records.
  assert_true [year, Time.now.year].any? { |y| lines[3].start_with?("recorded_at #{y}-") }, lines[3]
  assert_equal ["[:key_down_raw, 97, 0, 2, 1, 2]", "[:key_up_raw, 97, 0, 2, 2, 3]",
                "[:mouse_move, 100, 700, 2, 3, 3]", "[:mouse_button_pressed, 1, 0, 1, 4, 5]",
                "[:mouse_wheel, 0, -2, 2, 5, 5]", "[:mouse_button_up, 1, 0, 1, 6, 6]",
                "[:mouse_wheel, 1, 0, 2, 7, 6]", "[:key_down_player_one, 15, 0, 1, 8, 7]"], lines[4..-1]
  assert_equal $fake_files["rec.txt"], $fake_files["last_replay.txt"]
  assert_include $console.command_history, "$replay.start 'rec.txt'"
  assert_include log_texts, "* INFO: You can run the replay later on startup using: ./tessaroven mygame --replay rec.txt"
  assert_include recorded, "2 down [:a, :char, :raw_key]"
end

assert 'a replay shows the game what the recording did, with the same seed, and ends at stopped_at' do
  rt, ms = recording_runtime
  $recording.start 100
  ms = play_session(rt, ms)
  recorded = $seen.dup
  $recording.stop "rec.txt"
  # Live input during the replay is ignored.
  $seen = []
  assert_nil $replay.start("rec.txt")
  assert_true $recording.is_replaying?
  15.times do |i|
    rt.key_down_raw(98, 0) if i == 3
    ms = fake_engine_tick(rt, ms + 16)
    break unless $recording.is_replaying?
  end
  assert_false $recording.is_replaying?
  assert_nil $replay_data
  # The step that ends the replay resets the game, whose tick 0 then runs again.
  assert_equal recorded, $seen[0..-2]
  assert_true $seen.last.start_with?("0 rand ")
  assert_include log_texts, "* INFO: Replay ends in 0 second(s)."
  assert_include log_texts, "* INFO: Replay completed [rec.txt]. To rerun, bring up the Console and press enter."
  assert_include $console.command_history, "$replay.start 'rec.txt'"
end

assert 'a replay says how long it runs as it starts, then counts down only its last ten seconds' do
  rt, ms = recording_runtime
  stopped_at = 60 * 60 * 60 # an hour of steps
  $fake_files["long.txt"] = "replay_version 2.0\nstopped_at #{stopped_at}\nseed 3\nrecorded_at x\n"
  $replay.start "long.txt"
  # The steps of each whole second that matters, skipped to: the first two, the last eleven, the end.
  [0, 60, *(11.downto(1).map { |left| stopped_at - 60 * left }), stopped_at].each do |step|
    $recording.instance_variable_set(:@tick_count, step)
    ms = fake_engine_tick(rt, ms + 16)
  end
  assert_false $recording.is_replaying?
  counted = log_texts.select { |t| t.start_with?("* INFO: Replay ends in ") }.map { |t| t.split(" ")[5].to_i }
  assert_equal [3600, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1], counted
end

assert 'a replay that completes or is stopped with the console key gives the game back its own seed and numbers' do
  [[:completed, ->(rt) { nil }], [:stopped, ->(rt) { rt.key_down_raw(96, 0) }]].each do |name, stop|
    rt, ms = recording_runtime
    ms = fake_engine_tick(rt, ms + 16)
    own = $seen.dup
    seed = rt.seed
    $fake_files["r.txt"] = "replay_version 2.0\nstopped_at 3\nseed 3\nrecorded_at x\n"
    $seen = []
    $replay.start "r.txt"
    ms = fake_engine_tick(rt, ms + 16)
    replayed = $seen.dup
    stop.call(rt)
    4.times { ms = fake_engine_tick(rt, ms + 16) }
    assert_false $recording.is_replaying?, name.to_s
    assert_true own[0] != replayed[0], "#{name}: the seeds differ"
    assert_equal seed, rt.seed, name.to_s
    # The game's generator goes on from its first number, drawn before the replay.
    game = Random.new(seed)
    assert_equal own[0], "0 rand #{game.rand(1_000_000)}", name.to_s
    assert_equal "0 rand #{game.rand(1_000_000)}", $seen.last, name.to_s
  end
end

# The game's own seed and the recording's are the same, so only the generator's state tells the
# game's numbers from the recorded ones.
assert 'after a recording and its replay with the game\'s own seed, rand goes on with the game\'s numbers' do
  rt, ms = recording_runtime
  Kernel.tick_count = 1
  rt.reset(seed: 100)
  $draws = []
  $game_tick = ->(args) { $draws << rand(1_000_000) }
  game = Random.new(100)
  recorded = Random.new(100)
  steps = ->(n) do
    $draws = []
    n.times { ms = fake_engine_tick(rt, ms + 16) }
    $draws
  end
  assert_equal Array.new(3) { game.rand(1_000_000) }, steps.call(3), "the game's own numbers"
  $recording.start 100
  first = Array.new(4) { recorded.rand(1_000_000) }
  assert_equal first, steps.call(4), "the recording's numbers"
  $recording.stop "rec.txt"
  assert_equal 100, rt.seed
  assert_equal Array.new(2) { game.rand(1_000_000) }, steps.call(2), "after the recording"
  $replay.start "rec.txt"
  replayed = steps.call(4)
  assert_equal first, replayed, "the replay draws what the recording drew"
  # The step that ends the replay resets the game and runs its tick 0.
  after = steps.call(3)
  assert_false $recording.is_replaying?
  assert_equal Array.new(3) { game.rand(1_000_000) }, after, "after the replay"
  assert_equal 100, rt.seed
end

assert 'replayed values arrive as Floats with :replay in the sender position' do
  rt, ms = recording_runtime
  $fake_files["r.txt"] = "replay_version 2.0\nstopped_at 5\nseed 3\nrecorded_at x\n" \
                         "[:mouse_wheel, 0, 1, 2, 2, 0]\n[:key_down_raw, 97, 0, 2, 1, 0]\n"
  calls = []
  rt.define_singleton_method(:mouse_wheel) { |*a| calls << [:mouse_wheel, *a] }
  rt.define_singleton_method(:key_down_raw) { |*a| calls << [:key_down_raw, *a] }
  $replay.start "r.txt"
  fake_engine_tick(rt, ms + 16)
  assert_equal [[:key_down_raw, 97.0, 0.0, :replay], [:mouse_wheel, 0.0, 1.0, false, :replay]], calls
end

assert 'steps in which the game does not tick are not counted' do
  rt, ms = recording_runtime
  $recording.start 7
  ms = play_session(rt, ms, pause_steps: 3)
  recorded = $seen.dup
  $recording.stop "rec.txt"
  assert_equal "stopped_at 10", replay_lines($fake_files["rec.txt"])[1]
  $seen = []
  $replay.start "rec.txt"
  20.times { ms = fake_engine_tick(rt, ms + 16) }
  assert_equal recorded, $seen[0..recorded.length - 1]
end

# Key and button bookkeeping that spans steps: a tap within one step, a key pressed again
# after its tap, a key that owns shift since Shift went down during its hold, Shift let go
# first, and a button tapped within one step while another is held.
assert 'taps, names owned by held keys and button taps replay as the game saw them live' do
  rt, ms = recording_runtime
  $game_tick = ->(args) do
    k = args.inputs.keyboard
    m = args.inputs.mouse
    sets = [k.key_down, k.key_held, k.key_up].map { |set| (set.truthy_keys - [:char, :raw_key]).sort }
    $seen << [args.tick_count, sets, m.button_bits, !!m.click, !!m.up]
  end
  lshift = 1073742049
  steps = [
    -> { rt.key_down_raw(97, 0); rt.key_up_raw(97, 0) },
    -> { rt.key_down_raw(97, 0); rt.key_up_raw(97, 0); rt.key_down_raw(97, 0) },
    -> { rt.key_up_raw(97, 0); rt.key_down_raw(49, 0) },
    -> { rt.key_down_raw(lshift, 1) },
    -> { rt.key_down_raw(49, 1) },
    -> { rt.key_up_raw(lshift, 0); rt.mouse_button_pressed(3) },
    -> { rt.mouse_button_pressed(1); rt.mouse_button_up(1); rt.key_up_raw(49, 0) },
    -> { rt.mouse_button_up(3) },
    -> {}
  ]
  $recording.start 100
  steps.each do |events|
    events.call
    ms = fake_engine_tick(rt, ms + 16)
  end
  recorded = $seen.dup
  $recording.stop "alike.txt"
  assert_equal [[0, [[:a], [], []], 0, false, false], [1, [[:a], [], [:a]], 0, false, false],
                [2, [[:one], [], [:a]], 0, false, false]], recorded[0, 3]
  assert_equal [[5, [[], [:exclamation_point, :one], [:shift, :shift_left]], 4, true, false],
                [6, [[], [], [:exclamation_point, :one]], 5, true, false], [7, [[], [], []], 0, false, true]], recorded[5, 3]
  $seen = []
  $replay.start "alike.txt"
  (steps.length + 1).times { ms = fake_engine_tick(rt, ms + 16) }
  assert_equal recorded, $seen[0, recorded.length]
end

assert 'recording and replay refuse what they cannot do, say why and suggest a command' do
  rt, ms = recording_runtime
  $fake_files["ok.txt"] = "replay_version 2.0\nstopped_at 600\nseed 1\nrecorded_at x\n"
  [
    [-> { $recording.start }, "* ERROR:\nTo start recording, you must provide an integer value to\nseed random number generation.\n", "$recording.start SEED_NUMBER"],
    [-> { $recording.start "12" }, "* ERROR:\nTo start recording, you must provide an integer value to\nseed random number generation.\n", "$recording.start SEED_NUMBER"],
    [-> { $recording.stop "x.txt" }, "* INFO: You are not currently recording. Use start_recording(seed_number) to start recording.", "$recording.start"],
    [-> { $recording.cancel }, "* ERROR:\nNo recording is currently running, so there is nothing to cancel.\n", nil],
    [-> { $replay.stop }, "* ERROR:\nNo replay is currently running. Call $replay.start FILE_NAME to start a replay.\n", "$replay.start 'replay.txt'"],
    [-> { $replay.start }, "* ERROR:\nPlease provide a file name to $recording.start.\n", "$replay.start 'replay.txt'"],
    [-> { $recording.start 5; $recording.start 5 }, "* ERROR:\nYou are already recording, first cancel (or stop) the current recording.\n", "$recording.cancel"],
    [-> { $recording.start 5; $recording.stop }, "* ERROR:\nTo please specify a file name when calling:\n$recording.stop FILE_NAME\n\nIf you do NOT want to save the recording, call:\n$recording.cancel\n", "$recording.stop 'replay.txt'"],
    [-> { $recording.start 5; $replay.start "ok.txt" }, "* ERROR:\nYou are currently recording, first cancel (or stop) the current recording.\n", "$recording.cancel"],
    [-> { $replay.start "ok.txt"; $recording.start 5 }, "* ERROR:\nYou are currently replaying a recording, first stop the replay.\n", nil],
  ].each do |call, text, command|
    $fake_log.clear
    $console.command_history.clear
    call.call
    assert_equal text, log_texts.last
    assert_equal command, $console.command_history.first if command
    $recording.cancel if $recording.is_recording?
    $replay.stop if $recording.is_replaying?
  end
  # A refused replay leaves the recording running; a cancel writes nothing.
  $recording.start 5
  $replay.start "ok.txt"
  assert_true $recording.is_recording?
  assert_false $recording.is_replaying?
  $recording.cancel
  assert_false $recording.is_recording?
  assert_nil $fake_files["last_replay.txt"]
end

assert 'a replay file that is missing, of another version or not understood changes nothing' do
  rt, ms = recording_runtime
  assert_false $replay.start("gone.txt")
  assert_equal "* ERROR:\nThe replay file gone.txt could not be read.\n", log_texts.last
  head = "replay_version 2.0\nstopped_at 60\nseed 1\nrecorded_at x\n"
  [["[:request_quit, 0, 0, 0, 1, 1]", true], ["[:key_down_raw, 97, abc, 2, 1, 1]", true],
   ["[:key_down_raw, 97, 0, 1, 1, 1]", true], ["[:mouse_move, 1, 2, 2, 1]", true],
   ["[:mouse_move, 1e, 2, 2, 1, 1]", true], ["foo bar", true],
   ["replay_version 1.0\nstopped_at 60\nseed 1\n", false]].each do |line, corrupt|
    $fake_files["bad.txt"] = corrupt ? "#{head}[:key_up_raw, 97, 0, 2, 1, 1]\n#{line}\n" : line
    e = assert_raise(RuntimeError) { $replay.start "bad.txt" }
    expected = if corrupt
                 "Replay data seems corrupt. I don't know how to parse #{line}."
               else
                 "The replay file bad.txt is not compatible with this version of Tessaroven. Please recreate the replay (sorry)."
               end
    assert_equal expected, e.message
    assert_false $recording.is_replaying?
    assert_nil $replay_data
  end
  # Negative, fractional and exponent values are numbers.
  $fake_files["ok.txt"] = "#{head}\n[:mouse_wheel, -1.5, 2.0e+2, 2, 1, 0]\n"
  $replay.start "ok.txt"
  assert_equal({ id: 1, name: :mouse_wheel, value_1: -1.5, value_2: 200.0, value_count: 2, tick: 0 },
               $replay_data[:input_history][0][0])
end

assert 'touch events are not recorded, and finger lines in a file are skipped with one warning' do
  rt, ms = recording_runtime
  $recording.start 1
  rt.finger_down(0, 100, 100)
  rt.finger_up(0)
  fake_engine_tick(rt, ms + 16)
  $recording.stop "t.txt"
  assert_equal 4, replay_lines($fake_files["t.txt"]).length
  $fake_files["t.txt"] += "[:finger_down, 0, 100, 100, 1, 0]\n[:finger_up, 0, 0, 0, 2, 0]\n"
  $fake_log.clear
  $replay.start "t.txt"
  assert_true $recording.is_replaying?
  warnings = log_texts.select { |t| t.include?("touch events") }
  assert_equal ["* WARNING:\nThe replay file t.txt holds touch events, which are not replayed.\n"], warnings
end

assert 'input from before the start of a recording or replay does not reach the game' do
  ['--record', '--replay r.txt'].each do |option|
    rt = fake_runtime("/opt/tessaroven mygame #{option}",
                      { "app/main.rb" => "#", "r.txt" => "replay_version 2.0\nstopped_at 60\nseed 1\n" })
    seen = []
    $game_tick = ->(args) { seen << [args.tick_count, !!args.inputs.mouse.moved, !!args.inputs.keyboard.key_down.a] }
    rt.mouse_move(640, 360)
    rt.key_down_raw(97, 0)
    fake_engine_tick(rt, 1000)
    # The file loads in an engine tick too early for a step, so no step clears the input.
    fake_engine_tick(rt, 1005)
    fake_engine_tick(rt, 1021)
    assert_equal [[0, false, false]], seen, option
  end
end

REPLAY_HEAD = "replay_version 2.0\nstopped_at 60\nseed 1\nrecorded_at x\n".freeze

assert 'values a method cannot take, and numbers too large or not finite, are corrupt lines' do
  rt, ms = recording_runtime
  $replay_data = nil
  lines = [
    "[:mouse_move, 1e999, 0, 2, 1, 1]", "[:mouse_move, 1.0e+300, 0, 2, 1, 1]",
    "[:mouse_wheel, 0, -1e999, 2, 1, 1]", "[:key_down_raw, 99999999999999999999999, 0, 2, 1, 1]",
    "[:key_down_raw, 97, 0, 2, 1, 99999999999999999999999]", "[:key_down_raw, 97, 0, 2, 99999999999999999999999, 1]",
    "[:key_down_raw, -1, 0, 2, 1, 1]", "[:key_down_raw, 97.5, 0, 2, 1, 1]", "[:key_up_raw, 97, 1.0e+30, 2, 1, 1]",
    "[:key_down_player_one, 5, 0, 1, 1, 1]", "[:key_up_player_two, 15.5, 0, 1, 1, 1]",
    "[:mouse_button_pressed, 100, 0, 1, 1, 1]", "[:mouse_button_up, 0, 0, 1, 1, 1]",
    "[:left_analog_x_player_1, 1.0e+300, 0, 1, 1, 1]", "seed 99999999999999999999999", "seed 1.5",
    "stopped_at 1e999", "stopped_at -5"
  ]
  lines.each do |line|
    $fake_files["bad.txt"] = "#{REPLAY_HEAD}[:key_up_raw, 97, 0, 2, 1, 1]\n#{line}\n"
    e = assert_raise(RuntimeError) { $replay.start "bad.txt" }
    assert_equal "Replay data seems corrupt. I don't know how to parse #{line}.", e.message
    assert_false $recording.is_replaying?
    assert_nil $replay_data
  end
  # The edges of each range replay without raising.
  $fake_files["edge.txt"] = "#{REPLAY_HEAD}[:key_down_raw, 1073742049, 4095, 2, 1, 1]\n" \
                            "[:mouse_button_pressed, 5, 0, 1, 2, 1]\n[:mouse_move, -2147483648, 2147483648, 2, 3, 1]\n" \
                            "[:key_down_player_one, 29, 0, 1, 4, 1]\n[:left_analog_x_player_1, -32768, 0, 1, 5, 1]\n"
  assert_nil $replay.start("edge.txt")
  5.times { ms = fake_engine_tick(rt, ms + 16) }
  assert_true $recording.is_replaying?
  assert_false rt.paused?
end

assert 'a replay file over 4 MiB is refused unread, and a large one is read a slice per step' do
  rt, ms = recording_runtime
  $fake_files["huge.txt"] = REPLAY_HEAD + ("x" * Vyr::Recording::REPLAY_MAX_BYTES)
  assert_false $replay.start("huge.txt")
  assert_true log_texts.last.include?("a replay may hold at most #{Vyr::Recording::REPLAY_MAX_BYTES}")
  $fake_files.delete("huge.txt")

  entries = (0...80_000).map { |i| "[:mouse_move, #{i % 1280}, #{i % 720}, 2, #{i + 1}, #{i / 40}]" }
  $fake_files["long.txt"] = "replay_version 2.0\nstopped_at 3001\nseed 1\nrecorded_at x\n" + entries.join("\n") + "\n"
  size = $fake_files["long.txt"].bytesize
  # What a step costs grows with the bytes it reads, whatever the machine's load: count those.
  read = lambda { (loading = $recording.instance_variable_get(:@replay_loading)) ? loading[:pos] : size }
  assert_nil $replay.start("long.txt")
  most_bytes = read.call
  assert_false $recording.is_replaying?, "read over the next steps"
  steps = 0
  until $recording.is_replaying? || steps > 1000
    before = read.call
    ms = fake_engine_tick(rt, ms + 16)
    most_bytes = read.call - before if read.call - before > most_bytes
    steps += 1
  end
  slices = (size + Vyr::Recording::REPLAY_SLICE_BYTES - 1) / Vyr::Recording::REPLAY_SLICE_BYTES
  # Each step reads the lines that end in its slice: a few more steps than whole slices.
  assert_true steps >= slices - 1 && steps <= slices + slices / 20, "#{steps} steps for #{slices} slices"
  # Read in one step, the file took all of the time; a slice a step, no step reads more.
  assert_true most_bytes <= Vyr::Recording::REPLAY_SLICE_BYTES, "a step read #{most_bytes} bytes"
  assert_equal 40, $replay_data[:input_history][7].length
  assert_equal 3001, $replay_data[:stopped_at]

  # A bad line found in a later slice is logged and no replay starts.
  $recording.stop_replay
  $fake_files["late.txt"] = $fake_files["long.txt"].sub("[:mouse_move, 885, 165, 2, 70006, 1750]", "[:mouse_move, 1e999, 5, 2, 1, 1]")
  assert_nil $replay.start("late.txt")
  500.times { ms = fake_engine_tick(rt, ms + 16) }
  assert_false $recording.is_replaying?
  assert_true log_texts.any? { |t| t.start_with?("* ERROR:\nThe replay file late.txt can't be replayed: Replay data seems corrupt.") }
end
