# The script step rate, the falling-rate warning and when it stays quiet, the diagnostics
# report and overlay, and the benchmark's ranking and summaries.
eval(File.read(File.join(File.dirname(__FILE__), "../runtime_fakes.rb")))

# The second the rate checks below run in: on the machine's clock, a second could begin between
# setting the counters and checking them, and add one to the seconds counted.
CHECK_SECOND = 1_700_000_000

def check_in_second(rt)
  with_test_clock([CHECK_SECOND.to_f]) { rt.check_framerate }
end

# A runtime whose counters say: 301 steps over 7 seconds after this check (about 43 per
# second), falling from 55 at the previous check.
def slow_runtime(tick_count)
  rt = fake_runtime
  fake_boot(rt)
  Kernel.tick_count = tick_count
  rt.instance_variable_set(:@tick_speed_count, 300)
  rt.instance_variable_set(:@tick_speed_sum, 7)
  rt.instance_variable_set(:@previous_framerate, 55)
  rt.instance_variable_set(:@tick_time, CHECK_SECOND)
  $fake_log.clear
  rt
end

def warnings
  log_texts.select { |t| t.include?("Your average framerate dropped below 60 fps for two seconds.") }
end

assert 'current_framerate is 60 after a reset and steps per whole second otherwise' do
  rt = fake_runtime
  rt.reset_framerate_calculation
  assert_equal 60, rt.current_framerate
  rt.instance_variable_set(:@tick_speed_count, 300)
  rt.instance_variable_set(:@tick_speed_sum, 6)
  assert_equal 50.0, rt.current_framerate
  rt.instance_variable_set(:@previous_framerate, 45)
  assert_equal 5.0, rt.delta_framerate
  rt.instance_variable_set(:@tick_speed_sum, 4)
  assert_equal 60, rt.current_framerate
end

assert 'a falling rate warns after tick 600 unless paused, the console is open or a replay runs' do
  rt = slow_runtime(601)
  check_in_second(rt)
  assert_equal 1, warnings.length
  assert_include warnings[0], "The average FPS was #{rt.current_framerate}.\n"
  assert_include warnings[0], "* INFO: Framerate Diagnostics\n"
  assert_equal rt.current_framerate, rt.instance_variable_get(:@last_framerate)
  assert_equal 43, rt.instance_variable_get(:@previous_framerate)

  quiet = {
    "tick 600" => ->(_r) { Kernel.tick_count = 600 },
    "paused" => ->(r) { r.paused = true },
    "console open" => ->(r) { r.console.instance_variable_set(:@visible, true) },
    "replaying" => ->(r) { r.recording.define_singleton_method(:is_replaying?) { true } },
    "console without visible?" => nil
  }
  quiet.each do |why, setup|
    next unless setup
    r = slow_runtime(601)
    setup.call(r)
    check_in_second(r)
    assert_equal 0, warnings.length, why
  end
  r = slow_runtime(601)
  r.instance_variable_set(:@console, Object.new)
  check_in_second(r)
  assert_equal 1, warnings.length, "a console without visible? counts as closed"
end

assert 'framerate_diagnostics logs the report at the next check when the keyboard has focus' do
  rt = slow_runtime(10)
  rt.args.inputs.keyboard.has_focus = true
  rt.framerate_diagnostics
  check_in_second(rt)
  assert_equal "================================", log_texts[0]
  report = log_texts[1]
  assert_true report.start_with?("* INFO: Framerate Diagnostics\nYou can display these diagnostics using:\n")
  assert_include report, "    # IMPORTANT: Put this at the END of the ~tick~ method.\n    args.outputs.debug << args.vyr.framerate_diagnostics_primitives\n"
  assert_include report, "PRIMITIVE   COUNT, STATIC COUNT\nsolids:     0, 0\nsprites:    0, 0\nprimitives: 0, 0\n" \
                         "labels:     0, 0\nlines:      0, 0\nborders:    0, 0\ndebug:      0, 0\nreserved:   0, 0\n\n** Additional Help\n"
  $fake_log.clear
  rt.check_framerate
  assert_equal [], log_texts
  rt.args.inputs.keyboard.has_focus = false
  rt.framerate_diagnostics
  rt.check_framerate
  assert_equal ["================================"], log_texts
end

assert 'the overlay is a translucent solid and five white labels from the top' do
  rt = fake_runtime
  fake_boot(rt)
  $perf_counter_outputs_push_count = 12
  $perf_counter_primitive_is_array = 3
  prims = rt.framerate_diagnostics_primitives
  assert_equal 6, prims.length
  assert_equal({ x: 0, y: 627, w: 500, h: 93, a: 128, primitive_marker: :solid }, prims[0])
  assert_equal ["More Info via Tessaroven Console: $vyr.framerate_diagnostics", "FPS: 60.00", "Draw Calls: 12",
                "Array Primitives: 3"], prims[1, 4].map { |p| p[:text] }
  assert_true prims[5][:text].start_with?("Mouse: ")
  assert_equal [[5, 715, 255, -2, :label], [5, 655, 255, -2, :label]],
               [prims[1], prims[5]].map { |p| [p[:x], p[:y], p[:g], p[:size_enum], p[:primitive_marker]] }
end

assert 'benchmark of one callable logs its time; of two too fast to measure, inconclusive' do
  rt = fake_runtime
  fake_boot(rt)
  $fake_log.clear
  clock = [1_000_000.0]
  result = with_test_clock(clock) { rt.benchmark(iterations: 3, only: -> { }) }
  assert_equal "\n* BENCHMARK RESULT: only completed in 0ms.\n", log_texts[0]
  assert_equal result[:first_place], result[:second_place]
  assert_equal [3, :only, 1], [result[:iterations], result[:first_place][:name], result[:times].length]

  $fake_log.clear
  result = with_test_clock(clock) { rt.benchmark(iterations: 1000, a: -> { }, b: -> { }, note: "not callable") }
  assert_true result[:too_small_to_measure]
  assert_equal [0, 0, 2], [result[:difference_percentage], result[:difference_time], result[:times].length]
  assert_include log_texts[0], "\n* BENCHMARK RESULT: inconclusive\n"
  assert_include log_texts[0], "** Iterations: 1000\n** Average time for experiments were too small. Increase the number of iterations.\n** Fastest:    "
end

assert 'benchmark ranks measurable callables and gives margins against the fastest' do
  rt = fake_runtime
  fake_boot(rt)
  $fake_log.clear
  # Each slow call takes 2 ms of the test's clock and the fast one none.
  clock = [1_000_000.0]
  slow = -> { clock[0] += 0.002 }
  result = with_test_clock(clock) { rt.benchmark(iterations: 10, slow: slow, fast: -> { }) }
  assert_equal [:fast, :slow], [result[:first_place][:name], result[:second_place][:name]]
  assert_false result[:too_small_to_measure]
  assert_equal 100, result[:difference_percentage]
  assert_true result[:difference_time] >= 20
  # Against a fastest time of 0 every entry's own percentage is 0.
  assert_equal [0, 0], result[:times].map { |t| t[:difference_percentage] }
  assert_false result[:first_place].key?(:difference_percentage)
  summary = log_texts[0]
  assert_include summary, "\n* BENCHMARK RESULT: fast is fastest\n"
  assert_include summary, "** Fastest:    fast\n** Second:     slow\n** Margin:     100%, #{result[:difference_time]}ms (0ms vs #{result[:second_place][:time_ms]}ms)\n** Times:\n*** fast: 0ms (0% 0ms).\n*** slow: "
end
