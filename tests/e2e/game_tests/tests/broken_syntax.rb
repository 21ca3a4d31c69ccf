# A test file that does not parse: the run reports it and ends with status 1.
def test_never_runs args, assert
  assert.ok!
end

def broken(
