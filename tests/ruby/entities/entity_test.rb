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
  assert_raise(RuntimeError) { other.scores[0] }
  assert_nil other.scores
end

assert 'the armed nil serves one call and refuses calls with two arguments' do
  state = Vyr::OpenEntity.new
  state.missing
  e = assert_raise(RuntimeError) { nil.some_call(1, 2) }
  assert_equal "* ERROR:\nUndefined method for NilClass. Method: some_call.\n\n", e.message
  assert_raise(RuntimeError) { nil.some_call }
end

assert 'assigning nil disarms the nil of an earlier read' do
  state = Vyr::OpenEntity.new
  state.target
  state.target = nil
  assert_raise(RuntimeError) { nil.anything }
  assert_nil state.target
end

assert 'the sixth coerced call of one method on one entity raises the invocation limit' do
  state = Vyr::OpenEntity.new
  5.times { |i| state.send(:"p#{i}").length; state.as_hash.delete(:"p#{i}") }
  state.p9
  e = assert_raise(RuntimeError) { nil.length }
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
  e = assert_raise(RuntimeError) { rt.args.state.new_entity_strict(:wall, { c: 1 }) { |n| n.c = 5 } }
  assert_include e.message, "The *strict* entity with name :wall doesn't have the property c="
  a.clear!
  assert_equal [nil, nil, nil], [a.w, a.h, a.entity_id]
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

$vyr = nil
