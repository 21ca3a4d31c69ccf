# object.rb - what every object of a game answers on top of the interpreter's Object: an
# id and a primitive marker (both nil unless a primitive says otherwise), and the exception
# report the runtime writes to the log, the console and logs/exceptions/ when a step fails.
class Object
  def id
    nil
  end

  def primitive_marker
    nil
  end

  def metadata_object_id
    object_id
  end

  # Objects the runtime can't describe say how to make them serializable, once per class.
  def serialize
    name = self.class.name.to_s
    log_once(name.to_sym, Vyr::Help.serialization_implementation_help(self.class)) unless name.include?("Vyr::")
    nil
  end

  def __pretty_print_exception__(e, inner_exception = nil)
    class_info = (is_a?(Vyr) || (Object.const_defined?(:VYRRuntime) && is_a?(VYRRuntime))) ? "" : "\n#{self.class}"
    inner_exception = "#{inner_exception}\n" if inner_exception
    text = if e.message.include?("uninitialized constant") && $vyr && !$vyr.reload_history_pending.empty?
             __pretty_format_exception_text_uninitialized_constant__(e)
           elsif inner_exception
             "* EXCEPTION:\n#{e}\n* INNER EXCEPTION: #{inner_exception}#{class_info}"
           elsif $vyr && $vyr.last_reset_global_at != -1 &&
                 ($vyr.last_tick_exception_global_at - $vyr.last_reset_global_at).abs <= 2
             __pretty_format_exception_text_recommend_reset_next_tick__(e)
           elsif $last_method_traced
             stack = ($trace_history || []).map { |v| "*** #{v[0]}(#{v[1]})" }.join("\n")
             name = $last_method_traced.to_s.gsub("trace_original_", "").gsub("__", "")
             "* ERROR:\n\n** Method: #{name}\n** Call Stack:\n#{stack}\n"
           elsif class_info.empty? && !e.to_s.strip.include?("\n")
             "* EXCEPTION: #{e}\n#{e.__backtrace_to_org__}"
           else
             "* EXCEPTION:\n#{e}#{class_info}\n#{e.__backtrace_to_org__}"
           end
    log("#{text.rstrip} (#{Kernel.global_tick_count})")
    log_info("Trace data exported to logs/trace.txt.") if $last_method_traced
    text
  end

  def __pretty_format_exception_text_uninitialized_constant__(e)
    "* RELOAD EXCEPTION: ~require~ order might not be valid.\n" \
    "An uninitialized constant exception was thrown while files were being loaded. Please note\n" \
    "that Tessaroven's ~require~ method is asynchronous. Which means that a class cannot\n" \
    "be used within the same file in which it is required.\n" \
    "\n" \
    "If you are using requires, it's recommended that =app/main.rb= only contains require statements\n" \
    "and that you should create a file called =app/tick.rb= that you ~require~ last.\n" \
    "\n" \
    "Here is a sample structure:\n" \
    "#+begin_src\n" \
    "  app/enemy.rb\n" \
    "  app/game.rb\n" \
    "  app/main.rb\n" \
    "  app/player.rb\n" \
    "#+end_src\n" \
    "\n" \
    "#+begin_src ruby\n" \
    "  # app/main.rb\n" \
    "  require 'app/player.rb'\n" \
    "  require 'app/enemy.rb'\n" \
    "  require 'app/game.rb'\n" \
    "  require 'app/tick.rb'\n" \
    "#+end_src\n" \
    "\n" \
    "#+begin_src ruby\n" \
    "  # app/tick.rb\n" \
    "  def tick args\n" \
    "    $game ||= Game.new\n" \
    "    $game.args = args\n" \
    "    $game.tick\n" \
    "  end\n" \
    "#+end_src\n" \
    "\n" \
    "* EXCEPTION: #{e}\n" \
    "** NOTE: See explanation above for a possible fix to this error.\n" \
    "The full text for this exception is located in =./logs/exceptions/current.txt= and =./logs/log.txt= if you\n" \
    "do not want to read it within the Console.\n" \
    "#{e.__backtrace_to_org__}\n"
  end

  def __pretty_format_exception_text_recommend_reset_next_tick__(e)
    "* EXCEPTION POSSIBLY CAUSED BY CALLING ~vyr.reset~: maybe use ~$vyr.reset_next_tick~ instead.\n" \
    "An exception occurred soon after ~$vyr.reset~ was invoked.\n" \
    "\n" \
    "Keep in mind that ~$vyr.reset~ doesn't stop the rest of your ~tick~ method from being invoked.\n" \
    "\n" \
    "You may have attempted to interact with properties on ~args.state~ that no longer have a value.\n" \
    "\n" \
    "1. Use ~$vyr.reset_next_tick~ instead: it resets the game before the next ~tick~ runs.\n" \
    "2. Set your defaults right after calling ~$vyr.reset~.\n" \
    "3. Write a function of your own that re-initializes your game's state, and call it instead.\n" \
    "\n" \
    "The samples named reset and reset-next-tick show each of these.\n" \
    "** NOTE: The remedies above run from the quickest to the best design.\n" \
    "* EXCEPTION THROWN:\n" \
    "#{e}\n" \
    "#{e.__backtrace_to_org__}\n" \
    "\n" \
    "#{__caller_to_org__("Backtrace ~$vyr.reset~ last invocation:", $vyr.last_reset_caller)}\n"
  end

  def __caller_to_org__(title, lines)
    "* #{title}\n#{lines.map { |l| "** #{l}" }.join("\n")}"
  end
end

class Exception
  def __backtrace_to_org__
    lines = backtrace
    return "" if lines.nil? || lines.empty?
    "** Backtrace:\n#{lines.map { |l| "*** #{l}" }.join("\n")}".strip
  end
end

class Object
  # Game files load through the runtime's queue, at the start of the next tick.
  def require(file)
    $vyr.require(file)
  end
end

# The engine's drawing object prints as nothing, so reports and saved state skip it. The
# engine adds its methods to this class when it registers them, after the library loaded.
module FFI
  class Draw
    def to_s
      ""
    end

    def serialize
      ""
    end

    def inspect
      ""
    end
  end
end
