# assert_reference_docs.rb - the manual's reference for the assert object of a game's tests,
# with how a test file looks and how to run it.
module Vyr
  class Assert
    extend ::Docs

    def self.docs_writing_tests
      "* DOCS: ~Writing And Running Tests~\n" \
      "A test file holds methods whose names start with ~test_~ and that take ~args~ and ~assert~. Each\n" \
      "test gets fresh ~args~ and must make at least one assertion, or it is reported inconclusive.\n" \
      "#+begin_src\n" \
      "  # tests/tests.rb\n" \
      "  def test_score_starts_at_zero args, assert\n" \
      "    tick args\n" \
      "    assert.equal! args.state.score, 0, \"a new game has no points\"\n" \
      "  end\n" \
      "\n" \
      "  def test_space_jumps args, assert\n" \
      "    args.inputs.keyboard.key_down.set([:space])\n" \
      "    tick args\n" \
      "    assert.true! args.state.player.jumping\n" \
      "  end\n" \
      "#+end_src\n" \
      "Run every test of the file from a terminal; the engine loads app/main.rb, runs the tests, logs\n" \
      "each result and a summary, and exits with status 0 only when none failed:\n" \
      "#+begin_src\n" \
      "  ./tessaroven mygame --test tests/tests.rb\n" \
      "#+end_src\n" \
      "A test that raises fails with its message; ~$vyr.tests~ is the runner.\n"
    end
  end
end

ReferenceDocs.add(Vyr::Assert, "assert", [
  ["equal!", "Fails the test unless the actual value equals the expected one; the message is shown on failure.",
   "assert.equal! args.state.lives, 3, \"a new game starts with three lives\""],
  ["not_equal!", "Fails the test when the two values are equal.", "assert.not_equal! args.state.seed, 0"],
  ["true!", "Fails the test unless the value is truthy.", "assert.true! args.state.player.on_ground"],
  ["false!", "Fails the test unless the value is false or nil.", "assert.false! args.state.game_over"],
  ["nil!", "Fails the test unless the value is nil.", "assert.nil! args.state.selected"],
  ["ok!", "Counts as an assertion that passed: for a test that only checks that nothing raises.",
   "tick args\nassert.ok!"],
  ["assertion_performed", "Whether the test has made an assertion yet.", "assert.assertion_performed"],
  ["shown", "How a value appears in a failure message: \"(nil)\" for nil.", "assert.shown(nil)  # => \"(nil)\""]
])
