# trace.rb - Vyr::Trace, method tracing: trace!(object) wraps the object's methods on its own
# singleton class, so the calls of that object alone (never another of its class: a traced Hash
# leaves every other Hash as it was) are written, nested and timed, to logs/trace.txt with a
# per-method timing table. The runtime's step writes each step's calls at its end. Hot reload
# and the runtime's reset unwrap everything, as reloaded code replaces the wrapped methods.
# Whatever is traced, what the tracer keeps is bounded: the objects it wraps, the text waiting
# to be written, the calls a report names and the file itself.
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
    # Beyond the ignored names, never wrapped: the tracer's own entry, and the interpreter's and
    # the runtime's helpers (named __x or __x__), which no game calls and which the reports
    # count frames of.
    TRACER_METHODS = [:trace!, :method_missing_core].freeze
    # A game that traces a new object every tick (a Hash made afresh) would keep each one
    # wrapped, a wrapper per method (a Hash has about 180): past this many the oldest traced
    # object is unwrapped.
    TRACED_OBJECTS_MAX = 64
    # The text waiting for the next write: the step writes it every tick, so this holds what one
    # tick's calls may add; beyond it one line says so and the rest of them is dropped.
    PENDING_LIMIT_BYTES = 1024 * 1024
    # The calls of one outermost traced call that an exception's report names, the latest kept.
    HISTORY_MAX = 256

    # One traced object. The wrappers keep its nesting depth here, never on the object, and go
    # straight to the saved method once it is untraced (a clone carries the wrappers along).
    class Traced
      attr_reader :object, :klass, :wrapped
      attr_accessor :depth, :live

      def initialize(object, klass)
        @object = object
        @klass = klass
        # [method name, its wrapper, whether the object had a singleton method of that name]
        @wrapped = []
        @depth = 0
        @live = true
      end
    end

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
      # starts afresh. An object traced already is left as it is, so trace! can open every tick.
      def trace!(instance = nil)
        __trace__(instance.nil? ? $top_level : instance)
      end

      # trace! of this very object: a nil given is refused, not taken for the top level.
      def __trace__(object)
        $trace_history ||= []
        $trace_enabled = true
        $trace_call_depth ||= 0
        flush_trace
        $trace_performance = {}
        return nil if __traced__[object.__id__]
        refusal = __refusal__(object)
        return __refuse__(object, refusal) if refusal
        __wrap_object__(object)
        nil
      end

      def __traced__
        @traced ||= {}
      end

      # Why the object can't be traced, or nil. Only an object that can have methods of its own
      # can: a number, a Symbol, nil, true and false can't, and a frozen one can't be changed.
      def __refusal__(object)
        return "#{object} is a #{object.class}" if Module === object
        # Asked of the classes, not the object: a game's == may not take true.
        if Integer === object || Float === object || Symbol === object || NilClass === object ||
           TrueClass === object || FalseClass === object
          return "#{object.inspect} (#{object.class}) can't have methods of its own"
        end
        return "the #{object.class} is frozen" if object.frozen?
        object.singleton_class
        nil
      rescue TypeError
        "a #{object.class} can't have methods of its own"
      end

      # One line for each kind of object refused, so a trace! at the top of tick doesn't fill
      # the log; the kinds are bounded by the classes there are.
      def __refuse__(object, refusal)
        @refused ||= {}
        kind = Module === object ? object : [object.class, object.frozen?]
        return nil if @refused[kind]
        @refused[kind] = true
        if Module === object
          __log__("* TRACE: trace! takes an object; #{refusal} and was not traced.")
        else
          __log__("* TRACE: trace! can't trace this object: #{refusal}. The game goes on untraced.")
        end
        nil
      end

      # Wraps the object's class's own methods on the object's singleton class: the class and
      # every other object of it stay as they were.
      def __wrap_object__(object)
        klass = object.class
        own = __restore_carried__(object.singleton_class)
        record = Traced.new(object, klass)
        __methods_to_trace__(klass).each { |m| __wrap__(object.singleton_class, record, m, own.include?(m)) }
        __traced__[object.__id__] = record
        mark_class_as_traced!(klass)
        __evict_oldest__ if __traced__.length > TRACED_OBJECTS_MAX
      end

      def __methods_to_trace__(klass)
        filter_methods_to_trace(klass.instance_methods(false)).reject do |m|
          m.to_s.start_with?("__") || TRACER_METHODS.include?(m)
        end
      end

      # A clone of a traced object carries its wrappers and saved methods along: both go, so
      # its class's methods show through and wrapping anew saves them, not an old wrapper.
      # Answers the singleton class's own method names.
      def __restore_carried__(singleton)
        own = singleton.instance_methods(false)
        carried = own.select { |name| original_method_name_for(name) != name }
        return own if carried.empty?
        carried.each do |saved|
          plain = original_method_name_for(saved)
          singleton.send(:remove_method, plain) if own.include?(plain)
          singleton.send(:remove_method, saved)
        end
        singleton.instance_methods(false)
      end

      def __wrap__(singleton, record, m, had_own)
        original = trace_method_name_for(m)
        singleton.send(:alias_method, original, m)
        __pend__("Tracing #{m} on #{record.klass}.\n")
        trace = self
        singleton.send(:define_method, m) do |*a, **kw, &b|
          trace.__call__(self, record, m, original, a, kw, b)
        end
        record.wrapped << [m, singleton.instance_method(m), had_own]
      end

      # Unwrapping the oldest lets the collector have it and its wrappers.
      def __evict_oldest__
        _id, record = __traced__.shift
        __unwrap_object__(record)
        traced_classes.delete(record.klass) unless __traced__.values.any? { |r| r.klass == record.klass }
        return nil if @evicted
        @evicted = true
        __log__("* TRACE: trace! keeps #{TRACED_OBJECTS_MAX} objects traced at most; the oldest of them is traced no more.")
      end

      # The wrapper of m. While the tracer's own bookkeeping runs (@busy) a call reaching a
      # wrapper goes straight to the saved method, so tracing an object the tracer itself uses
      # (the runtime, say) can't recurse.
      def __call__(object, record, m, original, a, kw, b)
        return __send_original__(object, original, a, kw, b) if @busy || !record.live
        @busy = true
        begin
          depth = record.depth
          indent = " " * (8 * depth)
          args_text = __arguments_text__(kw.empty? ? a : a + [kw])
          record.depth = depth + 1
          $trace_call_depth = depth + 1
          __pend__("\n  #{indent}#{m}(#{args_text})")
          # Names the traced call running now: the caller's once this one returns.
          outer = $last_method_traced
          $last_method_traced = original
          __remember__(m, args_text)
          started = Time.now
        ensure
          @busy = false
        end
        failed = false
        begin
          return __send_original__(object, original, a, kw, b)
        rescue Exception => e
          failed = true
          __failed__(e, record, m, indent, outer)
          raise e
        ensure
          # Also when a block given to the call left it by break or return.
          __returned__(record, m, indent, outer, started) unless failed
        end
      end

      # An argument whose inspect fails must not fail the game's call.
      def __arguments_text__(shown)
        shown.inspect[1..-2]
      rescue StandardError => e
        "(arguments not shown: their inspect raised #{e.class})"
      end

      def __send_original__(object, original, a, kw, b)
        kw.empty? ? object.__send__(original, *a, &b) : object.__send__(original, *a, **kw, &b)
      end

      def __remember__(m, args_text)
        $trace_history.shift if $trace_history.length >= HISTORY_MAX
        $trace_history << [m, args_text]
      end

      def __returned__(record, m, indent, outer, started)
        @busy = true
        $last_method_traced = outer
        t = ((Time.now - started) * 1000.0).round(2)
        __record_time__("#{record.klass}##{m}", t)
        left = __leave__(record)
        __pend__("\n #{indent} #{t > 10 ? '!!! ' : ''}#{t}ms success: #{m}")
        if left == 0
          __pend__("\n")
          $trace_history.clear
        end
      ensure
        @busy = false
      end

      def __failed__(e, record, m, indent, outer)
        @busy = true
        __note_calls__(e, m)
        $last_method_traced = outer
        left = __leave__(record)
        __pend__("\n #{indent} failed: #{m}")
        if left == 0
          __pend__("\n #{indent}         #{e}\n")
          $trace_history.clear
        end
        $trace_call_depth = 0
        flush_trace(true)
      ensure
        @busy = false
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

      def __leave__(record)
        left = record.depth - 1
        left = 0 if left < 0
        record.depth = left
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

      # Text for the next write (Kernel#puts adds what a game prints while tracing). Past
      # PENDING_LIMIT_BYTES one line says so and the rest until the write is dropped; once the
      # file is full nothing is kept.
      def __pend__(text)
        $trace_puts ||= []
        @pending_bytes ||= 0
        return nil if @file_full || @pending_bytes > PENDING_LIMIT_BYTES
        @pending_bytes += text.bytesize
        if @pending_bytes > PENDING_LIMIT_BYTES
          text = "\n* TRACE: more than #{PENDING_LIMIT_BYTES / 1024} KiB of calls in one tick; the rest of them are not written.\n"
        end
        $trace_puts << text
        nil
      end

      def __clear_pending__
        $trace_puts.clear
        @pending_bytes = 0
      end

      # Every flush ends with a line feed so the next one starts on a line of its own; the
      # file stops growing at TRACE_FILE_LIMIT with one line saying so.
      def flush_trace(pad_with_newline = false)
        $trace_puts ||= []
        puts "(Trace info flushed!)"
        was_busy = @busy
        @busy = true
        unless $trace_puts.empty?
          text = "#{$trace_puts.join.strip}\n#{trace_times_string}\n".strip + "\n"
          text = "\n#{text}" if pad_with_newline
          __append__(text)
        end
        __clear_pending__
        nil
      ensure
        @busy = was_busy
      end

      # The runtime's step, after the game's tick: the calls of the step are in the file by its
      # end. The timing table and the flushed line stay with flush_trace (trace! at the top of
      # the next tick writes them), so a game that traces every tick gets one of each a tick.
      def __flush_step__
        return nil if $trace_puts.nil? || $trace_puts.empty?
        was_busy = @busy
        @busy = true
        text = $trace_puts.join.strip
        __append__("#{text}\n") unless text.empty?
        __clear_pending__
        nil
      ensure
        @busy = was_busy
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

      # Unwraps every traced object (the name is older than tracing by object). A method
      # redefined on the object since it was wrapped keeps its new definition.
      def untrace_classes!
        __traced__.each_value { |record| __unwrap_object__(record) }
        __traced__.clear
        $last_method_traced = nil
        traced_classes.clear
        $trace_enabled = false
        @refused = {}
        @evicted = false
        return nil if $vyr && $vyr.production
        @file_full = false
        @after_hint = true
        @file_bytes = HINT.bytesize
        $vyr.write_file_root(TRACE_FILE, HINT) if $vyr
        nil
      end

      # The object's own methods come back as they were (a singleton method it had is its again)
      # and the class's show through once more; the saved methods go.
      def __unwrap_object__(record)
        record.live = false
        singleton = record.object.singleton_class
        record.wrapped.each do |m, wrapper, had_own|
          original = trace_method_name_for(m)
          begin
            if singleton.instance_method(m) == wrapper
              had_own ? singleton.send(:alias_method, m, original) : singleton.send(:remove_method, m)
            end
            singleton.send(:remove_method, original)
          rescue StandardError
            # Frozen since, or the game removed a method itself: the wrapper stays and, no
            # longer live, calls straight through.
            nil
          end
        end
        record.wrapped.clear
      end

      def __log__(text)
        $vyr ? $vyr.log_info(text) : puts(text)
      end
    end
  end
end
