# string_cases.rb - String methods that walk characters or search, over subjects of ASCII, of
# multi-byte characters and of broken UTF-8, at positions from both ends, in and past each: one line
# per call, "call #=> what it answered" (its inspect, or the class of what it raised). The answer
# is the text of all the lines; string_cases_expected.txt holds what the interpreter answered
# before its String walks changed (byte offsets, walks from the nearer end).
SUBJECTS = ["", "abc", "héllo wörld", "日本語テ", "a\xC3\xA9\xA9b", "\xE2\x82ab\xC3", "\xFF/x/\xFE"]
out = []
run = lambda do |label, &blk|
  r = begin
    blk.call.inspect
  rescue => e
    "!#{e.class}"
  end
  out << "#{label} #=> #{r}"
end
SUBJECTS.each_with_index do |s, si|
  n = s.length
  idx = [-(n + 2), -(n + 1), -n, -n + 1, -2, -1, 0, 1, 2, n - 1, n, n + 1, n + 5].uniq
  idx.each { |i| run.call("s#{si}[#{i}]") { s[i] } }
  idx.each { |i| [-1, 0, 1, 2, 1 << 40].each { |l| run.call("s#{si}[#{i}, #{l}]") { s[i, l] } } }
  ends = [-(n + 1), -n, -2, -1, 0, 1, n - 1, n, n + 1].uniq
  ends.each do |a|
    ends.each do |b|
      run.call("s#{si}[#{a}..#{b}]") { s[a..b] }
      run.call("s#{si}[#{a}...#{b}]") { s[a...b] }
    end
    run.call("s#{si}[#{a}..]") { s[a..nil] }
    run.call("s#{si}[..#{a}]") { s[nil..a] }
  end
  subs = ["", "l", "ö", "\xA9", "\xC3", "o w", "/", "b"]
  subs.each do |sub|
    run.call("s#{si}.index(#{sub.inspect})") { s.index(sub) }
    ends.each { |i| run.call("s#{si}.index(#{sub.inspect}, #{i})") { s.index(sub, i) } }
    ["-", "<\\0|\\&|\\`|\\'|\\\\|\\1|\\q>", "end\\"].each do |rep|
      run.call("s#{si}.gsub(#{sub.inspect}, #{rep.inspect})") { s.gsub(sub, rep) }
      run.call("s#{si}.sub(#{sub.inspect}, #{rep.inspect})") { s.sub(sub, rep) }
    end
    run.call("s#{si}.gsub(#{sub.inspect}) { }") { k = 0; s.gsub(sub) { |m| k += 1; "#{m}#{k}" } }
    run.call("s#{si}.sub(#{sub.inspect}) { }") { s.sub(sub) { |m| m.upcase + "!" } }
    run.call("s#{si}.gsub!(#{sub.inspect}, '_')") { t = s.dup; [t.gsub!(sub, "_"), t] }
    run.call("s#{si}.sub!(#{sub.inspect}, '_')") { t = s.dup; [t.sub!(sub, "_"), t] }
    run.call("s#{si}.split(#{sub.inspect})") { s.split(sub) }
    [-1, 1, 2].each { |lim| run.call("s#{si}.split(#{sub.inspect}, #{lim})") { s.split(sub, lim) } }
    run.call("s#{si}.each_line(#{sub.inspect})") { a = []; s.each_line(sub) { |l| a << l }; a }
  end
  run.call("s#{si}.split") { s.split }
  run.call("s#{si}.each_char") { a = []; s.each_char { |c| a << c }; a }
  run.call("s#{si}.each_line") { a = []; s.each_line { |l| a << l }; a }
  run.call("s#{si}.chars") { s.chars }
  run.call("s#{si}.length") { s.length }
end
run.call("gsub(1 arg)") { "abc".gsub("b").class }
run.call("gsub(3 args)") { "abc".gsub("b", "x", "y") }
run.call("gsub(no match).equal?") { s = "abc"; t = s.gsub("z", "y"); [t, t.equal?(s)] }
run.call("sub(no match).equal?") { s = "abc"; t = s.sub("z", "y"); [t, t.equal?(s)] }
run.call("gsub(symbol)") { "abc".gsub(:b, "x") }
run.call("gsub(nil repl)") { "abc".gsub("b", nil) }
run.call("gsub(nil repl, no match)") { "abc".gsub("z", nil) }
run.call("sub(1 arg)") { "abc".sub("b") }
run.call("sub(1 arg, block)") { "abc".sub("b") { |m| m * 2 } }
run.call("gsub(block to_s)") { "abc".gsub("b") { 42 } }
run.call("gsub(2 args and block)") { "abc".gsub("b", "x") { "y" } }
run.call("each_line(nil)") { a = []; "a\nb".each_line(nil) { |l| a << l }; a }
run.call("each_line(paragraph)") { a = []; "a\n\n\nb\nc\n\n".each_line("") { |l| a << l }; a }
run.call("each_line(paragraph é)") { a = []; "é\n\n\nb\né\n\nx".each_line("") { |l| a << l }; a }
run.call("each_char enum") { "héllo".each_char.to_a }
run.call("frozen gsub!") { "abc".freeze.gsub!("b", "x") }
# Longer subjects, so that positions reach past the walks that first scan a string whole: one of
# ASCII, one not, and ASCII cut from a string that is not (which inherits that string's mark).
long_ascii = "xy" * 20 + "z"
long_other = "é" * 20 + "z" * 20
cut = ("é" + "w" * 40)[1, 40]
{ "la" => long_ascii, "lo" => long_other, "lc" => cut }.each do |name, s|
  n = s.length
  [-(n + 1), -n, -35, -33, -1, 0, 20, 33, 35, n - 1, n, n + 1].each do |i|
    run.call("#{name}[#{i}]") { s.dup[i] }
    run.call("#{name}[#{i}, 3]") { s.dup[i, 3] }
    run.call("#{name}[#{i}, 40]") { s.dup[i, 40] }
    run.call("#{name}[#{i}..-2]") { s.dup[i..-2] }
    run.call("#{name}[3...#{i}]") { s.dup[3...i] }
    run.call("#{name}.index('z', #{i})") { s.dup.index("z", i) }
    run.call("#{name}.index('', #{i})") { s.dup.index("", i) }
  end
  run.call("#{name}.gsub('z', '<\\\\`>')") { s.gsub("z", "<\\`>") }
  run.call("#{name}.each_line('z')") { a = []; s.each_line("z") { |l| a << l }; a }
end
big = (1 << 62) + ((1 << 62) - 1)
min = -big - 1
[[1.9, 3.2], [big, 1], [min, 1], [1, big], [1, min], [-1, big]].each do |a, b|
  run.call("h[#{a}, #{b}]") { "héllo"[a, b] }
  run.call("h[#{a}..#{b}]") { "héllo"[a..b] }
  run.call("h[#{a}...#{b}]") { "héllo"[a...b] }
end
run.call("h[big]") { "héllo"[big] }
run.call("h[min]") { "héllo"[min] }
run.call("h['l']") { "héllo"["l"] }
run.call("h[nil]") { "héllo"[nil] }
run.call("h['a'..'b']") { "héllo"["a".."b"] }
run.call("h.index('l', big)") { "héllo".index("l", big) }
run.call("h.index('l', min)") { "héllo".index("l", min) }
run.call("h.slice(1..)") { "héllo".slice(1..) }
run.call("gsub block changes self") { s = "abcabc"; s.gsub("b") { s.replace("xy"); "B" } }
run.call("gsub block grows self") { s = "ab"; n = 0; s.gsub("b") { s << "b" if (n += 1) < 3; "B" } }
out.join("\n") + "\n"
