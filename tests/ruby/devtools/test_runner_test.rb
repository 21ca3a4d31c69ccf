# The games' test runner ($tests) and its assertions (Vyr::Assert): which tests run, how
# they are sorted, the summary texts and a --test run's exit status.
eval(File.read(File.join(File.dirname(__FILE__), "../runtime_fakes.rb")))

def define_tests(names)
  Object.methods.each do |m|
    Object.send(:remove_method, m) if m.to_s.start_with?("test_") || m.to_s.start_with?("focus_test_")
  end
  names.each do |name, body|
    Object.send(:define_method, name, &body)
  end
end

PASSING = ->(args, assert) { assert.equal! 1, 1 }
SILENT = ->(args, assert) { args.state.x = 1 }
FAILING = ->(args, assert) { assert.equal! 2, 3, "sums" }
ONE_PARAMETER = ->(args) { }

def summary_from(texts)
  texts[texts.index("** Summary")..-1]
end

assert 'assertions raise with both values shown and mark that one was performed' do
  a = Vyr::Assert.new
  assert_nil a.assertion_performed
  a.ok!
  assert_true a.assertion_performed
  [[-> { a.true!(nil) }, " was not truthy.\n"],
   [-> { a.true!(false, "m") }, "false was not truthy.\nm"],
   [-> { a.false!(1) }, "1 was not falsey.\n"],
   [-> { a.nil!(0, "m") }, "0 was supposed to be nil, but wasn't.\nm"],
   [-> { a.equal!(nil, 1) }, "actual:\n(nil)\n\ndid not equal\n\nexpected:\n1\n"],
   [-> { a.equal!([1], [2], "m") }, "actual:\n[1]\n\ndid not equal\n\nexpected:\n[2]\nm"],
   [-> { a.not_equal!(:a, :a) }, "actual:\na\n\nequaled\n\nexpected:\na\n"]].each do |call, text|
    e = assert_raise(RuntimeError) { call.call }
    assert_equal text, e.message
  end
  [-> { a.true!(0) }, -> { a.false!(nil) }, -> { a.nil!(nil) }, -> { a.equal!(1, 1.0) },
   -> { a.not_equal!(nil, false) }].each { |call| assert_nil call.call }
  b = Vyr::Assert.new
  assert_raise(RuntimeError) { b.false!(true) }
  assert_true b.assertion_performed
end

assert 'a run sorts tests into passed, inconclusive and failed, and reports a bad signature' do
  fake_runtime
  define_tests(test_pass: PASSING, test_silent: SILENT, test_fail: FAILING, test_one: ONE_PARAMETER,
               test_optional: ->(args, assert = nil, *rest) { assert.ok! })
  $tests.start
  texts = log_texts
  texts = texts[texts.index("* TEST: vyr.test.start has been invoked.")..-1]
  assert_include texts, "TEST METHOD INVALID:"
  assert_include texts, "I found a test method called :test_one. But it needs to have\n" \
                        "the following method signature:\n#+begin_src\ndef test_one args, assert\n\nend\n#+end_src\n" \
                        "Please update the method signature to match the code above. If you\n" \
                        "did not intend this to be a test method. Rename the method so it does\n" \
                        "not start with \"test_\".\n"
  [[:test_pass, "Passed."], [:test_silent, "Inconclusive."], [:test_fail, "Failed."]].each do |m, outcome|
    i = texts.index("** Running: #{m}")
    assert_equal outcome, texts[i + 1], m.to_s
  end
  summary = summary_from(texts)
  passed = ($tests.passed.map { |t| "**** :#{t[:m]}" })
  assert_equal ["** Summary", "*** Passed", "2 test(s) passed."] + passed +
               ["*** Inconclusive",
                "NOTE FOR INCONCLUSIVE TESTS: No assertion was performed in the test.\n" \
                "Add assert.ok! at the end of the test if you are using your own assertions.\n",
                "1 test(s) inconclusive.", "**** :test_silent", "*** Failed", "1 test(s) failed.",
                "**** Test name: :test_fail"], summary[0..-2]
  assert_equal [:test_optional, :test_pass], $tests.passed.map { |t| t[:m] }.sort
  assert_true summary.last.start_with?("actual:\n2\n\ndid not equal\n\nexpected:\n3\nsums\n** Backtrace:\n"), summary.last
  assert_equal [:test_fail], $tests.failed.map { |t| t[:m] }
  assert_equal "actual:\n2\n\ndid not equal\n\nexpected:\n3\nsums", $tests.failed[0][:e].message.strip
  assert_false $tests.running?
end

assert 'focused tests run alone; without any tests the runner says how to write one' do
  fake_runtime
  define_tests(test_a: PASSING, test_b: FAILING, focus_test_c: ->(args, assert) { $focused_ran = true; assert.ok! })
  $tests.start
  assert_true $focused_ran
  assert_equal [[:focus_test_c], []], [$tests.passed.map { |t| t[:m] }, $tests.failed]
  fake_runtime
  define_tests({})
  $tests.start
  assert_equal ["* TEST: vyr.test.start has been invoked.",
                "No tests were found. To create a test. Define a method\nthat begins with test_. For example:\n" \
                "#+begin_src\ndef test_game_over args, assert\n\nend\n#+end_src\n"], log_texts.last(2)
end

assert 'a second run keeps the first results and shows the inconclusive note only once' do
  fake_runtime
  define_tests(test_silent: SILENT, test_pass: PASSING)
  $tests.start
  first = log_texts.length
  $tests.start
  second = log_texts[first..-1]
  assert_false second.any? { |t| t.start_with?("NOTE FOR INCONCLUSIVE TESTS") }
  assert_include second, "2 test(s) passed."
  assert_include second, "2 test(s) inconclusive."
end

assert 'each test counts entity ids from 1, and the game keeps its own count' do
  rt = fake_runtime
  5.times { Vyr::Entity.id! }
  ids = []
  made = ->(args) { ids << [args.state.entity_id, args.state.new_entity(:e).entity_id] }
  define_tests(test_x: ->(args, assert) { made.call(args); Vyr::Entity.id! },
               test_y: ->(args, assert) { made.call(args) })
  $tests.start
  # The fresh args' state and temp_state take ids 1 and 2.
  assert_equal [[1, 3], [1, 3]], ids
  assert_equal 6, Vyr::Entity.id!
end

assert 'a --test run quits after the tests and exits 1 when a test failed or was invalid' do
  [[{ test_pass: PASSING }, 0], [{ test_pass: PASSING, test_silent: SILENT }, 0], [{}, 0],
   [{ test_pass: PASSING, test_fail: FAILING }, 1], [{ test_one: ONE_PARAMETER }, 1]].each do |tests, status|
    rt = fake_runtime("/opt/tessaroven mygame --test t.rb", { "app/main.rb" => "#", "t.rb" => "# tests" })
    define_tests(tests)
    assert_equal 0, rt.exit_status
    ms = fake_boot(rt)
    4.times { |i| fake_engine_tick(rt, ms + 16 * i) }
    assert_true rt.quit_requested?
    assert_equal status, rt.exit_status, tests.keys.inspect
  end
end
