# FFI::Misc's JSON and XML parsers through the real bindings, and the runtime's wrappers:
# the shapes of the values, numbers, refused documents, whitespace stripping, and 1 MB
# documents converted while the collector runs.
TestHooks.bind_parse(File.join(File.dirname(__FILE__), "parse_data"))
$misc = FFI::Misc.new

assert 'JSON objects become Hashes with String keys in document order, arrays Arrays' do
  v = $misc.parse_json('{"a":1,"b":[true,null,2.5],"c":{"d":"\u00e9"}}')
  assert_equal({ "a" => 1, "b" => [true, nil, 2.5], "c" => { "d" => "\u00e9" } }, v)
  assert_equal ["a", "b", "c"], v.keys
  assert_equal({ "a" => 2, "b" => 1 }, $misc.parse_json('{"a":1,"b":1,"a":2}'))
end

assert 'whole numbers that fit become Integers, everything else stays a Float' do
  [["7.0", 7, Integer], ["2.5", 2.5, Float], ["-0.0", 0, Integer], ["-12", -12, Integer],
   ["9007199254740993", 9007199254740992, Integer],
   ["-9223372036854775808", -9223372036854775807 - 1, Integer]].each do |text, value, cls|
    v = $misc.parse_json(text)
    assert_equal value, v, text
    assert_equal cls, v.class, text
  end
  ["1e300", "9223372036854775807", "9223372036854775808", "-1e19"].each do |text|
    v = $misc.parse_json(text)
    assert_equal Float, v.class, text
    assert_equal text.to_f, v, text
  end
end

assert 'text after the first value is ignored; refused text gives nil' do
  assert_equal [1], $misc.parse_json("[1] junk")
  assert_equal "hi", $misc.parse_json('"hi"')
  ["{", "", "nope", "[1,]"].each { |text| assert_nil $misc.parse_json(text), text }
  assert_nil $misc.parse_json("[" * 2000 + "]" * 2000)
  deep = $misc.parse_json("[" * 900 + "]" * 900)
  900.times { deep = deep[0] || deep }
  assert_equal [], deep
end

assert 'JSON files are read through the virtual file system' do
  assert_equal({ "w" => 2, "tiles" => [{ "id" => 1 }] }, $misc.parse_json_file("map.json"))
  assert_nil $misc.parse_json_file("missing.json")
end

assert 'an XML document becomes a root Hash of element, content and PI Hashes' do
  root = $misc.parse_xml('<a x="1"><b/>hi</a>', true)
  b = { type: :element, name: "b", children: [] }
  a = { type: :element, name: "a", children: [b, { type: :content, data: "hi" }], attributes: { "x" => "1" } }
  assert_equal({ type: :element, name: nil, children: [a] }, root)
  assert_equal [:type, :name, :children], root.keys
  assert_equal [:type, :name, :children, :attributes], root[:children][0].keys
  pis = $misc.parse_xml('<?p one?><a/><?q two?>', true)[:children]
  assert_equal [{ type: :pi, name: "p", data: "one" }, :element, { type: :pi, name: "q", data: "two" }],
               [pis[0], pis[1][:type], pis[2]]
end

assert 'strip drops blank runs and trims texts; without it they stay' do
  xml = "<a>\n  <b> x\t</b>\n</a>"
  a = $misc.parse_xml(xml, true)[:children][0]
  assert_equal [{ type: :element, name: "b", children: [{ type: :content, data: "x" }] }], a[:children]
  a = $misc.parse_xml(xml, false)[:children][0]
  assert_equal [{ type: :content, data: "\n  " }, :element, { type: :content, data: "\n" }],
               [a[:children][0], a[:children][1][:type], a[:children][2]]
  assert_equal [{ type: :content, data: " x\t" }], a[:children][1][:children]
end

assert 'text around a comment and a CDATA section is one run; empty values and PIs are absent' do
  a = $misc.parse_xml("<a>x <!-- c --> y<![CDATA[<z>]]></a>", true)[:children][0]
  assert_equal [{ type: :content, data: "x  y<z>" }], a[:children]
  a = $misc.parse_xml('<a x="" y="2" y="3"><?p?></a>', true)[:children][0]
  assert_equal({ type: :element, name: "a", children: [], attributes: { "y" => "3" } }, a)
  assert_false $misc.parse_xml('<a x=""/>', true)[:children][0].key?(:attributes)
end

assert 'refused XML and missing files give nil' do
  ["<a></b>", "<a>", "", "<a/><b/>", "<a>&nbsp;</a>"].each { |xml| assert_nil $misc.parse_xml(xml, true), xml }
  assert_nil $misc.parse_xml_file("missing.xml", true)
  map = $misc.parse_xml_file("map.xml", true)[:children][0]
  assert_equal ["map", { "w" => "2" }, "tile"], [map[:name], map[:attributes], map[:children][0][:name]]
end

assert 'the runtime wrappers forward, stripping XML by default' do
  rt = Vyr::Runtime.allocate
  rt.instance_variable_set(:@ffi_misc, $misc)
  assert_equal [{ type: :content, data: "x" }], rt.parse_xml("<a> x </a>")[:children][0][:children]
  assert_equal [{ type: :content, data: " x " }], rt.parse_xml("<a> x </a>", false)[:children][0][:children]
  assert_equal "map", rt.parse_xml_file("map.xml")[:children][0][:name]
  assert_equal [1, 2], rt.parse_json("[1,2]")
  assert_equal 2, rt.parse_json_file("map.json")["w"]
end

assert '1 MB documents convert whole while the collector runs' do
  GC.generational_mode = false
  GC.interval_ratio = 100
  count = 20000
  xml = "<map>" + (0...count).map { |i| "<tile id=\"#{i}\" x=\"12\" y=\"34\">grass &amp; stone</tile>\n" }.join + "</map>"
  json = "[" + (0...count).map { |i| "{\"id\":#{i},\"name\":\"tile #{i}\",\"x\":12,\"y\":34.5}" }.join(",") + "]"
  assert_true xml.size > 1_000_000 && json.size > 900_000
  tiles = $misc.parse_xml(xml, true)[:children][0][:children]
  assert_equal count, tiles.size
  bad = tiles.each_with_index.count do |t, i|
    t[:attributes] != { "id" => i.to_s, "x" => "12", "y" => "34" } || t[:children] != [{ type: :content, data: "grass & stone" }]
  end
  assert_equal 0, bad
  objects = $misc.parse_json(json)
  assert_equal count, objects.size
  bad = objects.each_with_index.count { |o, i| o != { "id" => i, "name" => "tile #{i}", "x" => 12, "y" => 34.5 } }
  assert_equal 0, bad
ensure
  GC.interval_ratio = 200
  GC.generational_mode = true
end
