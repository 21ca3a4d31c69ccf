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

  # Lines shorter than length stay as they are; longer ones are cut between words, and a
  # word longer than length stays whole on a line of its own. One pass over the text and its
  # words: String#each_line walks by character index, which costs a scan from the start of a
  # UTF-8 text for every line, so the lines come from String#lines instead.
  def self.wrapped_lines(text, length)
    out = []
    text.lines.each do |line|
      line = line.chomp
      if line.length < length
        out << "#{line}\n"
      else
        wrap_words(line.split(" "), length, out)
      end
    end
    out
  end

  def self.wrapped_lines_recur(word, rest, length, lines)
    return lines unless word
    wrap_words([word].concat(rest), length, lines)
  end

  # Appends the words to lines, as many to a line as fit in length.
  def self.wrap_words(words, length, lines)
    current = nil
    current_length = 0
    words.each do |word|
      word_length = word.length
      if current.nil?
        current = word.dup
        current_length = word_length
      elsif current_length + 1 + word_length > length
        lines << "#{current}\n"
        current = word.dup
        current_length = word_length
      else
        current << " " << word
        current_length += 1 + word_length
      end
    end
    lines << "#{current}\n" if current
    lines
  end
end
