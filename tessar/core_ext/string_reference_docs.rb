# string_reference_docs.rb - the manual's reference for what the runtime adds to String and
# Symbol: text questions and edits a game's labels and console lines use.
module StringDocs
  def docs_class
    "* DOCS: ~String~\n" \
    "The runtime adds trimming, wrapping and character edits to Ruby's ~String~. The character\n" \
    "edits count characters, not bytes: ~\"héllo\"~ has five.\n" \
    "#+begin_src\n" \
    "  def tick args\n" \
    "    args.state.story ||= \"A long line of story text that needs to wrap inside the dialogue box.\"\n" \
    "    args.state.story.wrapped_lines(30).each_with_index do |line, i|\n" \
    "      args.outputs.labels << { x: 40, y: 700 - i * 24, text: line.rtrim }\n" \
    "    end\n" \
    "  end\n" \
    "#+end_src\n"
  end
end

module SymbolDocs
  def docs_class
    "* DOCS: ~Symbol~\n" \
    "A Symbol answers a few text questions on its name, as a String would.\n" \
    "#+begin_src\n" \
    "  :enemy_boss.start_with?(\"enemy_\") # => true\n" \
    "#+end_src\n"
  end
end

class String
  extend Docs
  extend StringDocs
end

class Symbol
  extend Docs
  extend SymbolDocs
end

ReferenceDocs.add(String, "String#", [
  ["trim", "The text without white space at either end (~strip~).", "\"  hi \\n\".trim # => \"hi\""],
  ["ltrim", "The text without white space at the start (~lstrip~).", "\"  hi \".ltrim # => \"hi \""],
  ["rtrim", "The text without white space at the end (~rstrip~).", "\"  hi \".rtrim # => \"  hi\""],
  ["trim!", "Strips white space at both ends of the text itself; nil when there was none.", "s = \" hi \"\ns.trim!\ns # => \"hi\""],
  ["ltrim!", "Strips white space at the start of the text itself; nil when there was none.", "s = \" hi\"\ns.ltrim!\ns # => \"hi\""],
  ["rtrim!", "Strips white space at the end of the text itself; nil when there was none.", "s = \"hi \"\ns.rtrim!\ns # => \"hi\""],
  ["multiline?", "true when the text holds a line break.", "\"a\\nb\".multiline? # => true"],
  ["indent_lines", "The text with every line after the first indented by the number of spaces (or of the character) given.",
   "\"a\\nb\".indent_lines(2) # => \"a\\n  b\""],
  ["quote", "The text in double quotes.", "\"hi\".quote # => \"\\\"hi\\\"\""],
  ["wrapped_lines", "The text cut into lines of at most the length given, between words; a longer word keeps a line of its own.",
   "\"the quick brown fox\".wrapped_lines(10).length # => 2"],
  ["wrap", "The text wrapped at the length given (~wrapped_lines~) as one String, ending without white space.",
   "\"the quick brown fox\".wrap(10) # => \"the quick\\nbrown fox\""],
  ["char_byte", "The first byte of the text as a number, or nil for empty text.", "\"A\".char_byte # => 65"],
  ["insert_character_at", "A new String with the character put before the one at index.",
   "\"hllo\".insert_character_at(1, \"e\") # => \"hello\""],
  ["excluding_character_at", "A new String without the character at index.", "\"heello\".excluding_character_at(1) # => \"hello\""],
  ["excluding_last_character", "A new String without the last character (\"\" for one character or none): a backspace.",
   "\"name!\".excluding_last_character # => \"name\""],
  ["end_with_bang?", "true when the text ends with ~!~.", "\"save!\".end_with_bang? # => true"],
  ["without_ending_bang", "The text without a final ~!~.", "\"save!\".without_ending_bang # => \"save\""],
  ["serialize", "The String itself: what a saved game writes for it.", "\"hi\".serialize # => \"hi\""]
])

ReferenceDocs.add(Symbol, "Symbol#", [
  ["include?", "true when the name holds the text.", ":enemy_boss.include?(\"boss\") # => true"],
  ["start_with?", "true when the name starts with the text.", ":enemy_boss.start_with?(\"enemy\") # => true"],
  ["end_with?", "true when the name ends with the text.", ":enemy_boss.end_with?(\"boss\") # => true"],
  ["end_with_bang?", "true when the name ends with ~!~.", ":save!.end_with_bang? # => true"],
  ["without_ending_bang", "The Symbol without a final ~!~.", ":save!.without_ending_bang # => :save"],
  ["gsub", "The name as a String with ~gsub~ applied.", ":enemy_boss.gsub(\"_\", \" \") # => \"enemy boss\""]
])
