# literal_reader.rb - reads saved state back without running it: Vyr::LiteralReader accepts
# only what the interpreter's inspect writes for plain data (nil, true, false, Integers,
# Floats with Infinity and NaN, Strings, Symbols, Arrays and Hashes with "=>", white space
# between), and Symbol keys written as labels (a: 1, "a b": 1), as other Rubies write them
# and people type them. Anything else is refused, so a saved game file can never run code.
#
# It walks the text's bytes once, in one loop with an explicit stack of open containers (the
# interpreter allows only a few hundred nested calls, and a tick already uses some); Strings
# and names are cut out with byteslice, so non-ASCII text costs no character counting.
# Symbols are never freed and the interpreter finds one in time that grows with how many
# exist, so a text may name at most MAX_SYMBOLS different ones, each looked up once.
module Vyr
  class LiteralReader
    # Raised for any text that is not such a literal; the message says where and why, and
    # position is the byte offset where reading stopped (nil when the text is not a String).
    class Refused < StandardError
      attr_reader :position

      def initialize(message = nil, position = nil)
        super(message)
        @position = position
      end
    end

    MAX_DEPTH = 256
    MAX_SYMBOLS = 4096

    # Byte classes: NAME for letters, digits and _ (and bytes of multi-byte characters, so
    # that "nilé" is one word), DIGIT for 0-9, SPACE for white space.
    NAME = Array.new(257, false)
    DIGIT = Array.new(257, false)
    SPACE = Array.new(257, false)
    (48..57).each { |c| NAME[c] = DIGIT[c] = true }
    (65..90).each { |c| NAME[c] = true }
    (97..122).each { |c| NAME[c] = true }
    (128..254).each { |c| NAME[c] = true }
    NAME[95] = true
    [32, 9, 10, 11, 12, 13].each { |c| SPACE[c] = true }
    # Unquoted Symbols are ASCII names; inspect quotes any other.
    SYMBOL_NAME = NAME.map.with_index { |v, c| v && c < 128 }.freeze
    NAME.freeze
    DIGIT.freeze
    SPACE.freeze
    # The reader reads a copy of the text with this byte added, so the loops need no end
    # test: inspect writes 0xFF (never part of UTF-8) as \xFF, so outside a String it
    # refuses like any other stray byte, and inside one only the last byte ends the text.
    END_OF_TEXT = 255

    # Operator Symbols the interpreter writes without quotes, longest first so that :<=>
    # is not read as :< followed by "=>".
    OPERATOR_SYMBOLS = %w[[]= === <=> ** == != =~ !~ +@ -@ [] << >> <= >= + - * / % ! ~ < > & | ^ `].freeze
    SIMPLE_ESCAPES = {
      110 => "\n", 116 => "\t", 114 => "\r", 101 => "\e", 97 => "\a", 98 => "\b", 102 => "\f",
      118 => "\v", 115 => " ", 48 => "\0", 34 => "\"", 92 => "\\", 35 => "#", 39 => "'"
    }.freeze
    WORDS = { 110 => ["nil", nil], 116 => ["true", true], 102 => ["false", false],
              73 => ["Infinity", Float::INFINITY], 78 => ["NaN", Float::NAN] }.freeze

    # What inspect writes as [...] or {...}: an Array or Hash it had already written (shared
    # or recursive). Only a caller that can put the object back asks for this marker.
    REPEATED = Object.new.freeze

    # With repeats false, [...] and {...} are refused; with true they read as REPEATED.
    def self.read(text, repeats = false)
      raise Refused, "the saved data is not a String" unless text.is_a?(String)
      new(text, repeats).read
    end

    EXCERPT_BYTES = 200

    # The text as a report quotes it: whole up to EXCERPT_BYTES, else its first EXCERPT_BYTES
    # (not cutting a character) and its size.
    def self.excerpt(text, limit = EXCERPT_BYTES)
      text = text.to_s
      return text if text.bytesize <= limit
      cut = limit
      cut -= 1 while cut > 0 && (text.getbyte(cut) & 0xC0) == 0x80
      "#{text.byteslice(0, cut)}... (the first #{cut} of #{text.bytesize} bytes)"
    end

    def initialize(text, repeats = false)
      @length = text.bytesize
      @text = text + "\xFF"
      @repeats = repeats
      @pos = 0
      @symbols = {}
    end

    def read
      b = @text
      space = SPACE
      containers = []
      modes = [] # per open container: 0 an Array, 1 a Hash's next key, 2 its value
      keys = []
      i = @pos
      i += 1 while space[b.getbyte(i)]
      loop do
        # One value: a scalar or an empty container, or else a container is opened and the
        # loop goes on with its first element.
        c = b.getbyte(i)
        if modes[-1] == 1 && NAME[c] && !DIGIT[c] && (colon = label_end(i))
          # key: value, the key a Symbol: the value follows as in any pair.
          @pos = i
          keys[-1] = symbol(@text.byteslice(i, colon - i))
          modes[-1] = 2
          i = colon + 1
          i += 1 while space[b.getbyte(i)]
          next
        end
        if c == 58
          @pos = i + 1
          value = read_symbol
        elsif c == 34
          @pos = i + 1
          value = read_string
          # "quoted": value, a Symbol key that needs quotes.
          if modes[-1] == 1 && b.getbyte(@pos) == 58 && b.getbyte(@pos + 1) != 58
            keys[-1] = symbol(value)
            modes[-1] = 2
            i = @pos + 1
            i += 1 while space[b.getbyte(i)]
            next
          end
        elsif c == 91 || c == 123
          refuse("nesting deeper than #{MAX_DEPTH} levels at byte #{i}", i) if containers.length >= MAX_DEPTH
          array = c == 91
          repeated = b.getbyte(i + 1) == 46 && @text.byteslice(i, 5) == (array ? "[...]" : "{...}")
          if repeated && !@repeats
            refuse("a shared or recursive #{array ? 'Array ([...])' : 'Hash ({...})'} at byte #{i} cannot be loaded", i)
          end
          i += repeated ? 5 : 1
          i += 1 while space[b.getbyte(i)]
          if repeated
            value = REPEATED
          elsif b.getbyte(i) == (array ? 93 : 125)
            i += 1
            value = array ? [] : {}
          else
            containers << (array ? [] : {})
            modes << (array ? 0 : 1)
            keys << nil
            next
          end
        else
          @pos = i
          value = read_other(c)
        end
        i = @pos if c != 91 && c != 123
        # Hand the value to the open containers, closing those that end here.
        loop do
          i += 1 while space[b.getbyte(i)]
          if containers.empty?
            refuse("unexpected text after the value at byte #{i}", i) unless i == @length
            return value
          end
          mode = modes[-1]
          if mode == 1
            keys[-1] = value
            modes[-1] = 2
            refuse("expected => at byte #{i}", i) unless b.getbyte(i) == 61 && b.getbyte(i + 1) == 62
            i += 2
            i += 1 while space[b.getbyte(i)]
            break
          end
          if mode == 0
            containers[-1] << value
          else
            containers[-1][keys[-1]] = value
          end
          c = b.getbyte(i)
          i += 1
          if c == 44
            modes[-1] = 1 if mode == 2
            i += 1 while space[b.getbyte(i)]
            break
          end
          closing = mode == 0 ? 93 : 125
          refuse("expected , or #{closing.chr} at byte #{i - 1}", i - 1) unless c == closing
          value = containers.pop
          modes.pop
          keys.pop
        end
      end
    end

    private

    def refuse(reason, position = @pos)
      raise Refused.new(reason, position)
    end

    def refuse_here
      return refuse("the text ends at byte #{@length} where a value was expected", @length) if @pos >= @length
      refuse("unexpected #{@text.byteslice(@pos, [12, @length - @pos].min).inspect} at byte #{@pos}, where a value was expected")
    end

    # Where a label starting at byte i (a name, maybe ending in ? or !) ends, when a colon
    # follows it at once and not a second one (a::b is a call); nil when it is no label.
    def label_end(i)
      b = @text
      name = NAME
      i += 1 while name[b.getbyte(i)]
      c = b.getbyte(i)
      i += 1 if c == 63 || c == 33
      b.getbyte(i) == 58 && b.getbyte(i + 1) != 58 ? i : nil
    end

    # Numbers, nil, true, false, Infinity, NaN, or a refusal.
    def read_other(c)
      return read_number if c == 45 || DIGIT[c]
      word = WORDS[c]
      return word[1] if word && word?(word[0])
      refuse("an object written as #<...> at byte #{@pos} cannot be loaded") if c == 35 && @text.getbyte(@pos + 1) == 60
      refuse_here
    end

    # Whether the word stands here whole (not the start of a longer name, a call or a
    # method chain); moves past it when it does.
    def word?(word)
      return false unless @text.byteslice(@pos, word.length) == word
      after = @text.getbyte(@pos + word.length)
      return false if NAME[after] || after == 63 || after == 33 || after == 40 || after == 46
      @pos += word.length
      true
    end

    # -?digits, then .digits and an exponent for a Float; -Infinity too.
    def read_number
      b = @text
      digit = DIGIT
      start = @pos
      i = start
      if b.getbyte(i) == 45
        if b.getbyte(i + 1) == 73
          @pos = i + 1
          return -Float::INFINITY if word?("Infinity")
          @pos = start
          refuse_here
        end
        i += 1
      end
      first = i
      i += 1 while digit[b.getbyte(i)]
      refuse_here if i == first
      refuse("a number with a leading zero at byte #{start}", start) if b.getbyte(first) == 48 && i - first > 1
      float = false
      if b.getbyte(i) == 46 && digit[b.getbyte(i + 1)]
        float = true
        i += 2
        i += 1 while digit[b.getbyte(i)]
      end
      if b.getbyte(i) == 101 || b.getbyte(i) == 69
        float = true
        i += 1
        i += 1 if b.getbyte(i) == 43 || b.getbyte(i) == 45
        exponent = i
        i += 1 while digit[b.getbyte(i)]
        refuse("a malformed exponent at byte #{start}", start) if i == exponent
      end
      refuse("unexpected text after the number at byte #{start}", start) if NAME[b.getbyte(i)] || b.getbyte(i) == 46
      text = @text.byteslice(start, i - start)
      @pos = i
      return text.to_f if float
      begin
        text.to_i
      rescue RangeError
        refuse("an Integer out of range at byte #{start}", start)
      end
    end

    # A double-quoted String (@pos is past the opening quote) with the interpreter's escapes.
    # An unescaped #{, #$ or #@ would be interpolation in code: refused, not read as text.
    def read_string
      b = @text
      start = @pos
      i = start
      result = nil
      loop do
        c = b.getbyte(i)
        if c == 34
          piece = @text.byteslice(start, i - start)
          @pos = i + 1
          return result ? result << piece : piece
        elsif c == 92
          result = (result || String.new) << @text.byteslice(start, i - start)
          i = read_escape(i + 1, result)
          start = i
        elsif c == 35
          n = b.getbyte(i + 1)
          refuse("code in a String (interpolation) at byte #{i}", i) if n == 123 || n == 36 || n == 64
          i += 1
        elsif c == END_OF_TEXT && i >= @length
          refuse("a String that never ends, from byte #{start - 1}", start - 1)
        else
          i += 1
        end
      end
    end

    # Appends the escaped character at byte i to out; answers the byte after the escape.
    def read_escape(i, out)
      c = @text.getbyte(i)
      simple = SIMPLE_ESCAPES[c]
      if simple
        out << simple
        return i + 1
      end
      if c == 120
        value = hex_digit(@text.getbyte(i + 1))
        refuse("a malformed \\x escape at byte #{i - 1}", i - 1) unless value
        second = hex_digit(@text.getbyte(i + 2))
        if second
          out << (value * 16 + second).chr
          return i + 3
        end
        out << value.chr
        return i + 2
      end
      refuse("an unknown escape in a String at byte #{i - 1}", i - 1)
    end

    def hex_digit(c)
      return c - 48 if c >= 48 && c <= 57
      return c - 87 if c >= 97 && c <= 102
      return c - 55 if c >= 65 && c <= 70
      nil
    end

    # The Symbol of a name, made once per text; a text naming too many is refused before it
    # makes more.
    def symbol(name)
      found = @symbols[name]
      return found if found
      refuse("more than #{MAX_SYMBOLS} different Symbols, the next at byte #{@pos}") if @symbols.length >= MAX_SYMBOLS
      @symbols[name] = name.to_sym
    end

    # :name, :name? :name! :name=, :@ivar, :@@cvar, :$gvar, :"quoted" or an operator
    # (@pos is past the colon).
    def read_symbol
      b = @text
      start = @pos
      c = b.getbyte(start)
      if c == 34
        @pos += 1
        return symbol(read_string)
      end
      i = start
      if c == 64
        i += 1
        i += 1 if b.getbyte(i) == 64
      elsif c == 36
        i += 1
      end
      c = b.getbyte(i)
      if SYMBOL_NAME[c] && (!DIGIT[c] || b.getbyte(start) == 36)
        name = SYMBOL_NAME
        i += 1 while name[b.getbyte(i)]
        # Only plain names end in ?, ! or =; "=>" after a name is the Hash arrow.
        if i > start && b.getbyte(start) != 64 && b.getbyte(start) != 36
          c = b.getbyte(i)
          i += 1 if c == 63 || c == 33 || (c == 61 && b.getbyte(i + 1) != 62)
        end
        @pos = i
        return symbol(@text.byteslice(start, i - start))
      end
      refuse("a malformed Symbol at byte #{start - 1}", start - 1) if i > start
      OPERATOR_SYMBOLS.each do |op|
        next unless @text.byteslice(start, op.length) == op
        @pos = start + op.length
        return op.to_sym
      end
      refuse("a malformed Symbol at byte #{start - 1}", start - 1)
    end
  end
end
