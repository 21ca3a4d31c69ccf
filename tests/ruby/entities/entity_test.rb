# args.state and the other entities: properties appear on first use, an unset property's nil
# creates it on the next call, strict entities refuse unknown properties.
eval(File.read(File.join(File.dirname(__FILE__), "../runtime_fakes.rb")))
rt = fake_runtime

assert 'state.foo ||= 1 sets once; reading defines a real getter for every open entity' do
  state = Vyr::OpenEntity.new
  assert_nil state.never_set_before
  assert_include Vyr::OpenEntity.instance_methods, :never_set_before
  state.foo ||= 1
  state.foo ||= 2
  assert_equal 1, state.foo
  assert_equal 1, state.as_hash[:foo]
  assert_true state.serialize.equal?(state.as_hash)
  assert_equal({ foo: 1 }, state.attributes.reject { |k, _| k == :entity_keys_by_ref || k == :__thrash_count__ })
end

assert 'a nested property of an unset one creates it as an entity' do
  state = Vyr::OpenEntity.new
  state.player.x = 10
  assert_true state.player.is_a?(Vyr::OpenEntity)
  assert_equal 10, state.player.x
  assert_equal :player, state.player.as_hash[:entity_name]
  state.a.b.c = 3
  assert_equal 3, state.a.b.c
end

assert 'the coerced call reaches a setter no entity has yet, with its argument' do
  state = Vyr::OpenEntity.new
  assert_false Vyr::OpenEntity.method_defined?(:coerced_child_never_set=)
  state.coerced_parent_never_set.coerced_child_never_set = 42
  assert_equal 42, state.coerced_parent_never_set.coerced_child_never_set
  assert_equal 42, state.coerced_parent_never_set.as_hash[:coerced_child_never_set]
end

assert 'an unset property indexed with a Symbol becomes an entity; with a number it raises' do
  state = Vyr::OpenEntity.new
  assert_nil state.items[:sword]
  assert_true state.items.is_a?(Vyr::OpenEntity)
  other = Vyr::OpenEntity.new
  assert_raise(NoMethodError) { other.scores[0] }
  assert_nil other.scores
end

assert 'the armed nil serves one call and refuses calls with two arguments' do
  state = Vyr::OpenEntity.new
  state.missing
  e = assert_raise(NoMethodError) { nil.some_call(1, 2) }
  assert_equal "* ERROR:\nUndefined method for NilClass. Method: some_call.\n\n", e.message
  assert_raise(NoMethodError) { nil.some_call }
end

assert 'assigning nil disarms the nil of an earlier read' do
  state = Vyr::OpenEntity.new
  state.target
  state.target = nil
  assert_raise(NoMethodError) { nil.anything }
  assert_nil state.target
end

assert 'the sixth coerced call of one method on one entity raises the invocation limit' do
  state = Vyr::OpenEntity.new
  5.times { |i| state.send(:"p#{i}").length; state.as_hash.delete(:"p#{i}") }
  state.p9
  e = assert_raise(NoMethodError) { nil.length }
  assert_true e.message.start_with?("* ERROR:\nThe method length was invoked on p9 within args.state, but p9 has\na value of nil.")
end

assert 'entities compare equal to their id and number from 1 after a reset of ids' do
  Vyr::Entity.__reset_id__!
  e = Vyr::OpenEntity.new
  assert_equal 1, e.entity_id
  assert_true e == 1
  assert_nil e == "x"
  assert_true e == e
end

assert 'set!, clear! and merge act on the property Hash' do
  e = Vyr::OpenEntity.new
  e.set!([:a, "b"], 5)
  assert_equal [5, 5], [e.a, e.b]
  assert_equal 7, e.merge({ a: 7 })[:a]
  assert_equal 5, e.a
  e.clear!
  assert_equal({}, e.as_hash)
end

assert 'array indexers are noted once on as_hash' do
  e = Vyr::OpenEntity.new
  e[3] = :x
  e.as_hash
  e.as_hash
  assert_equal 1, $fake_log.count { |l| l[2].start_with?("* IMPORTANT:\nThis dynamic entity contains array indexers.") }
end

assert 'new_entity records its type and creation ticks and runs the block' do
  Kernel.tick_count = 7
  e = rt.args.state.new_entity(:enemy, { hp: 3 }) { |n| n.speed = 2 }
  assert_equal [:enemy, 7, 3, 2], [e.entity_type, e.created_at, e.hp, e.speed]
  Kernel.tick_count = 10
  assert_equal 3, e.created_at_elapsed
  assert_true e.new?(3)
  assert_false e.new?, "made three ticks ago"
  Kernel.tick_count = 7
  assert_true e.new?, "made in this tick"
  Kernel.tick_count = -1
end

assert 'strict entities keep the properties of their first creation and refuse others' do
  Vyr::Entity.__reset_id__!
  a = rt.args.state.new_entity_strict(:wall, { w: 1 }) { |n| n.h = 2 }
  assert_equal [1, 2], [a.w, a.h]
  assert_equal 2, a.entity_id
  assert_true a.is_a?(:wall)
  e = assert_raise(NoMethodError) { rt.args.state.new_entity_strict(:wall, { c: 1 }) { |n| n.c = 5 } }
  assert_include e.message, "The *strict* entity with name :wall doesn't have the property c="
  a.clear!
  assert_equal [nil, nil, nil], [a.w, a.h, a.entity_id]
end

# The names a saved entity's keys may become accessors under; saved text is outside input.
assert 'a plain property name is ASCII: a lower-case letter or _, then letters, digits and _' do
  [["a", true], ["_x", true], ["snake_case9", true], ["x_Y1", true], ["z", true], ["", false],
   ["Abc", false], ["Z", false], ["9a", false], ["a-b", false], ["a b", false], ["a?", false],
   ["@a", false], ["a\0", false], ["é", false], ["aé", false], ["a\xff", false]].each do |text, plain|
    assert_equal plain, Vyr::Entity.plain_name?(text), text.inspect
  end
end

assert 'a strict entity knows the application tick it was made, with or without a Hash, and keeps it when saved' do
  saved_global = Kernel.global_tick_count
  Kernel.global_tick_count = 500
  made = [rt.args.state.new_entity_strict(:tiny_s, { a: 1 }), rt.args.state.new_entity_strict(:tiny_s, { a: 2 }),
          rt.args.state.new_entity_strict(:tiny_bare), rt.args.state.new_entity_strict(:tiny_bare)]
  Kernel.global_tick_count = 530
  made.each do |e|
    assert_equal [500, 501, 30], [e.global_created_at, e.global_created_at + 1, e.global_created_at_elapsed],
                 e.entity_name.to_s
    assert_equal 500, e.to_hash[:global_created_at]
  end
  back = rt.deserialize_state(rt.serialize_state(rt.args.state.new_entity(:holder, { star: made[0] })))
  assert_equal [500, 1], [back.star.global_created_at, back.star.a]
  Kernel.global_tick_count = saved_global
end

assert 'an entity saves shared values by reference' do
  e = Vyr::OpenEntity.new
  list = [1]
  e.a = list
  e.b = list
  e.n = 5
  e.m = 5
  assert_include e.to_s, ":entity_keys_by_ref=>{:b=>:a}"
  assert_equal({ b: :a }, e.as_hash[:entity_keys_by_ref])
end

assert 'attributes= is refused on both kinds of entity; hash warns once for both' do
  strict = rt.args.state.new_entity_strict(:guarded, { w: 1 })
  [Vyr::OpenEntity.new, strict].each do |e|
    err = assert_raise(RuntimeError) { e.attributes = 1 }
    assert_true err.message.start_with?("* ERROR: You cannot use the property ~attributes~"), e.class.to_s
    assert_true e.hash.is_a?(Integer)
  end
  assert_equal 1, log_texts.count { |t| t.include?("Entity#hash has been renamed to Entity#as_hash") }
end

assert 'a strict entity saves shared values by reference when turned into a Hash' do
  a = rt.args.state.new_entity_strict(:ref_holder, { p: nil, q: nil, r: nil })
  list = [1]
  a.p = list
  a.q = list
  a.r = 5
  refs = a.to_hash[:entity_keys_by_ref]
  assert_true refs == { q: :p } || refs == { p: :q }, refs.inspect
  assert_true a.to_s.include?(":entity_keys_by_ref=>#{refs.inspect}")
end

assert 'autocomplete_methods lists property paths breadth first, following values, never sending names' do
  state = Vyr::OpenEntity.new
  state.as_hash[:player] = Vyr::OpenEntity.new.tap { |p| p.as_hash[:pos] = { x: 1, "s" => 2 } }
  state.as_hash[:exit] = 1
  state.as_hash[:clear!] = Vyr::OpenEntity.new.tap { |p| p.as_hash[:inner] = 2 }
  state.as_hash[:wall] = rt.args.state.new_entity_strict(:auto_wall, { w: 1 })
  paths = state.autocomplete_methods
  assert_equal ["player", "exit", "clear!", "wall", "player.pos", "clear!.inner"], paths.first(6)
  assert_include paths, "wall.w"
  assert_false paths.include?("wall.entity_strict")
  assert_include paths, "player.pos.x"
  assert_false paths.include?("player.pos.s")
  assert_false paths.any? { |p| p.include?("entity_id") || p.include?("created_at") }
  assert_equal 2, state.as_hash[:clear!].inner, "nothing was run by name"
end

# ObjectMetadata comes with the object extensions; a stand-in records the forwarded calls
# where they are not loaded.
unless Object.const_defined?(:ObjectMetadata)
  class ObjectMetadata
    @meta = {}

    def self.with_meta(o, value)
      @meta[o.object_id] = value
      o
    end

    def self.meta(o)
      @meta[o.object_id]
    end

    def self.meta!(o)
      @meta.fetch(o.object_id)
    end

    def self.__meta__
      @meta
    end
  end
end

assert 'an entity reaches object metadata through with_meta, meta, meta! and __meta__' do
  state = Vyr::OpenEntity.new
  thing = Object.new
  assert_true state.with_meta(thing, { kind: :box }).equal?(thing)
  assert_equal({ kind: :box }, state.meta(thing))
  assert_equal({ kind: :box }, state.meta!(thing))
  assert_true state.__meta__.equal?(ObjectMetadata.__meta__)
end

# The names the interpreter and the runtime call on an entity without arguments, and
# method_missing: a property stored under one of them is kept and saved, and the name goes
# on answering as the method.
RUNTIME_CALLED_NAMES = [:initialize, :class, :inspect, :to_s, :serialize, :as_hash, :attributes, :entity_id,
                        :object_id, :dup, :clone, :freeze, :itself, :singleton_class, :methods,
                        :instance_variables, :metadata_object_id, :update_entity_keys_by_ref,
                        :autocomplete_methods, :method_missing]

# Every name a game can write as args.state.name = value that an open entity already answers
# as a method: Kernel's and Object's, the runtime's additions, this file's own helpers (as a
# game's top-level methods would be), and the entity's own.
def plain_attribute_name?(text)
  return false if text.start_with?("__")
  first = text.getbyte(0)
  return false unless (first >= 97 && first <= 122) || first == 95
  text.bytes.all? { |c| (c >= 97 && c <= 122) || (c >= 65 && c <= 90) || (c >= 48 && c <= 57) || c == 95 }
end

SHADOWED_NAMES = Vyr::OpenEntity.new.methods.uniq.select { |m| plain_attribute_name?(m.to_s) } - RUNTIME_CALLED_NAMES

assert 'state.log ||= [] then << keeps a list; state.help = 0 then += counts' do
  state = Vyr::OpenEntity.new
  state.log ||= []
  state.log << "first"
  state.log << "second"
  assert_equal ["first", "second"], state.log
  state.help = 0
  state.help += 1
  assert_equal 1, state.help
end

assert 'a name that is already a method reads back what the game stored, on args.state, nested entities and new_entity' do
  assert_true SHADOWED_NAMES.length > 100, "#{SHADOWED_NAMES.length} names"
  [:log, :id, :comment, :help, :hash, :method, :exit, :rand, :merge, :primitive_marker].each do |n|
    assert_include SHADOWED_NAMES, n
  end
  state = rt.args.state
  wrong = []
  SHADOWED_NAMES.each do |name|
    value = "value of #{name}"
    state.send(:"#{name}=", value)
    state.nest.send(:"#{name}=", value)
    made = state.new_entity(:made)
    made.send(:"#{name}=", value)
    given = state.new_entity(:given, { name => value })
    keyed = Vyr::OpenEntity.new
    keyed[name] = value
    set = Vyr::OpenEntity.new
    set.set!(name, value)
    read = [state, state.nest, made, given, keyed, set].map { |e| e.send(name) }
    wrong << "#{name}: #{read.inspect}" unless read.all? { |v| v == value }
  end
  assert_equal [], wrong
  assert_true state.nest.is_a?(Vyr::OpenEntity)
end

assert 'a stored name still answers as the method on entities that do not hold it, and with arguments' do
  state = Vyr::OpenEntity.new
  state.log = "kept"
  state.rand = "kept"
  state.merge = "kept"
  state.scale_rect_extended = "kept"
  other = Vyr::OpenEntity.new
  other.a = 1
  other.x = 0
  other.y = 0
  other.w = 10
  other.h = 10
  other.scale_rect_extended(percentage_x: 2, anchor_x: 1)
  assert_equal [-10, 20], [other.x, other.w], "keywords reach the method"
  assert_true other.help.start_with?("\nCustomized help is not available"), other.help
  assert_nil other.id
  assert_true other.rand.is_a?(Float)
  assert_true other.hash.is_a?(Integer)
  assert_equal 1, other.merge[:a]
  assert_equal 7, state.merge({ b: 7 })[:b], "with an argument: the method"
  assert_true state.rand(10).is_a?(Integer), "with an argument: the method"
  assert_equal ["kept", "kept"], [state.log, state.as_hash[:log]]
end

assert 'the runtime names keep working as methods when a game stores properties under them' do
  e = Vyr::OpenEntity.new
  # (entity_id is the id itself: storing it renumbers the entity.)
  (RUNTIME_CALLED_NAMES - [:entity_id]).each { |n| e.set!(n, "stored #{n}") }
  e.x = 10
  assert_equal Vyr::OpenEntity, e.class
  assert_true e.inspect.start_with?("{"), e.inspect
  assert_true e.to_s.start_with?("{"), e.to_s
  assert_true e.serialize.equal?(e.as_hash), "serialize"
  assert_equal "stored class", e.as_hash[:class]
  assert_false e.attributes.key?(:entity_id)
  assert_true e.entity_id.is_a?(Integer), "entity_id"
  assert_true e.object_id.is_a?(Integer), "object_id"
  assert_true e.metadata_object_id.is_a?(Integer), "metadata_object_id"
  copy = e.dup
  assert_true copy.is_a?(Vyr::OpenEntity) && !copy.equal?(e), "dup"
  assert_true e.clone.is_a?(Vyr::OpenEntity), "clone"
  assert_true e.itself.equal?(e), "itself"
  assert_true e.singleton_class.is_a?(Class), "singleton_class"
  assert_include e.methods, :x
  assert_include e.instance_variables, :@hash
  assert_true e.update_entity_keys_by_ref.is_a?(Hash), "update_entity_keys_by_ref"
  assert_include e.autocomplete_methods, "x"
  e[:y] = 4
  assert_equal [4, "stored method_missing"], [e[:y], e[:method_missing]], "[] and []= still reach method_missing"
  assert_equal 10, Vyr::OpenEntity.new.tap { |n| n.x = 10 }.x
  back = rt.deserialize_state(rt.serialize_state(e))
  assert_equal ["stored class", "stored dup", 10], [back.as_hash[:class], back.as_hash[:dup], back.x]
  assert_true e.freeze.equal?(e), "freeze"
end

$vyr = nil
