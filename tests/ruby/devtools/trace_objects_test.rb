# Tracing one object of any kind from a game's tick: only that object's calls are wrapped and
# written, each step's calls reach the file by its end, a trace! every tick wraps nothing again
# and grows nothing, objects that can't be traced are refused in one log line, and what the
# tracer keeps stays bounded.
eval(File.read(File.join(File.dirname(__FILE__), "../runtime_fakes.rb")))

class Walker
  def step(n)
    n
  end

  def each_step
    yield 1
    yield 2
  end

  def many(n)
    n.times { |i| step(i) }
    raise "after #{n}"
  end
end

def trace_text
  $fake_root["logs/trace.txt"].to_s
end

def count_in(text, what)
  text.split(what).length - 1 + (text.end_with?(what) ? 1 : 0)
end

def traced_runtime
  rt = fake_runtime
  $trace_puts = []
  $trace_history = []
  $trace_call_depth = 0
  Vyr::Trace.untrace_classes!
  [rt, fake_boot(rt)]
end

def trace_originals(mod)
  mod.instance_methods(false).select { |m| m.to_s.start_with?("__trace_original_") }
end

# Each kind: how the game makes it (twice: the traced one and another of its class), the call
# a tick makes on it with the tick's number, and how that call reads in the trace.
TRACED_KINDS = [
  [:a_game_object, ->(_args, _name) { Walker.new }, ->(o, t) { o.step(t) }, ->(t) { "step(#{t})" }, "Tracing step on Walker."],
  [:an_entity, lambda { |args, name|
     e = args.state.new_entity(name)
     e.x = 0
     e
   }, ->(o, t) { o.x = t }, ->(t) { "x=(#{t})" }, "Tracing x= on Vyr::OpenEntity."],
  [:a_string, ->(_args, _name) { "hero".dup }, ->(o, t) { o.center(t) }, ->(t) { "center(#{t})" }, "Tracing center on String."],
  [:an_array, ->(_args, _name) { [0] }, ->(o, t) { o.fill(t) }, ->(t) { "fill(#{t})" }, "Tracing fill on Array."],
  [:a_hash, ->(_args, _name) { { x: 0 } }, ->(o, t) { o.store(:x, t) }, ->(t) { "store(:x, #{t})" }, "Tracing store on Hash."]
].freeze

assert 'trace! at the top of tick traces that object alone, writes each tick\'s calls by its end and grows nothing' do
  TRACED_KINDS.each do |name, make, call, shown, wrapped_line|
    rt, ms = traced_runtime
    traced = other = nil
    ticks = []
    $game_tick = lambda do |args|
      traced ||= make.call(args, :traced)
      other ||= make.call(args, :other)
      trace!(traced)
      t = ticks.length + 1
      ticks << t
      call.call(traced, t)
      call.call(other, -t)
    end
    sizes = []
    6.times do
      ms = fake_engine_tick(rt, ms + 16)
      assert_include trace_text, "#{shown.call(ticks.last)}\n", "#{name}: the call of tick #{ticks.last} by its end"
      sizes << [traced.singleton_class.instance_methods(false).length, Vyr::Trace.__traced__.length,
                $trace_puts.length, $trace_history.length, Vyr::Trace.traced_classes.length]
    end
    text = trace_text
    assert_equal [1, 2, 3, 4, 5, 6], ticks, name.to_s
    assert_false rt.paused?, "#{name}: #{$fake_root['logs/exceptions/current.txt']}"
    assert_equal [], ticks.select { |t| text.include?(shown.call(-t)) }, "#{name}: the other's calls"
    assert_equal 1, count_in(text, wrapped_line), name.to_s
    assert_equal [sizes[1]] * 5, sizes[1..-1], "#{name}: what trace! every tick keeps"
    assert_equal [1, 0, 0, 1], sizes.last[1..-1], name.to_s
    assert_equal [], other.singleton_class.instance_methods(false), "#{name}: the other is not wrapped"
    assert_equal [], trace_originals(traced.class), "#{name}: the class is not wrapped"
    assert_false traced.instance_variables.include?(:@__trace_call_depth__), name.to_s
    Vyr::Trace.untrace_classes!
    assert_equal [], traced.singleton_class.instance_methods(false), "#{name}: untraced"
    call.call(traced, 99)
    Vyr::Trace.__flush_step__
    assert_false trace_text.include?(shown.call(99)), "#{name}: untraced"
  end
end

assert 'an object that can\'t be traced is refused in one log line however often, and the game goes on' do
  rt, ms = traced_runtime
  refused = [5, 1.5, :hero, nil, true, false, "hero".freeze]
  $game_tick = lambda do |_args|
    refused.each { |o| trace!(o) }
  end
  3.times { ms = fake_engine_tick(rt, ms + 16) }
  assert_equal 3, $game_ticks
  assert_false rt.paused?, $fake_root["logs/exceptions/current.txt"].to_s
  lines = log_texts.select { |l| l.to_s.include?("trace! can't trace") }
  assert_equal 7, lines.length, lines.inspect
  ["5 (Integer)", "1.5 (Float)", ":hero (Symbol)", "nil (NilClass)", "true (TrueClass)", "false (FalseClass)",
   "the String is frozen"].each_with_index do |what, i|
    assert_include lines[i], what
  end
  assert_equal [[], [], []], [Integer, String, NilClass].map { |k| trace_originals(k) }
  assert_equal [], Vyr::Trace.__traced__.values
  assert_equal 6, 5 + 1
end

def top_level_helper(n)
  n
end

assert 'without an argument the receiver is traced, inside Object the top level' do
  traced_runtime
  walker = Walker.new
  walker.instance_eval { trace! }
  Object.trace!
  walker.step(7)
  Walker.new.step(8)
  top_level_helper(9)
  Vyr::Trace.flush_trace
  text = trace_text
  Vyr::Trace.untrace_classes!
  assert_equal [true, false, true], ["step(7)", "step(8)", "top_level_helper(9)"].map { |c| text.include?(c) }
end

assert 'the tracer\'s own state and a clone of a traced object can be traced without recursing' do
  traced_runtime
  walker = Walker.new
  trace!($trace_history)
  trace!($trace_puts)
  trace!(walker)
  copy = walker.clone
  trace!(copy)
  assert_equal [1, 2], [walker.step(1), copy.step(2)]
  Vyr::Trace.flush_trace
  assert_include trace_text, "\n  step(1)\n"
  assert_include trace_text, "\n  step(2)\n"
  Vyr::Trace.untrace_classes!
  assert_equal [[], []], [walker, copy].map { |o| o.singleton_class.instance_methods(false) }
  assert_equal [[], []], [Array, Walker].map { |k| trace_originals(k) }
end

class BadInspect
  def inspect
    raise "no inspect"
  end
end

assert 'an argument whose inspect raises is traced and reaches the call' do
  traced_runtime
  walker = Walker.new
  trace!(walker)
  bad = BadInspect.new
  assert_true walker.step(bad).equal?(bad)
  assert_equal 5, walker.step(5)
  Vyr::Trace.flush_trace
  assert_include trace_text, "step((arguments not shown: their inspect raised RuntimeError))\n"
  assert_include trace_text, "\n  step(5)\n"
  Vyr::Trace.untrace_classes!
end

assert 'a block leaving a traced call by break or return leaves the depth as it was' do
  traced_runtime
  walker = Walker.new
  trace!(walker)
  walker.each_step { break }
  leave = lambda { walker.each_step { return } }
  leave.call
  walker.step(3)
  Vyr::Trace.flush_trace
  assert_include trace_text, "\n  step(3)\n"
  assert_equal 0, $trace_call_depth
  Vyr::Trace.untrace_classes!
end

assert 'a method of the object\'s own is wrapped and comes back after untracing' do
  traced_runtime
  walker = Walker.new
  def walker.step(_n)
    :own
  end
  trace!(walker)
  assert_equal :own, walker.step(4)
  Vyr::Trace.flush_trace
  assert_include trace_text, "\n  step(4)\n"
  Vyr::Trace.untrace_classes!
  assert_equal [:step], walker.singleton_class.instance_methods(false)
  assert_equal [:own, 5], [walker.step(5), Walker.new.step(5)]
end

assert 'the objects traced, the text waiting and the calls a report names are bounded' do
  traced_runtime
  hashes = Array.new(Vyr::Trace::TRACED_OBJECTS_MAX + 1) { |i| { i: i } }
  hashes.each { |h| Vyr::Trace.trace!(h) }
  assert_equal Vyr::Trace::TRACED_OBJECTS_MAX, Vyr::Trace.__traced__.length
  assert_equal [], hashes[0].singleton_class.instance_methods(false)
  assert_equal 1, log_texts.count { |l| l.to_s.include?("objects traced at most") }
  Vyr::Trace.untrace_classes!

  walker = Walker.new
  trace!(walker)
  Vyr::Trace.instance_variable_set(:@pending_bytes, Vyr::Trace::PENDING_LIMIT_BYTES - 40)
  walker.step(1)
  walker.step(2)
  pending = $trace_puts.join
  assert_include pending, "KiB of calls in one tick; the rest of them are not written."
  assert_false pending.include?("step(2)")
  Vyr::Trace.__flush_step__
  walker.step(3)
  Vyr::Trace.__flush_step__
  assert_include trace_text, "\nstep(3)\n"

  e = assert_raise(RuntimeError) { walker.many(300) }
  lines = Vyr::Trace.report_of(e).split("\n").select { |l| l.start_with?("*** ") }
  assert_equal Vyr::Trace::HISTORY_MAX, lines.length
  assert_equal "*** step(299)", lines.last
  Vyr::Trace.untrace_classes!
end

$vyr = nil
