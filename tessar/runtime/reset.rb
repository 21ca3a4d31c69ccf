# runtime/reset.rb - restarting the game without restarting the process (reset empties the
# state and outputs, restarts the tick count and reseeds the random generator), the random
# seed, slow motion a game asks for from inside its tick, and callbacks scheduled for a tick.
module Vyr
  class Runtime
    attr_accessor :time_per_tick

    def seed
      @seed
    end

    def reset(rng_override = nil, seed: @seed)
      return nil if Kernel.tick_count <= 0
      unpause! if @console.visible?
      __reset__(rng_override, seed: seed)
    end

    def reset_next_tick(rng_override = nil, seed: @seed)
      @reset_next_tick_flag = true
      @reset_next_tick_rng_override = rng_override
      @reset_next_tick_seed = seed
      nil
    end

    def __reset__(rng_override = nil, seed: @seed)
      return nil if @is_resetting == Kernel.global_tick_count
      @is_resetting = Kernel.global_tick_count
      $warn_array_primitives = false
      $warn_array_primitives_caller_lookup = {}
      nil.unassign_method_missing unless $disable_nil_coersion
      reset_framerate_calculation
      Entity.strict_entities.clear
      Vyr::Trace.untrace_classes! if Vyr.const_defined?(:Trace)
      pin_root_values
      if @load_status == :ready && Kernel.global_tick_count > 1000
        mark_ruby_file_for_reload("app/main.rb")
      end
      if @args
        reset_state
        Kernel.tick_count = -1
        @args.state.tick_count = -1
        @args.outputs.clear
        @args.audio.clear
        clear_draw_passes
        $top_level.reset if $top_level.respond_to?(:reset)
      end
      unpause!
      @console.hide
      @console.toast_ids.clear
      set_rng(seed || rng_override || Time.now.to_i)
      @is_resetting = false
      @args.grid.origin_bottom_left!
      if inside_tick?
        @last_reset_global_at = Kernel.global_tick_count
        @last_reset_caller = caller
      end
      Entity.__reset_id__!
      nil
    end

    def reset_state
      @args.state.clear!
      @args.state.as_hash[:entity_id] = Entity.id!
    end

    def pin_root_values
      @files_reloaded = [] unless @files_reloaded.is_a?(Array)
      @reloaded_files = [] unless @reloaded_files.is_a?(Array)
      @paused = false if @paused.nil?
      @time_per_tick = 16 if @time_per_tick.nil?
    end

    def set_rng(value)
      if @recording.is_replaying? || @recording.is_recording?
        log_info("* WARNING:\nAttempting to set the RNG was ignored because you are either in record or replay mode.\n\n")
        return nil
      end
      @seed = value
      srand(value)
      log_debug("RNG seed has been set to #{value}.", "Engine")
    end

    # Slow motion lasts only while the game keeps asking for it in every tick.
    def slowmo!(factor)
      @slowmo_was_invoked = true
      factor = factor.to_i
      factor = 1 if factor < 1
      return nil if factor == @slowmo_factor
      if factor > 1
        log_info("~def tick args~ SlowMo factor has been set to a factor of #{factor}.")
      else
        log_info("~def tick args~ SlowMo factor has been set to normal speed.")
      end
      @slowmo_factor = factor
      @slowmo_factor_debounce = nil
    end

    def schedule_callback(tick_count, &callback)
      if @scheduled_callbacks[tick_count]
        raise "Callback has already been scheduled for tick #{tick_count}. If you meant to do this, execute $vyr.scheduled_callbacks.clear first."
      end
      @scheduled_callbacks[tick_count] = callback
    end

    def last_reset_global_at
      @last_reset_global_at || -1
    end

    def last_reset_caller
      @last_reset_caller || []
    end

    def last_tick_exception_global_at
      @last_tick_exception_global_at || -1
    end

    private

    # The seed, the reset a tick asked for, slow motion and the scheduled callbacks. The seed
    # is set by the first reset, at the end of start-up; the rest by the game.
    def reset_init
      @seed = nil
      @is_resetting = nil
      @last_reset_global_at = nil
      @last_reset_caller = nil
      @reset_next_tick_flag = nil
      @reset_next_tick_rng_override = nil
      @reset_next_tick_seed = nil
      @slowmo_factor = 1
      @slowmo_factor_debounce = nil
      @slowmo_was_invoked = nil
      @scheduled_callbacks = {}
      @time_per_tick = 16
    end
  end
end
