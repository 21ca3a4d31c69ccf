# string.rb - text utilities games and the runtime use (multi-line tests, indenting, word
# wrapping for the console), and ValueType, the marker of values that are not containers:
# output collections drop them and serialization keeps them as they are.
module ValueType
end

class String
  include ValueType

  def multiline?
    include?("\n")
  end

  def indent_lines(amount, char = " ")
    prefix = char * amount
    lines.each_with_index.map { |l, i| i == 0 ? l : "#{prefix}#{l}" }.join
  end

  def quote
    "\"#{self}\""
  end

  def trim
    strip
  end

  def ltrim
    lstrip
  end

  def rtrim
    rstrip
  end

  def trim!
    strip!
  end

  def ltrim!
    lstrip!
  end

  def rtrim!
    rstrip!
  end

  # The methods below count characters, not bytes: "héllo" has five.
  def char_byte
    return nil if empty?
    getbyte(0)
  end

  def insert_character_at(index, char)
    chars.insert(index, char).join
  end

  def excluding_character_at(index)
    list = chars
    list.delete_at(index)
    list.join
  end

  def excluding_last_character
    return "" if length <= 1
    self[0..-2]
  end

  def end_with_bang?
    self[-1] == "!"
  end

  def without_ending_bang
    end_with_bang? ? self[0..-2] : self
  end

  def wrapped_lines(length)
    String.wrapped_lines(self, length)
  end

  def wrap(length)
    wrapped_lines(length).join.rstrip
  end

  def serialize
    self
  end

  def self.wrapped_lines(text, length)
    text.each_line.map do |line|
      line = line.chomp
      if line.length < length
        "#{line}\n"
      else
        words = line.split(" ")
        wrapped_lines_recur(words[0], words[1..-1] || [], length, [])
      end
    end.flatten
  end

  def self.wrapped_lines_recur(word, rest, length, lines)
    while word
      if rest.empty?
        lines << "#{word}\n"
        return lines
      end
      candidate = "#{word} #{rest[0]}"
      if candidate.length > length
        lines << "#{word}\n"
        word = rest[0]
      else
        word = candidate
      end
      rest = rest[1..-1]
    end
    lines
  end
end
