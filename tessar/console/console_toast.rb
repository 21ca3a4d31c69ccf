# console_toast.rb - toasts: a game shows a few values in the console for a while (five
# seconds plus one for each wrapped line of its messages), once per id until its files are
# reloaded; a perma toast stays ten minutes, until dismissed.
module Vyr
  class Console
    TOAST_SIGNATURE_ERROR = [
      "* ERROR:",
      "args.vyr.console.toast has the following signature:",
      "",
      "  def toast id, *messages",
      "  end",
      "",
      "The id property uniquely defines the message and must be",
      "a symbol.",
      "",
      "After that, you can provide all the objects you want to",
      "look at.",
      "",
      "Example:",
      "",
      "  args.vyr.console.toast :say_hello,",
      "#{' ' * 28}\"Hello world.\",",
      "#{' ' * 28}args.state.tick_count",
      "",
      "Toast messages autohide after 5 seconds.",
      "",
      "If you need to look at something for longer, use",
      "args.vyr.console.perma_toast instead (which you can manually dismiss).",
      ""
    ].map { |line| "#{line}\n" }.join.freeze
    PERMA_TOAST_TICKS = 36_000

    def toast(id, *messages)
      toast_extended(id, nil, *messages)
    end

    # Given only messages, the toast is known by its text.
    def perma_toast(id = nil, messages)
      messages = messages.is_a?(Array) ? messages : [messages]
      id ||= "perma_toast_#{messages.map(&:to_s).join("\n").hash}".to_sym
      toast_extended(id, PERMA_TOAST_TICKS, *messages)
    end

    def toast_extended(id = nil, duration = nil, *messages)
      raise TOAST_SIGNATURE_ERROR unless id.is_a?(Symbol)
      return nil if currently_toasting? || @toast_ids.include?(id)
      @toasted_at = Kernel.global_tick_count
      log_once(:perma_toast_tip, "Use console.perma_toast to show the toast for longer.")
      add_text("* toast :#{id}")
      puts "* TOAST: :#{id}"
      computed = 300
      messages.each do |message|
        add_text("** #{message}")
        puts "** #{message}"
        computed += 60 * message.to_s.wrapped_lines(console_text_width).length
      end
      show(:toast)
      @toast_duration += duration || computed
      @toast_ids << id
      # Shown for the toast: a plain set_command would forget the reason, and with it the
      # toast's end.
      set_command("$vyr.console.hide", :toast)
      nil
    end

    def clear_toast
      @toasted_at = nil
      @toast_duration = 0
    end

    def currently_toasting?
      return false unless @visible && @show_reason == :toast && @toasted_at
      Kernel.global_tick_count - @toasted_at < 300
    end
  end
end
