# object.rb - what every object of a game answers on top of the interpreter's Object: an
# id and a primitive marker (both nil unless a primitive says otherwise), the exception
# report the runtime writes to the log, the console and logs/exceptions/ when a step fails,
# and the conveniences below it (defaults for maybe-nil values, console shortcuts, help).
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
    # A class other Rubies have is missing from this Ruby, whatever the order of the requires.
    text = if e.message.include?("uninitialized constant") && $vyr && !$vyr.reload_history_pending.empty? &&
              !e.message.include?(Vyr::OtherRubies::CONSTANT_NOTE)
             __pretty_format_exception_text_uninitialized_constant__(e)
           elsif inner_exception
             "* EXCEPTION:\n#{e}\n* INNER EXCEPTION: #{inner_exception}#{class_info}"
           elsif $vyr && $vyr.last_reset_global_at != -1 &&
                 ($vyr.last_tick_exception_global_at - $vyr.last_reset_global_at).abs <= 2
             __pretty_format_exception_text_recommend_reset_next_tick__(e)
           elsif class_info.empty? && !e.to_s.strip.include?("\n")
             "* EXCEPTION: #{e}\n#{e.__backtrace_to_org__}"
           else
             "* EXCEPTION:\n#{e}#{class_info}\n#{e.__backtrace_to_org__}"
           end
    # The message and the line that raised come first; the traced calls it left come after.
    traced = Vyr.const_defined?(:Trace) ? Vyr::Trace.report_of(e) : nil
    text = "#{text.rstrip}\n* TRACE:\n#{traced}" if traced
    log("#{text.rstrip} (#{Kernel.global_tick_count})")
    log_info("Trace data exported to logs/trace.txt.") if traced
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

# Conveniences every object of a game answers: default values for values that may be nil,
# console shortcuts, instance-variable access by name, and help texts that say what a class
# offers.
class Object
  # The interpreter's own texts, kept before the notices below wrap them.
  alias_method :__interpreter_to_s__, :to_s unless method_defined?(:__interpreter_to_s__)

  def fn
    Fn
  end

  def or(other)
    self ? self : other
  end

  def and(other)
    self ? other : self
  end

  def numeric_or_default(default = 0)
    is_a?(Numeric) ? self : default
  end

  def f_or_default(default = 0)
    is_a?(Numeric) ? to_f : default
  end

  def i_or_default(default = 0)
    is_a?(Numeric) ? to_i : default
  end

  def s_or_default(default = "")
    self ? to_s : default
  end

  def __supports_ivars__?
    !(nil? || self == false)
  end

  # A shuffled table of the hundredths from 0.00 to 1.00: cheaper than rand for effects.
  def fast_rand
    return rand unless __supports_ivars__?
    @@__fast_rand_numbers__ ||= (0..100).map { |i| (i / 100.0).round(2) }
    @@__fast_rand_numbers__.shuffle!
    @@__fast_rand_numbers__[0]
  end

  # Forgets a top-level class so that reloading a file defines it afresh.
  def purge_class(name)
    name = name.to_sym if name.is_a?(String)
    raise "* ERROR:\nPurge class requires a symbol.\n\n" unless name.is_a?(Symbol)
    return nil unless Object.const_defined?(name)
    Object.send(:remove_const, name)
  end

  # Without an argument the receiver is traced (the top level inside Object itself); a nil
  # given, an unset property say, is refused rather than taken for the receiver.
  def trace!(instance = (omitted = true; nil))
    return Vyr::Trace.trace!(equal?(Object) ? nil : self) if omitted
    Vyr::Trace.__trace__(instance)
  end

  def repl(&block)
    BareDefinitionsContainer.new.instance_eval(&block)
    $vyr.console.set_command("$vyr.console.close", :repl_rb) if $vyr && $vyr.console
    nil
  end

  def repl_silent(&block)
    BareDefinitionsContainer.new.instance_eval(&block)
    nil
  end

  def xrepl
    nil
  end

  def comment
    nil
  end

  def into(other)
    other << self
  end

  def hmap(opts = {})
    opts
  end

  def associate(hash = nil)
    to_hash.merge(hash)
  end

  def let
    unless block_given?
      raise "* ERROR: Object#let needs a block. Here's an example of how to use let:\n" \
            "#+begin_src\n" \
            "  # before\n" \
            "  player = args.state.player\n" \
            "  args.outputs.sprites << { x: player.x, y: player.y, w: 32, h: 32, path: 'sprites/player.png' }\n" \
            "#+end_src\n" \
            "\n" \
            "#+begin_src\n" \
            "  # after\n" \
            "  args.state.player.let do |player|\n" \
            "    args.outputs.sprites << { x: player.x, y: player.y, w: 32, h: 32, path: 'sprites/player.png' }\n" \
            "  end\n" \
            "#+end_src\n"
    end
    yield self
  end

  def ivar(name)
    instance_variable_get("@#{name}")
  end

  def ivar!(name, value)
    instance_variable_set("@#{name}", value)
  end

  def metadata
    ObjectMetadata.meta(self)
  end

  def metadata=(value)
    ObjectMetadata.with_meta(self, value)
    value
  end

  # Every plain object's inspect: first use says, once in all, how to make objects
  # printable; the text itself is the interpreter's. The notice is built from the class
  # alone, never from this object's own inspect or to_s.
  def inspect
    name = "#{self.class}"
    log_once(Vyr::Help.serialization_implementation_help(self.class)) unless name.include?("Vyr::")
    __interpreter_inspect__
  end

  def to_s
    text = __interpreter_to_s__
    log_once_info("#{self.class}".to_sym,
                  "The .to_s function for type [#{self.class}] probably doesn't look too helpful. " \
                  "Trying calling the .help function or .docs function. #{text}")
    text
  end

  # What the interpreter's inspect shows: the instance variables of a plain object, since a
  # to_s of our own makes the interpreter fall back to the bare address.
  def __interpreter_inspect__
    base = __interpreter_to_s__
    names = instance_variables
    return base if names.empty? || !base.start_with?("#<")
    parts = names.map do |iv|
      value = instance_variable_get(iv)
      "#{iv}=#{__inspect_plain_object__?(value) ? value.__interpreter_to_s__ : value.inspect}"
    end
    "#{base[0..-2]} #{parts.join(', ')}>"
  end

  def __inspect_plain_object__?(value)
    value.class.instance_method(:inspect).owner == Object
  rescue StandardError
    false
  end

  def help
    return "\nType $vyr.help into the console.\n" if self.class == Object
    "\nCustomized help is not available for type [#{self.class}]. But, here are a list of methods that are available to invoke:\n\n" \
    "#{__custom_object_methods__.inspect}\n\n" \
    "If the methods above don't provide you what you need, you should contact Tessaroven about fleshing this out a bit more.\n"
  end

  def pretty_print(o)
    $fn.pretty_print(o)
  end

  def pretty_format(o)
    $fn.pretty_format(o)
  end

  def __vyr_ruby_source_files__
    return [] unless __supports_ivars__?
    @__vyr_ruby_source_files__ ||= ["object.rb", "layout.rb", "layout_juiced.rb", "tessar.rb"]
  end

  def __vyr_ruby_string_contains_source_file_path__?(text)
    __vyr_ruby_source_files__.any? { |f| text.include?(f) }
  end

  def __caller_without_noise__
    lines = caller
    return "" if lines.nil?
    lines.reject { |l| __vyr_ruby_string_contains_source_file_path__?(l) }
  end

  def __help_contract_implementation(methods)
    log_once(:help_contract_private_method!,
             "* WARNING: ~__help_contract_implementation~ is deprecated use ~__help_contract_implementation__~.")
    __help_contract_implementation__(methods)
  end

  def __help_contract_implementation__(methods)
    implemented = methods.select { |m| respond_to?(m) }
    missing = methods.reject { |m| respond_to?(m) }
    { contract_methods: methods, implemented_methods: implemented, not_implemented_methods: missing,
      all_methods_implemented: missing.empty?, exception: nil }
  rescue StandardError => e
    { exception: e }
  end
end

# The receiver of repl blocks: a blank object with the tick's args and an assert at hand.
class BareDefinitionsContainer
  attr_accessor :assert

  def initialize
    @assert = Vyr::Assert.new if Vyr.const_defined?(:Assert)
  end

  def args
    $vyr.args
  end
end
