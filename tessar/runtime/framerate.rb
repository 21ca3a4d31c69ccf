# runtime/framerate.rb - the script side's own step rate: steps are counted against whole
# seconds of the wall clock since the last reset, so current_framerate is a long-run average.
# After the two-second warm-up, a falling rate below 50 logs the warning (never in the first
# 600 ticks, while paused, with the console open or during a replay).
module Vyr
  class Runtime
    module Framerate
      # The sums start at the first reset; until then current_framerate answers 60.
      def framerate_init
        @tick_time = Time.new.to_i
        @tick_speed_sum = nil
        @tick_speed_count = nil
        @previous_framerate = nil
        @last_framerate = nil
        @framerate_diagnostics_requested = nil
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

      def framerate_below_threshold?
        rate = current_framerate
        rate < (@last_framerate || 60) && rate < 50 && (@previous_framerate || 0) > rate &&
          Kernel.tick_count > 600
      end

      # The console command that asks for the report; the next check logs it.
      def framerate_diagnostics
        @framerate_diagnostics_requested = true
      end

      def check_framerate
        if @framerate_diagnostics_requested
          log("================================")
          @framerate_diagnostics_requested = false
          log(framerate_get_diagnostics) if @args.inputs.keyboard.has_focus
        end
        if @paused
          reset_framerate_calculation
          return
        end
        if @tick_time
          @tick_speed_count += 1
          @tick_speed_sum += Time.now.to_i - @tick_time
          if @tick_speed_count > 60 * 2
            if framerate_below_threshold?
              @last_framerate = current_framerate
              log(framerate_warning_message) unless framerate_console_visible? || framerate_replaying?
            end
            @previous_framerate = current_framerate.floor
          end
        end
        @tick_time = Time.new.to_i
      rescue StandardError
        reset_framerate_calculation
      end

      private

      # The console may not exist yet (or be a stand-in without visible?): then it is closed.
      def framerate_console_visible?
        console = @console
        console.respond_to?(:visible?) && console.visible? ? true : false
      end

      def framerate_replaying?
        recording = @recording
        recording.respond_to?(:is_replaying?) && recording.is_replaying? ? true : false
      end
    end
  end
end
