# console_prompt.rb - the console's one-line command editor. Drawing and cursor motion come
# with the console's own component; it holds the command being typed and the editing that
# Tab completion relies on: every edit forgets the completion in progress.
module Vyr
  class Console
    class Prompt
      attr_reader :current_input_str
      attr_accessor :console_text_width

      def initialize
        @current_input_str = ""
        @cursor_position = 0
        @last_autocomplete_prefix = nil
        @next_candidate_index = 0
      end

      def current_input_str=(text)
        @current_input_str = text.to_s
        @cursor_position = @current_input_str.length
        reset_autocomplete
      end

      def <<(text)
        @current_input_str = @current_input_str[0, @cursor_position] + text.to_s +
                             @current_input_str[@cursor_position..-1].to_s
        @cursor_position += text.to_s.length
        reset_autocomplete
        self
      end

      def backspace
        return if @current_input_str.empty? || @cursor_position == 0
        @current_input_str = @current_input_str[0, @cursor_position - 1] + @current_input_str[@cursor_position..-1].to_s
        @cursor_position -= 1
        reset_autocomplete
      end

      def clear
        @current_input_str = ""
        @cursor_position = 0
        reset_autocomplete
      end

      def reset_autocomplete
        @last_autocomplete_prefix = nil
        @next_candidate_index = 0
      end
    end
  end
end
