# Saving args.state as text and loading it back: values, shared objects, strict entities and
# ids survive; text that is not plain data is refused without touching the state, files or
# classes; the file-name rules, the size warning and the load time of a large state.
eval(File.read(File.join(File.dirname(__FILE__), "../runtime_fakes.rb")))

STATE_TEXTS = ["q\"uote", "line\nbreak", "\#{not_code}", "héllo ✓", "bad\xff byte"].freeze
STATE_SYMBOLS = [:"no-tick", :a?].freeze

# A state with one Array under two keys, a strict entity, an entity inside a plain Hash,
# awkward Strings, Symbols and Floats.
def filled_state(rt)
  state = rt.args.state
  shared = [1, 2]
  state.first = shared
  state.second = shared
  state.hero = state.new_entity_strict(:saved_hero, hp: 3) { |h| h.name = "Ada" }
  state.plain = { inner: state.new_entity(:inside, n: 1) }
  state.texts = STATE_TEXTS.dup
  state.symbols = STATE_SYMBOLS.dup
  state.floats = [0.1, -0.0, 1.0e+30, Float::INFINITY]
  state.tick_count = 42
  state
end

def check_loaded_state(state)
  assert_equal [1, 2], state.first
  assert_true state.first.equal?(state.second), "one Array under two keys"
  hero = state.hero
  assert_true hero.is_a?(Vyr::StrictEntity)
  assert_true hero.class.equal?(Vyr::Entity.strict_entities[:saved_hero])
  assert_true hero.entity_strict
  assert_equal [3, "Ada"], [hero.hp, hero.name]
  hero.hp = 4
  assert_equal 4, hero.hp
  assert_true state.plain.is_a?(Hash)
  assert_true state.plain[:inner].is_a?(Hash), "an entity inside a plain Hash stays a Hash"
  assert_equal 1, state.plain[:inner][:n]
  assert_equal STATE_TEXTS, state.texts
  assert_equal STATE_SYMBOLS, state.symbols
  assert_equal "[0.1, -0.0, 1.0e+30, Infinity]", state.floats.inspect
  assert_equal 42, Kernel.tick_count
end

assert 'save_state and load_state bring every value back, shared objects and strict classes included' do
  rt = fake_runtime
  filled_state(rt)
  text = rt.save_state
  assert_equal text, $fake_files["game_state.txt"]
  stamped = $fake_files.keys.select { |k| k.start_with?("game_state_") && k.end_with?(".txt") }
  assert_equal [text], stamped.map { |k| $fake_files[k] }
  assert_include log_texts, "State with length of #{text.length} saved to file game_state.txt."
  rt.args.state = Vyr::OpenEntity.new
  Kernel.tick_count = 0
  loaded = rt.load_state
  assert_true rt.args.state.equal?(loaded)
  check_loaded_state(loaded)
  # A later session: the strict class does not exist yet and is made from the saved keys.
  Vyr::Entity.strict_entities.delete(:saved_hero)
  check_loaded_state(rt.deserialize_state(text))
end

assert 'a strict entity whose properties shared an object shares it again after loading' do
  rt = fake_runtime
  hero = Vyr::Entity.new_entity_strict(:sharing_hero, a: nil, b: nil)
  bag = [:sword]
  hero.a = bag
  hero.b = bag
  # The later of the two instance variables (in the interpreter's order) names the first.
  pairs = hero.to_hash[:entity_keys_by_ref].select { |k, v| [k, v].sort == [:a, :b] }
  assert_equal 1, pairs.length
  back = rt.deserialize_state(Vyr::OpenEntity.new.tap { |s| s.hero = hero }.to_s).hero
  assert_true back.a.equal?(back.b)
end

assert 'refused texts raise the corrupt-data error and leave state, files and classes alone' do
  texts = [
    "{:a=>$vyr.ffi_file.write(\"pwned.txt\", \"x\")}",
    "{:a=>`touch pwned.txt`}",
    "{:a=>#<Object:0x1>}",
    "{:a=>1}; x",
    "[" * 100_000,
    "{:entity_id=>1, :e=>{:entity_id=>2, :entity_strict=>true, :entity_name=>:refused_thing, :initialize=>1}}",
    "{:entity_id=>1, :e=>{:entity_id=>2, :entity_strict=>true, :entity_name=>:refused_thing, :send=>1}}",
    "{:entity_id=>1, :e=>{:entity_id=>2, :entity_strict=>true, :entity_name=>:refused_thing, :\"x=1;\"=>1}}",
    "{:entity_id=>1, :e=>{:entity_id=>2, :entity_strict=>true, :entity_name=>[1], :x=>1}}",
    # Two properties that shared one object, one of them missing: each is set on load.
    "{:entity_id=>1, :e=>{:entity_id=>2, :entity_strict=>true, :entity_name=>:refused_thing, :a=>[1], " \
    ":entity_keys_by_ref=>{:b=>:a}}}",
    "{:entity_id=>1, :e=>{:entity_id=>2, :entity_keys_by_ref=>:a}}"
  ]
  texts.each do |text|
    rt = fake_runtime
    state = rt.args.state
    state.score = 7
    $fake_files["game_state.txt"] = text
    files_before = $fake_files.dup
    root_before = $fake_root.dup
    e = assert_raise(StandardError) { rt.load_state }
    # Refused by the reader or the checks, before anything was built from the data.
    assert_true [Vyr::LiteralReader::Refused, ArgumentError].include?(e.class), "#{text[0, 60]}: #{e.class}"
    quoted = text.bytesize <= 200 ? text : "#{text.byteslice(0, 200)}... (the first 200 of #{text.bytesize} bytes)"
    assert_true e.message.start_with?("Failed to eval: #{quoted}. "), text[0, 60]
    assert_true e.message.end_with?(".\nSerialization data may be corrupt."), text[0, 60]
    assert_true rt.args.state.equal?(state), text[0, 60]
    assert_equal 7, rt.args.state.score
    assert_equal files_before, $fake_files
    assert_equal root_before, $fake_root
    assert_nil Vyr::Entity.strict_entities[:refused_thing]
    assert_false Vyr::StrictEntity.method_defined?(:initialize=)
  end
end

def a_games_own_top_level_method; end

assert 'a saved strict entity may use the name of one of the game\'s own methods, not of the runtime\'s' do
  rt = fake_runtime
  text = "{:entity_id=>1, :e=>{:entity_id=>2, :entity_strict=>true, :entity_name=>:named_thing, " \
         ":a_games_own_top_level_method=>5}}"
  assert_equal 5, rt.deserialize_state(text).e.a_games_own_top_level_method
  e = assert_raise(StandardError) { rt.deserialize_state(text.sub("a_games_own_top_level_method", "instance_eval")) }
  assert_true e.message.include?("has the key :instance_eval, which cannot be a property")
end

assert 'loaded ids move the id counter past the largest one' do
  rt = fake_runtime
  Vyr::Entity.__reset_id__!
  state = rt.deserialize_state("{:entity_id=>3, :a=>{:entity_id=>50, :x=>1}, " \
                               ":b=>[{:entity_id=>12, :entity_strict=>true, :entity_name=>:id_thing, :y=>2}]}")
  assert_equal [3, 50, 12], [state.entity_id, state.a.entity_id, state.b[0].entity_id]
  assert_true Vyr::Entity.new_entity(:z).entity_id > 50
end

assert 'load_state without a readable file keeps the state and warns' do
  rt = fake_runtime
  state = rt.args.state
  ["", nil].each do |content|
    $fake_files.delete("game_state.txt")
    $fake_files["game_state.txt"] = content if content
    assert_nil rt.load_state
    assert_true rt.args.state.equal?(state)
  end
  assert_true log_texts.any? { |t| t.include?("~load_state~ found no readable game_state.txt") }
end

assert 'deserialize_state reads a text, a file, or a name that is not a state file as text' do
  rt = fake_runtime
  reads = []
  ffi = rt.ffi_file
  ffi.define_singleton_method(:read) { |path| reads << path; $fake_files[path] }
  assert_equal({ a: 1 }, rt.deserialize_state("{:a=>1}"))
  assert_equal [1], rt.deserialize_state("[1]")
  assert_equal [], reads, "a text starting with { or [ never touches the files"
  $fake_files["saved.dat"] = "{:b=>2}"
  assert_equal({ b: 2 }, rt.deserialize_state("saved.dat"))
  ["missing.txt", "missing.dat", "missing.rb ", "ignored"].each { |n| $fake_files.delete(n) }
  assert_nil rt.deserialize_state("missing.txt")
  assert_nil rt.deserialize_state("missing.rb ")
  e = assert_raise(StandardError) { rt.deserialize_state("missing.json") }
  assert_true e.message.start_with?("Failed to eval: missing.json. ")
  assert_nil rt.deserialize_state(nil)
end

assert 'serialize_state without a file writes nothing; a large state logs the size help' do
  rt = fake_runtime
  state = rt.args.state
  state.small = 1
  before = $fake_files.dup
  text = rt.serialize_state(state)
  assert_true text.include?(":small=>1")
  assert_equal before, $fake_files
  assert_false log_texts.include?(Vyr::Help.serialization_too_large)
  state.big = "x" * 25_000
  rt.serialize_state("big.txt", state)
  assert_true $fake_files["big.txt"].length > 25_000
  assert_true log_texts.include?(Vyr::Help.serialization_too_large)
  assert_true $serialize_state_serialization_too_large
end

assert 'thrash counters are not saved' do
  rt = fake_runtime
  state = rt.args.state
  state.child.never_set
  assert_true state.child.as_hash.key?(:__thrash_count__) || state.as_hash.key?(:__thrash_count__)
  text = rt.serialize_state(state)
  assert_false text.include?("__thrash_count__")
end

# Counts the interpreter's work rather than timing it (bytes its String methods walk, buckets its
# Hash and Symbol lookups visit, objects it makes): twice the entities cost about twice as much.
assert 'a saved state loads in work in proportion to its entities (the benchmark times it)' do
  rt = fake_runtime
  state = rt.args.state
  live = -> { c = ObjectSpace.count_objects; c[:TOTAL] - c[:FREE] }
  work = [300, 600].map do |count|
    state.enemies = (0...count).map { |i| Vyr::OpenEntity.new.tap { |e| e.x = i * 4; e.y = 100 + i; e.hp = 10 } }
    text = rt.serialize_state(state)
    GC.start
    GC.disable
    before = [TestHooks.str_walked, TestHooks.hash_probes, live.call]
    loaded = rt.deserialize_state(text)
    spent = [TestHooks.str_walked, TestHooks.hash_probes, live.call].zip(before).map { |a, b| a - b }
    GC.enable
    assert_equal count, loaded.enemies.length
    assert_equal 103, loaded.enemies[3].y
    spent
  end
  assert_true work[0][1] > 0 && work[0][2] > 0
  work[0].zip(work[1]).each do |half, whole|
    assert_true whole <= half * 3, "[walked, probes, objects] for 300 entities: #{work[0]}, 600: #{work[1]}"
  end
end

# inspect writes an object a second time within one entity's tree as [...] or {...}.
assert 'an object shared other than by two properties of one entity is refused on load and warned of on save' do
  rt = fake_runtime
  state = rt.args.state
  shared = [1]
  state.pair = [shared, shared]
  text = rt.serialize_state(state)
  assert_true text.include?(":pair=>[[1], [...]]")
  assert_true log_texts.any? { |t| t.include?("wrote a state that cannot be loaded back") }
  texts = [text, "{:entity_id=>1, :a=>[1], :b=>[...]}", "{:entity_id=>1, :me=>{...}}",
           "{:entity_id=>1, :a=>[1], :b=>[[...]], :entity_keys_by_ref=>{:b=>:a}}",
           "{:entity_id=>1, :a=>[...], :b=>[...], :entity_keys_by_ref=>{:b=>:a}}", "[...]"]
  texts.each do |t|
    e = assert_raise(StandardError) { rt.deserialize_state(t) }
    assert_true e.message.include?("cannot be put back there"), t
  end
  $fake_log.clear
  fine = Vyr::OpenEntity.new
  fine.a = fine.b = [1]
  rt.serialize_state(fine)
  assert_false log_texts.any? { |t| t.include?("cannot be loaded back") }
end

# Interning grew with the square of the Symbols' number: a save of 100,000 keys took 18 s to
# load in one tick. Now a probe of a hash table kept at most half full, which a miss leaves
# after a slot or two.
assert 'Symbols intern in constant time: 100,000 new ones probe a few slots each' do
  names = (0...100_000).map { |i| "saved_key_#{i}" }
  before = TestHooks.hash_probes
  names.each(&:to_sym)
  probes = TestHooks.hash_probes - before
  assert_true probes < 100_000 * 4, "100,000 new Symbols probed #{probes} slots"
  assert_equal :saved_key_99999, "saved_key_99999".to_sym
end

assert 'ids and tick counts out of range, and saves naming too many Symbols, are refused as corrupt' do
  max = Vyr::Entity::SAVED_NUMBER_MAX
  too_many = (0..Vyr::LiteralReader::MAX_SYMBOLS).map { |i| ":too_many_#{i}" }.join(", ")
  texts = [
    "{:entity_id=>1, :tick_count=>9223372036854775807}",
    "{:entity_id=>1, :tick_count=>#{max + 1}}",
    "{:entity_id=>1, :tick_count=>-2}",
    "{:entity_id=>1, :tick_count=>1.5}",
    "{:entity_id=>1, :tick_count=>\"5\"}",
    "{:entity_id=>9223372036854775807}",
    "{:entity_id=>0}",
    "{:entity_id=>\"x\"}",
    "{:entity_id=>1, :e=>{:entity_id=>2, :created_at=>#{max + 1}}}",
    "{:entity_id=>1, :e=>[{:entity_id=>2, :global_created_at=>1.0e+300}]}",
    "{:entity_id=>1, :e=>{:entity_id=>2, :entity_strict=>true, :entity_name=>:range_thing, " \
    ":global_created_at_elapsed=>-9223372036854775808}}",
    "{:entity_id=>1, :many=>[#{too_many}]}"
  ]
  texts.each do |text|
    rt = fake_runtime
    Kernel.tick_count = 10
    state = rt.args.state
    $fake_files["game_state.txt"] = text
    e = assert_raise(StandardError) { rt.load_state }
    # Refused by the reader or the checks, before anything was built from the data.
    assert_true [Vyr::LiteralReader::Refused, ArgumentError].include?(e.class), "#{text[0, 60]}: #{e.class}"
    assert_true e.message.end_with?(".\nSerialization data may be corrupt."), text[0, 80]
    assert_true rt.args.state.equal?(state), text[0, 80]
    assert_equal 10, Kernel.tick_count, text[0, 80]
  end
  rt = fake_runtime
  kept = (0...Vyr::LiteralReader::MAX_SYMBOLS - 100).map { |i| ":kept_#{i}" }.join(", ")
  state = rt.deserialize_state("{:entity_id=>#{max}, :tick_count=>#{max}, :e=>{:entity_id=>2, :created_at=>-1}, " \
                               ":many=>[#{kept}]}")
  assert_equal max, Kernel.tick_count
  Kernel.tick_count += 1
  assert_equal max, state.entity_id
  assert_equal :kept_0, state.many[0]
end

# Counts the Symbols made from text while the block runs: a load's cost in interning, which a
# loaded machine's clock would blur.
def to_sym_calls
  $to_sym_calls = 0
  String.class_eval do
    alias_method :__counted_to_sym__, :to_sym
    define_method(:to_sym) do
      $to_sym_calls += 1
      __counted_to_sym__
    end
  end
  yield
  $to_sym_calls
ensure
  String.class_eval do
    alias_method :to_sym, :__counted_to_sym__
    remove_method :__counted_to_sym__
  end
end

assert 'a save of 200,000 different keys is refused at once instead of interning every one' do
  rt = fake_runtime
  text = "{:entity_id=>1, " + (0...200_000).map { |i| ":distinct_key_#{i}=>#{i}" }.join(", ") + "}"
  e = nil
  calls = to_sym_calls { e = assert_raise(StandardError) { rt.deserialize_state(text) } }
  assert_true e.message.include?("more than #{Vyr::LiteralReader::MAX_SYMBOLS} different Symbols"), e.message[-200..-1]
  assert_true calls <= Vyr::LiteralReader::MAX_SYMBOLS, "#{calls} Symbols interned"
  # The same key in many entities is looked up once: 20,000 entities intern no more Symbols
  # than 5,000 (a count that grew with the save would show a cost per entity).
  counts = [5_000, 20_000].map do |n|
    text = "{:entity_id=>1, :list=>[" + (0...n).map { |i| "{:entity_id=>#{i + 2}, :x=>#{i}, :y=>1}" }.join(", ") + "]}"
    to_sym_calls { assert_equal n, rt.deserialize_state(text).list.length }
  end
  assert_equal counts[0], counts[1], counts.inspect
  assert_true counts[1] < 100, counts.inspect
end

# A save of strict entities, one for each name.
def strict_save(names)
  list = names.each_with_index.map do |n, i|
    "{:entity_id=>#{i + 2}, :entity_strict=>true, :entity_name=>#{n.inspect}, :x=>#{i}}"
  end
  "{:entity_id=>1, :list=>[#{list.join(', ')}]}"
end

# Every strict-entity name new to the game makes a class that is kept for good, and a name
# may be a String, which the bound on Symbols does not reach: three loads of 20,000 names
# made 60,000 classes.
assert 'a load makes at most 4,096 new strict-entity classes; a save naming more is refused as corrupt' do
  max = Vyr::Entity::MAX_NEW_STRICT_CLASSES
  assert_equal 4096, max
  rt = fake_runtime
  before = Vyr::Entity.strict_entities.length
  [(0..max).map { |i| "cap_over_#{i}" }, (0..max).map { |i| i.even? ? "cap_mixed_#{i}" : :"cap_mixed_#{i}" }].each do |names|
    e = assert_raise(StandardError) { rt.deserialize_state(strict_save(names)) }
    assert_include e.message, "more than #{max} strict entities the game has no class for yet"
    assert_true e.message.end_with?(".\nSerialization data may be corrupt."), e.message[-100..-1]
    assert_equal before, Vyr::Entity.strict_entities.length, "no class was made"
  end
  at_cap = (0...max).map { |i| "cap_at_#{i}" }
  assert_equal max, rt.deserialize_state(strict_save(at_cap)).list.length
  assert_equal before + max, Vyr::Entity.strict_entities.length
  # Names that have their class already cost nothing new: they do not count.
  loaded = rt.deserialize_state(strict_save(at_cap + ["cap_one_more"]))
  assert_equal [max + 1, "cap_one_more"], [loaded.list.length, loaded.list.last.entity_name]
  assert_equal before + max + 1, Vyr::Entity.strict_entities.length
end

assert 'saved text with key: value pairs loads as the => form does' do
  cases = [
    ["{entity_id: 77, a: 1}", "{:entity_id=>77, :a=>1}"],
    ["{entity_id: 1, tick_count: 9, list: [{entity_id: 2, x: 1}], plain: {k: :v}}",
     "{:entity_id=>1, :tick_count=>9, :list=>[{:entity_id=>2, :x=>1}], :plain=>{:k=>:v}}"],
    ["{entity_id: 1, hero: {entity_id: 2, entity_strict: true, entity_name: :label_hero, hp: 3}}",
     "{:entity_id=>1, :hero=>{:entity_id=>2, :entity_strict=>true, :entity_name=>:label_hero, :hp=>3}}"],
    ["{\"entity_id\": 5, \"odd key\": [1, 2], :mixed=>true}", "{:entity_id=>5, :\"odd key\"=>[1, 2], :mixed=>true}"]
  ]
  cases.each do |labels, arrows|
    rt = fake_runtime
    from_labels = rt.deserialize_state(labels)
    from_arrows = rt.deserialize_state(arrows)
    assert_equal from_arrows.to_s, from_labels.to_s, labels
    assert_equal from_arrows.class, from_labels.class, labels
  end
  state = fake_runtime.deserialize_state("{entity_id: 77, a: 1}")
  assert_equal [Vyr::OpenEntity, 77, 1], [state.class, state.entity_id, state.a]
end

assert 'a corrupt save\'s report quotes its first 200 bytes and where reading stopped, not the whole file' do
  rt = fake_runtime
  body = (0...50_000).map { |i| ":k#{i % 50}=>\"v#{i}\"" }.join(", ")
  text = "{:entity_id=>1, :list=>{#{body}, :broken=>exit}}"
  stop = text.index(":broken=>exit") + ":broken=>".length
  $fake_files["game_state.txt"] = text
  e = assert_raise(Vyr::LiteralReader::Refused) { rt.load_state }
  assert_true e.message.bytesize < 600, "#{e.message.bytesize} bytes"
  assert_true e.message.start_with?("Failed to eval: #{text.byteslice(0, 200)}... (the first 200 of #{text.bytesize} bytes). ")
  assert_include e.message, "unexpected \"exit}}\" at byte #{stop}, where a value was expected"
  assert_equal stop, e.position
  # A cut that would split a character stops before it.
  cut = Vyr::LiteralReader.excerpt("a" + "é" * 150)
  assert_true cut.start_with?("a" + "é" * 99 + "... (the first 199 of 301 bytes)"), cut
end
