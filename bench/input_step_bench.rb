# input_step_bench.rb - what the input of a step costs the runtime's step: the objects one
# whole step makes (the collector held off, which a loaded machine does not blur) and its
# median time, with no input, with keys held, with a key tapped in every step, with a key
# pressed and let go over two steps, and with a mouse button tapped in every step. The
# difference to the step with no input is what the keyboard and the mouse cost. Run by hand
# from the repository root:
#   build/tests/ruby_runner tests/ruby/assert.rb bench/input_step_bench.rb
# Under callgrind (valgrind --tool=callgrind) the instruction count is a measure a loaded
# machine does not change; STEPS steps of each kind run once more for it at the end.
eval(File.read("tests/ruby/runtime_fakes.rb"))
eval(File.read("bench/bench_ms.rb"))

A_KEY = 97
B_KEY = 98
LSHIFT = 1073742049
STEPS = 2_000

rt = fake_runtime
$ms = fake_boot(rt)
$rt = rt

def step
  $ms = fake_engine_tick($rt, $ms + 16)
end

# Objects made by one step of the block's input, the collector held off.
def objects_per_step(n)
  GC.start
  GC.disable
  before = ObjectSpace.count_objects[:TOTAL] - ObjectSpace.count_objects[:FREE]
  n.times do |i|
    yield i
    step
  end
  after = ObjectSpace.count_objects[:TOTAL] - ObjectSpace.count_objects[:FREE]
  GC.enable
  (after - before).to_f / n
end

KINDS = [
  ["no input", ->(i) {}],
  ["Shift and a held", ->(i) {}],
  ["a tapped in every step", ->(i) { $rt.key_down_raw(A_KEY, 0); $rt.key_up_raw(A_KEY, 0) }],
  ["b pressed, let go a step later", ->(i) { i.even? ? $rt.key_down_raw(B_KEY, 0) : $rt.key_up_raw(B_KEY, 0) }],
  ["left button tapped in every step", ->(i) { $rt.mouse_button_pressed(1); $rt.mouse_button_up(1) }]
].freeze

KINDS.each do |name, input|
  if name == "Shift and a held"
    $rt.key_down_raw(LSHIFT, 1)
    $rt.key_down_raw(A_KEY, 1)
    step
  end
  step
  objects = objects_per_step(200) { |i| input.call(i) }
  ms = bench_ms(5) { 200.times { |i| input.call(i); step } }
  print "#{name}: #{objects.round(2)} objects a step, #{(ms * 1000 / 200).round(1)} us a step\n"
  if name == "Shift and a held"
    $rt.key_up_raw(A_KEY, 1)
    $rt.key_up_raw(LSHIFT, 0)
    step
  end
end

KINDS.each { |_, input| STEPS.times { |i| input.call(i); step } }
