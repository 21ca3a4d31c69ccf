# console.rb - the in-game developer console ($console, $vyr.console): a panel that slides
# down over the game on a toggle key, shows the log (engine entries and everything printed),
# takes Ruby commands at a prompt, keeps their history in logs/console_history.txt and shows
# short-lived toasts. This file holds its state, showing and hiding, the log, scrolling,
# commands and history, and the tick; drawing, keys and toasts are in the console_*.rb files.
module Vyr
  class Console
    HISTORY_FILE = "logs/console_history.txt".freeze
    MAX_LOG_LINES = 1000
    MAX_HISTORY = 1000
    # The history file is read from its end, at most this much: the newest 1,000 commands of
    # up to a kilobyte each, however large the file has grown.
    HISTORY_MAX_BYTES = 1024 * 1024
    LOGO = "console-logo.png".freeze
    FATAL_TEXT = "* FATAL: The Vyr::Console console threw an unhandled exception and has been reset. " \
                 "You should report this exception (along with reproduction steps) to Tessaroven.".freeze

    attr_accessor :show_reason, :log, :logo, :animation_duration, :max_log_lines, :max_history,
                  :last_command_errored, :last_command, :shown_at, :archived_log, :last_log_lines,
                  :last_log_lines_count, :suppress_left_arrow_behavior, :command_set_at, :toast_ids,
                  :bottom, :font_style, :menu, :prompt,
                  :background_color, :header_color, :header_2_color, :code_color, :comment_color,
                  :spam_color, :debug_color, :text_color, :warn_color, :error_color, :unfiltered_color

    def initialize
      @font_style = FontStyle.new(font: "font.ttf", size_enum: -2, line_height: 1.1)
      @disabled = false
      @log_offset = 0
      @visible = false
      @toast_ids = []
      @archived_log = []
      @log = ["Console ready."]
      @max_log_lines = MAX_LOG_LINES
      @max_history = MAX_HISTORY
      @command_history = []
      @command_history_index = -1
      @nonhistory_input = ""
      @logo = LOGO
      @history_fname = HISTORY_FILE
      @animation_duration = 60
      @shown_at = -1
      @toggled_at = nil
      @toast_duration = 0
      @toasted_at = nil
      @mouse_wheel_inertia = 0
      @last_log_lines = nil
      @last_log_lines_count = 1
      @last_sprite = nil
      init_colors
      @prompt = Prompt.new(font_style: @font_style, text_color: @text_color)
      @menu = Menu.new(self)
      load_history
    end

    def init_colors
      @background_color = Color.new([0, 0, 0, 255])
      @header_color = Color.new([94, 170, 248])
      @header_2_color = Color.new([216, 95, 135])
      @code_color = Color.new([210, 168, 255])
      @comment_color = Color.new([0, 200, 100])
      @spam_color = Color.new([160, 160, 160])
      @debug_color = Color.new([0, 255, 0])
      @text_color = Color.new([255, 255, 255])
      @warn_color = Color.new([255, 255, 0])
      @error_color = Color.new([255, 80, 80])
      @unfiltered_color = Color.new([0, 255, 255])
    end

    TOGGLE_KEYS = [:backtick!, :tilde!, :superscript_two!, :section_sign!, :ordinal_indicator!, :circumflex!].freeze

    def console_toggle_keys
      TOGGLE_KEYS
    end

    # Sizes ------------------------------------------------------------------------------------

    def w
      $vyr.logical_width
    end

    def h
      $vyr.logical_height
    end

    def top
      $vyr.args.grid.top
    end

    def left
      $vyr.args.grid.left
    end

    def right
      $vyr.args.grid.right
    end

    def line_height_px
      @font_style.line_height_px
    end

    def lines_on_one_page
      ((h - 4) / line_height_px).to_i
    end

    # Characters per line, measured once.
    def console_text_width
      @console_text_width ||= begin
        width = ((($vyr ? $vyr.logical_width : 1280) - 20) / @font_style.letter_size[0]).to_i
        width < 1 ? 1 : width
      end
    end

    # Showing ----------------------------------------------------------------------------------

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

    def toggled_at
      @toggled_at
    end

    def show(reason = nil)
      @shown_at = Kernel.global_tick_count
      @show_reason = reason
      toggle unless @visible
    end

    def open(reason = nil)
      show(reason)
    end

    # The lines shown so far stay below the next opening's, dimmed.
    def hide
      return unless @visible
      toggle
      @archived_log.concat(@log)
      @archived_log = @archived_log[-MAX_LOG_LINES..-1] if @archived_log.length > MAX_LOG_LINES
      @log = []
      @show_reason = nil
      forget_last_lines
      clear_toast
    end

    def close
      hide
    end

    # 0 before the first toggle; slides in with a quint ease and out with its mirror.
    def slide_progress
      return 0 unless @toggled_at
      if @visible
        @toggled_at.global_ease(@animation_duration, :flip, :quint, :flip)
      else
        @toggled_at.global_ease(@animation_duration, :flip, :quint)
      end
    end

    def ready?
      @visible && !@toggled_at.nil? && Kernel.global_tick_count >= @toggled_at + @animation_duration
    end

    # Log ----------------------------------------------------------------------------------------

    # Lines carry their log level as a "!c!<level>" marker so that they can be coloured. The
    # same text again replaces its earlier copy with a repeat count, as long as the log still
    # ends with that copy.
    def add_text(obj, loglevel = -1)
      loglevel = loglevel.to_i
      loglevel = -1 if loglevel < -1
      loglevel = 5 if loglevel > 5
      text = obj.to_s
      if @silent_echo && text == @silent_echo
        @silent_echo = nil
        return nil
      end
      loglevel = 2 if loglevel == -1 && text.start_with?("!c!")
      marker = loglevel == -1 ? "" : "!c!#{loglevel}"
      lines = wrap_log_text(text).map { |l| "#{marker}#{l}" }
      if !lines.empty? && lines == @last_log_lines && log_ends_with_last_lines?
        @last_log_lines_count += 1
        @shown_last_lines.length.times { @log.pop }
        shown = lines[0..-2] + ["#{lines[-1]} (#{@last_log_lines_count})"]
        @log.concat(shown)
        @shown_last_lines = shown
        return nil
      end
      lines.each { |l| append_log_entry(l) }
      @last_log_lines = lines
      @shown_last_lines = lines
      @last_log_lines_count = 1
      nil
    end

    # A sprite with the id of the last one added replaces it, so a game can show a changing
    # picture without filling the log.
    def add_sprite(hash)
      hash[:id] ||= "id_#{hash[:path]}_#{Time.now.to_i}".to_sym
      forget_last_lines
      last = @log.last
      if @last_sprite && last.equal?(@last_sprite) && last[:id] == hash[:id]
        @log[-1] = hash
      else
        append_log_entry(hash)
      end
      @last_sprite = hash
      nil
    end

    def add_primitive(obj)
      obj.is_a?(Hash) ? add_sprite(obj) : add_text(obj)
      nil
    end

    def clear
      @archived_log.clear
      @log.clear
      @prompt.clear
      @log_offset = 0
      forget_last_lines
      :console_silent_eval
    end

    def append_log_entry(entry)
      @log.shift while @log.length > MAX_LOG_LINES
      @log << entry
    end

    def log_ends_with_last_lines?
      n = @shown_last_lines ? @shown_last_lines.length : 0
      n > 0 && @log.length >= n && @log[-n..-1] == @shown_last_lines
    end

    def forget_last_lines
      @last_log_lines = nil
      @shown_last_lines = nil
      @last_log_lines_count = 1
    end

    # Scrolling --------------------------------------------------------------------------------

    def log_offset
      @log_offset
    end

    def log_offset=(value)
      value = 0 if value < 0
      value = @log.length if value > @log.length
      @log_offset = value
    end

    def scroll_to_bottom
      @log_offset = 0
    end

    def scroll_up_full
      self.log_offset = @log_offset + lines_on_one_page
    end

    def scroll_down_full
      self.log_offset = @log_offset - lines_on_one_page
    end

    def scroll_up_half
      self.log_offset = @log_offset + lines_on_one_page.idiv(2)
    end

    def scroll_down_half
      self.log_offset = @log_offset - lines_on_one_page.idiv(2)
    end

    # Commands -----------------------------------------------------------------------------------

    def set_command(command, show_reason = nil)
      set_command_extended(command: command, show_reason: show_reason)
      show(show_reason)
    end

    def set_command_silent(command, show_reason = nil)
      set_command_extended(command: command, show_reason: show_reason)
    end

    def set_command_with_history(command, histories, show_reason = nil)
      set_command_extended(command: command, histories: histories, show_reason: show_reason)
      show(show_reason)
    end

    def set_command_with_history_silent(command, histories, show_reason = nil)
      set_command_extended(command: command, histories: histories, show_reason: show_reason)
    end

    # The command goes to the newest end of the history, the given earlier commands just
    # behind it, so Up finds it first. Only the first command set in one global tick reaches
    # the prompt, unless forced; it shows there selected, so what the author types next
    # replaces it instead of running into it.
    def set_command_extended(opts)
      command = opts[:command] || "puts 'Hello World'"
      (opts[:histories] || []).each { |h| @command_history.unshift(h) unless @command_history.first == h }
      @command_history.unshift(command) unless @command_history.first == command
      @command_history.pop while @command_history.length > MAX_HISTORY
      if opts[:force] || @command_set_at != Kernel.global_tick_count
        @prompt.current_input_str = command
        @prompt.select_all
      end
      @command_set_at = Kernel.global_tick_count
      @command_history_index = -1
      save_history
    end

    def system_command
      case $vyr && $vyr.platform
      when "Mac OS X" then "open"
      when "Linux" then "xdg-open"
      else "start"
      end
    end

    # A command, put into the prompt without showing it, that opens a file. On Linux the file
    # goes to the URL opener as one argument, never through a shell, so no character of its
    # path can run anything.
    def set_system_command(command)
      text = if $vyr && $vyr.platform == "Linux"
               "$vyr.openurl(#{file_url(command).inspect})"
             else
               "$vyr.system(#{"#{system_command} #{command}".inspect})"
             end
      set_command_silent(text)
    end

    # Relative paths are below the write area, where the runtime writes its files.
    def file_url(path)
      path = path.to_s
      path = path.sub("file://", "") if path.start_with?("file://")
      base = $vyr ? $vyr.get_base_dir : ""
      base = "." if base.empty?
      "file://" + Runtime.url_encode_path(File.expand_path(path, base))
    end

    def command_history
      @command_history
    end

    def command_history_index
      @command_history_index
    end

    # History ----------------------------------------------------------------------------------

    # Oldest first, one command a line; the newest 1,000.
    def save_history
      return unless $vyr
      $vyr.ffi_file.write_root(@history_fname, @command_history[0, MAX_HISTORY].reverse.join("\n") + "\n")
    end

    # A command is added to the file as it runs, so a game that is killed loses none; the
    # file is cut back to the newest 1,000 when it is saved whole (at quit).
    def append_history(command)
      return unless $vyr
      $vyr.ffi_file.append_root(@history_fname, "#{command}\n")
    end

    # Keeps the newest 1,000 commands (the file's last lines), each once. The file is the one
    # save_history wrote under the write root; a game folder's file of the same name, which
    # comes first through the virtual file system, is the game's and never the history. Of a
    # file over HISTORY_MAX_BYTES only its end is read, without the line it cuts into.
    def load_history
      @command_history = []
      text = $vyr ? $vyr.ffi_file.read_root_tail(@history_fname, HISTORY_MAX_BYTES + 1) : nil
      return unless text
      lines = text.chomp.split("\n")
      # One byte more than the cap was asked for: the byte before the kept end says whether
      # its first line is whole (the byte is a line feed, the piece before it empty) or cut.
      lines.shift if text.bytesize > HISTORY_MAX_BYTES
      lines.reverse_each do |line|
        line = line.chomp("\r")
        next if line.empty?
        break if @command_history.length >= MAX_HISTORY
        @command_history << line
      end
      @command_history.uniq!
    end

    # Tick -------------------------------------------------------------------------------------

    # Drawing, then keys; the bookkeeping only once the panel is showing. A fault of the
    # console's own disables it (hot reload enables it again) instead of stopping the game.
    def tick(args)
      return if @disabled
      render(args)
      process_inputs(args)
      if @visible && !@disabled && @toggled_at && slide_progress != 0
        calc
        @prompt.tick
        @menu.tick(args)
      end
    rescue Exception => e
      report_own_exception(e)
    end

    def report_own_exception(e)
      disable
      puts e
      puts FATAL_TEXT
      original_puts(e)
      original_puts(FATAL_TEXT)
    rescue Exception
      disable
    end

    # Toasts run out, an exception's console goes away once the game runs again, and
    # reloaded files may show their toasts again.
    def calc
      if @show_reason == :toast && @toasted_at && Kernel.global_tick_count - @toasted_at >= @toast_duration
        hide
      end
      if [:exception, :exception_on_load].include?(@show_reason) && !$vyr.paused
        hide
      end
      unless $vyr.files_reloaded.empty?
        clear_toast
        @toast_ids.clear
      end
    end

    def serialize
      { visible: @visible, log_size: @log.length, show_reason: @show_reason }
    end

    def inspect
      "#<Vyr::Console #{serialize}>"
    end

    def to_s
      inspect
    end
  end
end
