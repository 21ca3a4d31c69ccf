# log.rb - logging for game code and the runtime: Vyr::Log writes to logs/log.txt and the
# engine log (through the runtime object), formats error and info blocks in the outline
# style, and shows once-only messages; every object gets the log_* shorthands.
module Vyr
  class Log
    def self.production?
      $vyr && $vyr.production
    end

    def self.append_log(text)
      $vyr.append_file_root("logs/log.txt", text) if $vyr
    end

    def self.write_to_log_and_puts(*args)
      return nil if production?
      append_log(args.map { |a| a.to_s }.join("\n") + "\n")
      args.each { |a| $vyr.log(a, Vyr::Log) } if $vyr
      nil
    end

    def self.write_to_log_and_print(*args)
      return nil if production?
      append_log(args.map { |a| a.to_s }.join("\n"))
      Object.print(*args)
      nil
    end

    def self.puts_important(*args)
      return nil if production?
      append_log(args.map { |a| a.to_s }.join("\n"))
      if $vyr
        $vyr.notify!("Important notification occurred.")
        args.each { |a| $vyr.log(a) }
      end
      nil
    end

    def self.puts(*args)
      message = args.length > 1 ? args[1] : args[0]
      write_to_log_and_puts(message)
    end

    def self.print(*args)
      write_to_log_and_print(*args)
    end

    def self.join_lines(lines)
      return "" if lines.respond_to?(:length) && lines.length == 0
      return lines if lines.is_a?(String)
      return lines[0] if lines.is_a?(Array) && lines.length == 1
      return lines.map { |l| l.to_s }.join("\n") if lines.is_a?(Array)
      lines.to_s
    end

    def self.multiline?(*args)
      return true if args.length > 1
      args[0].to_s.include?("\n")
    end

    def self.dynamic_block
      "#+BEGIN:\n#{join_lines(yield)}\n#+END:\n\n"
    end

    def self.headline(name)
      text = join_lines(yield)
      indented = text.lines.map { |l| "  #{l}" }.join
      "* #{name}\n#{indented}"
    end

    def self.puts_block(kind, *args)
      title = args[0]
      additional = args.length > 1 ? args[1..-1] : ""
      message = if !title.multiline? && join_lines(additional).to_s.multiline?
                  headline("#{kind}: #{title}") { dynamic_block { additional } }
                elsif title.multiline?
                  headline("#{kind}: ") { dynamic_block { args } }
                else
                  extra = additional.is_a?(Array) ? additional.inspect : additional.to_s
                  "* #{kind}: #{title} #{extra}".strip
                end
      self.puts(message)
    end

    def self.puts_error(*args)
      puts_block("ERROR", *args)
    end

    def self.puts_info(*args)
      puts_block("INFO", *args)
    end

    def self.once_seen?(ids)
      @once ||= {}
      id = ids.to_s
      return nil if @once[id]
      @once[id] = true
      id
    end

    def self.puts_once(*ids, message)
      id = once_seen?(ids)
      return nil unless id
      cli = $vyr ? $vyr.cli_arguments : {}
      # A bare --record or --replay has no value but still counts.
      unless cli.key?(:replay) || cli.key?(:record)
        $vyr.notify!("Open the Tessaroven Console by pressing [`] [~] [²] [^] [º] or [§]. [Message ID: #{id}].") if $vyr
      end
      write_to_log_and_puts("")
      write_to_log_and_puts(message.to_s.strip)
      write_to_log_and_puts("")
      write_to_log_and_puts("[Message ID: #{id}]")
      write_to_log_and_puts("")
      nil
    end

    def self.puts_once_info(*ids, message)
      return nil unless once_seen?(ids)
      log_info(message)
    end

    def self.reset
      @once = {}
      nil
    end
  end
end

class Object
  def log(*args)
    Vyr::Log.puts(*args)
  end

  def log_print(*args)
    Vyr::Log.print(*args)
  end

  def log_important(*args)
    Vyr::Log.puts_important(*args)
  end

  def log_info(*args)
    Vyr::Log.puts_info(*args)
  end

  def log_error(*args)
    Vyr::Log.puts_error(*args)
  end

  def log_spam(text, subsystem = nil)
    $vyr.__log__(subsystem, 0, text)
  end

  def log_debug(text, subsystem = nil)
    $vyr.__log__(subsystem, 1, text)
  end

  def log_warn(text, subsystem = nil)
    $vyr.__log__(subsystem, 3, text)
  end

  def log_unfiltered(text, subsystem = nil)
    $vyr.__log__(subsystem, 2147483646, text)
  end

  def log_once(*ids, message)
    Vyr::Log.puts_once(*ids, message)
  end

  def log_once_info(*ids, message)
    Vyr::Log.puts_once_info(*ids, message)
  end

  # The line itself takes the colour, where standard output is a terminal; logs/log.txt and
  # the engine's log file get the text alone.
  def log_with_color(code, *args)
    return log(*args) unless $vyr
    $vyr.with_log_color(code) { log(*args) }
  end

  # A coloured line ends its own colour: nothing is left to reset.
  def log_reset_color
    nil
  end

  [:black, :red, :green, :yellow, :blue, :magenta, :cyan, :white].each do |color|
    define_method("log_#{color}") { |*args| log_with_color(XTERM_COLOR[color], *args) }
    bright = "bright_#{color}".to_sym
    define_method("log_#{bright}") { |*args| log_with_color(XTERM_COLOR[bright], *args) }
  end
end
