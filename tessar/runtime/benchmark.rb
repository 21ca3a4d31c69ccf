# runtime/benchmark.rb - $vyr.benchmark(iterations: n, name: -> { ... }, ...): times each
# callable n times, ranks them, logs a summary and answers the figures.
module Vyr
  class Runtime
    module Benchmark
      def benchmark_single(iterations, name, proc)
        started = Time.now
        iterations.times { proc.call }
        time = (Time.now - started).round(3)
        { name: name, time: time, time_ms: (time * 1000).to_i }
      end

      def benchmark(opts = {})
        iterations = opts[:iterations]
        candidates = opts.select { |_name, value| value.respond_to?(:call) }
        return benchmark_nothing_to_run(iterations) if candidates.empty?
        times = candidates.map { |name, proc| benchmark_single(iterations, name, proc) }
        times = times.sort_by { |t| t[:time] }
        first = times[0]
        second = times[1] || first
        first_plain = first.dup
        second_plain = second.dup
        times.each do |t|
          t[:difference_percentage] = benchmark_percentage(first[:time], t[:time])
          t[:difference_time] = ((first[:time] - t[:time]) * 1000).round
        end
        caller_line = (caller || [])[0] || ""
        header = "** Caller: #{caller_line}\n** Iterations: #{iterations}\n"
        summary = "\n* BENCHMARK RESULT: #{first[:name]} is fastest\n#{header}"
        too_small = first[:time] + second[:time] == 0
        if too_small
          percentage = 0
          summary = "\n* BENCHMARK RESULT: inconclusive\n#{header}" \
                    "** Average time for experiments were too small. Increase the number of iterations.\n"
        else
          percentage = ((1 - (first[:time] * 1000) / (second[:time] * 1000)) * 100).round
        end
        difference_time = ((first[:time] - second[:time]).abs * 1000).round
        result = { iterations: iterations, first_place: first_plain, second_place: second_plain,
                   difference_time: difference_time, difference_percentage: percentage,
                   times: times, too_small_to_measure: too_small }
        if first[:name] == second[:name]
          summary = "\n* BENCHMARK RESULT: #{first[:name]} completed in #{first[:time_ms]}ms.\n"
        else
          lines = times.map do |t|
            "*** #{t[:name]}: #{t[:time_ms]}ms (#{t[:difference_percentage]}% #{t[:difference_time].abs}ms)."
          end
          summary += "** Fastest:    #{first[:name]}\n" \
                     "** Second:     #{second[:name]}\n" \
                     "** Margin:     #{percentage}%, #{difference_time.abs}ms (#{first[:time_ms]}ms vs #{second[:time_ms]}ms)\n" \
                     "** Times:\n#{lines.join("\n")}\n"
        end
        log(summary)
        result
      end

      private

      def benchmark_percentage(first_time, time)
        return 0 if first_time == 0 || first_time == time
        ((1 - (first_time * 1000) / (time * 1000)) * 100).round
      end

      # Without a callable there is nothing to rank: say so instead of failing on nil.
      def benchmark_nothing_to_run(iterations)
        log("\n* BENCHMARK RESULT: nothing to run\n** Iterations: #{iterations}\n" \
            "** Pass the code to time as lambdas, for example: $vyr.benchmark(iterations: 1000, a: -> { }, b: -> { })\n")
        { iterations: iterations, first_place: nil, second_place: nil, difference_time: 0,
          difference_percentage: 0, times: [], too_small_to_measure: true }
      end
    end
  end
end
