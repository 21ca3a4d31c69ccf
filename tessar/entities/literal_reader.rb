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

    # The bytes the reader looks for, by name.
    BANG = "!".ord
    QUOTE = '"'.ord
    HASH_SIGN = "#".ord
    DOLLAR = "$".ord
    OPEN_PAREN = "(".ord
    PLUS = "+".ord
    COMMA = ",".ord
    MINUS = "-".ord
    DOT = ".".ord
    ZERO = "0".ord
    NINE = "9".ord
    COLON = ":".ord
    LESS = "<".ord
    EQUALS = "=".ord
    GREATER = ">".ord
    QUESTION = "?".ord
    AT_SIGN = "@".ord
    BIG_A = "A".ord
    BIG_E = "E".ord
    BIG_F = "F".ord
    BIG_I = "I".ord
    BIG_Z = "Z".ord
    OPEN_BRACKET = "[".ord
    BACKSLASH = "\\".ord
    CLOSE_BRACKET = "]".ord
    SMALL_A = "a".ord
    SMALL_E = "e".ord
    SMALL_F = "f".ord
    SMALL_X = "x".ord
    OPEN_BRACE = "{".ord
    CLOSE_BRACE = "}".ord
    # The reader reads a copy of the text with this byte added, so the loops need no end
    # test: inspect writes 0xFF (never part of UTF-8) as \xFF, so outside a String it
    # refuses like any other stray byte, and inside one only the last byte ends the text.
    END_OF_TEXT = 255

    # Byte classes: NAME for letters, digits and _ (and bytes of multi-byte characters, so
    # that "nilé" is one word), DIGIT for 0-9, SPACE for white space.
    NAME = Array.new(257, false)
    DIGIT = Array.new(257, false)
    SPACE = Array.new(257, false)
    (ZERO..NINE).each { |c| NAME[c] = DIGIT[c] = true }
    (BIG_A..BIG_Z).each { |c| NAME[c] = true }
    (SMALL_A.."z".ord).each { |c| NAME[c] = true }
    (0x80...END_OF_TEXT).each { |c| NAME[c] = true }
    NAME["_".ord] = true
    " \t\n\v\f\r".each_byte { |c| SPACE[c] = true }
    # Unquoted Symbols are ASCII names; inspect quotes any other.
    SYMBOL_NAME = NAME.map.with_index { |v, c| v && c < 0x80 }.freeze
    # A method's name starts with a lower-case letter or _ (a capital starts a constant's).
    METHOD_NAME_START = SYMBOL_NAME.map.with_index { |v, c| v && !DIGIT[c] && !(c >= BIG_A && c <= BIG_Z) }.freeze
    NAME.freeze
    DIGIT.freeze
    SPACE.freeze

    # Operator Symbols the interpreter writes without quotes, longest first so that :<=>
    # is not read as :< followed by "=>".
    OPERATOR_SYMBOLS = %w[[]= === <=> ** == != =~ !~ +@ -@ [] << >> <= >= + - * / % ! ~ < > & | ^ `].freeze
    # By the byte after the backslash.
    SIMPLE_ESCAPES = {
      "n" => "\n", "t" => "\t", "r" => "\r", "e" => "\e", "a" => "\a", "b" => "\b", "f" => "\f",
      "v" => "\v", "s" => " ", "0" => "\0", '"' => "\"", "\\" => "\\", "#" => "#", "'" => "'"
    }.map { |after, char| [after.ord, char] }.to_h.freeze
    # By their first byte.
    WORDS = [["nil", nil], ["true", true], ["false", false], ["Infinity", Float::INFINITY],
             ["NaN", Float::NAN]].map { |word| [word[0].getbyte(0), word] }.to_h.freeze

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

    # The loops keep the bytes they look for in locals: a constant is a lookup each time it
    # is read, a local is not, and these loops run for every value or byte of the text.
    def read
      b = @text
      space = SPACE
      name = NAME
      digit = DIGIT
      colon = COLON
      quote = QUOTE
      comma = COMMA
      dot = DOT
      equals = EQUALS
      greater = GREATER
      open_bracket = OPEN_BRACKET
      close_bracket = CLOSE_BRACKET
      open_brace = OPEN_BRACE
      close_brace = CLOSE_BRACE
      containers = []
      modes = [] # per open container: 0 an Array, 1 a Hash's next key, 2 its value
      keys = []
      i = @pos
      i += 1 while space[b.getbyte(i)]
      while true
        # One value: a scalar or an empty container, or else a container is opened and the
        # loop goes on with its first element.
        c = b.getbyte(i)
        if modes[-1] == 1 && name[c] && !digit[c] && (label_colon = label_end(i))
          # key: value, the key a Symbol: the value follows as in any pair.
          @pos = i
          keys[-1] = symbol(@text.byteslice(i, label_colon - i))
          modes[-1] = 2
          i = label_colon + 1
          i += 1 while space[b.getbyte(i)]
          next
        end
        if c == colon
          @pos = i + 1
          value = read_symbol
        elsif c == quote
          @pos = i + 1
          value = read_string
          # "quoted": value, a Symbol key that needs quotes.
          if modes[-1] == 1 && b.getbyte(@pos) == colon && b.getbyte(@pos + 1) != colon
            keys[-1] = symbol(value)
            modes[-1] = 2
            i = @pos + 1
            i += 1 while space[b.getbyte(i)]
            next
          end
        elsif c == open_bracket || c == open_brace
          refuse("nesting deeper than #{MAX_DEPTH} levels at byte #{i}", i) if containers.length >= MAX_DEPTH
          array = c == open_bracket
          repeated = b.getbyte(i + 1) == dot && @text.byteslice(i, 5) == (array ? "[...]" : "{...}")
          if repeated && !@repeats
            refuse("a shared or recursive #{array ? 'Array ([...])' : 'Hash ({...})'} at byte #{i} cannot be loaded", i)
          end
          i += repeated ? 5 : 1
          i += 1 while space[b.getbyte(i)]
          if repeated
            value = REPEATED
          elsif b.getbyte(i) == (array ? close_bracket : close_brace)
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
        i = @pos if c != open_bracket && c != open_brace
        # Hand the value to the open containers, closing those that end here.
        while true
          i += 1 while space[b.getbyte(i)]
          if containers.empty?
            refuse("unexpected text after the value at byte #{i}", i) unless i == @length
            return value
          end
          mode = modes[-1]
          if mode == 1
            keys[-1] = value
            modes[-1] = 2
            refuse("expected => at byte #{i}", i) unless b.getbyte(i) == equals && b.getbyte(i + 1) == greater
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
          if c == comma
            modes[-1] = 1 if mode == 2
            i += 1 while space[b.getbyte(i)]
            break
          end
          closing = mode == 0 ? close_bracket : close_brace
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
      i += 1 if c == QUESTION || c == BANG
      b.getbyte(i) == COLON && b.getbyte(i + 1) != COLON ? i : nil
    end

    # Numbers, nil, true, false, Infinity, NaN, or a refusal.
    def read_other(c)
      return read_number if c == MINUS || DIGIT[c]
      word = WORDS[c]
      return word[1] if word && word?(word[0])
      if c == HASH_SIGN && @text.getbyte(@pos + 1) == LESS
        refuse("an object written as #<...> at byte #{@pos} cannot be loaded")
      end
      refuse_here
    end

    # Whether the word stands here whole (not the start of a longer name, a call or a
    # method chain); moves past it when it does.
    def word?(word)
      return false unless @text.byteslice(@pos, word.length) == word
      after = @text.getbyte(@pos + word.length)
      return false if NAME[after] || after == QUESTION || after == BANG || after == OPEN_PAREN || after == DOT
      @pos += word.length
      true
    end

    # -?digits, then .digits and an exponent for a Float; -Infinity too.
    def read_number
      b = @text
      digit = DIGIT
      start = @pos
      i = start
      if b.getbyte(i) == MINUS
        if b.getbyte(i + 1) == BIG_I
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
      refuse("a number with a leading zero at byte #{start}", start) if b.getbyte(first) == ZERO && i - first > 1
      float = false
      if b.getbyte(i) == DOT && digit[b.getbyte(i + 1)]
        float = true
        i += 2
        i += 1 while digit[b.getbyte(i)]
      end
      if b.getbyte(i) == SMALL_E || b.getbyte(i) == BIG_E
        float = true
        i += 1
        i += 1 if b.getbyte(i) == PLUS || b.getbyte(i) == MINUS
        exponent = i
        i += 1 while digit[b.getbyte(i)]
        refuse("a malformed exponent at byte #{start}", start) if i == exponent
      end
      refuse("unexpected text after the number at byte #{start}", start) if NAME[b.getbyte(i)] || b.getbyte(i) == DOT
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
      quote = QUOTE
      backslash = BACKSLASH
      hash_sign = HASH_SIGN
      end_of_text = END_OF_TEXT
      start = @pos
      i = start
      result = nil
      while true
        c = b.getbyte(i)
        if c == quote
          piece = @text.byteslice(start, i - start)
          @pos = i + 1
          return result ? result << piece : piece
        elsif c == backslash
          result = (result || String.new) << @text.byteslice(start, i - start)
          i = read_escape(i + 1, result)
          start = i
        elsif c == hash_sign
          n = b.getbyte(i + 1)
          refuse("code in a String (interpolation) at byte #{i}", i) if n == OPEN_BRACE || n == DOLLAR || n == AT_SIGN
          i += 1
        elsif c == end_of_text && i >= @length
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
      if c == SMALL_X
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
      return c - ZERO if c >= ZERO && c <= NINE
      return c - SMALL_A + 10 if c >= SMALL_A && c <= SMALL_F
      return c - BIG_A + 10 if c >= BIG_A && c <= BIG_F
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
      if c == QUOTE
        @pos += 1
        return symbol(read_string)
      end
      i = start
      if c == AT_SIGN
        i += 1
        i += 1 if b.getbyte(i) == AT_SIGN
      elsif c == DOLLAR
        i += 1
      end
      c = b.getbyte(i)
      if SYMBOL_NAME[c] && (!DIGIT[c] || b.getbyte(start) == DOLLAR)
        name = SYMBOL_NAME
        i += 1 while name[b.getbyte(i)]
        # Only plain names end in ?, ! or =; "=>" after a name is the Hash arrow.
        if i > start && b.getbyte(start) != AT_SIGN && b.getbyte(start) != DOLLAR
          c = b.getbyte(i)
          i += 1 if c == QUESTION || c == BANG || (c == EQUALS && b.getbyte(i + 1) != GREATER)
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
