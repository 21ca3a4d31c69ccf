# kernel.rb - the runtime's additions to Kernel: the two frame counters the runtime keeps
# (the game's tick and the application's tick), and a puts that goes to the engine log once
# the runtime object exists (and, during development, to logs/puts.txt as well).
module Kernel
  # Reloading this file must not lose the counters or wrap the wrapped puts a second time.
  @tick_count = -1 if @tick_count.nil?
  @global_tick_count = -1 if @global_tick_count.nil?

  def self.tick_count
    @tick_count
  end

  def self.tick_count=(value)
    @tick_count = value
  end

  def self.global_tick_count
    @global_tick_count
  end

  def self.global_tick_count=(value)
    @global_tick_count = value
  end

  alias_method :original_puts, :puts unless method_defined?(:original_puts)

  # Before the runtime object exists (or where something else stands in $vyr) text goes to
  # the standard output as usual.
  def puts(*args)
    if $vyr.is_a?(Vyr::Runtime)
      unless $vyr.production
        $vyr.append_file_root("logs/puts.txt", args.map { |a| a.to_s }.join("\n") + "\n")
      end
      args.each do |a|
        if $puts_with_caller
          $vyr.log_info("#{a} (#{(caller || []).first(3).join(', ')})")
        else
          $vyr.log_info(a)
        end
      end
    else
      original_puts(*args)
    end
    if $trace_enabled
      indent = " " * (8 * ($trace_call_depth || 0))
      Vyr::Trace.__pend__("\n" + args.map { |a| "#{indent}#{a}" }.join("\n"))
    end
    nil
  end

  def putz(*args)
    puts(*args)
  end

  def puts6(*args)
    puts(*args) if Kernel.tick_count % 6 == 0
  end

  def puts60(*args)
    puts(*args) if Kernel.tick_count % 60 == 0
  end

  def puts600(*args)
    puts(*args) if Kernel.tick_count % 600 == 0
  end

  def putz6(*args)
    puts6(*args)
  end

  def putz60(*args)
    puts60(*args)
  end

  def putz600(*args)
    puts600(*args)
  end

  def add_caller_to_puts!
    $puts_with_caller = true
  end

  def remove_caller_from_puts!
    $puts_with_caller = false
  end
end

module Kernel
  # Kernel.const_defined? sees only Kernel's own constants; a game that meant the top-level
  # ones is told so, once.
  def self.const_defined?(name, *rest)
    result = super
    if !result && Module.const_defined?(name)
      log_once(:did_you_mean_module_const_defined?,
               "* INFO: Did you mean to call ~Module::const_defined?~\n" \
               "~Kernel::const_defined?~ was invoked with value ~#{name}~ and\n" \
               "returned ~false~, but ~Module::const_defined?~ returned ~true~.\n" \
               "\n" \
               "Did you mean to call ~Module::const_defined?~ instead of instead of\n" \
               "~Kernel::const_defined?~.\n")
    end
    result
  end
end
