# console_evaluator.rb - runs a console command so that its local variables, and _ (the last
# answer), are there for the next command, with args, vyr, state and the documentation
# commands answering as bare names. The command runs as text inside this class.
module Vyr
  class ConsoleEvaluator
    # Names a command must not carry over: the interpreter shows the evaluating method's own
    # variables to the command, and a local named locals would hide the table it is read from.
    KEPT_OUT = [:locals].freeze

    class << self
      def locals
        @locals ||= {}
      end

      def evaluate(__console_cmd__)
        instance_eval(__console_source__(__console_cmd__))
      end

      def __console_source__(command)
        lines = []
        locals.each_key do |name|
          next if __console_kept_out__?(name)
          lines << "#{name} = locals[:#{name}]"
        end
        lines << "locals[:args] ||= $args"
        lines << "locals[:vyr]  ||= $vyr"
        lines << "begin"
        lines << "  _ = begin"
        lines << "    #{command}"
        lines << "  end"
        lines << "ensure"
        lines << "  local_variables.each do |name|"
        # Through the class, so that a command's own local named locals can't stand in the way.
        lines << "    next if Vyr::ConsoleEvaluator.__console_kept_out__?(name)"
        lines << "    Vyr::ConsoleEvaluator.locals[name] = eval(name.to_s)"
        lines << "  end"
        lines << "end"
        lines.join("\n") + "\n"
      end

      def __console_kept_out__?(name)
        text = name.to_s
        KEPT_OUT.include?(name.to_sym) || text.start_with?("__console_")
      end

      def args
        $args
      end

      def vyr
        $vyr
      end

      def state
        $state
      end

      def wizards
        $wizards
      end

      def docs
        Kernel.docs
      end

      # The console's searches cut each hit's first sentence after a word, to one log line.
      def docs_search(words = nil, &block)
        Kernel.__docs_search_text__(words, __console_summary_length__, &block)
      end

      def search(words = nil, &block)
        Kernel.__docs_search_text__(words, __console_summary_length__, &block)
      end

      def __console_summary_length__
        $console ? $console.console_text_width : Docs::SEARCH_SUMMARY_LENGTH
      end

      def export_docs!(opts = {})
        Kernel.export_docs!(opts)
      end
    end
  end
end
