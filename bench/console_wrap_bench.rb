# console_wrap_bench.rb - times the console's line wrapping: String.wrapped_lines (characters)
# and the log's own wrapping (pixels, only what the log can hold) on texts of growing size, so
# time per line or per byte can be compared across sizes. Run by hand from the repository root:
#   build/tests/ruby_runner tests/ruby/assert.rb bench/console_wrap_bench.rb
eval(File.read("tests/ruby/runtime_fakes.rb"))
eval(File.read("bench/bench_ms.rb"))

def lines_text(count)
  (["héllo wörld, a line of the change list"] * count).join("\n")
end

rt = fake_runtime
console = rt.console
[10_000, 100_000, 1_000_000].each do |count|
  text = lines_text(count)
  ms = bench_ms(3) { String.wrapped_lines(text, 80) }
  print "String.wrapped_lines, #{count} lines: #{ms.round(1)} ms (#{(ms * 1_000_000 / count).round} ns a line)\n"
  ms = bench_ms(3) { console.wrap_log_text(text) }
  print "console log wrapping, #{count} lines: #{ms.round(1)} ms\n"
end
[100_000, 1_000_000, 300_000_000].each do |bytes|
  text = "wörd " * (bytes / 6)
  runs = bytes > 10_000_000 ? 1 : 3
  ms = bench_ms(runs) { console.wrap_log_text(text) }
  print "console log wrapping, one line of #{text.bytesize} bytes: #{ms.round(1)} ms\n"
end
text = "word " * 200_000
ms = bench_ms(3) { String.wrapped_lines(text, 80) }
print "String.wrapped_lines, one line of #{text.bytesize} bytes: #{ms.round(1)} ms\n"
