# tests_reference_docs.rb - the manual's reference for $vyr.tests ($tests), the runner of a
# game's test_ methods.
module Vyr
  class Tests
    extend Docs

    def self.docs_class
      "* DOCS: ~$vyr.tests~ (~$tests~)\n" \
      "Runs the game's top-level methods named ~test_...~ (only the ~focus_test_...~ ones when there\n" \
      "are any), each with a fresh ~args~ and ~assert~, and logs a summary. The lists of results grow\n" \
      "with every run.\n" \
      "#+begin_src\n" \
      "  def test_score_starts_at_zero args, assert\n" \
      "    tick args\n" \
      "    assert.equal! args.state.score, 0\n" \
      "  end\n" \
      "\n" \
      "  $tests.start\n" \
      "#+end_src\n"
    end
  end
end

ReferenceDocs.add(Vyr::Tests, "$vyr.tests", [
  ["start", "Runs the tests (the focused ones if any) and logs the summary; logs how to write one when there are none.", "$tests.start"],
  ["run_tests", "Runs the test methods named, then logs the summary; the game's entity numbering is left as it was.", "$tests.run_tests([:test_jump])"],
  ["run_test", "Runs one test method with a fresh ~args~ and ~assert~ and files it as passed, inconclusive (no assertion made), failed or invalid.",
   "$tests.run_test(:test_jump)"],
  ["test_methods", "The top-level methods whose names begin with ~test_~.", "puts $tests.test_methods"],
  ["test_methods_focused", "The top-level methods whose names begin with ~focus_test_~.", "puts $tests.test_methods_focused"],
  ["running?", "true while tests run.", "return if $tests.running?"],
  ["passed", "The tests that passed, as { m: name } each.", "$tests.passed.length"],
  ["failed", "The tests that failed, as { m: name, e: exception } each.", "$tests.failed.each { |t| puts t[:e] }"],
  ["inconclusive", "The tests that made no assertion, as { m: name } each.", "$tests.inconclusive.length"],
  ["invalid", "The tests whose parameters cannot take ~(args, assert)~.", "$tests.invalid.length"],
  ["any_failed?", "true when a test failed or had the wrong parameters: what makes a ~--test~ run exit with status 1.", "exit_code = $tests.any_failed? ? 1 : 0"],
  ["accepts_args_and_assert?", "true when the method named can be called with ~(args, assert)~.", "$tests.accepts_args_and_assert?(:test_jump)"],
  ["test_signature_invalid_exception?", "true when the error is the interpreter's wrong-arguments error for calling that test.",
   "$tests.test_signature_invalid_exception?(e, :test_jump)"],
  ["log_test_running", "Logs that a test runs.", "$tests.log_test_running(:test_jump)"],
  ["log_passed", "Files a test as passed and logs it.", "$tests.log_passed(:test_jump)"],
  ["log_inconclusive", "Files a test as inconclusive and logs it.", "$tests.log_inconclusive(:test_jump)"],
  ["mark_test_failed", "Files a test as failed with its error and logs it.", "$tests.mark_test_failed(:test_jump, e)"],
  ["log_no_tests_found", "Logs that there are no tests, with an example of one.", "$tests.log_no_tests_found"],
  ["log_test_signature_incorrect", "Logs that a test's parameters are wrong, with the ones to use.", "$tests.log_test_signature_incorrect(:test_jump)"],
  ["print_summary", "Logs the passed, inconclusive and failed tests so far.", "$tests.print_summary"]
])
