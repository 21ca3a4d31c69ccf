# console_input.rb - what the developer console does with the keyboard and the wheel while
# it is open (the game sees no keys then), and running the command at the prompt: quit
# aliases, the publish guard, ":" commands and Ruby through Vyr::ConsoleEvaluator, with a
# documentation search when a call had the wrong number of arguments.
module Vyr
  class Console
    QUIT_COMMANDS = ["quit", ":wq", ":q!", ":q", ":wqa"].freeze
    PUBLISH_PREFIXES = ["./tessaroven-publish", ".\\tessaroven-publish", "tessaroven-publish"].freeze
    PUBLISH_TEXT = "* INFO:\nIt looks like you are trying to publish your game. The tessaroven-publish\n" \
                   "command must be run from your terminal (not the Tessaroven Console).\n".freeze

    def process_inputs(args)
      inputs = args.inputs
      keyboard = inputs.keyboard
      # any? with bang names also takes the pressed toggle keys out of the game's key state.
      if keyboard.key_down.any?(console_toggle_keys)
        inputs.text.clear
        keyboard.__drop_typed__
        toggle
        keyboard.clear if hidden?
      end
      return if hidden?
      process_mouse_wheel(inputs.mouse)
      process_keys(keyboard, inputs.text)
      inputs.text.clear
      keyboard.clear
    end

    # A notch sets the inertia, which decays by 0.7 a tick and scrolls a line each tick it
    # lasts (13 lines for one notch); a click stops it.
    def process_mouse_wheel(mouse)
      wheel = mouse.wheel
      if wheel
        wheel_y = wheel[:y] || 0
        @mouse_wheel_inertia = 1 if wheel_y > 0
        @mouse_wheel_inertia = -1 if wheel_y < 0
      end
      @mouse_wheel_inertia = 0 if mouse.click
      return if @mouse_wheel_inertia == 0
      @mouse_wheel_inertia *= 0.7
      self.log_offset = @log_offset + (@mouse_wheel_inertia > 0 ? 1 : -1)
      @mouse_wheel_inertia = 0 if @mouse_wheel_inertia.abs < 0.01
    end

    # Every key pressed or let go in the step acts, and the text typed in it lands, in the
    # order they came (the keyboard keeps it): under a late frame Left then Enter moves the
    # cursor and then runs the command.
    def process_keys(keyboard, text = [])
      keyboard.__step_events__(text).each do |kind, value|
        case kind
        when :text then @prompt << value
        when :down then process_press(value)
        when :up then process_release(value)
        end
      end
    end

    # Control-B and Control-F page the log when let go.
    def process_release(names)
      return unless names.include?(:control)
      scroll_up_full if names.include?(:b)
      scroll_down_full if names.include?(:f)
    end

    # One press: the names of a key with those of the modifiers down with it.
    def process_press(names)
      control = names.include?(:control)
      if names.include?(:enter)
        eval_the_set_command if slide_progress > 0.5
      elsif names.include?(:v) && (control || names.include?(:meta))
        @prompt << $vyr.ffi_misc.getclipboard.to_s
      elsif names.include?(:home)
        @prompt.move_cursor_home
      elsif names.include?(:end)
        @prompt.move_cursor_end
      elsif names.include?(:up)
        history_older
      elsif names.include?(:down)
        history_newer
      elsif names.include?(:left)
        control ? @prompt.move_cursor_left_word : @prompt.move_cursor_left
      elsif names.include?(:right)
        control ? @prompt.move_cursor_right_word : @prompt.move_cursor_right
      elsif names.include?(:pageup)
        scroll_up_full
      elsif names.include?(:pagedown)
        scroll_down_full
      elsif names.include?(:u) && control
        scroll_up_half
      elsif names.include?(:d) && control
        scroll_down_half
      elsif names.include?(:escape) || (names.include?(:g) && control)
        @prompt.clear
        @command_history_index = -1
        @nonhistory_input = ""
      elsif names.include?(:backspace)
        @prompt.backspace
      elsif names.include?(:delete)
        @prompt.delete
      elsif names.include?(:tab)
        @prompt.autocomplete
      end
    end

    # Up: browsing starts from what was typed (or suggested, still selected), which Down
    # brings back at the newest end.
    def history_older
      if @command_history_index == -1
        @nonhistory_input = @prompt.current_input_str
        @nonhistory_selected = @prompt.selected?
      end
      return unless @command_history_index < @command_history.length - 1
      @command_history_index += 1
      @prompt.current_input_str = @command_history[@command_history_index].dup
    end

    def history_newer
      if @command_history_index == 0
        @command_history_index = -1
        @prompt.current_input_str = @nonhistory_input
        @prompt.select_all if @nonhistory_selected
        @nonhistory_input = ""
      elsif @command_history_index > 0
        @command_history_index -= 1
        @prompt.current_input_str = @command_history[@command_history_index].dup
      end
    end

    # Runs the prompt's command. Its exceptions are reported in the log and never reach the game.
    def eval_the_set_command
      cmd = @prompt.current_input_str.strip
      return if cmd.empty?
      scroll_to_bottom
      @prompt.clear
      @silent_echo = nil
      # A command a tool set (a wizard's next step, say) is in the history already.
      unless @command_history.first == cmd
        @command_history.pop while @command_history.length >= MAX_HISTORY
        @command_history.unshift(cmd)
        append_history(cmd)
      end
      @command_history_index = -1
      @nonhistory_input = ""
      if QUIT_COMMANDS.include?(cmd)
        $vyr.request_quit
      elsif PUBLISH_PREFIXES.any? { |prefix| cmd.start_with?(prefix) }
        puts "-> #{cmd}"
        puts PUBLISH_TEXT
      elsif cmd.start_with?(":")
        send(cmd.gsub("-", "_").gsub(":", ""))
      else
        puts "-> #{cmd}"
        @last_command = cmd
        print_eval_result(cmd, ConsoleEvaluator.evaluate(cmd))
        @last_command_errored = false
      end
      nil
    rescue Exception => e
      try_search_docs(e)
      if (e.backtrace || []).first.to_s.include?("(eval)")
        puts "* EXCEPTION: #{e}"
      else
        puts "* EXCEPTION: #{e}\n#{e.__backtrace_to_org__}"
      end
      nil
    end

    # A silent command shows nothing, not even its echo, which reaches the log through the
    # engine after the command has run (and cleared the log, say).
    def print_eval_result(cmd, result)
      if result.nil?
        puts "=> nil"
      elsif result == :console_silent_eval
        @silent_echo = "-> #{cmd}"
      elsif cmd.include?("docs") && result.is_a?(String) && result.start_with?("* ")
        puts "=>\n#{result}"
      else
        puts "=> #{result}"
      end
    end

    # A call with the wrong number of arguments whose message names the method (the
    # interpreter's own messages name none) searches the documentation for that method.
    def try_search_docs(exception)
      @last_command_errored = true
      message = exception.message.to_s
      return unless message.include?("wrong number of arguments")
      name = message.split(":", 2).first.to_s.gsub("'", "")
      return if name.empty? || name.include?(" ")
      results = Kernel.__docs_search_results__(name)
      return if results.empty? || results.include?("* DOCS: No results found.")
      puts results.join("\n")
      puts "* INFO: #{results.length} matches(s) found in DOCS for ~#{name}~ (see above).\n" \
           "You can search the documentation yourself using the following command in the Console:\n" \
           "#+begin_src ruby\n" \
           "  docs_search \"#{name}\"\n" \
           "#+end_src\n"
      log_once(:exported_search_results,
               "The search results above has been seen in logs/puts.txt and docs/search_results.txt.")
    rescue Exception => e
      puts "* FATAL: ~Vyr::Console#try_search_docs~\n" \
           "There was an exception searching for docs (~Vyr::Console#try_search_docs~). " \
           "You might want to let Tessaroven know about this.\n** INNER EXCEPTION\n#{e}\n"
    end
  end
end
