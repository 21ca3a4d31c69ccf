# entity_access_bench.rb - what an open entity's properties cost to read and write: a
# generated reader and writer, [] and []=, new_entity with a Hash, and a name that is already
# a method (id) read on an entity that stored it and on one that did not. Each is timed (the
# median of runs, in ns a call) and its objects counted with the collector off, which a loaded
# machine does not blur. Run by hand from the repository root:
#   build/tests/ruby_runner tests/ruby/assert.rb bench/entity_access_bench.rb
eval(File.read("tests/ruby/runtime_fakes.rb"))
eval(File.read("bench/bench_ms.rb"))

CALLS = 200_000

# Objects made by one call of the block, the collector held off.
def objects_per_call(n)
  GC.start
  GC.disable
  before = ObjectSpace.count_objects[:TOTAL] - ObjectSpace.count_objects[:FREE]
  n.times { yield }
  after = ObjectSpace.count_objects[:TOTAL] - ObjectSpace.count_objects[:FREE]
  GC.enable
  (after - before).to_f / n
end

rt = fake_runtime
state = rt.args.state
state.score = 1
state.hp ||= 3
holder = Vyr::OpenEntity.new
holder.id = :player
plain = Vyr::OpenEntity.new
plain.x = 1
cases = {
  "generated reader (state.score)" => -> { state.score },
  "generated writer (state.score = 2)" => -> { state.score = 2 },
  "[] (state[:score])" => -> { state[:score] },
  "[]= (state[:score] = 2)" => -> { state[:score] = 2 },
  "new_entity(:e, x: 1, y: 2)" => -> { state.new_entity(:e, { x: 1, y: 2 }) },
  "id on an entity that stored it" => -> { holder.id },
  "id on an entity that did not" => -> { plain.id }
}
cases.each do |name, call|
  ms = bench_ms(7) { i = 0; while i < CALLS; call.call; i += 1; end }
  objects = objects_per_call(1000) { call.call }
  print "#{name}: #{(ms * 1_000_000 / CALLS).round} ns, #{objects.round(2)} objects a call\n"
end
