# runtime/services.rb - what games reach through the runtime object ($vyr, args.vyr): files,
# logging, the console, recording, notifications, the sounds to play and a few facts about
# the platform. Most forward to the engine-bound FFI objects or to the runtime's own parts.
module Vyr
  class Runtime
    PLATFORM_MAPPINGS = {
      "Mac OS X" => [:desktop, :macos, :osx, :mac, :macosx],
      "Windows" => [:desktop, :windows, :win],
      "Linux" => [:desktop, :linux, :nix],
      "Emscripten" => [:web, :wasm, :html, :emscripten],
      "iOS" => [:mobile, :ios],
      "Android" => [:mobile, :android]
    }.freeze

    def read_file(file_name)
      @ffi_file.read(file_name)
    rescue Exception => e
      raise e.class, "* ERROR:\n~$vyr.read_file~ for #{file_name} failed.\n#{e.message}\n"
    end

    def write_file(file_name, text)
      result = @ffi_file.write(file_name, text)
      hotload_on_write_file(file_name)
      result
    rescue Exception => e
      raise e.class, "* ERROR:\n~$vyr.write_file~ for #{file_name} failed.\n#{e.message}\n"
    end

    def append_file(file_name, text)
      result = @ffi_file.append(file_name, text)
      hotload_on_write_file(file_name)
      result
    rescue Exception => e
      raise e.class, "* ERROR:\n~$vyr.append_file~ for #{file_name} failed.\n#{e.message}\n"
    end

    def write_file_root(file_name, text)
      result = @ffi_file.write_root(file_name, text)
      __note_written_this_run__(file_name) if result
      hotload_on_write_file(file_name)
      result
    end

    def append_file_root(file_name, text)
      result = @ffi_file.append_root(file_name, text)
      __note_written_this_run__(file_name) if result
      hotload_on_write_file(file_name)
      result
    end

    # The source backups and their lists that this run wrote: the development server serves
    # these alone, since the write root may be the game folder itself, whose files of the same
    # names are the game's, or hold an earlier run's.
    WRITTEN_THIS_RUN_PREFIX = "tmp/src_backup/".freeze

    def __written_this_run__?(file_name)
      @written_this_run.key?(file_name)
    end

    def __note_written_this_run__(file_name)
      @written_this_run[file_name] = true if file_name.start_with?(WRITTEN_THIS_RUN_PREFIX)
    end

    def stat_file(path)
      @ffi_file.stat(path)
    end

    def get_base_dir
      (@ffi_file.get_base_dir || "").strip
    end

    def get_game_dir
      (@ffi_file.get_game_dir || "").strip.gsub("//", "/")
    end

    def __log__(subsystem, level, str)
      text = str.to_s.delete("\0")
      return @ffi_misc.log(subsystem || "Game", level, text) unless @log_color
      @ffi_misc.log(subsystem || "Game", level, text, @log_color)
    end

    # What the block logs is shown in the colour of the escape (an XTERM_COLOR value) where
    # standard output is a terminal; the log files get the text alone.
    def with_log_color(escape)
      outer = @log_color
      @log_color = escape
      yield
    ensure
      @log_color = outer
    end

    def log_spam(str, subsystem = nil)
      __log__(subsystem, 0, str)
    end

    def log_debug(str, subsystem = nil)
      __log__(subsystem, 1, str)
    end

    def log_info(str, subsystem = nil)
      __log__(subsystem, 2, str)
    end

    def log_warn(str, subsystem = nil)
      __log__(subsystem, 3, str)
    end

    def log_error(str, subsystem = nil)
      __log__(subsystem, 4, str)
    end

    def log_unfiltered(str, subsystem = nil)
      __log__(subsystem, 2147483646, str)
    end

    # Logs at info level unless a sender other than Vyr::Log asks, or Vyr::Log asks while the
    # game turned logging off.
    def log(obj, sender = nil, subsystem = nil)
      if !sender || (sender == Vyr::Log && log_level == :on)
        log_info(obj, subsystem)
      end
    end

    def log_level
      @log_level || :on
    end

    def log_levels
      [:on, :off]
    end

    def log_level=(value)
      unless log_levels.include?(value)
        @log_level = :on
        return nil
      end
      old = log_level
      log_important("* IMPORTANT: Log level has been changed to: [#{value}] from [#{old}].") if value != old
      @log_level = value
    end

    def disable_console
      @console.disable
    end

    def enable_console
      @console.enable
    end

    def show_console(reason = nil)
      @console.show(reason)
    end

    def start_recording(seed_value)
      @console.hide
      @recording.start_recording(seed_value)
    end

    def stop_recording(file_name = nil)
      @recording.stop_recording(file_name)
    end

    def start_replay(file_name = nil)
      file_name ||= "last_replay.txt"
      @console.hide if @ffi_file.read(file_name)
      @recording.start_replay(file_name)
    end

    def stop_replay
      @recording.stop_replay
    end

    def record_input_history(name, value_1, value_2, value_count, clear_cache = false)
      @recording.record_input_history(name, value_1, value_2, value_count, clear_cache)
    end

    # The engine asks every tick whether to take the screenshots requested in this step.
    def take_screenshot
      !@args.outputs.screenshots.empty?
    end

    def register_cvar(name, desc, type, deflt)
      @ffi_misc.cvar_register(name, desc, type.to_s, deflt.to_s)
    end

    def version
      VYR_VERSION
    end

    def tests
      @tests
    end

    def platform_mappings
      PLATFORM_MAPPINGS
    end

    # A Symbol is one of the running platform's tags; a String is its name or a tag's text,
    # never another platform's name.
    def platform?(tag)
      tags = PLATFORM_MAPPINGS[@platform] || []
      return tag == @platform || tags.any? { |t| t.to_s == tag } if tag.is_a?(String)
      tags.include?(tag)
    end

    def reset_touch_count
      @current_touch_count = 0
    end

    def increase_touch_count
      count = @current_touch_count
      @current_touch_count += 1
      count
    end

    def queue_key_up(key)
      @key_up_queue << key
      nil
    end

    def warn_array_primitives!
      $warn_array_primitives = true
    end

    def serialize
      { argv: @argv, platform: @platform, required_files: @required_files,
        reload_list_history: @reload_list_history }
    end

    def inspect
      serialize.to_s
    end

    def notify!(message, duration = 300)
      return nil if @production
      message = message.to_s
      return nil if message == @notification_message
      __show_notification__(message, duration)
    end

    def notify(message, duration = 300)
      notify!(message, duration)
    end

    def notify_subdued!
      notify!("", 60)
    end

    def notify_extended!(opts = {})
      message = (opts[:message] || "").to_s
      env = opts[:env] || :dev
      return nil if env != :prod && @production
      return nil if !opts[:overwrite] && message == @notification_message
      __show_notification__(message, opts[:duration] || 300)
    end

    def __show_notification__(message, duration)
      @notification_message = message
      @global_notification_at = Kernel.global_tick_count
      @notification_duration = duration
      @console.add_text("* NOTIFY: #{message}") unless message.strip.empty?
      nil
    end

    private

    # The log's level and colour, the touch order and the keys a game queued to go up.
    def services_init
      @written_this_run = {}
      @log_level = :on
      @log_color = nil
      @current_touch_count = 0
      @key_up_queue = []
    end
  end
end
