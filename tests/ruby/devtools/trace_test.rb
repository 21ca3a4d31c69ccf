# Method tracing: the wrappers, the trace text and its indents, failures, and unwrapping.
eval(File.read(File.join(File.dirname(__FILE__), "../runtime_fakes.rb")))

class TracedThing
  def outer(x)
    inner(x + 1)
  end

  def inner(y)
    y * 2
  end

  def with_kw(a, scale: 1)
    yield(a * scale)
  end

  def boom
    raise ArgumentError, "bad thing"
  end
end

# Times vary: every "<digits>.<digits>ms" becomes "Tms".
def mask_times(text)
  out = ""
  i = 0
  while i < text.length
    j = i
    j += 1 while j < text.length && "0123456789.".include?(text[j])
    if j > i && text[j, 2] == "ms"
      out << "T"
      i = j
    else
      out << text[i]
      i += 1
    end
  end
  out
end

def trace_text
  $fake_root["logs/trace.txt"].to_s
end

def fresh_trace
  rt = fake_runtime
  $trace_puts = []
  $trace_call_depth = 0
  rt
end

assert 'a nested call indents by 8 more blanks and the next trace! flushes it with the timing table' do
  fresh_trace
  thing = TracedThing.new
  Vyr::Trace.trace!(thing)
  Vyr::Trace.trace!(thing) # wraps once
  # A still clock: a loaded machine can stretch any call past the slow mark.
  assert_equal 8, with_test_clock([1000.0]) { thing.outer(3) }
  Vyr::Trace.trace!(thing)
  text = mask_times(trace_text)
  assert_include text, "\nouter(3)\n          inner(4)\n          Tms success: inner\n  Tms success: outer\n"
  assert_include text, "\nTracedThing#outer: "
  assert_include text, "/1 Tms min, Tms avg, Tms max"
  assert_equal 1, text.split("Tracing outer on TracedThing.").length - 1
  assert_true trace_text.end_with?("\n")
  assert_true trace_text.start_with?("Add trace!(SOMEOBJECT) to the top of ~tick~ and this file will be populated with invocation information.\n(Trace info flushed!)")
  Vyr::Trace.untrace_classes!
end

assert 'keywords and blocks reach the traced method' do
  fresh_trace
  thing = TracedThing.new
  Vyr::Trace.trace!(thing)
  assert_equal 12, thing.with_kw(3, scale: 2) { |v| v * 2 }
  assert_equal 3, thing.with_kw(3) { |v| v }
  Vyr::Trace.flush_trace
  assert_include trace_text, "with_kw(3, {:scale=>2})"
  Vyr::Trace.untrace_classes!
end

assert 'a raise writes failed lines, flushes at once and still reaches the caller' do
  fresh_trace
  thing = TracedThing.new
  Vyr::Trace.trace!(thing)
  e = assert_raise(ArgumentError) { thing.boom }
  assert_equal "bad thing", e.message
  assert_include mask_times(trace_text), "\n  boom()\n  failed: boom\n          bad thing\n"
  assert_equal 0, $trace_call_depth
  Vyr::Trace.untrace_classes!
end

assert 'untracing leaves only the hint line and no wrapper; a redefined method stays redefined' do
  fresh_trace
  thing = TracedThing.new
  Vyr::Trace.trace!(thing)
  TracedThing.class_eval { def inner(y); y * 3; end } # a reload
  Vyr::Trace.untrace_classes!
  assert_equal "Add trace!(SOMEOBJECT) to the top of ~tick~ and this file will be populated with invocation information.",
               trace_text
  assert_equal [], TracedThing.instance_methods(false).select { |m| m.to_s.start_with?("__trace_original_") }
  assert_equal [], thing.singleton_class.instance_methods(false)
  assert_equal 12, thing.outer(3)
  assert_equal [], Vyr::Trace.traced_classes
  assert_false $trace_enabled
  TracedThing.class_eval { def inner(y); y * 2; end }
end

assert 'a hot reload unwraps every traced method' do
  rt = fresh_trace
  thing = TracedThing.new
  Vyr::Trace.trace!(thing)
  rt.on_load_succeeded("app/main.rb")
  assert_equal [], Vyr::Trace.traced_classes
  assert_equal [], TracedThing.instance_methods(false).select { |m| m.to_s.start_with?("__trace_original_") }
  assert_equal [], thing.singleton_class.instance_methods(false)
end

# One engine tick whose load of the queued file defines TracedThing#inner afresh, as saving a
# file that holds the class does.
def reloading_engine_tick(rt, ms)
  list = rt.get_ruby_reload_list
  loaded = list.length
  until list.empty?
    TracedThing.class_eval { def inner(y); y * 2; end }
    rt.file_loaded(list.shift)
  end
  rt.__sdl_tick__(ms)
  rt.reload_complete if loaded > 0
end

assert 'trace! at the top of tick keeps tracing after each of several reloads' do
  rt = fresh_trace
  ms = fake_boot(rt)
  thing = TracedThing.new
  traced = []
  $game_tick = lambda do |_args|
    trace!(thing)
    thing.inner(1)
    traced << !$trace_performance["TracedThing#inner"].nil?
  end
  3.times do |reload|
    $fake_mtimes["app/main.rb"] = 100 + reload
    traced.clear
    # The watcher looks once a second (60 engine ticks); the load follows a tick later.
    90.times { reloading_engine_tick(rt, ms += 16) }
    assert_equal 2, rt.reload_history["app/main.rb"][:history].count { |e| e[:event] == :reload_completed } - reload
    assert_equal [true] * 20, traced.last(20), "reload #{reload + 1}"
  end
  assert_equal [TracedThing], Vyr::Trace.traced_classes
  Vyr::Trace.untrace_classes!
end

assert 'a report after tracing keeps the message and its line first, and adds the calls only of a traced call that raised' do
  rt = fresh_trace
  ms = fake_boot(rt)
  thing = TracedThing.new
  [[:raised_in_a_traced_call, -> { thing.outer(1); thing.boom }, "bad thing",
    "* TRACE:\n** Method: boom\n** Call Stack:\n*** boom()\n"],
   [:raised_after_the_traced_calls_returned, -> { thing.outer(1); raise "plain failure" }, "plain failure", nil]
  ].each do |name, body, message, calls|
    rt.unpause!
    $game_tick = lambda do |_args|
      Vyr::Trace.trace!(thing)
      body.call
    end
    ms = fake_engine_tick(rt, ms + 16)
    assert_true rt.paused?, name.to_s
    assert_nil $last_method_traced, name.to_s
    report = $fake_root["logs/exceptions/current.txt"]
    lines = report.split("\n")
    assert_equal ["# * EXCEPTION: #{message}", "# ** Backtrace:"], lines[0, 2], name.to_s
    assert_include lines[2], "trace_test.rb:", name.to_s
    assert_equal !calls.nil?, report.include?("# * TRACE:"), name.to_s
    assert_include report, calls.split("\n").map { |l| "# #{l}" }.join("\n"), name.to_s if calls
  end
  Vyr::Trace.untrace_classes!
end

assert 'names, the ignored list and refusing a class' do
  fresh_trace
  assert_equal :__trace_original_foo__, Vyr::Trace.trace_method_name_for(:foo)
  assert_equal :foo, Vyr::Trace.original_method_name_for(:__trace_original_foo__)
  assert_equal :foo, Vyr::Trace.original_method_name_for(:foo)
  assert_equal 132, Vyr::Trace::IGNORED_METHODS.length
  assert_equal [:go], Vyr::Trace.filter_methods_to_trace([:go, :tick, :__trace_original_go__, :inspect])
  Vyr::Trace.trace!(TracedThing)
  assert_equal [], Vyr::Trace.traced_classes
  assert_true $fake_log.any? { |l| l[2].to_s.include?("trace! takes an object") }
  Vyr::Trace.untrace_classes!
end

assert 'the trace file stops at 16 MiB with one line saying so' do
  fresh_trace
  thing = TracedThing.new
  Vyr::Trace.trace!(thing)
  Vyr::Trace.instance_variable_set(:@file_bytes, Vyr::Trace::TRACE_FILE_LIMIT - 10)
  thing.inner(1)
  Vyr::Trace.flush_trace
  thing.inner(2)
  Vyr::Trace.flush_trace
  assert_true trace_text.end_with?("* TRACE: logs/trace.txt reached 16 MiB; tracing output stops here.\n")
  assert_false trace_text.include?("inner(")
  Vyr::Trace.untrace_classes!
end

assert 'a call over 10 ms is marked, one of 10 ms is not' do
  fresh_trace
  clock = [1000.0]
  klass = Class.new do
    define_method(:slow) { clock[0] += 0.02 }
    define_method(:fast) { clock[0] += 0.01 }
  end
  timed = klass.new
  Vyr::Trace.trace!(timed)
  with_test_clock(clock) do
    timed.slow
    timed.fast
  end
  Vyr::Trace.flush_trace
  assert_include trace_text, "\n  slow()\n  !!! 20.0ms success: slow\n"
  assert_include trace_text, "\n  fast()\n  10.0ms success: fast\n"
  Vyr::Trace.untrace_classes!
end

assert 'a class that gained a method after trace! is untraced, by reset too' do
  rt = fresh_trace
  thing = TracedThing.new
  Vyr::Trace.trace!(thing)
  TracedThing.class_eval { def added_later; :later; end }
  Kernel.tick_count = 5
  rt.reset
  assert_equal [], Vyr::Trace.traced_classes
  assert_equal [], TracedThing.instance_methods(false).select { |m| m.to_s.start_with?("__trace_original_") }
  assert_equal [8, :later], [thing.outer(3), thing.added_later]
  Vyr::Trace.trace!(thing)
  TracedThing.send(:remove_method, :added_later)
  Vyr::Trace.untrace_classes!
  assert_equal 8, thing.outer(3)
end

$vyr = nil
