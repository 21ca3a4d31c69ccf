# Documents a server or a file may hand a game, whose keys share one bucket of a Hash whose hash
# has no key (tests/data/hostile/fnv_flood.rb makes them): JSON objects, XML attributes and saved
# states of them cost what the same document with ordinary keys costs, counted in the buckets the
# interpreter's Hashes visit (TestHooks.hash_probes, which no load on the machine changes).
eval(File.read(File.join(File.dirname(__FILE__), "../../data/hostile/fnv_flood.rb")))
eval(File.read(File.join(File.dirname(__FILE__), "../runtime_fakes.rb")))
TestHooks.bind_parse(File.join(File.dirname(__FILE__), "parse_data"))
$misc = FFI::Misc.new

def probes
  before = TestHooks.hash_probes
  yield
  TestHooks.hash_probes - before
end

# The buckets visited to read the document made of the picked keys and of as many ordinary ones.
def picked_and_ordinary(count)
  picked = probes { yield FnvFlood.keys(count) }
  ordinary = probes { yield FnvFlood.ordinary_keys(count) }
  [picked, ordinary]
end

assert '1.6 MB of JSON whose 40,000 keys share a bucket reads like ordinary keys' do
  picked, ordinary = picked_and_ordinary(40_000) do |keys|
    text = FnvFlood.json(keys)
    assert_true text.bytesize > 1_600_000, "#{text.bytesize} bytes"
    value = $misc.parse_json(text)
    assert_equal 40_000, value.size
    assert_equal 39_999, value[keys.last]
  end
  assert_true picked <= 2 * ordinary, "#{picked} buckets visited, #{ordinary} for ordinary keys"
end

assert 'an XML element with 20,000 such attributes reads like ordinary ones' do
  picked, ordinary = picked_and_ordinary(20_000) do |keys|
    xml = "<a " + keys.each_with_index.map { |k, i| "#{k}=\"#{i}\"" }.join(" ") + "/>"
    attributes = $misc.parse_xml(xml, true)[:children][0][:attributes]
    assert_equal 20_000, attributes.size
    assert_equal "19999", attributes[keys.last]
  end
  assert_true picked <= 2 * ordinary, "#{picked} buckets visited, #{ordinary} for ordinary keys"
end

assert 'a saved state of 20,000 such String keys, or of Integer keys 2^32 apart, loads like ordinary keys' do
  rt = fake_runtime
  load = lambda do |keys|
    state = rt.deserialize_state("{:entity_id=>1, :table=>{" + keys.map { |k| "#{k.inspect}=>1" }.join(", ") + "}}")
    assert_equal keys.size, state.table.size
  end
  picked, ordinary = picked_and_ordinary(20_000, &load)
  assert_true picked <= 2 * ordinary, "String keys: #{picked} buckets visited, #{ordinary} for ordinary keys"
  picked = probes { load.call((1..20_000).map { |i| i << 32 }) }
  ordinary = probes { load.call((1..20_000).to_a) }
  assert_true picked <= 2 * ordinary, "Integer keys: #{picked} buckets visited, #{ordinary} for ordinary keys"
end
