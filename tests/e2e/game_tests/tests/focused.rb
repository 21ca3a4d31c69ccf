# Focused tests of every outcome; the plain test must not run while focused ones exist.
def focus_test_passes args, assert
  assert.equal! args.state.entity_id, 1
end

def focus_test_asserts_nothing args, assert
  args.state.seen = true
end

def focus_test_fails args, assert
  assert.equal! nil, 1, "nothing there"
end

def focus_test_one_parameter args
end

def test_not_focused args, assert
  raise "a plain test ran next to focused ones"
end
