# The reload queue the engine empties each tick, the watched files and the load status.
eval(File.read(File.join(File.dirname(__FILE__), "runtime_fakes.rb")))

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
  handed.clear # the engine empties it as it loads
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

$vyr = nil
