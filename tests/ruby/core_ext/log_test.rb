# Logging from game code and the runtime, and where puts goes once the runtime exists.
eval(File.read(File.join(File.dirname(__FILE__), "../runtime_fakes.rb")))

assert 'Kernel.tick_count and global_tick_count start at -1 and can be set' do
  Kernel.tick_count = -1
  assert_equal -1, Kernel.tick_count
  Kernel.global_tick_count = 12
  assert_equal 12, Kernel.global_tick_count
end

assert 'puts goes to the engine log under Game at info and to logs/puts.txt during development' do
  rt = fake_runtime
  $fake_log.clear
  puts "a", 5
  assert_equal [["Game", 2, "a"], ["Game", 2, "5"]], $fake_log
  assert_equal "a\n5\n", $fake_root["logs/puts.txt"]
  rt.instance_variable_set(:@production, true)
  puts "b"
  assert_equal "a\n5\n", $fake_root["logs/puts.txt"]
  assert_equal ["Game", 2, "b"], $fake_log.last
end

assert 'puts6, puts60 and puts600 print only on multiples of their tick count' do
  fake_runtime
  $fake_log.clear
  [[120, :puts60, 1], [121, :puts60, 0], [600, :putz600, 1], [12, :puts6, 1], [13, :putz6, 0]].each do |t, m, n|
    Kernel.tick_count = t
    count = $fake_log.length
    send(m, "x")
    assert_equal n, $fake_log.length - count, "#{m} at #{t}"
  end
  Kernel.tick_count = -1
end

assert 'the runtime logs bare text at each level, without NUL bytes, and log obeys log_level' do
  rt = fake_runtime
  $fake_log.clear
  rt.log_spam("s")
  rt.log_debug("d", "Engine")
  rt.log_warn("w")
  rt.log_error("e\0x")
  rt.log_unfiltered("u")
  assert_equal [["Game", 0, "s"], ["Engine", 1, "d"], ["Game", 3, "w"], ["Game", 4, "ex"], ["Game", 2147483646, "u"]], $fake_log
  $fake_log.clear
  rt.log("x", Vyr::Log)
  rt.log("y", Object.new)
  rt.log_level = :off
  rt.log("z", Vyr::Log)
  rt.log("q")
  assert_equal ["x", "* IMPORTANT: Log level has been changed to: [off] from [on].", "q"], log_texts
  rt.log_level = :loud
  assert_equal :on, rt.log_level
end

assert 'log on an object writes logs/log.txt and the engine log; log with two arguments writes the second' do
  fake_runtime
  $fake_log.clear
  log("one")
  log(:id, "two")
  assert_equal "one\ntwo\n", $fake_root["logs/log.txt"]
  assert_equal ["one", "two"], log_texts
end

assert 'log_error formats one-line and multi-line reports as outline blocks' do
  fake_runtime
  $fake_log.clear
  log_error("title")
  log_error("a\nb")
  log_error("t", "x\ny")
  assert_equal ["* ERROR: title",
                "* ERROR: \n  #+BEGIN:\n  a\n  b\n  #+END:\n  \n",
                "* ERROR: t\n  #+BEGIN:\n  x\n  y\n  #+END:\n  \n"], log_texts
end

assert 'log_once shows a message once per id list until Vyr::Log.reset' do
  rt = fake_runtime
  $fake_log.clear
  log_once(:save, 3, "  saved  ")
  log_once(:save, 3, "saved")
  assert_equal ["", "saved", "", "[Message ID: [:save, 3]]", ""], log_texts
  assert_equal "Open the Tessaroven Console by pressing [`] [~] [²] [^] [º] or [§]. [Message ID: [:save, 3]].",
               rt.console.log.find { |l| l.include?("NOTIFY") }.sub("* NOTIFY: ", "")
  Vyr::Log.reset
  log_once(:save, 3, "saved")
  assert_equal 10, $fake_log.length
end

assert 'the exception report names the exception and its backtrace in the outline style' do
  fake_runtime
  e = begin
    raise ArgumentError, "bad value"
  rescue => ex
    ex
  end
  text = Object.new.__pretty_print_exception__(e)
  assert_true text.start_with?("* EXCEPTION:\nbad value\nObject\n** Backtrace:\n*** "), text
  text = $vyr.__pretty_print_exception__(e)
  assert_true text.start_with?("* EXCEPTION: bad value\n** Backtrace:\n*** "), text
  assert_true log_texts.last.end_with?(" (#{Kernel.global_tick_count})")
end

$vyr = nil

assert 'log_once shows no notification while recording or replaying, also when the switch has no value' do
  ["--record", "--replay", "--record --seed 3", "--replay last_replay.txt"].each do |switch|
    rt = fake_runtime("/opt/tessaroven mygame #{switch}")
    Vyr::Log.reset
    $fake_log.clear
    log_once(:quiet, "shown in the log only")
    assert_include log_texts, "shown in the log only"
    assert_nil rt.console.log.find { |l| l.include?("NOTIFY") }, switch
  end
end
