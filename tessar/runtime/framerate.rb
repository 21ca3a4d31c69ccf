# runtime/framerate.rb - the script side's own step rate: steps are counted against whole
# seconds of the wall clock since the last reset, so current_framerate is a long-run average.
# The warning and the diagnostics report come with the frame-rate diagnostics component.
module Vyr
  class Runtime
    module Framerate
      def framerate_init
        @tick_time = Time.new.to_i
      end

      def reset_framerate_calculation
        @tick_speed_sum = 0
        @tick_speed_count = 0
        @previous_framerate = 0
      end

      def current_framerate
        return 60 unless @tick_speed_sum
        r = 100.0 / ((@tick_speed_sum.to_f / @tick_speed_count) * 100)
        return 60 if r.nan? || r.infinite? || r > 58
        r
      rescue StandardError
        60
      end

      def delta_framerate
        (current_framerate || 0) - (@previous_framerate || 0)
      end

      def check_framerate
        if @paused
          reset_framerate_calculation
          return
        end
        if @tick_time
          @tick_speed_count += 1
          @tick_speed_sum += Time.now.to_i - @tick_time
          @previous_framerate = current_framerate.floor if @tick_speed_count > 120
        end
        @tick_time = Time.new.to_i
      rescue StandardError
        reset_framerate_calculation
      end
    end
  end
end
