# The output collections with the engine's own append: what a push adds (nil, nested Arrays,
# Arrays that are one primitive, enumerables), lookup by id, and the guards that turn older
# ways of filling the outputs into errors with the exact texts games see.
eval(File.read(File.join(File.dirname(__FILE__), "../runtime_fakes.rb")))
TestHooks.bind_draw

def ready_outputs
  rt = fake_runtime
  fake_engine_tick(rt, fake_boot(rt))
  [rt, rt.args.outputs]
end

assert '<< of nil, an empty Array or a bare value adds nothing and answers the collection' do
  _, o = ready_outputs
  [nil, false, [], 5, "text", :sym, [nil, [nil]]].each do |v|
    assert_true (o.solids << v).equal?(o.solids), v.inspect
  end
  assert_equal [], o.solids
end

assert 'nested Arrays of primitives are spliced in; an Array that is one primitive is kept whole and marked' do
  _, o = ready_outputs
  o.sprites << [[0, 0, 10, 10, "a.png"], [20, 0, 10, 10, "b.png"]]
  assert_equal 2, o.sprites.length
  o.sprites << [0, 0, 10, 10, "c.png"]
  assert_equal [0, 0, 10, 10, "c.png"], o.sprites[2]
  assert_equal [:sprite, :sprite, :sprite], o.sprites.map(&:primitive_marker)
  o.solids << [[{ x: 1 }], [{ x: 2 }, nil]]
  assert_equal [{ x: 1 }, { x: 2 }], o.solids
  o.labels << [[10, 20], "hi"]
  assert_equal 1, o.labels.length, "an element 0 pair of numbers makes one primitive"
  o.lines << [0, [255, 0, 0]]
  assert_equal 1, o.lines.length, "a colour triple as element 1 makes one primitive"
end

assert 'enumerables other than Arrays and Hashes are added as their elements' do
  _, o = ready_outputs
  o.borders << [{ x: 1 }].each
  o.solids.add_dwim([{ x: 1 }, { x: 2 }].each)
  assert_equal [[{ x: 1 }], [{ x: 1 }, { x: 2 }]], [o.borders, o.solids]
end

assert 'resolved? accepts Hashes, entities, drawables and marked objects, not pending Arrays' do
  rt, o = ready_outputs
  drawable = Object.new
  def drawable.draw_override(_ffi); end
  marked = Object.new
  def marked.primitive_marker
    :sprite
  end
  assert_equal [true, true, true, true, false, false, false],
               [{}, rt.args.state.new_entity(:e), drawable, marked, [1, 2].mark_as_point!, [1, 2], Object.new]
                 .map { |v| o.sprites.resolved?(v) }
  assert_raise(ArgumentError) { o.sprites.resolved?(1, 2) }
  assert_raise(ArgumentError) { o.sprites.add_dwim }
end

assert 'an Array that contains itself is refused instead of recursing forever' do
  _, o = ready_outputs
  a = []
  a << a
  e = assert_raise(RuntimeError) { o.sprites << a }
  assert_include e.message, "nested more than 128 deep"
  assert_equal [], o.sprites
end

assert 'a pushed primitive with an id is found by it in the same step and gone after the next clearing' do
  rt, o = ready_outputs
  ms = 3000
  $seen = nil
  $game_tick = ->(args) do
    unless $seen
      args.outputs.sprites << { id: :hero, x: 1, path: "hero.png" }
      args.outputs.static_sprites << { id: :tree, path: "tree.png" }
      $seen = [args.outputs.sprites[:hero], args.outputs.static_sprites[:tree]]
    end
  end
  fake_engine_tick(rt, ms)
  assert_equal ["hero.png", "tree.png"], $seen.map { |h| h[:path] }
  assert_equal "hero.png", o.sprites[0][:path], "an Integer index is an index"
  fake_engine_tick(rt, ms + 16)
  assert_nil o.sprites[:hero]
  assert_equal "tree.png", o.static_sprites[:tree][:path]
end

assert 'assigning a collection, using + on it or the old background names raise and leave a search' do
  rt, o = ready_outputs
  e = assert_raise(RuntimeError) { o.solids = [] }
  assert_equal "* ERROR:\nThe solids property on outputs no longer supports\nreassignment. Please use the << operator instead. Or if you need to\nclear it use the .clear method instead.\n\n", e.message
  assert_equal '$vyr.grep_source [".solids =", "remove assignment and use << or .clear instead."]', rt.console.prompt.current_input_str
  e = assert_raise(RuntimeError) { o.lines += [[0, 0, 1, 1]] }
  assert_equal "* ERROR:\nThe + has been deprecated on the output collection\nnamed args.outputs.lines.\n\n", e.message
  e = assert_raise(RuntimeError) { o.static_background_color = [1, 2, 3] }
  assert_equal "* ERROR:\nThe property outputs.static_background_color= has been renamed.\nUse outputs.background_color= instead.\n\n", e.message
end

assert 'background colours: three values read back opaque, bad values raise naming the pass' do
  rt, o = ready_outputs
  o.background_color = [10, 20, 30]
  assert_equal [10, 20, 30, 255], o.background_color
  o.background_color = ["x", 0, 0]
  e = assert_raise(NoMethodError) { o.background_color = [Object.new, 0, 0] }
  assert_include e.message, "* ERROR: Failed to set background_color for Output.\nThe ~value~ sent to\n\n  args.outputs.background_color=\n"
  assert_equal ["x", 0, 0], o.instance_variable_get(:@background_color)
  target = rt.args.render_target(:rt)
  assert_equal [255, 255, 255, 0], target.background_color
  e = assert_raise(NoMethodError) { target.background_color = [0, Object.new, 0] }
  assert_include e.message, "args.outputs[:rt].background_color = [255, 0, 0] # red background"
end

assert 'mixed collections want a marker: objects without one, unmarked and symbol-led Arrays raise' do
  rt, o = ready_outputs
  e = assert_raise(RuntimeError) { o.primitives.resolved?(Object.new) }
  assert_include e.message, "I don't know how to use the above Object with SDL's FFI. Please\nadd a method on the object called ~primitive_marker~"
  e = assert_raise(RuntimeError) { o.primitives << [1, 2, 3, 4] }
  assert_equal "* ERROR:\nCannot add [1, 2, 3, 4] to outputs.(primitives|debug|reserved).\n\n" \
               "Auto-guessing the primitive has been deprecated. You need to mark [1, 2, 3, 4] explicitly as a primitive. To do so, do one of the following:\n\n" \
               "[1, 2, 3, 4].solid\n[1, 2, 3, 4].label\n[1, 2, 3, 4].sprite\n[1, 2, 3, 4].line\n[1, 2, 3, 4].border\n\n", e.message
  assert_equal '$vyr.grep_source [".primitives", "you may need to call one of the methods above on this line."]', rt.console.prompt.current_input_str
  Kernel.global_tick_count += 1 # the console takes one command per tick
  e = assert_raise(RuntimeError) { o.debug << [:solid, 1, 2, 3, 4] }
  assert_include e.message, "The symbol marker has been deprecated. You need to remove the symbol and instead do the following:\n\n[1, 2, 3, 4].solid\n"
  assert_equal '$vyr.grep_source [":solid", "remove the symbol and call the .solid method on the array."], ' \
               '[":sprite", "remove the symbol and call the .sprite method on the array."], ' \
               '[":label", "remove the symbol and call the .label method on the array."], ' \
               '[":line", "remove the symbol and call the .line method on the array."], ' \
               '[":border", "remove the symbol and call the .border method on the array."]',
               rt.console.prompt.current_input_str
  o.primitives << [1, 2, 3, 4].solid << { x: 1, primitive_marker: :label }
  assert_equal 2, o.primitives.length
end

assert 'sounds: Strings become Vyr::Sound at tick, unknown kinds raise' do
  _, o = ready_outputs
  o.sounds << "a.wav"
  o.tick
  assert_equal "a.wav", o.sounds[0].path
  e = assert_raise(RuntimeError) { Vyr::Sound.parse(5) }
  assert_equal "* ERROR: I don't know how to parse 5 into a Vyr::Sound.", e.message
end

assert 'a sound that cannot be parsed is refused with one log line; the rest of its step still plays' do
  rt, o = ready_outputs
  ms = 5000
  $game_tick = ->(args) { args.outputs.sounds << 5 << "b.wav" if args.tick_count == 1 }
  4.times { |i| fake_engine_tick(rt, ms + 16 * i) }
  assert_equal 1, log_texts.count { |t| t.include?("I don't know how to parse 5 into a Vyr::Sound.") }
  assert_false rt.paused?
  assert_equal [{ input: "b.wav" }], rt.args.audio.values
  assert_equal [], o.sounds
end
