# The manual's examples, run: every line that shows its value ("expression # => value") gives
# that value, and every whole program (a block that defines tick) runs for some steps without
# raising, gives the values it shows after its run (what it drew among them), draws when it
# pushes primitives, and draws each render target at the target's own proportions. A false
# example fails here, not in an author's first week.
eval(File.read(File.join(File.dirname(__FILE__), "../runtime_fakes.rb")))
TestHooks.bind_geometry
TestHooks.bind_fn
TestHooks.bind_matrix
TestHooks.bind_parse(File.dirname(__FILE__))

# The guides' programs, the first the check ran: each is still among those run.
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

# A line that defines a tick: the game's own at the top level, or a class's.
def defines_tick?(line)
  line = line.strip
  line == "def tick" || line.start_with?("def tick ") || line.start_with?("def tick(")
end

# A block that defines tick anywhere is a whole program, run by the tests further down: one
# whose tick is a class's alone is run as shown too, where nothing calls that tick. Any other
# block is the body of a tick.
def whole_program?(lines)
  lines.any? { |l| defines_tick?(l) }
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
        next if whole_program?(lines)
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

# What the engine answers a game that the fake runtime leaves out: the cvar of the game's
# version, which a game without metadata has at "1.0".
module FFI
  class Misc
    def cvar_get(name)
      name == "game_metadata.version" ? "1.0" : nil
    end
  end
end

# Every key a game can name, less those that open the console, which takes the keys then.
EVERY_KEY = (Vyr::KeyboardKeys::KEY_ORDER - [:char, :raw_key] -
             Vyr::Console::TOGGLE_KEYS.map { |k| k.to_s.chomp("!").to_sym }).freeze

# The steps a program runs: a quiet one, then space, E and F one at a time, then everything at
# once (every key, the left button, every button of the first controller) for six steps, so a
# branch that calls what is not there runs, and a property used before it is set reaches nil's
# limit of six coerced calls, as it does for a player who holds a key that long.
PROGRAM_STEPS = ([nil, :space, :e, :f] + [:everything] * 6 + [nil]).freeze

def press(rt, step)
  inputs = rt.args.inputs
  if step == :everything
    inputs.keyboard.key_down.set(EVERY_KEY)
    rt.mouse_button_pressed(1)
    pad = inputs.controller_one
    pad.connected = true
    Vyr::Controller::Keys::LABELS.each { |k| pad.key_down.activate(k) }
  elsif step
    inputs.keyboard.key_down.set([step])
  end
end

# A render target is the screen's size until the game sets its w and h: drawn into a sprite of
# other proportions (a 100 x 100 minimap left at 1280 x 720 and shown at 160 x 160) it shows
# what was drawn into it squeezed.
def squeezed_targets(args)
  args.outputs.sprites.map do |s|
    target = s.is_a?(Hash) && s[:w] && s[:h] ? args.render_targets[s[:path].to_s] : nil
    next unless target
    w = s[:source_w] || target.w
    h = s[:source_h] || target.h
    next if (s[:w] * h - s[:h] * w).abs <= 0.01 * s[:w] * h
    "#{s[:path]} (#{target.w} x #{target.h}) drawn at #{s[:w]} x #{s[:h]}"
  end.compact
end

# The collections a pass draws from, and the pushes into them that a program's text can hold.
DRAWN = [:solids, :sprites, :labels, :lines, :borders, :primitives, :debug].flat_map { |c| [c, :"static_#{c}"] }.freeze
PUSHES = DRAWN.map { |c| ".#{c} <<" }.freeze

# How many primitives the step left to draw, on the screen and in its render targets.
def drawn_count(args)
  ([args.outputs] + args.render_targets.values).inject(0) { |n, pass| n + DRAWN.inject(0) { |m, c| m + pass.send(c).length } }
end

# Runs a program through the steps in a fresh game; its top-level tick becomes
# manual_example_tick, so the fake's own tick stays the game's (without one nothing runs in the
# steps, as in a game made of the program alone). The block gets the runtime after the run,
# while the program's methods are there; they go after it, so that no program leans on a
# helper another one defined. Answers the exception report, if any, the render targets drawn
# squeezed, and how many primitives the steps drew in all.
def run_program(code, steps = PROGRAM_STEPS)
  rt = fake_runtime
  $fake_files["data/best.txt"] = "7"
  rt.args.cvars["game_metadata.version"] = Vyr::Cvar.new("game_metadata.version", "Game's version number", "string")
  defined = Object.instance_methods(false)
  eval(code.split("\n").map { |l| l.start_with?("def tick") && defines_tick?(l) ? l.sub("def tick", "def manual_example_tick") : l }.join("\n"))
  squeezed = []
  drawn = 0
  $game_tick = lambda do |args|
    manual_example_tick(args) if respond_to?(:manual_example_tick, true)
    squeezed.concat(squeezed_targets(args))
    drawn += drawn_count(args)
  end
  ms = fake_boot(rt)
  rt.mouse_move(640, 360)
  steps.each do |step|
    press(rt, step)
    ms = fake_engine_tick(rt, ms + 17)
  end
  yield rt if block_given?
  [$fake_root["logs/exceptions/current.txt"], squeezed.uniq, drawn]
ensure
  (Object.instance_methods(false) - defined).each { |m| Object.send(:remove_method, m) } if defined
end

# A program's lines, and what follows its last "end": lines typed in the console after the run,
# whose values are claims like any example's.
def program_and_console(lines)
  last = (lines.length - 1).downto(0).find { |i| lines[i].rstrip == "end" } || lines.length - 1
  [lines[0..last], lines[(last + 1)..-1]]
end

# Every program of the manual, by topic. Programs that turn nil's coercion off do it for the
# rest of the process: they run last.
def manual_programs
  programs = []
  $docs_classes.each do |klass|
    DocsOrganizer.find_methods_with_docs(klass).each do |topic|
      source_blocks(klass.send(topic).to_s).each do |lines|
        programs << ["#{klass}.#{topic}", lines] if whole_program?(lines)
      end
    end
  end
  quiet, disabling = programs.partition { |_, lines| !lines.join("\n").include?("disable_nil_coersion!") }
  quiet + disabling
end

# The check's fixture: the minimap as the manual once showed it, its target left at the
# screen's size, shows a 100 x 100 square as a 12 x 22 sliver of its 160 x 160 sprite.
assert "a render target drawn at other proportions than its own is reported" do
  minimap = "def tick args\n  args.render_target(:minimap).solids << { x: 0, y: 0, w: 100, h: 100, r: 200 }\n" \
            "  args.outputs.sprites << { x: 1100, y: 540, w: 160, h: 160, path: :minimap }\nend"
  report, squeezed = run_program(minimap)
  assert_nil report
  assert_equal ["minimap (1280 x 720) drawn at 160 x 160"], squeezed
  sized = minimap.sub("def tick args\n", "def tick args\n  args.render_target(:minimap).w = 100\n  args.render_target(:minimap).h = 100\n")
  assert_equal [], run_program(sized)[1]
end

# What is wrong with one program of the manual, run as shown, and how many values shown after
# it were checked: it raises, stops ticking, gives another value than one it shows after its
# run (what it drew, say), pushes primitives and yet draws none (a tick of its own class that
# nothing calls), or draws a render target squeezed.
def program_faults(name, lines)
  program, console = program_and_console(lines)
  wrong = program.select { |l| l.include?(" # => ") }.map { |l| "#{name}: a value shown inside the program is not checked: #{l.strip}" }
  checked = 0
  code = program.join("\n")
  begin
    report, squeezed, drawn = run_program(code) do |rt|
      console_game = ManualExample.new(rt)
      example_claims(console).each do |claim, shown, line|
        begin
          actual = console_game.run(claim)
          next unless shown
          checked += 1
          wrong << "#{name}: #{line} gave #{actual.inspect}, not #{shown}" unless actual == console_game.run(shown)
        rescue Exception => e
          wrong << "#{name}: #{line} raised #{e.class}: #{e.message.split("\n").reject(&:empty?).first(2).join(' ')[0, 160]}"
        end
      end
    end
  rescue Exception => e
    return [wrong << "#{name} raised #{e.class}: #{e.message.split("\n").reject(&:empty?).first(3).join(' ')[0, 200]}", checked]
  end
  if report
    wrong << "#{name}: #{report.split("\n").reject(&:empty?).first(4).join(' ')[0, 300]}"
  elsif $game_ticks != PROGRAM_STEPS.length
    wrong << "#{name} ticked #{$game_ticks} of #{PROGRAM_STEPS.length} times"
  end
  if drawn == 0 && PUSHES.any? { |push| code.include?(push) }
    wrong << "#{name} pushes primitives but draws nothing in #{PROGRAM_STEPS.length} steps"
  end
  squeezed.each { |s| wrong << "#{name}: the render target #{s}" }
  [wrong, checked]
end

# The check's fixtures, two examples as the manual once showed them: a class's tick that
# nothing calls, which draws nothing on its own; and a grid its text calls 3 by 3, with that
# count as the claim after it, which drew 4 by 4 (3.numbers is 0 to 3).
assert "a program that draws nothing, or not what it shows, is reported" do
  uncalled = "class Game\n  attr_vyr\n  def tick\n    outputs.labels << { x: 10, y: 700, text: state.tick_count.to_s }\n  end\nend"
  grid = "def tick args\n  # a 3 by 3 grid of tiles\n" \
         "  args.outputs.solids << 3.numbers.product.map { |x, y| { x: x * 40, y: y * 40, w: 38, h: 38 } }\nend\n" \
         "args.outputs.solids.length # => 9"
  assert_equal [["uncalled pushes primitives but draws nothing in #{PROGRAM_STEPS.length} steps"], 0],
               program_faults("uncalled", uncalled.split("\n"))
  assert_equal [["grid: args.outputs.solids.length gave 16, not 9"], 1], program_faults("grid", grid.split("\n"))
  called = uncalled + "\ndef tick args\n  $game ||= Game.new\n  $game.args = args\n  $game.tick\nend"
  assert_equal [[], 0], program_faults("called", called.split("\n"))
  assert_equal [[], 1], program_faults("grid", grid.sub("3.numbers", "[0, 1, 2]").split("\n"))
end

assert "every program of the manual runs its steps, shows the values it shows, draws and draws targets unsqueezed" do
  ran = []
  checked = 0
  wrong = []
  manual_programs.each do |name, lines|
    faults, values = program_faults(name, lines)
    wrong.concat(faults)
    checked += values
    ran << name unless faults.any? { |f| f.start_with?("#{name} raised ") }
  end
  assert_equal [], wrong, "#{wrong.length} faults in #{ran.length} programs"
  GUIDES.each { |klass, topic| assert_include ran, "#{klass}.#{topic}" }
  assert_true ran.length >= 55, "#{ran.length} programs ran"
  assert_true checked >= 4, "#{checked} values shown after a program checked"
end

assert "the tests guide's test passes against its own game" do
  code = source_blocks(Vyr::ReadMe.docs_tests_and_replays).map { |lines| lines.join("\n") }.find { |c| c.include?("def test_") }
  assertion = Vyr::Assert.new
  report, = run_program(code, [nil]) do |rt|
    send(:test_clicking_start_begins_the_game, rt.args, assertion)
  end
  assert_nil report
  assert_true assertion.assertion_performed
end
