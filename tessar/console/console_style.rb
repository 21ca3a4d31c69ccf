# console_style.rb - how the developer console looks: its colours (Vyr::Console::Color, an
# RGBA value) and its text metrics (Vyr::Console::FontStyle).
module Vyr
  class Console
    class Color
      def initialize(values)
        @values = values.to_a.dup
        @values << 255 if @values.length == 3
      end

      def r
        @values[0]
      end

      def g
        @values[1]
      end

      def b
        @values[2]
      end

      def a
        @values[3]
      end

      def mult_alpha(m)
        Color.new([r, g, b, (a * m).to_i])
      end

      def to_a
        @values.dup
      end

      def to_h
        { r: r, g: g, b: b, a: a }
      end

      def to_s
        "Vyr::Console::Color #{to_h}"
      end

      def inspect
        to_s
      end
    end

    class FontStyle
      # Used when the font can't be measured (no renderer, or a font that draws nothing), so
      # that the console's sizes never divide by zero.
      FALLBACK_LETTER_SIZE = [10, 22].freeze

      attr_reader :font, :size_enum, :line_height

      def initialize(font:, size_enum:, line_height:)
        @font = font
        @size_enum = size_enum
        @line_height = line_height
      end

      # Measured on first use: the console is made before a game can have drawn anything.
      def letter_size
        @letter_size ||= begin
          box = $vyr ? $vyr.calcstringbox("W", @size_enum, @font) : nil
          box && box[0].to_f > 0 && box[1].to_f > 0 ? box : FALLBACK_LETTER_SIZE
        end
      end

      def line_height_px
        @line_height_px ||= letter_size[1] * @line_height
      end

      def label(x:, y:, text:, color:, alignment_enum: 0)
        { x: x, y: y + line_height_px, text: text, font: @font, size_enum: @size_enum,
          alignment_enum: alignment_enum, r: color.r, g: color.g, b: color.b, a: color.a,
          primitive_marker: :label }
      end
    end
  end
end
