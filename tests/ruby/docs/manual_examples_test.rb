# The manual's examples, run: every line that shows its value ("expression # => value") gives
# that value, and each guide's game runs for some steps without raising. A false example fails
# here, not in an author's first week.
eval(File.read(File.join(File.dirname(__FILE__), "../runtime_fakes.rb")))
TestHooks.bind_geometry
TestHooks.bind_fn
TestHooks.bind_matrix
TestHooks.bind_parse(File.dirname(__FILE__))

GUIDES = [[Vyr::ReadMe, :docs_ticks_and_frames], [Vyr::ReadMe, :docs_camera_and_scaling], [Vyr::ReadMe, :docs_fonts_and_text],
          [Vyr::ReadMe, :docs_sound_entries], [Vyr::ReadMe, :docs_sprite_sheets_and_animation],
          [Vyr::ReadMe, :docs_when_errors_happen], [Vyr::ReadMe, :docs_tests_and_replays],
          [Vyr::ReadMe, :docs_sounds], [Vyr::ReadMe, :docs_accessing_files], [MatrixFunctions, :docs_class]].freeze

eval(File.read(File.join(File.dirname(__FILE__), "source_blocks.rb")))

# Where an example runs: the body of a game's tick, one step into a fresh game, with what such
# code has at hand. So that none has to be skipped, the step has what an example may read:
# - args, and assert as a test method is handed it (the examples of assert);
# - MatrixFunctions included, as its opening topic tells a game to write;
# - the sizes the engine reports before the first tick (a window without hd), and a click of
#   the left button at (640, 360) in this step, each sent as the engine sends it (the examples
#   of the grid's sizes and of a click read them).
class ManualExample
  include MatrixFunctions

  def initialize(rt)
    @args = rt.args
    @assert = Vyr::Assert.new
  end

  def run(code)
    args = @args
    assert = @assert
    eval(code)
  end
end

def example_game
  rt = fake_runtime
  rt.device_and_render_sizes(0, 1280, 720, 0, 1280, 720, 0, 0, 1280, 720, 1.0, 100)
  fake_boot(rt)
  rt.mouse_move(640, 360)
  rt.mouse_button_pressed(1)
  ManualExample.new(rt)
end

# The claims of one code block: for each line "code # => value", the block's lines up to it
# (their comments left out) with its code, and the value's text. A block that shows a value
# also runs whole, claiming only that it raises nothing.
def example_claims(lines)
  claims = []
  lines.each_with_index do |line, i|
    code, shown = line.split(" # => ", 2)
    next unless shown
    before = lines[0, i].map { |l| l.split(" # ", 2)[0] }
    claims << [(before + [code]).join("\n"), shown.strip, code.strip]
  end
  claims << [lines.map { |l| l.split(" # ", 2)[0] }.join("\n"), nil, "the whole example"] unless claims.empty?
  claims
end

# An example line "expression # => value" is a claim about the engine: every such line of
# every topic runs, after the lines of its example before it, in a fresh game, and must give
# the value shown (compared with ==, so 0.6 is not a single-precision 0.6000000238418579).
assert "every value the manual shows is what the engine answers" do
  checked = 0
  wrong = []
  $docs_classes.each do |klass|
    DocsOrganizer.find_methods_with_docs(klass).each do |topic|
      source_blocks(klass.send(topic).to_s).each do |lines|
        example_claims(lines).each do |code, shown, line|
          begin
            actual = example_game.run(code)
            if shown
              expected = example_game.run(shown)
              wrong << "#{klass}.#{topic}: #{line} gave #{actual.inspect}, not #{shown}" unless actual == expected
              checked += 1
            end
          rescue Exception => e
            wrong << "#{klass}.#{topic}: #{line} raised #{e.class}: #{e.message.split("\n").reject(&:empty?).first(2).join(' ')[0, 160]}"
          end
        end
      end
    end
  end
  assert_true checked >= 204, "#{checked} example lines checked"
  assert_equal [], wrong, "#{wrong.length} of #{checked} example lines are wrong"
end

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
