# runtime.rb - Vyr::Runtime, the runtime's one central object ($vyr). The engine makes it at
# start-up and calls __sdl_tick__ with its millisecond clock every tick; that decides whether
# a simulation step is due, runs the step (input bookkeeping, the console, the game's
# tick(args), the development hooks, the clearing for the next step) as often as the
# simulation speed asks, and turns any exception into an exported report and a paused game
# instead of a crash. The engine also asks it for the render passes of the tick.
module Vyr
  class Runtime
    # Its mixins (tessar/runtime/), all included here in this order: a later one is asked first.
    include DidYouMean
    include SourceSearch
    include FramerateDiagnostics
    include Benchmark
    include Notifications
    include CBridge
    include Deprecated
    include Hotload
    include Backup
    include Framerate
    include Draw
    include DrawVR
    include AsyncRequire
    include Autocomplete
    include SoundQueue
    include TextureAtlas
    include SaveStateLoadState
    include LoadReport

    # The names saved strict entities may not use, taken now: every component has loaded (and
    # with it every extension of Object) and no game script has run yet.
    Entity.__reserved_method_names__

    STEP_MS = 15

    attr_accessor :argv, :required_files, :files_reloaded, :paused, :reloaded_files,
                  :scheduled_callbacks, :suppress_hotload, :suppress_mailbox, :reload_list_history
    attr_reader :ffi_file, :ffi_mrb, :ffi_misc, :input_history, :recording, :console,
                :reserved_primitives, :ffi_draw, :args, :platform, :controller_config, :production,
                :logical_width, :logical_height, :device_width, :device_height, :binary_path,
                :current_framerate_render, :current_framerate_calc, :sdl_tick, :vrmode, :y_offset,
                :remote_hotload_client_wrapper, :orientation

    # Every part of the runtime makes all of its state in its own *_init, called here, and
    # nowhere else, so a step makes no instance variable. A value that doesn't exist yet (the
    # engine's clock at its first tick) or that start-up must not wait for (the backup
    # archive's listing) starts as nil there, and is set where it is first known.
    def initialize(platform, production, vrmode, logical_width, logical_height, argv, binary_path,
                   y_offset, orientation, remote_hotload_enabled)
      $vyr = self if $vyr.nil?
      $runtime = self if $runtime.nil?
      # Each *_init is called through init, which lists it for __close_init_methods__.
      ran = []
      init = lambda do |name, *args|
        ran << name
        method(name).call(*args)
      end
      # The runtime's own state first: the objects it makes read the sizes as they are made.
      init.call(:launch_init, platform, production, vrmode, argv, binary_path, remote_hotload_enabled)
      # The command line's options next: a message shown once (Log.puts_once) reads them, and
      # anything made below may show one.
      init.call(:cli_init)
      init.call(:ffi_init)
      init.call(:screen_init, orientation, logical_width, logical_height, y_offset)
      init.call(:objects_init)
      init.call(:step_init)
      $vyr.log_warn("WARNING: YOU ARE IN AN UNOPTIMIZED DEV MODE.", "Engine") unless @rcb_release_mode
      init.call(:remote_hotload_init)
      # The other files that reopen the class: devserver/api.rb, and runtime/reset.rb,
      # services.rb and services_window.rb (runtime/cli.rb's comes first, above). Those of
      # runtime/ that add methods alone, and keep no state, are parse.rb, http.rb,
      # services_files.rb and services_process.rb.
      init.call(:api_init)
      init.call(:reset_init)
      init.call(:services_init)
      init.call(:services_window_init)
      # Each mixin's own state, in the order they are included; the others keep none.
      init.call(:source_search_init)
      init.call(:notifications_init)
      init.call(:c_bridge_init)
      init.call(:hotload_init)
      init.call(:backup_init)
      init.call(:framerate_init)
      init.call(:async_require_init)
      init.call(:sound_queue_init)
      init.call(:load_report_init)
      __reset__
      init.call(:globals_init)
      __close_init_methods__(ran)
    end

    # The interpreter keeps no method private, so each *_init that initialize ran (names, in
    # the order it ran them) is taken off this object once it is made: a later call fails as a
    # private method's does (a NoMethodError), and completion doesn't offer it. Any other method
    # whose name ends so, a game's own say, stays.
    def __close_init_methods__(names)
      own = singleton_class
      names.each { |name| own.send(:undef_method, name) }
      nil
    end

    def __sdl_tick__(sdl_tick)
      GC.start
      # The first engine tick starts the step clock (step_init leaves it nil) and runs no step.
      @last_sdl_tick = sdl_tick if @last_sdl_tick.nil?
      @sdl_tick = sdl_tick
      eval_or_create_main_rb
      hotload_if_needed
      process_argsv
      # A late engine tick followed by a quick one redraws the previous step.
      return nil if sdl_tick - @last_sdl_tick < STEP_MS
      @last_sdl_tick = sdl_tick
      calc_wrapper
      (@simulation_speed - 1).abs.times { calc_wrapper }
      nil
    rescue Exception => e
      @last_tick_exception_global_at = Kernel.global_tick_count
      log_info("Game state and exception will be written to logs/exceptions/game_state_#{@args.state.tick_count}.txt and logs/exceptions/current.txt.")
      pretty_print_exception_and_export!(e)
      pause!
      nil
    end

    # The game's main file is queued once; the engine loads it at the start of the next tick.
    def eval_or_create_main_rb
      return unless @load_status == :tessaroven_started
      if @ffi_file.path_exists("app/main.rbc")
        reload_if_needed("app/main.rbc", true)
      elsif @ffi_file.path_exists("app/main.rb")
        reload_if_needed("app/main.rb", true)
      end
      @load_status = :main_rb_first_time_load
    end

    def slowmo_step?
      !@slowmo_factor_debounce.nil?
    end

    # One step. With slow motion factor F the game's tick runs on one step in F + 1; the
    # others keep the last outputs and let input accumulate.
    def calc_wrapper(tick_override_lambda = nil)
      if @slowmo_factor && @slowmo_factor != 1
        # F steps are skipped, then one runs: the count starts at F whenever none is running.
        debounce = @slowmo_factor_debounce || @slowmo_factor
        @slowmo_factor_debounce = debounce > 0 ? debounce - 1 : nil
      end
      tick_cli_eval
      return nil if @no_tick
      tick_vyr_engine_before
      tick_usr_engine
      tick_vyr_engine_after
      nil
    ensure
      # An unset property read late in one step must not coerce a nil in the next.
      nil.unassign_method_missing unless $disable_nil_coersion
      # The calls traced in the step reach logs/trace.txt by its end.
      Vyr::Trace.__flush_step__ if $trace_enabled
    end

    def skip_tick_usr_engine?
      return true if @paused
      return true if quit_after_startup_eval?
      return true if @controller_config.should_tick?
      return true if @slowmo_factor_debounce
      return true if @load_status != :ready
      return true if @is_reloading
      false
    end

    def tick_vyr_engine_before
      @recording.stage_replay_values
      clear_draw_passes
      @args.inputs.__before_tick__ unless slowmo_step?
      @args.inputs.http_requests = @http_requests.dup
      Kernel.global_tick_count += 1 if @load_status == :ready
      tick_console
      tick_notification
      @controller_config.tick(@args) unless @platform == "iOS"
      @recording.tick
      render_replay_mouse
      @args.state.__touched__ = false
      if @remote_hotload_enabled
        @remote_hotload_client_wrapper.tick if @remote_hotload_client_wrapper
        notify_extended!(message: "Remote hotload enabled.", env: :prod) if Kernel.global_tick_count == 60
      end
      return if skip_tick_usr_engine?
      Kernel.tick_count += 1
      @args.state.tick_count = Kernel.tick_count
      callback = @scheduled_callbacks[Kernel.tick_count]
      callback.call if callback
    end

    def tick_console
      @console.tick(@args)
    end

    def tick_usr_engine
      return if skip_tick_usr_engine?
      @slowmo_was_invoked = false
      $perf_counter_outputs_push_count = 0
      $perf_counter_primitive_is_array = 0
      if @reset_next_tick_flag
        @reset_next_tick_flag = false
        reset(@reset_next_tick_rng_override, seed: @reset_next_tick_seed)
      end
      tick_core
      @slowmo_factor = 1 unless @slowmo_was_invoked
    end

    def tick_core
      @is_inside_tick = true
      $top_level.tick(@args) if Kernel.tick_count >= 0
    ensure
      @is_inside_tick = false
    end

    def tick_vyr_engine_after
      $gdcf_fxacoh_pcfpud = nil
      tick_api
      check_framerate
      # The screen is always the last pass, after every render target of the tick.
      @args.outputs.target = nil
      @args.passes << @args.outputs
      @args.passes.each { |pass| pass.tick }
      @http_requests.dup.each do |req|
        req.reject if req.ignore_tick_count <= Kernel.tick_count
      end
      @args.audio = {} unless @args.audio.is_a?(Hash)
      # The sound queue mixin turns outputs.sounds and queued sounds into args.audio entries.
      migrate_legacy_sounds
      clear_inputs
      start_server!(port: 9001, enable_in_prod: false)
      # A finger is new only in the step it went down in.
      @args.inputs.touch.each_value { |finger| finger.first_tick_down = false }
      @args.temp_state.clear!
    end

    def tick_api
      @api.tick(@args)
    end

    # A slow-motion step that skips the game's tick keeps the step's input for the next.
    def clear_inputs
      @files_reloaded.clear
      @reloaded_files.clear
      @args.inputs.__after_tick__ unless slowmo_step?
    end

    def clear_draw_passes
      clear_draw_primitives(@args.outputs)
      @args.passes.each { |p| clear_draw_primitives(p) }
      @args.passes.clear
      @args.clear_render_targets
      @args.clear_pixel_arrays
    end

    def clear_draw_primitives(pass)
      pass.target = nil
      pass.width = nil
      pass.height = nil
      pass.clear_non_static unless slowmo_step?
      pass.clear_non_static_reserved
    end

    def pretty_print_exception_and_export!(e)
      text = __pretty_print_exception__(e, nil)
      export!(text)
      @exception_occured = true
      reason = @is_reloading ? :exception_on_load : :exception
      show_console(reason)
      return text if @console.command_set_at == Kernel.global_tick_count
      @console.set_command("$vyr.reset seed: #{seed}", reason)
      if text.include?("** docs:")
        # A report may name the documentation to read; offer that instead. Only its own line
        # is a command: the backtrace follows it.
        docs = text.split("** docs: ", 2)[1].to_s.split("\n").first.to_s.strip
        @console.set_command_extended(command: docs, show_reason: reason, force: true) unless docs.empty?
      end
      text
    end

    def export!(with_comments = nil, file_name_override = nil)
      text = ""
      if with_comments
        text = with_comments.to_s.split("\n").map { |l| "# #{l.strip}" }.join("\n") + "\n\n"
      end
      text += "Game State:\n#{@args.serialize}"
      file_name = file_name_override || "logs/exceptions/game_state_#{@args.state.tick_count}.txt"
      @ffi_file.write_root("logs/exceptions/current.txt", text)
      @ffi_file.write_root(file_name, text)
      file_name
    rescue Exception => e
      log_info("* ERROR:\nExporting the game state failed:\n\nExport exception: #{e}.\n\n" \
               "Original comments: #{with_comments || '(none)'}.\n\n" \
               "If the export exception above looks confusing, you should let Tessaroven know about this error.\n\n")
    end

    def pause!
      @paused = true
    end

    def unpause!
      clear_draw_passes
      reset_framerate_calculation
      @paused = false
    end

    def paused?
      @paused
    end

    def request_quit
      log_info("* INFO: Quit requested (#{Kernel.global_tick_count}).", "Engine")
      @quit_requested = true
    end

    def quit_requested?
      @quit_requested
    end

    def quit!
      if cli_arguments.key?(:record) && @recording.is_recording?
        @recording.stop_recording("replay_#{Time.now.to_i}.txt")
      end
      @console.save_history
      @http_requests.dup.each { |req| req.reject }
      nil
    end

    def inside_tick?
      @is_inside_tick
    end

    def is_vr
      @vrmode > 0
    end

    # The render passes of the tick: render targets in the order the tick first asked for
    # them, then the screen. A failure is reported like a failing step and answers the
    # report's text, which the engine refuses as it is not an Array.
    def passes
      @args.passes
    rescue Exception => e
      text = pretty_print_exception_and_export!(e)
      pause!
      text
    end

    def target(pass)
      pass ? pass.target : nil
    end

    def render_width(pass)
      pass ? pass.width : 0
    end

    def render_height(pass)
      pass ? pass.height : 0
    end

    def render_transient(pass)
      pass ? pass.transient : false
    end

    def raise_conversion_for_rendering_failed(p, e, name = nil)
      raise e.class, "* ERROR:\nFailed to convert #{p} for rendering (#{name}).\n\n" \
                     "A primitive must respond to :primitive_marker, and then subsequently\n" \
                     "respond to ALL the methods required for that specific marker:\n\n" \
                     "#{Help.primitive_contract(name)}\n#{e}\n"
    end

    private

    # The engine's arguments; the command line without its surrounding blanks.
    def launch_init(platform, production, vrmode, argv, binary_path, remote_hotload_enabled)
      @binary_path = binary_path.strip
      @platform = platform
      @production = production
      @remote_hotload_enabled = remote_hotload_enabled
      @vrmode = vrmode
      @argv = argv.strip
    end

    # The engine's handles. Release mode: the runtime's own sources are not beside the
    # executable.
    def ffi_init
      @ffi_file = FFI::File.new
      @ffi_misc = FFI::Misc.new
      @ffi_mrb = FFI::MRB.new
      @ffi_draw = FFI::Draw.new
      top_level_source = @ffi_file.read("tessar/core_ext/top_level.rb")
      @rcb_release_mode = top_level_source.nil? || top_level_source.strip.empty?
    end

    # Args' grid and layout read the sizes and the orientation as they are made.
    def screen_init(orientation, logical_width, logical_height, y_offset)
      @orientation = orientation
      size = @ffi_misc.device_size || []
      @device_width = size[0]
      @device_height = size[1]
      @logical_width = logical_width
      @logical_height = logical_height
      @y_offset = y_offset
    end

    # The objects the runtime makes and hands out as globals and readers.
    def objects_init
      @recording = Recording.new(self)
      @console = Console.new
      @tests = Tests.new
      @args = Args.new(self, @recording)
      @controller_config = Controller::Config.new(self)
      @reserved_primitives = []
    end

    # The step's own state: the engine's clock at the last step (set by the first engine
    # tick), pause, the last failed step and a quit asked for.
    def step_init
      @last_sdl_tick = nil
      @sdl_tick = nil
      @is_inside_tick = nil
      @paused = false
      @exception_occured = nil
      @last_tick_exception_global_at = nil
      @quit_requested = false
    end

    # A development build never follows another machine, whatever markers it carries.
    def remote_hotload_init
      @remote_hotload_client_wrapper = RemoteHotloadClientWrapper.new(self)
      @remote_hotload_client_wrapper.start if @remote_hotload_enabled && @production
    end

    # Each global only where it is unset, except the remote hot-load client.
    def globals_init
      $remote_hotload_client = @remote_hotload_client_wrapper
      $recording ||= @recording
      $replay ||= Replay
      $console ||= @console
      $args ||= @args
      $state ||= @args.state
      $grid ||= @args.grid
      $geometry ||= Vyr::Geometry
      $tests ||= @tests
      $wizards ||= @args.wizards
      $fn ||= @args.fn
      $api ||= @api
      $layout ||= @args.layout
      $log ||= Vyr::Log
      $cvars ||= $args.cvars
      $inputs ||= $args.inputs
      $outputs ||= $args.outputs
      $audio ||= $args.audio
    end
  end
end

module Vyr
  # Makes the remote hot-load client once, with the address the build's marker file holds,
  # and ticks it every step with the runtime's args.
  class RemoteHotloadClientWrapper
    MARKER = "metadata/TESSAROVEN_REMOTE_HOTLOAD".freeze

    attr_reader :remote_hotload_client

    def initialize(runtime)
      @runtime = runtime
    end

    def start
      return @remote_hotload_client if @started
      @started = true
      address = (@runtime.read_file(MARKER) || "").strip
      @remote_hotload_client = RemoteHotloadClient.new(address)
    end

    def tick
      return unless @remote_hotload_client
      @remote_hotload_client.args = @runtime.args
      @remote_hotload_client.tick
    end
  end
end

VYRRuntime = Vyr::Runtime
