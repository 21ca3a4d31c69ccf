# The manual's guides show whole games: each example that defines tick runs for a few steps
# in a runtime, as a game would, and must raise nothing; an example that defines tests runs
# them too. A guide whose example stops working fails here, not in an author's first week.
eval(File.read(File.join(File.dirname(__FILE__), "../runtime_fakes.rb")))
TestHooks.bind_geometry
TestHooks.bind_fn
TestHooks.bind_matrix

GUIDES = [[Vyr::ReadMe, :docs_camera_and_scaling], [Vyr::ReadMe, :docs_fonts_and_text],
          [Vyr::ReadMe, :docs_sound_entries], [Vyr::ReadMe, :docs_sprite_sheets_and_animation],
          [Vyr::ReadMe, :docs_when_errors_happen], [Vyr::ReadMe, :docs_tests_and_replays],
          [Vyr::ReadMe, :docs_sounds], [Vyr::ReadMe, :docs_accessing_files], [MatrixFunctions, :docs_class]].freeze

eval(File.read(File.join(File.dirname(__FILE__), "source_blocks.rb")))

# The example's tick becomes manual_example_tick, so the fake's own tick stays the game's.
def run_example(code, keys)
  rt = fake_runtime
  $fake_files["data/best.txt"] = "7"
  eval(code.gsub("tick args\n", "manual_example_tick args\n"))
  $game_tick = lambda { |args| manual_example_tick(args) }
  ms = fake_boot(rt)
  keys.each do |key|
    rt.args.inputs.keyboard.key_down.set([key]) if key
    ms = fake_engine_tick(rt, ms + 17)
  end
  [rt, $fake_root["logs/exceptions/current.txt"]]
end

assert "every guide's game runs for some steps without raising" do
  ran = 0
  GUIDES.each do |klass, topic|
    source_blocks(klass.send(topic)).map { |lines| lines.join("\n") }.select { |code| code.include?("def tick args") }.each do |code|
      rt, report = run_example(code, [nil, :space, :e, :f, nil, nil])
      assert_nil report, "#{klass}.#{topic}: #{report.to_s[0, 400]}"
      assert_true $game_ticks >= 5, "#{klass}.#{topic} ticked #{$game_ticks} times"
      ran += 1
    end
  end
  assert_true ran >= 10, "#{ran} examples ran"
end

assert "the tests guide's test passes against its own game" do
  code = source_blocks(Vyr::ReadMe.docs_tests_and_replays).map { |lines| lines.join("\n") }.find { |c| c.include?("def test_") }
  rt, report = run_example(code, [nil])
  assert_nil report
  assertion = Vyr::Assert.new
  send(:test_clicking_start_begins_the_game, rt.args, assertion)
  assert_true assertion.assertion_performed
end
