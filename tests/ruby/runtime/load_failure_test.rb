# A file that fails to load, or whose require fails while another file loads, keeps the game
# paused until it loads cleanly; then the file that required it loads again.
eval(File.read(File.join(File.dirname(__FILE__), "../runtime_fakes.rb")))

assert 'a require that fails during play keeps the game paused until the required file loads; then its requirer runs on' do
  $value = nil
  rt = code_runtime({ "app/main.rb" => "main v1", "app/other.rb" => "other" },
                    { "app/main.rb" => -> { $vyr.require("app/other.rb"); $value = 1 } })
  ticks_until(rt) { $game_ticks > 0 }
  assert_equal 1, $value
  # In one save, a require of a broken file under the existing one and a changed line below it.
  $fake_code["app/main.rb"] = -> { $vyr.require("app/other.rb"); $vyr.require("app/newer.rb"); $value = 2 }
  $fake_files["app/newer.rb"] = "def newer; BROKEN"
  save("app/main.rb", "main v2")
  ticks_until(rt) { rt.paused? }
  assert_include $fake_root["logs/exceptions/current.txt"], "Failed to load app/newer.rb"
  $loads.clear
  game_ticks = $game_ticks
  save("app/other.rb", "other v2") # another file loads meanwhile
  ticks_until(rt, 130) { false }
  assert_include $loads, "app/other.rb"
  assert_true rt.paused?, "another file's load must not resume the game"
  assert_true rt.console.visible?
  assert_equal game_ticks, $game_ticks
  assert_equal 1, $value
  # The fix goes to the failing file alone.
  $loads.clear
  save("app/newer.rb", "def newer; end")
  ticks_until(rt) { !rt.paused? }
  assert_false rt.paused?
  assert_false rt.console.visible?
  assert_equal ["app/newer.rb", "app/main.rb"], $loads.first(2)
  assert_equal 2, $value
end

assert 'a file whose first load failed on a require resumes once the required file is fixed' do
  booted = []
  rt = code_runtime({ "app/main.rb" => "main", "app/other.rb" => "class Other BROKEN" },
                    { "app/main.rb" => -> { $vyr.require("app/other.rb"); $value = :main_ran } })
  $value = nil
  $top_level.define_singleton_method(:boot) { |args| booted << args }
  ticks_until(rt) { rt.load_status == :ready }
  assert_true rt.paused?
  assert_include rt.required_files, "app/other.rb"
  ticks_until(rt, 250) { false } # several polls of the unchanged files
  assert_true rt.paused?
  assert_equal 0, $game_ticks
  save("app/other.rb", "class Other; end")
  ticks_until(rt) { $game_ticks > 0 }
  assert_equal :main_ran, $value
  assert_equal 1, booted.length
ensure
  $top_level.singleton_class.send(:remove_method, :boot) if $top_level.singleton_methods.include?(:boot)
end

assert 'a missing required file is watched: creating it loads it and runs its requirer on' do
  $value = nil
  rt = code_runtime({ "app/main.rb" => "main" },
                    { "app/main.rb" => -> { $vyr.require("app/later.rb"); $value = :after_require } })
  ticks_until(rt) { rt.load_status == :ready }
  assert_true rt.paused?
  assert_include $fake_root["logs/exceptions/current.txt"], "File not found."
  save("app/later.rb", "# here now")
  ticks_until(rt) { $game_ticks > 0 }
  assert_equal :after_require, $value
end

assert 'the requirer dropping the failed require, or the failed file emptied, resumes the game' do
  [
    [:require_removed, ->(rt) { $fake_code["app/main.rb"] = -> { $value = :no_require }; save("app/main.rb", "main v3") }],
    [:file_emptied, ->(rt) { save("app/newer.rb", "") }],
  ].each do |name, mend|
    $value = nil
    rt = code_runtime({ "app/main.rb" => "main" }, { "app/main.rb" => -> { $value = 1 } })
    ticks_until(rt) { $game_ticks > 0 }
    $fake_code["app/main.rb"] = -> { $vyr.require("app/newer.rb"); $value = 2 }
    $fake_files["app/newer.rb"] = "BROKEN"
    save("app/main.rb", "main v2")
    ticks_until(rt) { rt.paused? }
    mend.call(rt)
    assert_true ticks_until(rt) { !rt.paused? } < 200, "#{name}: still paused"
    assert_equal(name == :require_removed ? :no_require : 2, $value, name.to_s)
  end
end

assert 'a loaded file that breaks, then is emptied or deleted, resumes the game at its next poll' do
  emptied = ->(path) { save(path, "") }
  deleted = ->(path) { $fake_files.delete(path); $fake_mtimes.delete(path) }
  [[:no_parse_emptied, "a BROKEN", emptied], [:no_parse_deleted, "a BROKEN", deleted],
   [:raise_emptied, "a raises", emptied], [:raise_deleted, "a raises", deleted]].each do |name, broken, mend|
    rt = code_runtime({ "app/main.rb" => "main", "app/a.rb" => "a" },
                      { "app/main.rb" => -> { $vyr.require("app/a.rb") },
                        "app/a.rb" => -> { raise "a fails" if $fake_files["app/a.rb"] == "a raises" } })
    ticks_until(rt) { $game_ticks > 0 }
    save("app/a.rb", broken)
    ticks_until(rt) { rt.paused? }
    assert_true rt.paused?, name.to_s
    $loads.clear
    mend.call("app/a.rb")
    assert_true ticks_until(rt, 70) { !rt.paused? } < 70, "#{name}: still paused"
    assert_false rt.console.visible?, name.to_s
    assert_equal [], $loads, name.to_s
    game_ticks = $game_ticks
    code_engine_tick(rt, @ms += 16)
    assert_equal game_ticks + 1, $game_ticks, name.to_s
  end
end

assert 'a watched file that no longer parses keeps the game paused while other files load; its fix resumes it' do
  rt = code_runtime({ "app/main.rb" => "main", "app/a.rb" => "a", "app/b.rb" => "b" },
                    { "app/main.rb" => -> { $vyr.require("app/a.rb"); $vyr.require("app/b.rb") } })
  ticks_until(rt) { $game_ticks > 0 }
  save("app/a.rb", "a BROKEN")
  ticks_until(rt) { rt.paused? }
  assert_include $fake_root["logs/exceptions/current.txt"], "Failed to reload app/a.rb"
  save("app/b.rb", "b v2")
  $loads.clear
  ticks_until(rt) { $loads.include?("app/b.rb") }
  code_engine_tick(rt, @ms += 16)
  assert_true rt.paused?
  save("app/a.rb", "a v2")
  assert_true ticks_until(rt) { !rt.paused? } < 200
end

assert 'a tick exception still resumes on any clean load, and a failed file nobody watches blocks nothing' do
  rt = code_runtime({ "app/main.rb" => "main" }, { "app/x.rb" => -> { raise "x fails" } })
  ticks_until(rt) { $game_ticks > 0 }
  rt.mark_ruby_file_for_reload("app/x.rb") # queued by hand (the console, say): not watched
  ticks_until(rt) { rt.paused? }
  rt.mark_ruby_file_for_reload("app/y.rb")
  assert_true ticks_until(rt) { !rt.paused? } < 5
end

$vyr = nil
