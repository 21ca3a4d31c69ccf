# Runs the tests once while loading; --test runs them again.
def test_passes args, assert
  assert.ok!
end

def test_silent args, assert
end

$tests.start
