# save_state_bench.rb - times loading a saved state of 22,851 characters holding 300
# entities (deserialize_state: the literal reader and the rebuild of the entities), and,
# for comparison, evaluating the same text as code; then a save of 1 MiB and one naming as
# many new strict-entity names as a load may make classes for, the costliest a load takes
# on (in frames of 1/60 s as well). Run by hand from the repository root:
#   build/tests/ruby_runner tests/ruby/assert.rb bench/save_state_bench.rb
eval(File.read("tests/ruby/runtime_fakes.rb"))
eval(File.read("bench/bench_ms.rb"))

# The state text: 300 open entities with a position and hit points, padded with a note to
# exactly 22,851 characters.
def bench_state_text(rt)
  state = rt.args.state
  state.enemies = (0...300).map do |i|
    e = Vyr::OpenEntity.new
    e.x = i * 4
    e.y = 100 + i
    e.hp = 10
    e
  end
  state.note = ""
  text = rt.serialize_state(state)
  state.note = "n" * (22_851 - text.length)
  rt.serialize_state(state)
end

rt = fake_runtime
text = bench_state_text(rt)
load_ms = bench_ms(21) { rt.deserialize_state(text) }
eval_ms = bench_ms(21) { eval(text) }
loaded = rt.deserialize_state(text)
print "saved state: #{text.length} characters, #{loaded.enemies.length} entities\n"
print "deserialize_state (median of 21): #{load_ms.round(2)} ms\n"
print "eval of the same text, for comparison: #{eval_ms.round(2)} ms\n"

# About 1 MiB: open entities of four properties each.
big_state = rt.args.state
big_state.enemies = (0...12_000).map do |i|
  e = Vyr::OpenEntity.new
  e.x = i * 4
  e.y = 100 + i
  e.hp = 10
  e.name = "enemy #{i}"
  e
end
big = rt.serialize_state(big_state)
big_ms = bench_ms(5) { rt.deserialize_state(big) }
print "#{big.bytesize} bytes, 12,000 entities: #{big_ms.round(1)} ms (#{(big_ms / (1000.0 / 60)).round(1)} frames)\n"

# One load at the bound on new strict-entity classes: every name new, so every entity makes
# a class (each run names others, as a game loading saves it never saw would).
run = 0
cap = Vyr::Entity::MAX_NEW_STRICT_CLASSES
strict_ms = bench_ms(5) do
  run += 1
  list = (0...cap).map do |i|
    "{:entity_id=>#{i + 2}, :entity_strict=>true, :entity_name=>\"bench_#{run}_#{i}\", :x=>#{i}, :y=>1}"
  end
  rt.deserialize_state("{:entity_id=>1, :list=>[#{list.join(', ')}]}")
end
print "#{cap} new strict-entity names in one load: #{strict_ms.round(1)} ms " \
      "(#{(strict_ms / (1000.0 / 60)).round(1)} frames)\n"
