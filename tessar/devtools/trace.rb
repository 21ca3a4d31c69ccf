# trace.rb - Vyr::Trace, method tracing: trace!(object) wraps each of its class's own methods
# so every call is written, nested and timed, to logs/trace.txt with a per-method timing
# table. Hot reload and the runtime's reset unwrap everything, as reloaded code replaces the
# wrapped methods.
module Vyr
  module Trace
    IGNORED_METHODS = [
      :define_singleton_method, :raise_immediately, :instance_of?, :raise_with_caller,
      :initialize_copy, :class_defined?, :instance_variable_get, :format, :purge_class,
      :instance_variable_defined?, :metadata_object_id, :instance_variable_set, :__printstr__,
      :instance_variables, :is_a?, :p, :kind_of?, :==, :log_once, :protected_methods,
      :log_once_info, :private_methods, :open, :!=, :initialize, :object_id, :Hash, :methods,
      :tick, :!, :respond_to?, :yield_self, :send, :instance_eval, :then, :__method__, :__send__,
      :log_print, :dig, :itself, :log_info, :remove_instance_variable, :raise, :public_methods,
      :instance_exec, :gets, :local_variables, :tap, :__id__, :class, :singleton_class,
      :block_given?, :_inspect, :puts, :global_variables, :getc, :iterator?, :hash, :to_enum,
      :printf, :frozen?, :print, :original_puts, :srand, :freeze, :rand, :extend, :eql?, :equal?,
      :sprintf, :clone, :dup, :to_s, :primitive_determined?, :inspect, :primitive?, :help,
      :__object_methods__, :proc, :__custom_object_methods__, :Float, :enum_for,
      :__supports_ivars__?, :nil?, :fast_rand, :or, :and, :__caller_without_noise__,
      :__vyr_ruby_string_contains_source_file_path__?, :__pretty_print_exception__,
      :__vyr_ruby_source_files__, :String, :log, :Array, :putsc, :Integer, :===, :here,
      :raise_error_with_kind_of_okay_message, :better_instance_information, :lambda, :fail,
      :method_missing, :__case_eqq, :caller, :raise_method_missing_better_error, :require,
      :singleton_methods, :!~, :loop, :numeric_or_default, :`, :state, :inputs, :outputs,
      :args=, :grid, :vyr, :tessar, :args, :passes, :tick, :grep_source, :grep_source_file,
      :numeric_or_default, :f_or_default, :s_or_default, :i_or_default, :comment,
      :primitive_marker, :xrepl, :repl
    ].freeze

    TRACE_FILE = "logs/trace.txt".freeze
    TRACE_FILE_LIMIT = 16 * 1024 * 1024
    HINT = "Add trace!(SOMEOBJECT) to the top of ~tick~ and this file will be populated with invocation information.".freeze
    ORIGINAL_PREFIX = "__trace_original_".freeze

    class << self
      def traced_classes
        @traced_classes ||= []
      end

      def mark_class_as_traced!(klass)
        traced_classes << klass unless traced_classes.include?(klass)
      end

      def trace_method_name_for(m)
        :"#{ORIGINAL_PREFIX}#{m}__"
      end

      def original_method_name_for(name)
        s = name.to_s
        return name unless s.start_with?(ORIGINAL_PREFIX) && s.end_with?("__") &&
                           s.length > ORIGINAL_PREFIX.length + 2
        plain = s[ORIGINAL_PREFIX.length, s.length - ORIGINAL_PREFIX.length - 2]
        name.is_a?(Symbol) ? plain.to_sym : plain
      end

      def filter_methods_to_trace(methods)
        methods.reject { |m| m.to_s.start_with?("__trace_") || IGNORED_METHODS.include?(m.to_sym) }
      end

      # The previous calls are flushed with the timing table they were measured in before it
      # starts afresh.
      def trace!(instance = nil)
        $trace_history ||= []
        $trace_enabled = true
        $trace_call_depth ||= 0
        flush_trace
        $trace_performance = {}
        instance = $top_level if instance.nil?
        if instance.is_a?(Module)
          __log__("* TRACE: trace! takes an object; #{instance} is a #{instance.class} and was not traced.")
          return nil
        end
        klass = instance.class
        return nil if traced_classes.include?(klass)
        klass.send(:attr_accessor, :__trace_call_depth__) unless klass.method_defined?(:__trace_call_depth__)
        filter_methods_to_trace(klass.instance_methods(false)).each { |m| __wrap__(klass, m) }
        mark_class_as_traced!(klass)
        nil
      end

      def __wrap__(klass, m)
        original = trace_method_name_for(m)
        klass.send(:alias_method, original, m)
        $trace_puts << "Tracing #{m} on #{klass}.\n"
        trace = self
        klass.send(:define_method, m) do |*a, **kw, &b|
          trace.__call__(self, klass, m, original, a, kw, b)
        end
        __wrappers__[[klass, m]] = klass.instance_method(m)
      end

      def __wrappers__
        @wrappers ||= {}
      end

      def __call__(object, klass, m, original, a, kw, b)
        depth = object.__trace_call_depth__ || 0
        indent = " " * (8 * depth)
        object.__trace_call_depth__ = depth + 1
        $trace_call_depth = depth + 1
        shown = kw.empty? ? a : a + [kw]
        args_text = shown.inspect[1..-2]
        $trace_puts << "\n  #{indent}#{m}(#{args_text})"
        started = Time.now
        # Names the traced call running now: the caller's once this one returns.
        outer = $last_method_traced
        $last_method_traced = original
        $trace_history << [m, args_text]
        result = kw.empty? ? object.__send__(original, *a, &b) : object.__send__(original, *a, **kw, &b)
        $last_method_traced = outer
        t = ((Time.now - started) * 1000.0).round(2)
        __record_time__("#{klass}##{m}", t)
        left = __leave__(object)
        $trace_puts << "\n #{indent} #{t > 10 ? '!!! ' : ''}#{t}ms success: #{m}"
        if left == 0
          $trace_puts << "\n"
          $trace_history.clear
        end
        result
      rescue Exception => e
        __note_calls__(e, m)
        $last_method_traced = outer
        left = __leave__(object)
        $trace_puts << "\n #{indent} failed: #{m}"
        if left == 0
          $trace_puts << "\n #{indent}         #{e}\n"
          $trace_history.clear
        end
        $trace_call_depth = 0
        flush_trace(true)
        raise e
      end

      # The innermost traced call an exception leaves notes itself and the calls around it on
      # the exception, for its report: a later exception outside traced code reports none.
      def __note_calls__(e, m)
        return if e.frozen? || e.instance_variable_defined?(:@__traced_calls__)
        e.instance_variable_set(:@__traced_calls__, [m, $trace_history.dup])
      end

      # "** Method: ..." and the traced calls the exception left, or nil when it left none.
      def report_of(e)
        noted = e.instance_variable_defined?(:@__traced_calls__) ? e.instance_variable_get(:@__traced_calls__) : nil
        return nil unless noted
        stack = noted[1].map { |v| "*** #{v[0]}(#{v[1]})" }.join("\n")
        "** Method: #{noted[0]}\n** Call Stack:\n#{stack}\n"
      end

      def __leave__(object)
        left = (object.__trace_call_depth__ || 1) - 1
        left = 0 if left < 0
        object.__trace_call_depth__ = left
        $trace_call_depth = left
        left
      end

      def __record_time__(key, t)
        entry = ($trace_performance[key] ||= { min: 100000, max: 0, avg: 0, sum: 0, count: 0 })
        entry[:min] = t if t < entry[:min]
        entry[:max] = t if t > entry[:max]
        entry[:count] += 1
        entry[:sum] += t
        entry[:avg] = entry[:sum] / entry[:count]
      end

      # Every flush ends with a line feed so the next one starts on a line of its own; the
      # file stops growing at TRACE_FILE_LIMIT with one line saying so.
      def flush_trace(pad_with_newline = false)
        $trace_puts ||= []
        puts "(Trace info flushed!)"
        unless $trace_puts.empty?
          text = "#{$trace_puts.join.strip}\n#{trace_times_string}\n".strip + "\n"
          text = "\n#{text}" if pad_with_newline
          __append__(text)
        end
        $trace_puts.clear
        nil
      end

      def __append__(text)
        return if @file_full
        # The hint line ends without a line feed.
        text = "\n#{text}" if @after_hint
        @after_hint = false
        @file_bytes ||= 0
        if @file_bytes + text.bytesize > TRACE_FILE_LIMIT
          @file_full = true
          text = "* TRACE: #{TRACE_FILE} reached #{TRACE_FILE_LIMIT / (1024 * 1024)} MiB; tracing output stops here.\n"
        end
        @file_bytes += text.bytesize
        $vyr.append_file_root(TRACE_FILE, text) if $vyr
      end

      def trace_times_string
        entries = ($trace_performance || {}).to_a.sort { |l, r| r[1][:avg] <=> l[1][:avg] }
        entries.map do |key, v|
          "#{key}: #{format('%.2f', v[:sum])}/#{v[:count]} #{v[:min]}ms min, " \
            "#{format('%.2f', v[:avg])}ms avg, #{v[:max]}ms max"
        end.join("\n")
      end

      # A method redefined since it was wrapped (a reload) keeps its new definition. Only the
      # methods trace! wrapped are looked at: one the class gained since has nothing to undo.
      def untrace_classes!
        __wrappers__.each { |(klass, m), wrapper| __unwrap__(klass, m, wrapper) }
        __wrappers__.clear
        $last_method_traced = nil
        traced_classes.clear
        $trace_enabled = false
        return nil if $vyr && $vyr.production
        @file_full = false
        @after_hint = true
        @file_bytes = HINT.bytesize
        $vyr.write_file_root(TRACE_FILE, HINT) if $vyr
        nil
      end

      # Puts the saved method back while the wrapper is still in place, then drops the saved one.
      def __unwrap__(klass, m, wrapper)
        original = trace_method_name_for(m)
        klass.send(:alias_method, m, original) if klass.method_defined?(m) && klass.instance_method(m) == wrapper
        klass.send(:remove_method, original)
      rescue NameError
        # The game removed the saved method itself: nothing is left to undo.
        nil
      end

      def __log__(text)
        $vyr ? $vyr.log_info(text) : puts(text)
      end
    end
  end
end
