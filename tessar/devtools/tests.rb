# tests.rb - the test runner ($tests): finds the top-level methods named test_... (or, when
# any exist, only those named focus_test_...), runs each with a fresh Args and Assert, sorts
# them into passed, inconclusive and failed, and logs a summary. The lists keep growing with
# every start, so a second run's summary shows the first run's results too. A --test run
# exits with status 1 when a test failed or had the wrong signature.
module Vyr
  class Tests
    attr_accessor :failed, :passed, :inconclusive

    def initialize
      @failed = []
      @passed = []
      @inconclusive = []
      @invalid = []
      @is_running = false
    end

    def running?
      @is_running
    end

    # Tests with a signature that can't take (args, assert), kept so a --test run can fail.
    def invalid
      @invalid
    end

    def any_failed?
      !@failed.empty? || !@invalid.empty?
    end

    def test_methods_focused
      Object.methods.select { |m| m.to_s.start_with?("focus_test_") }
    end

    def test_methods
      Object.methods.select { |m| m.to_s.start_with?("test_") }
    end

    def start
      log "* TEST: vyr.test.start has been invoked."
      focused = test_methods_focused
      tests = focused.empty? ? test_methods : focused
      if tests.empty?
        log_no_tests_found
        return nil
      end
      run_tests(tests)
    end

    # A run inside a running game must not move the ids of the game's own entities.
    def run_tests(tests)
      entity_id = Entity.instance_variable_get(:@id)
      @is_running = true
      tests.each { |m| run_test(m) }
      print_summary
      nil
    ensure
      @is_running = false
      Entity.instance_variable_set(:@id, entity_id)
    end

    def run_test(m)
      $serialize_state_serialization_too_large = false
      Entity.__reset_id__!
      args = Args.new($vyr, nil)
      assert = Assert.new
      log_test_running(m)
      # The interpreter's own arity error names no method, so the signature is checked here.
      unless accepts_args_and_assert?(m)
        @invalid << { m: m }
        log_test_signature_incorrect(m)
        return nil
      end
      begin
        Object.send(m, args, assert)
        if assert.assertion_performed
          log_passed(m)
        else
          log_inconclusive(m)
        end
      rescue Exception => e
        if test_signature_invalid_exception?(e, m)
          @invalid << { m: m }
          log_test_signature_incorrect(m)
        else
          mark_test_failed(m, e)
        end
      end
      nil
    end

    def accepts_args_and_assert?(m)
      required = 0
      optional = 0
      rest = false
      Object.method(m).parameters.each do |kind, _name|
        case kind
        when :req then required += 1
        when :opt then optional += 1
        when :rest then rest = true
        when :keyreq then return false
        end
      end
      required <= 2 && (rest || required + optional >= 2)
    end

    def test_signature_invalid_exception?(e, m)
      e.to_s.start_with?("'#{m}': wrong number of arguments")
    end

    def log_test_running(m)
      log "** Running: #{m}"
    end

    def log_passed(m)
      @passed << { m: m }
      log "Passed."
    end

    def log_inconclusive(m)
      @inconclusive << { m: m }
      log "Inconclusive."
    end

    def mark_test_failed(m, e)
      @failed << { m: m, e: e }
      log "Failed."
    end

    def log_no_tests_found
      log "No tests were found. To create a test. Define a method\n" \
          "that begins with test_. For example:\n" \
          "#+begin_src\n" \
          "def test_game_over args, assert\n" \
          "\n" \
          "end\n" \
          "#+end_src\n"
    end

    def log_test_signature_incorrect(m)
      log "TEST METHOD INVALID:"
      log "I found a test method called :#{m}. But it needs to have\n" \
          "the following method signature:\n" \
          "#+begin_src\n" \
          "def #{m} args, assert\n" \
          "\n" \
          "end\n" \
          "#+end_src\n" \
          "Please update the method signature to match the code above. If you\n" \
          "did not intend this to be a test method. Rename the method so it does\n" \
          "not start with \"test_\".\n"
    end

    def print_summary
      log "** Summary"
      log "*** Passed"
      log "#{@passed.length} test(s) passed."
      @passed.each { |t| log "**** :#{t[:m]}" }
      log "*** Inconclusive"
      if !@inconclusive.empty? && Log.once_seen?([:assertion_ok_note])
        log "NOTE FOR INCONCLUSIVE TESTS: No assertion was performed in the test.\n" \
            "Add assert.ok! at the end of the test if you are using your own assertions.\n"
      end
      log "#{@inconclusive.length} test(s) inconclusive."
      @inconclusive.each { |t| log "**** :#{t[:m]}" }
      log "*** Failed"
      log "#{@failed.length} test(s) failed."
      @failed.each do |t|
        log "**** Test name: :#{t[:m]}"
        log "#{t[:e].to_s.gsub("* ERROR:", "").strip}\n#{t[:e].__backtrace_to_org__}"
      end
    end
  end
end
