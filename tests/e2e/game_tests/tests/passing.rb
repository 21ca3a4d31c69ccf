# Only passing tests.
def test_adds args, assert
  assert.equal! 1 + 1, 2
end

def test_truthy args, assert
  assert.true! args.state
end
