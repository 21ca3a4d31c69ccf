# A test file that raises while it loads: the run reports it and ends with status 1.
def test_never_runs args, assert
  assert.ok!
end

raise "raised while loading"
