# The reload queue the engine empties each tick, the watched files and the load status.
eval(File.read(File.join(File.dirname(__FILE__), "../runtime_fakes.rb")))

assert 'a changed game file is queued once a second and loads on the next engine tick' do
  rt = fake_runtime
  ms = fake_boot(rt)
  $fake_mtimes["app/main.rb"] = 5
  ticks = 0
  until rt.reload_history["app/main.rb"][:current][:event] == :reload_queued
    fake_engine_tick(rt, ms + 16 * ticks)
    ticks += 1
    break if ticks > 61
  end
  # The first engine tick after loading still has tick count -1, which polls nothing.
  assert_equal 61, ticks
  handed = rt.get_ruby_reload_list
  assert_equal ["app/main.rb"], handed
  rt.file_loaded(handed.shift) # the engine takes each path as it loads it
  rt.reload_complete
  assert_equal :reload_completed, rt.most_recent_reload_history("app/main.rb")[:event]
  assert_true log_texts.any? { |t| t.start_with?("* INFO: =app/main.rb= reloaded.") }
end

assert 'a waiting file is queued at most once in 60 global ticks; a loaded one at once' do
  rt = fake_runtime
  fake_boot(rt)
  Kernel.global_tick_count = 100
  assert_true rt.mark_ruby_file_for_reload("app/a.rb")
  Kernel.global_tick_count = 159
  assert_false rt.mark_ruby_file_for_reload("app/a.rb")
  handed = rt.get_ruby_reload_list
  assert_equal ["app/a.rb"], handed
  assert_false rt.mark_ruby_file_for_reload("app/a.rb") # being loaded
  handed.clear
  rt.reload_complete
  Kernel.global_tick_count = 160
  assert_true rt.mark_ruby_file_for_reload("app/a.rb")
  assert_equal ["app/a.rb"], rt.get_ruby_reload_list
end

assert 'the game is skipped while files load; a clean load unpauses and hides the exception console' do
  rt = fake_runtime
  ms = fake_boot(rt)
  rt.pause!
  rt.show_console(:exception)
  rt.mark_ruby_file_for_reload("app/b.rb")
  fake_engine_tick(rt, ms)
  assert_false rt.paused?
  assert_false rt.console.visible?
end

assert 'require queues an existing file that parses and refuses a missing one' do
  rt = fake_runtime
  $fake_files["app/player.rb"] = "class Player; end"
  rt.require("app/player.rb")
  assert_include rt.required_files, "app/player.rb"
  assert_equal :reload_queued, rt.most_recent_reload_history("app/player.rb")[:event]
  e = assert_raise(RuntimeError) { rt.require("app/nothing.rb") }
  assert_true e.message.start_with?("** Failed to load app/nothing.rb.")
end

assert 'files that require each other load once each and the game ticks; a saved one loads again alone' do
  requires_a = -> { $vyr.require("app/a.rb") }
  [
    [:a_and_b, { "app/a.rb" => -> { $vyr.require("app/b.rb") }, "app/b.rb" => requires_a }, ["app/a.rb", "app/b.rb"]],
    [:a_and_main, { "app/a.rb" => -> { $vyr.require("app/main.rb") } }, ["app/a.rb"]],
    [:a_itself, { "app/a.rb" => requires_a }, ["app/a.rb"]],
  ].each do |name, code, loaded|
    rt = code_runtime({ "app/main.rb" => "main", "app/a.rb" => "a", "app/b.rb" => "b" },
                      code.merge("app/main.rb" => requires_a))
    ticks_until(rt) { $game_ticks > 0 }
    assert_equal ["app/main.rb"] + loaded, $loads, name.to_s
    $loads.clear
    save("app/a.rb", "a v2")
    ticks_until(rt, 130) { false }
    assert_equal ["app/a.rb"], $loads, "#{name}: saved"
    assert_false rt.paused?, name.to_s
  end
end

assert 'two files that require each other and both fail load once each, and again only once saved' do
  rt = code_runtime({ "app/main.rb" => "main", "app/a.rb" => "a", "app/b.rb" => "b" },
                    { "app/main.rb" => -> { $vyr.require("app/a.rb") },
                      "app/a.rb" => -> { $vyr.require("app/b.rb"); raise "a fails" unless $fake_files["app/a.rb"] == "a v2" },
                      "app/b.rb" => -> { $vyr.require("app/a.rb"); raise "b fails" unless $fake_files["app/b.rb"] == "b v2" } })
  ticks_until(rt, 300) { false }
  assert_equal ["app/main.rb", "app/a.rb", "app/b.rb"], $loads
  assert_true rt.paused?
  [["app/a.rb", "a v2", true], ["app/b.rb", "b v2", false]].each do |path, text, still_paused|
    $loads.clear
    save(path, text)
    ticks_until(rt, 130) { false }
    assert_equal [path], $loads, path
    assert_equal still_paused, rt.paused?, path
  end
end

assert 'a require in tick loads its file once, the game ticks in every step after, and a save loads it once more' do
  rt = code_runtime({ "app/main.rb" => "main", "app/a.rb" => "a" }, {})
  $game_tick = ->(_args) { $vyr.require("app/a.rb") }
  ticks_until(rt, 300) { false }
  assert_equal ["app/main.rb", "app/a.rb"], $loads
  # Two engine ticks boot the game and the first require's load skips one game tick.
  assert_equal 297, $game_ticks
  save("app/a.rb", "a v2")
  ticks_until(rt, 130) { false }
  assert_equal ["app/main.rb", "app/a.rb", "app/a.rb"], $loads
end

assert "a path's reload history keeps its newest events" do
  rt = fake_runtime
  fake_boot(rt)
  1000.times do
    rt.mark_ruby_file_for_reload("app/a.rb")
    rt.file_loaded(rt.get_ruby_reload_list.shift)
    rt.reload_complete
  end
  history = rt.reload_history["app/a.rb"][:history]
  assert_true history.length <= 40, "#{history.length} events of 1,000 loads"
  assert_equal [:reload_queued, :processing, :loaded, :reload_completed], history.last(4).map { |e| e[:event] }
end

assert 'a main file that fails at its first load is reported, pauses, and loads once changed' do
  rt = fake_runtime
  fake_engine_tick(rt, 1000) # queues app/main.rb
  rt.get_ruby_reload_list.shift
  rt.file_load_failed("app/main.rb", RuntimeError.new("boom at load time"))
  rt.reload_complete
  assert_true rt.paused?
  assert_true rt.console.visible?
  assert_include $fake_root["logs/exceptions/current.txt"], "boom at load time"
  assert_true $fake_root.keys.any? { |k| k.start_with?("logs/exceptions/game_state_") }
  assert_false log_texts.any? { |t| t.include?("=app/main.rb= reloaded") }
  # Ready all the same (boot runs, the development server starts), but the game waits.
  assert_equal :ready, rt.load_status
  # The watcher polls the paused game and the failed file is queued again at once.
  $fake_mtimes["app/main.rb"] = 9
  ticks = 0
  until log_texts.any? { |t| t.include?("=app/main.rb= reloaded") } || ticks > 70
    assert_equal 0, $game_ticks
    fake_engine_tick(rt, 1016 + 16 * ticks)
    ticks += 1
  end
  assert_false rt.paused?
  assert_false rt.console.visible?
  assert_true log_texts.any? { |t| t.include?("=app/main.rb= reloaded") }
end

assert 'a boot the first load could not define runs once, when the main file first loads cleanly' do
  rt = fake_runtime("/opt/tessaroven mygame", { "app/main.rb" => "def boot(args)\nend\ndef tick(args\n" })
  mrb = Object.new
  def mrb.parse(text)
    text.include?("tick(args\n") ? "line 4:1: syntax error" : "Syntax OK"
  end
  rt.instance_variable_set(:@ffi_mrb, mrb)
  boots = []
  fake_boot(rt) # the main file doesn't parse: ready, paused, nothing to boot
  assert_equal :ready, rt.load_status
  assert_true rt.paused?
  $top_level.define_singleton_method(:boot) { |args| boots << args }
  $fake_files["app/main.rb"] = "def boot(args)\nend\ndef tick(args)\nend\n"
  $fake_mtimes["app/main.rb"] = 7
  ms = 2000
  70.times { fake_engine_tick(rt, ms += 16) } # the fix loads
  assert_false rt.paused?
  assert_equal [rt.args], boots
  $fake_mtimes["app/main.rb"] = 8
  70.times { fake_engine_tick(rt, ms += 16) } # a later reload
  Kernel.tick_count = 5
  rt.reset
  70.times { fake_engine_tick(rt, ms += 16) }
  assert_equal 1, boots.length
ensure
  $top_level.singleton_class.send(:remove_method, :boot) if $top_level.singleton_methods.include?(:boot)
end

assert 'a parser report becomes the Failed to reload text; files of the list that ran are logged, others not' do
  rt = fake_runtime
  fake_boot(rt)
  $fake_log.clear
  ["app/a.rb", "app/b.rb", "app/c.rb"].each { |f| rt.mark_ruby_file_for_reload(f) }
  list = rt.get_ruby_reload_list
  rt.file_loaded(list.shift)
  rt.file_load_failed(list.shift, "line 2:4: syntax error, unexpected end of file\n")
  rt.file_loaded(list.shift)
  rt.mark_ruby_file_for_reload("app/d.rb") # queued after the loop, for the next tick
  rt.reload_complete
  assert_true rt.paused?
  assert_include $fake_root["logs/exceptions/current.txt"], "** Failed to reload app/b.rb."
  assert_include $fake_root["logs/exceptions/current.txt"], "line 2:4: syntax error"
  reloaded = log_texts.select { |t| t.include?("reloaded.") }.map { |t| t.split("=")[1] }
  assert_equal ["app/a.rb", "app/c.rb"], reloaded
end

assert 'a file whose after-load step raises loads once and waits for its next change' do
  rt = fake_runtime
  ms = fake_boot(rt)
  rt.define_singleton_method(:on_load_succeeded) { |_file| raise "after-load step failed" }
  $fake_mtimes["app/main.rb"] = 5
  # Over three seconds of polls.
  200.times { |i| fake_engine_tick(rt, ms + 16 * i) }
  queued = rt.reload_history["app/main.rb"][:history].count { |e| e[:event] == :reload_queued }
  assert_equal 2, queued # the first load and this change
  assert_equal 1, log_texts.count { |t| t.include?("after-load step failed") }
end

$vyr = nil
