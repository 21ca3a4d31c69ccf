# assert.rb - the script runner's assertion helper. A test file is a list of
#   assert 'what it shows' do ... end
# blocks using the assert_* checks below; __test_report prints one line per failure and a
# summary, and answers the number of failures.
class AssertionFailed < StandardError; end

$__test_passed = 0
$__test_failures = []

def assert(name)
  yield
  $__test_passed += 1
rescue AssertionFailed => e
  $__test_failures << "#{name}: #{e.message}"
rescue Exception => e
  $__test_failures << "#{name}: raised #{e.class}: #{e.message}\n    #{(e.backtrace || []).first(6).join("\n    ")}"
end

def flunk(message)
  raise AssertionFailed, message
end

def assert_true(value, message = nil)
  flunk(message || "expected true, got #{value.inspect}") unless value == true
end

def assert_false(value, message = nil)
  flunk(message || "expected false, got #{value.inspect}") unless value == false
end

def assert_nil(value, message = nil)
  flunk(message || "expected nil, got #{value.inspect}") unless value.nil?
end

def assert_equal(expected, actual, message = nil)
  return if expected == actual
  flunk("#{message ? message + ': ' : ''}expected #{expected.inspect}, got #{actual.inspect}")
end

def assert_in_delta(expected, actual, delta = 0.001, message = nil)
  return if (expected - actual).abs <= delta
  flunk("#{message ? message + ': ' : ''}expected #{expected} within #{delta}, got #{actual}")
end

def assert_include(collection, item, message = nil)
  return if collection.include?(item)
  flunk(message || "expected #{collection.inspect} to include #{item.inspect}")
end

# Runs the block and answers the exception it raised; fails unless one of the classes was raised.
def assert_raise(*classes)
  classes = [StandardError] if classes.empty?
  begin
    yield
  rescue Exception => e
    return e if classes.any? { |c| e.is_a?(c) }
    flunk("expected #{classes.inspect}, got #{e.class}: #{e.message}")
  end
  flunk("expected #{classes.inspect} to be raised, nothing was")
end

# Written with the interpreter's own puts: a test file may leave a runtime in $vyr, and the
# runtime's puts would send the report to that runtime's log instead of the terminal.
def __test_report
  $__test_failures.each { |f| original_puts "FAIL #{f}" }
  original_puts "#{$__test_passed} passed, #{$__test_failures.size} failed"
  $__test_failures.size
end
