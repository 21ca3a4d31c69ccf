# console_prompt.rb - the console's one-line command editor. Editing and drawing come with
# the console's own component; it holds the command being typed.
module Vyr
  class Console
    class Prompt
      attr_reader :current_input_str

      def initialize
        @current_input_str = ""
      end

      def current_input_str=(text)
        @current_input_str = text.to_s
      end

      def clear
        @current_input_str = ""
      end
    end
  end
end
