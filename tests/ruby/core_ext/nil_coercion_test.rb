# The nil an unset property of args.state answers: armed for one call that creates the
# property, disarmed by any property write and at the end of every step, never armed by a
# false property; repeated coerced calls warn and then raise.
eval(File.read(File.join(File.dirname(__FILE__), "../runtime_fakes.rb")))

def fresh_state
  nil.unassign_method_missing
  Vyr::OpenEntity.new
end

assert 'coercion sequences and their outcomes' do
  s = fresh_state
  s.x ||= 0
  assert_raise(StandardError) { nil + 1 }
  assert_equal 0, s.x

  s = fresh_state
  s.flag = false
  assert_false s.flag
  assert_raise(StandardError) { nil.coerce_never_defined_probe }
  assert_false s.flag
  assert_equal [:flag], s.attributes.keys.reject { |k| k == :entity_keys_by_ref || k == :__thrash_count__ }
  assert_false s[:flag]
  assert_raise(StandardError) { nil.coerce_never_defined_probe }

  s = fresh_state
  s.player.x = 10
  assert_true s.player.is_a?(Vyr::OpenEntity)
  assert_equal 10, s.player.x

  [->(e) { e[:other] = 1 }, ->(e) { e.set!(:other, 1) }, ->(e) { e.other = false }].each do |write|
    s = fresh_state
    s.target
    write.call(s)
    assert_raise(StandardError) { nil.anything_at_all }
    assert_nil s.target
  end
end

assert 'an unset property indexed by a number explains and raises; by a Symbol it becomes an entity' do
  s = fresh_state
  $printed = []
  assert_raise(StandardError) { s.items[0] }
  assert_nil s.items
  s = fresh_state
  assert_nil s.items[:a]
  assert_true s.items.is_a?(Vyr::OpenEntity)
end

assert 'the ambiguous-indexor text names the property and the arguments' do
  rt = fake_runtime
  $fake_log.clear
  s = fresh_state
  assert_raise(StandardError) { s.inventory[0] }
  text = log_texts.join
  assert_include text, "* ERROR: Ambiguous indexor invocation.\n" \
                       "I can't initialize ~:inventory~ with a default value on your behalf because I don't know if\n"
  assert_include text, "The indexor function\n  :[]\nwith argument(s)\n  0\n"
  assert_include text, "  args.state.[...].inventory ||= args.state.new_entity(:inventory)\n#+end_src"
  $vyr = nil
end

assert 'the fourth coerced call of a method on one entity warns, the sixth raises' do
  rt = fake_runtime
  s = fresh_state
  $fake_log.clear
  3.times { |i| s.send("prop#{i}").coerce_probe_call }
  assert_false log_texts.any? { |t| t.include?("Method invocation on a nil value") }
  s.prop3.coerce_probe_call
  warning = log_texts.find { |t| t.include?("* WARNING: Method invocation on a nil value detected.\n") }
  assert_true !warning.nil?, "no warning after the fourth call"
  assert_include warning, "The method coerce_probe_call with args [] was invoked on prop3 within args.state"
  s.prop4.coerce_probe_call
  e = assert_raise(NoMethodError) { s.prop5.coerce_probe_call }
  assert_true e.message.start_with?("* ERROR:\nThe method coerce_probe_call was invoked on prop5 within args.state, but prop5 has\n"), e.message
  assert_include e.message, "member: [coerce_probe_call]\nattribute: [prop5].\n"
  assert_false $nil_class_method_missing_assigned
  $vyr = nil
end

assert 'the runtime disarms nil at the end of every step' do
  rt = fake_runtime
  ms = fake_boot(rt)
  $game_tick = ->(args) { args.state.read_late_in_the_step }
  fake_engine_tick(rt, ms + 16)
  assert_false $nil_class_method_missing_assigned
  assert_raise(StandardError) { nil.coerce_after_step }
  assert_nil rt.args.state.as_hash[:read_late_in_the_step]
  $game_tick = nil
  $vyr = nil
end
