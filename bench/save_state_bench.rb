# save_state_bench.rb - times loading a saved state of 22,851 characters holding 300
# entities (deserialize_state: the literal reader and the rebuild of the entities), and,
# for comparison, evaluating the same text as code. Run by hand from the repository root:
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
