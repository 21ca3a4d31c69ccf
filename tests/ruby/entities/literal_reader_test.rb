# The reader of saved state: what inspect writes comes back equal, and anything that is not a
# plain literal (code, objects, ranges, recursion, runaway nesting) is refused with a reason.

def read_literal(text)
  Vyr::LiteralReader.read(text)
end

assert 'every literal inspect writes reads back as an equal value of the same class' do
  values = [
    nil, true, false, 0, -5, 4611686018427387904, -9223372036854775807,
    0.1, 2.5, 1.0e+30, 1.0e-05, 3.0e-300, Float::INFINITY, -Float::INFINITY,
    "", "plain", "q\"uote \\ back", "line\nbreak\ttab\r\e\a\b\f\v\0\x01\x7f",
    "\#{not code} \#$x \#@y # alone", "héllo ✓", "bad\xff\xc3 byte",
    :a, :A, :a?, :b!, :c=, :"no-tick", :"9a", :"", :"a b", :"é", :"foo?=", :@iv, :@@cv, :$gv,
    :+, :-@, :[], :[]=, :<=>, :===, :!, :`, :**,
    [], {}, [1, [2, [3]]], { a: 1, "b" => [nil, true], 3 => { x: -1.5 } },
    { :c= => 1, :a? => :b!, :x => :<=>, [1] => {} }
  ]
  values.each do |v|
    text = v.inspect
    back = read_literal(text)
    assert_equal text, back.inspect, text
    assert_equal v.class, back.class, text
  end
  assert_equal "-0.0", read_literal("-0.0").to_s
  assert_true read_literal("NaN").nan?
  assert_equal 4, read_literal('"\x4"').getbyte(0)
end

assert 'white space around and between values is allowed' do
  assert_equal({ a: 1, b: [1, 2] }, read_literal("  {:a=>1,\n :b => [ 1 ,\t2 ] }\n"))
  assert_equal [], read_literal("[ ]")
  assert_nil read_literal(" nil ")
end

assert 'nesting of 256 levels reads; one more is refused without exhausting the stack' do
  assert_equal 1, read_literal("[" * 256 + "1" + "]" * 256).flatten[0]
  assert_equal({}, read_literal("{:a=>" * 255 + "{}" + "}" * 255).dig(*[:a] * 255))
  e = assert_raise(Vyr::LiteralReader::Refused) { read_literal("[" * 257 + "]" * 257) }
  assert_equal "nesting deeper than 256 levels at byte 256", e.message
  assert_raise(Vyr::LiteralReader::Refused) { read_literal("[" * 100_000) }
end

assert 'anything but a plain literal is refused with a reason' do
  cases = {
    "system(\"ls\")" => "unexpected \"system(\\\"ls\\\")\" at byte 0, where a value was expected",
    "{:a=>exit}" => "unexpected \"exit}\" at byte 5, where a value was expected",
    "[`rm -rf x`]" => "unexpected \"`rm -rf x`]\" at byte 1, where a value was expected",
    "#<Object:0x1>" => "an object written as #<...> at byte 0 cannot be loaded",
    "{:a=>1}; x" => "unexpected text after the value at byte 7",
    "1..2" => "unexpected text after the number at byte 0",
    "[1, [...]]" => "a shared or recursive Array ([...]) at byte 4 cannot be loaded",
    "{:x=>{...}}" => "a shared or recursive Hash ({...}) at byte 5 cannot be loaded",
    "\"\#{1 + 1}\"" => "code in a String (interpolation) at byte 1",
    ":\"a\#{x}\"" => "code in a String (interpolation) at byte 3",
    "nil.to_s" => "unexpected \"nil.to_s\" at byte 0, where a value was expected",
    "[1,]" => "unexpected \"]\" at byte 3, where a value was expected",
    "[1] + [2]" => "unexpected text after the value at byte 4",
    ":a.b" => "unexpected text after the value at byte 2",
    "\"open" => "a String that never ends, from byte 0",
    "\"\\q\"" => "an unknown escape in a String at byte 1",
    "0x10" => "unexpected text after the number at byte 0",
    "007" => "a number with a leading zero at byte 0",
    "1_000" => "unexpected text after the number at byte 0",
    "1e" => "a malformed exponent at byte 0",
    "99999999999999999999" => "an Integer out of range at byte 0",
    "{:a=>1 :b=>2}" => "expected , or } at byte 7",
    "{:a 1}" => "expected => at byte 4",
    "" => "the text ends at byte 0 where a value was expected",
    "   " => "the text ends at byte 3 where a value was expected",
    "x\xff" => "unexpected \"x\\xff\" at byte 0, where a value was expected"
  }
  cases.each do |text, reason|
    e = assert_raise(Vyr::LiteralReader::Refused) { read_literal(text) }
    assert_equal reason, e.message, text.inspect
    assert_equal reason.split(" byte ")[1].to_i, e.position, "the position the message names: #{text.inspect}"
  end
  assert_raise(Vyr::LiteralReader::Refused) { read_literal(nil) }
end

def read_literal_with_repeats(text)
  Vyr::LiteralReader.read(text, true)
end

assert 'a caller that puts shared objects back gets a marker for [...] and {...}' do
  marker = Vyr::LiteralReader::REPEATED
  value = read_literal_with_repeats("{:a=>[1], :b=>[...], :c=>{...}}")
  assert_equal [1], value[:a]
  assert_true value[:b].equal?(marker)
  assert_true value[:c].equal?(marker)
end

assert 'Symbol keys written as labels read as the => form does; code in their place is refused' do
  accepted = {
    "{a: 1}" => { a: 1 },
    "{entity_id: 77, a: 1}" => { entity_id: 77, a: 1 },
    "{a:1,b:[2]}" => { a: 1, b: [2] },
    "{ a:\n 1 ,\n b: :c }" => { a: 1, b: :c },
    "{a?: 1, b!: 2, A: 3, _x: 4, nil: 5, true: 6, if: 7}" =>
      { :a? => 1, :b! => 2, :A => 3, :_x => 4, :nil => 5, :true => 6, :if => 7 },
    "{\"a b\": 1, \"\": 2, \"c=\": 3}" => { :"a b" => 1, :"" => 2, :"c=" => 3 },
    "{é: 1}" => { :"é" => 1 },
    "{a: {b: [1, {c: nil}]}, :d=>2, \"e\"=>3, f: \"g: h\"}" => { a: { b: [1, { c: nil }] }, d: 2, "e" => 3, f: "g: h" }
  }
  accepted.each do |text, value|
    back = read_literal(text)
    assert_equal value, back, text.inspect
    assert_equal value.keys.map(&:class), back.keys.map(&:class), text.inspect
  end
  refused = {
    "{a: }" => "unexpected \"}\" at byte 4, where a value was expected",
    "{a:}" => "unexpected \"}\" at byte 3, where a value was expected",
    "{a: b}" => "unexpected \"b}\" at byte 4, where a value was expected",
    "{a::b}" => "unexpected \"a::b}\" at byte 1, where a value was expected",
    "{a : 1}" => "unexpected \"a : 1}\" at byte 1, where a value was expected",
    "{9a: 1}" => "unexpected text after the number at byte 1",
    "{\"a\" : 1}" => "expected => at byte 5",
    "{\"\#{x}\": 1}" => "code in a String (interpolation) at byte 2",
    "{:a=>b: 1}" => "unexpected \"b: 1}\" at byte 5, where a value was expected",
    "[a: 1]" => "unexpected \"a: 1]\" at byte 1, where a value was expected",
    "{a: 1}.x" => "unexpected text after the value at byte 6"
  }
  refused.each do |text, reason|
    e = assert_raise(Vyr::LiteralReader::Refused) { read_literal(text) }
    assert_equal reason, e.message, text.inspect
  end
  many = "{" + (0..Vyr::LiteralReader::MAX_SYMBOLS).map { |i| "k#{i}: 1" }.join(", ") + "}"
  e = assert_raise(Vyr::LiteralReader::Refused) { read_literal(many) }
  assert_true e.message.start_with?("more than #{Vyr::LiteralReader::MAX_SYMBOLS} different Symbols"), e.message
end
