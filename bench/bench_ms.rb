# bench_ms.rb - the timing the Ruby benchmarks share: the median of runs timings of the block,
# in milliseconds. Loaded by eval from the repository root, after runtime_fakes.rb.
def bench_ms(runs)
  times = (0...runs).map do
    started = Time.now
    yield
    (Time.now - started) * 1000
  end
  times.sort[runs / 2]
end
