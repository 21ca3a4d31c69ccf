# literal_reader_bench.rb - what reading saved states costs the literal reader alone: a save of
# 12,000 open entities (1.8 MB) and texts of one kind of value each (numbers, Symbols, escaped
# Strings, Hashes with labels), in milliseconds. Run by hand from the repository root:
#   build/tests/ruby_runner tests/ruby/assert.rb bench/literal_reader_bench.rb
# Wall time moves with the machine's load; for a count that doesn't, run it under
#   valgrind --tool=callgrind
# once as it is and once with READS = 0 at the top, and divide the difference by READS.
READS = 3
eval(File.read("tests/ruby/runtime_fakes.rb"))
eval(File.read("bench/bench_ms.rb"))

rt = fake_runtime
state = rt.args.state
state.enemies = (0...12_000).map do |i|
  e = Vyr::OpenEntity.new
  e.x = i * 4
  e.y = 100.25 + i
  e.hp = -10
  e.name = "enemy \"#{i}\"\té"
  e.tags = [:a, :b?, nil, true, false, 1.5e-3]
  e
end
texts = {
  "a save of 12,000 entities" => rt.serialize_state(state),
  "100,000 numbers" => (0...100_000).map { |i| i.even? ? -i : i * 1.5e-3 }.inspect,
  "500,000 Symbols" => (0...100_000).map { |i| [:"k#{i % 1000}", :@iv, :$g, :a?, :<=>] }.inspect,
  "30,000 escaped Strings" => (0...30_000).map { |i| "l\\ine \"#{i}\"\n\t\x01é#" }.inspect,
  "30,000 Hashes with labels" => (0...30_000).map { |i| { name: i, "q k": nil, b: true } }.inspect
}
texts.each do |name, text|
  next print("#{name}: #{text.bytesize} bytes\n") if READS == 0
  ms = bench_ms(READS) { Vyr::LiteralReader.read(text) }
  print "#{name}: #{text.bytesize} bytes, #{ms.round(1)} ms (median of #{READS})\n"
end
