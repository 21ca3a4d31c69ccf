# Text utilities on String and Symbol: trimming, character edits counted in characters (the
# interpreter is built with UTF-8 strings), word wrapping and indenting.
assert 'character edits count characters, not bytes' do
  s = "héllo"
  assert_equal "hXéllo", s.insert_character_at(1, "X")
  assert_equal "héllo!", s.insert_character_at(5, "!")
  assert_equal "hllo", s.excluding_character_at(1)
  assert_equal "héll", s.excluding_character_at(-1)
  assert_equal "héll", s.excluding_last_character
  assert_equal "é", "éa".excluding_last_character
  assert_equal "", "é".excluding_last_character
  assert_equal "", "".excluding_last_character
  assert_equal "héllo", s
  assert_equal 104, s.char_byte
  assert_equal 0xC3, "é".char_byte
  assert_nil "".char_byte
end

assert 'trim forms are strip forms, the bang ones change the text and answer nil when unchanged' do
  assert_equal "a b", "  a b \n".trim
  assert_equal "a ", " a ".ltrim
  assert_equal " a", " a ".rtrim
  [[:trim!, " a ", "a"], [:ltrim!, " a ", "a "], [:rtrim!, " a ", " a"]].each do |m, text, after|
    t = text.dup
    assert_equal after, t.send(m), m.to_s
    assert_equal after, t, m.to_s
    assert_nil after.dup.send(m), "#{m} on a trimmed text"
  end
end

assert 'wrap keeps lines within the width and a long word whole' do
  assert_equal "hello world\nfoo", "hello world foo".wrap(11)
  assert_equal ["hello world\n", "foo\n"], "hello world foo".wrapped_lines(11)
  assert_equal "a\nextraordinarily\nb", "a extraordinarily b".wrap(5)
  assert_equal "short\nab cd\nef", "short\nab cd ef".wrap(6)
  assert_equal ["a b\n", "c\n", "\n", "é\n"], String.wrapped_lines("  a   b c \r\n\né", 3)
  assert_equal [], String.wrapped_lines("", 3)
  assert_equal ["ab\n", "c\n"], String.wrapped_lines_recur("ab", ["c"], 3, [])
end

# Walking a UTF-8 text by character index costs a scan from its start for every line: 16,000
# lines took about 20 seconds that way, a few milliseconds in one pass. The bytes the
# interpreter's walks step over count the work: twice the text, about twice the bytes.
assert 'wrapping walks the text in proportion to its length' do
  walked = [8_000, 16_000].map do |n|
    text = (["héllo wörld"] * n).join("\n")
    before = TestHooks.str_walked
    lines = String.wrapped_lines(text, 8)
    assert_equal [2 * n, "wörld\n"], [lines.length, lines.last]
    TestHooks.str_walked - before
  end
  assert_true walked[1] <= walked[0] * 21 / 10 + 64, "bytes walked for 8,000 and 16,000 lines: #{walked}"
end

assert 'indent_lines, quote, multiline? and the bang helpers' do
  assert_equal "a\n  b", "a\nb".indent_lines(2)
  assert_equal "a\n--b\n--c\n", "a\nb\nc\n".indent_lines(2, "-")
  assert_equal "\"x\"", "x".quote
  assert_true "a\nb".multiline?
  assert_false "ab".multiline?
  assert_true "save!".end_with_bang?
  assert_equal "save", "save!".without_ending_bang
  assert_equal "save", "save".without_ending_bang
  assert_equal "x", "x".serialize
end

assert 'Symbols answer text questions on their name' do
  assert_equal :save, :save!.without_ending_bang
  assert_equal "axc", :abc.gsub("b", "x")
  assert_true :abc.include?("b")
  assert_true :abc.start_with?("ab")
  assert_true :abc.end_with?("bc")
  assert_true :go!.end_with_bang?
end

assert 'a character range in count, delete and squeeze takes in its last character' do
  [["0123456789", :count, ["0-9"], 10],
   ["abcz09", :count, ["a-z0-9"], 6],
   ["abcz09", :delete, ["a-z0-9"], ""],
   ["a-z", :delete, ["a-z"], "-"],
   ["zzzaa", :squeeze, ["a-z"], "za"],
   ["hello", :count, ["^a-l"], 1],
   ["hello", :delete, ["^l-m"], "ll"]].each do |text, method, sets, answer|
    assert_equal answer, text.send(method, *sets), "#{text.inspect}.#{method}(#{sets.map(&:inspect).join(', ')})"
  end
end
