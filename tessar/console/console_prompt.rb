# console_prompt.rb - the console's one-line command editor: the text being typed, a cursor
# that moves by character or by word, and its drawing (the prompt sign, the input and a
# two-line cursor) into outputs.reserved. A command the engine suggests is shown selected: the
# first text typed or pasted replaces it, and a key that moves or deletes starts editing it.
# Tab completion reopens this class elsewhere and relies on @last_autocomplete_prefix and
# @next_candidate_index, which every edit resets.
module Vyr
  class Console
    class Prompt
      PROMPT_TEXT = "-> ".freeze
      # A character is a word boundary when it is one of these.
      WORD_LIMITER_CHARS = ["`", "~", "!", "@", "#", "$", "%", "^", "&", "*", "-", "=", "+", "(", ")",
                            "[", "]", "{", "}", "|", ";", ":", "'", "\"", ",", ".", "<", ">", "/",
                            "?", "_", " ", "\t", "\n", "\0"].freeze

      attr_accessor :font_style, :last_input_str, :last_input_str_changed
      attr_writer :console_text_width
      attr_reader :current_input_str, :cursor_position, :text_color, :cursor_color
      SELECTION_COLOR = [40, 70, 140].freeze

      def initialize(font_style: nil, text_color: nil, console_text_width: nil)
        @prompt = PROMPT_TEXT
        @current_input_str = ""
        @font_style = font_style
        @text_color = text_color || Color.new([255, 255, 255])
        @console_text_width = console_text_width
        @cursor_color = Color.new([187, 21, 6])
        @cursor_position = 0
        @cursor_position_px = nil
        @selected = false
        @last_input_str = ""
        @last_input_str_changed = false
        @input_changed_at = nil
        reset_autocomplete
      end

      # Characters per line: the console's, once there is one to ask.
      def console_text_width
        @console_text_width ||= $vyr && $vyr.console ? $vyr.console.console_text_width : nil
      end

      def reset_autocomplete
        @last_autocomplete_prefix = nil
        @next_candidate_index = 0
      end

      def <<(text)
        text = text.to_s
        if @selected && !text.empty?
          @current_input_str = ""
          @cursor_position = 0
        end
        @current_input_str = @current_input_str[0, @cursor_position] + text +
                             (@current_input_str[@cursor_position..-1] || "")
        @cursor_position += text.length
        @input_changed_at = Kernel.global_tick_count
        edited
      end

      def current_input_str=(text)
        @current_input_str = text.to_s
        @cursor_position = @current_input_str.length
        edited
      end

      def backspace
        @selected = false
        return if @current_input_str.empty? || @cursor_position == 0
        @current_input_str = @current_input_str[0, @cursor_position - 1] +
                             (@current_input_str[@cursor_position..-1] || "")
        @cursor_position -= 1
        edited
      end

      def delete
        @selected = false
        return if @current_input_str.empty? || @cursor_position >= @current_input_str.length
        @cursor_position += 1
        backspace
      end

      def clear
        @current_input_str = ""
        @cursor_position = 0
        edited
      end

      # The whole input, cursor at its end, until the next key acts on it.
      def select_all
        @cursor_position = @current_input_str.length
        measure_cursor
        @selected = !@current_input_str.empty?
      end

      def selected?
        @selected
      end

      def move_cursor_left
        @cursor_position -= 1 if @cursor_position > 0
        measure_cursor
      end

      def move_cursor_right
        @cursor_position += 1 if @cursor_position < @current_input_str.length
        measure_cursor
      end

      def move_cursor_home
        @cursor_position = 0
        measure_cursor
      end

      def move_cursor_end
        @cursor_position = @current_input_str.length
        measure_cursor
      end

      # From just after a blank this stops at the end of the previous word; again, at its start.
      def move_cursor_left_word
        return if @cursor_position == 0
        n = @cursor_position - 1
        if boundary?(n)
          n -= 1 while n > 0 && boundary?(n - 1)
        else
          n -= 1 while n > 0 && !boundary?(n - 1)
        end
        @cursor_position = n
        measure_cursor
      end

      def move_cursor_right_word
        length = @current_input_str.length
        return if @cursor_position >= length
        n = @cursor_position + 1
        if boundary?(n)
          n += 1 while n < length && boundary?(n)
        else
          n += 1 while n < length && !boundary?(n)
        end
        @cursor_position = n
        measure_cursor
      end

      def boundary?(index)
        WORD_LIMITER_CHARS.include?(@current_input_str[index])
      end

      # The prompt sign and the input as one label, and the cursor as two lines one pixel
      # apart so that it stays visible at any scale.
      def render(args, x:, y:)
        style = @font_style
        reserved = args.outputs.reserved
        px = cursor_position_px
        top = y + style.letter_size[1] + 4
        if @selected
          from = prompt_width_px
          s = SELECTION_COLOR
          reserved << { x: x + from, y: y + 5, w: px - from, h: top - y - 5, r: s[0], g: s[1], b: s[2], a: 255,
                        primitive_marker: :solid }
        end
        reserved << style.label(x: x, y: y, text: "#{@prompt}#{@current_input_str}", color: @text_color)
        c = @cursor_color
        reserved << { x: x + px + 0.5, y: y + 5, x2: x + px + 0.5, y2: top,
                      r: c.r, g: c.g, b: c.b, a: c.a, primitive_marker: :line }
        reserved << { x: x + px + 1, y: y + 5, x2: x + px + 1, y2: top,
                      r: c.r, g: c.g, b: c.b, a: c.a, primitive_marker: :line }
      end

      def tick
        if @input_changed_at && @input_changed_at < Kernel.global_tick_count &&
           @current_input_str != @last_input_str
          @last_input_str_changed = true
          @last_input_str = @current_input_str.dup
          @input_changed_at = nil
        else
          @last_input_str_changed = false
        end
      end

      # Width of the prompt sign plus the input up to the cursor, in the console's font.
      # Measured when asked for after an edit, so a tick of typing measures once.
      def cursor_position_px
        @cursor_position_px ||= begin
          text = "#{@prompt}#{@current_input_str[0, @cursor_position]}"
          box = $vyr && @font_style ? $vyr.calcstringbox(text, @font_style.size_enum, @font_style.font) : nil
          box ? box[0] : 0
        end
      end

      def prompt_width_px
        @prompt_width_px ||= $vyr && @font_style ? $vyr.calcstringbox(@prompt, @font_style.size_enum, @font_style.font)[0] : 0
      end

      private

      def edited
        reset_autocomplete
        measure_cursor
      end

      # Every edit and every cursor move ends a selection.
      def measure_cursor
        @cursor_position_px = nil
        @selected = false
      end
    end
  end
end
