# console.rb - the in-game developer console ($console): its log of engine entries and
# printed text, the command prompt, the command history kept in logs/console_history.txt,
# and why it was shown. Drawing it and reading its keys come with the console's own
# component; until then it keeps its state so that the runtime's reports land where they
# will be shown.
module Vyr
  class Console
    HISTORY_FILE = "logs/console_history.txt".freeze
    MAX_LOG_LINES = 1000
    MAX_HISTORY = 1000

    attr_accessor :show_reason, :log, :archived_log, :max_log_lines, :max_history, :last_command,
                  :last_command_errored, :shown_at, :command_set_at, :toast_ids, :prompt

    def initialize
      @disabled = false
      @visible = false
      @log = ["Console ready."]
      @archived_log = []
      @toast_ids = []
      @max_log_lines = MAX_LOG_LINES
      @max_history = MAX_HISTORY
      @command_history = []
      @command_history_index = -1
      @shown_at = -1
      @prompt = Prompt.new
      @last_lines = nil
      @repeat_count = 1
      load_history
    end

    def console_toggle_keys
      [:backtick!, :tilde!, :superscript_two!, :section_sign!, :ordinal_indicator!, :circumflex!]
    end

    def visible?
      @visible
    end

    def hidden?
      !@visible
    end

    def enable
      @disabled = false
    end

    def disable
      @disabled = true
    end

    def disabled?
      @disabled
    end

    def toggle
      @visible = !@visible
      @toggled_at = Kernel.global_tick_count
    end

    def show(reason = nil)
      @shown_at = Kernel.global_tick_count
      @show_reason = reason
      toggle unless @visible
    end

    def open(reason = nil)
      show(reason)
    end

    def hide
      return unless @visible
      toggle
      @archived_log.concat(@log)
      @archived_log = @archived_log[-MAX_LOG_LINES..-1] if @archived_log.length > MAX_LOG_LINES
      @log = []
      @show_reason = nil
      clear_toast
    end

    def close
      hide
    end

    def clear_toast
      @toasted_at = nil
      @toast_duration = 0
    end

    # Lines carry their log level as a "!c!<level>" marker so that they can be coloured.
    def add_text(obj, loglevel = -1)
      loglevel = -1 if loglevel < -1
      loglevel = 5 if loglevel > 5
      text = obj.to_s
      loglevel = 2 if loglevel == -1 && text.start_with?("!c!")
      marker = loglevel == -1 ? "" : "!c!#{loglevel}"
      lines = text.split("\n").map { |l| "#{marker}#{l}" }
      if !lines.empty? && lines == @last_lines
        @repeat_count += 1
        lines.length.times { @log.pop }
        lines[0..-2].each { |l| @log << l }
        @log << "#{lines[-1]} (#{@repeat_count})"
        return nil
      end
      lines.each do |l|
        @log.shift if @log.length > MAX_LOG_LINES
        @log << l
      end
      @last_lines = lines
      @repeat_count = 1
      nil
    end

    def set_command(command, show_reason = nil)
      set_command_extended(command: command, show_reason: show_reason)
      show(show_reason)
    end

    def set_command_silent(command, show_reason = nil)
      set_command_extended(command: command, show_reason: show_reason)
    end

    # Only the first command set in one global tick reaches the prompt, unless forced.
    def set_command_extended(opts)
      command = opts[:command] || "puts 'Hello World'"
      (opts[:histories] || []).each { |h| @command_history << h }
      @command_history << command unless @command_history.last == command
      if opts[:force] || @command_set_at != Kernel.global_tick_count
        @prompt.current_input_str = command
      end
      @command_set_at = Kernel.global_tick_count
      @command_history_index = -1
      save_history
    end

    def command_history
      @command_history
    end

    def save_history
      return unless $vyr
      $vyr.ffi_file.write_root(HISTORY_FILE, @command_history.reverse.join("\n") + "\n")
    end

    def load_history
      @command_history = []
      text = $vyr ? $vyr.ffi_file.read(HISTORY_FILE) : nil
      return unless text
      text.chomp.split("\n").each do |line|
        line = line.chomp
        next if line.empty?
        break if @command_history.length >= MAX_HISTORY
        @command_history.unshift(line)
      end
      @command_history.uniq!
    end

    # The per-tick bookkeeping: an exception's console goes away once the game runs again,
    # and reloaded files may show their toasts again.
    def tick(args)
      return if @disabled
      return unless @visible
      if [:exception, :exception_on_load].include?(@show_reason) && !$vyr.paused
        hide
      end
      unless $vyr.files_reloaded.empty?
        clear_toast
        @toast_ids.clear
      end
    end
  end
end
