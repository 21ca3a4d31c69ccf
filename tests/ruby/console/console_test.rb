# The developer console: its log (repeats, wrapping, the size cap, sprites), colours, toasts,
# history, commands set by tools, keys, running commands, drawing and its own faults. The
# fakes' font is fixed-width: 10 x 22 at the console's size (9.25 wide in a longer text), so
# 126 characters a line by the letter W, 136 in the log's 1,260 pixels, and a line height of
# 24.2.
eval(File.read(File.join(File.dirname(__FILE__), "../runtime_fakes.rb")))

def fresh_console
  rt = fake_runtime
  Kernel.global_tick_count = 100
  [rt, rt.console]
end

# Presses keys (key names, plus :control_up and the like for key_up) for one console tick.
def press(rt, *names, up: [])
  kb = rt.args.inputs.keyboard
  kb.key_down.set(names) unless names.empty?
  kb.key_up.set(up) unless up.empty?
  rt.console.process_inputs(rt.args)
end

def open_console(rt, ticks_later = 60)
  rt.console.show
  Kernel.global_tick_count += ticks_later
end

def drawn(rt)
  reserved = rt.args.outputs.reserved
  reserved.clear
  rt.console.render(rt.args)
  reserved.to_a
end

assert 'add_text: repeats count up, wrapped lines, sprites, clear and hide break a repeat' do
  long = (["word"] * 40).join(" ") # 199 characters: two lines of at most 136
  [
    ["one line three times", -> (c) { 3.times { c.add_text("hi") } }, ["hi (3)"]],
    ["three lines twice", -> (c) { 2.times { c.add_text("a\nb\nc") } }, ["a", "b", "c (2)"]],
    ["a sprite in between", -> (c) { c.add_text("hi"); c.add_sprite({ path: "p.png", id: :s }); c.add_text("hi") },
     ["hi", { path: "p.png", id: :s }, "hi"]],
    ["after clear", -> (c) { c.add_text("hi"); c.clear; c.add_text("hi") }, ["hi"]],
    ["after a line of its own", -> (c) { c.add_text("hi"); c.log << "x"; c.add_text("hi") }, ["hi", "x", "hi"]],
    ["a level marks each line", -> (c) { c.add_text("a\nb", 3); c.add_text("a\nb", 3) }, ["!c!3a", "!c!3b (2)"]],
    ["a marked text at level -1 is info", -> (c) { c.add_text("!c!x") }, ["!c!2!c!x"]],
    ["levels clamp to 5", -> (c) { c.add_text("u", 2147483646) }, ["!c!5u"]],
    ["a long line wraps at words", -> (c) { c.add_text(long) }, [(["word"] * 27).join(" "), (["word"] * 13).join(" ")]],
    ["nothing for empty text", -> (c) { c.add_text(""); c.add_text("") }, []]
  ].each do |name, steps, expected|
    _, console = fresh_console
    console.log.clear
    steps.call(console)
    assert_equal expected, console.log, name
  end
end

assert 'the log wraps at its width in pixels, keeps indentation and breaks a word longer than a line' do
  words = (["word"] * 40).join(" ")
  is = (["i"] * 150).join(" ")
  [
    # "i" 3.25 wide and a blank 9.25: 101 of them fit, far more than 126 characters of W.
    ["narrow letters fill the width", is, [(["i"] * 101).join(" "), (["i"] * 49).join(" ")]],
    ["a word longer than a line is broken", "x" * 300, ["x" * 136, "x" * 136, "x" * 28]],
    ["characters, not bytes", "é" * 300, ["é" * 136, "é" * 136, "é" * 28]],
    ["indentation stays on every part", "    #{words}",
     ["    " + (["word"] * 26).join(" "), "    " + (["word"] * 14).join(" ")]],
    ["blanks inside a part stay; a break drops them", "a  b#{" " * 140}c  d", ["a  b", "c  d"]],
    ["an indentation deeper than half a line is not repeated", "#{" " * 70}#{"y" * 70}",
     ["#{" " * 70}#{"y" * 66}", "yyyy"]],
    ["short lines stay as they are", "  a  b\n\n\tc", ["  a  b", "", "\tc"]]
  ].each do |name, text, expected|
    $fake_glyph_widths = { "i" => 17.0 }
    _, console = fresh_console
    console.log.clear
    console.add_text(text)
    $fake_glyph_widths = nil
    assert_equal expected, console.log, name
  end
end

# Only the log's last 1,001 lines can be shown: a huge text costs no more than its end.
assert 'huge texts: the log shows their end within a bound of time' do
  [["3 MB on one line", "wörd " * 600_000 + "end"], ["a word of 2 MB", "x" * 2_000_000 + " end"],
   ["200,000 lines", (["héllo wörld"] * 200_000).join("\n") + "\nend"]].each do |name, text|
    _, console = fresh_console
    started = Time.now
    console.add_text(text)
    took = Time.now - started
    assert_true took < 20, "#{name} took #{took} s"
    assert_equal 1001, console.log.length, name
    assert_true console.log.last.end_with?("end"), name
    assert_true console.log.all? { |l| l.length <= 136 }, name
  end
end

assert 'the log keeps at most 1,001 entries, the newest' do
  _, console = fresh_console
  1500.times { |i| console.add_text("line #{i}") }
  assert_equal 1001, console.log.length
  assert_equal "line 1499", console.log.last
  assert_equal "line 499", console.log.first
end

assert 'a sprite with the id of the last one replaces it; without an id it gets one' do
  _, console = fresh_console
  console.log.clear
  console.add_sprite({ path: "a.png", id: :pic, w: 1 })
  console.add_sprite({ path: "a.png", id: :pic, w: 2 })
  assert_equal [{ path: "a.png", id: :pic, w: 2 }], console.log
  sprite = { path: "b.png" }
  console.add_primitive(sprite)
  assert_true sprite[:id].to_s.start_with?("id_b.png_")
  assert_nil console.add_primitive("text")
  assert_equal "text", console.log.last
end

assert 'hiding archives the log; showing again starts a new one' do
  rt, console = fresh_console
  console.show
  console.add_text("first")
  console.hide
  assert_equal ["Console ready.", "first"], console.archived_log
  assert_equal [], console.log
  console.add_text("first")
  assert_equal ["first"], console.log, "no repeat count across a hide"
  assert_equal :console_silent_eval, console.clear
  assert_equal [[], []], [console.archived_log, console.log]
end

assert 'log colours: levels, then one rule each for plain text' do
  _, c = fresh_console
  half = c.text_color.mult_alpha(0.5).to_a
  [
    ["!c!0x", c.spam_color], ["!c!1x", c.debug_color], ["!c!3x", c.warn_color],
    ["!c!4x", c.error_color], ["!c!5x", c.unfiltered_color],
    ["!c!2** :scroll_to_bottom", c.code_color], [":hide", c.code_color], ["  #+begin_src ruby", c.code_color],
    [":a => 1", c.text_color],
    ["  # a comment", c.comment_color], ["| table |", c.text_color],
    ["* EXCEPTION: boom", c.error_color], ["syntax error, unexpected end", c.error_color],
    ["Vyr::OutputsDeprecated loaded", c.text_color], ["Foo::Error: not an error word", c.text_color],
    ["* INFO: app/main.rb reloaded", half], ["* INFO: tests ~require~d", half],
    ["* INFO: Hello", c.header_color], ["* see app/main.rb", c.text_color],
    ["** Details", c.header_2_color], ["==== part", c.header_color], ["plain", c.text_color]
  ].each do |entry, color|
    assert_equal color.to_a, c.log_entry_color(entry).to_a, entry
  end
  assert_equal "x", c.log_entry_text("!c!4x")
end

assert 'Color appends alpha, scales it and prints itself' do
  color = Vyr::Console::Color.new([1, 2, 3])
  assert_equal [1, 2, 3, 255], color.to_a
  assert_equal({ r: 1, g: 2, b: 3, a: 127 }, color.mult_alpha(0.5).to_h)
  assert_equal "Vyr::Console::Color #{{ r: 1, g: 2, b: 3, a: 255 }}", color.to_s
end

assert 'toasts: two one-line messages stay 420 ticks; an id shows once until files reload' do
  rt, console = fresh_console
  console.toast(:hello, "a", "b")
  assert_equal [true, :toast, "$vyr.console.hide"], [console.visible?, console.show_reason, console.prompt.current_input_str]
  assert_equal ["* toast :hello", "** a", "** b"], console.log.last(3)
  assert_include log_texts, "* TOAST: :hello"
  Kernel.global_tick_count = 519
  console.calc
  assert_true console.visible?, "still up at 419 ticks"
  Kernel.global_tick_count = 520
  console.calc
  assert_true console.hidden?, "gone at 420 ticks"
  console.toast(:hello, "again")
  assert_true console.hidden?, "an id toasts once"
  console.show
  rt.files_reloaded << "app/main.rb"
  console.calc
  rt.files_reloaded.clear
  console.hide
  console.toast(:hello, "again")
  assert_true console.visible?, "a reload forgets the ids"
  console.toast(:other, "x")
  assert_equal false, console.toast_ids.include?(:other), "nothing while a toast shows"
end

assert 'a toast id must be a Symbol; perma_toast alone makes its own id' do
  _, console = fresh_console
  e = assert_raise(RuntimeError) { console.toast("hello", 1) }
  assert_equal "* ERROR:\nargs.vyr.console.toast has the following signature:\n\n  def toast id, *messages\n  end\n\n" \
               "The id property uniquely defines the message and must be\na symbol.\n\n" \
               "After that, you can provide all the objects you want to\nlook at.\n\nExample:\n\n" \
               "  args.vyr.console.toast :say_hello,\n#{' ' * 28}\"Hello world.\",\n#{' ' * 28}args.state.tick_count\n\n" \
               "Toast messages autohide after 5 seconds.\n\nIf you need to look at something for longer, use\n" \
               "args.vyr.console.perma_toast instead (which you can manually dismiss).\n\n", e.message
  console.perma_toast("look")
  assert_equal 1, console.toast_ids.length
  assert_equal "** look", console.log.last
  Kernel.global_tick_count += 35_999
  console.calc
  assert_true console.visible?
end

assert 'history: 1,500 commands round trip as the newest 1,000, each once' do
  _, console = fresh_console
  1500.times { |i| console.command_history.unshift("cmd #{i}") }
  console.save_history
  text = $fake_root["logs/console_history.txt"]
  assert_equal 1000, text.split("\n").length
  assert_equal "cmd 500", text.split("\n").first
  $fake_root["logs/console_history.txt"] = "old\r\n\n" + text + "cmd 1499\r\n"
  console.load_history
  assert_equal 999, console.command_history.length, "1,000 lines, one a duplicate"
  assert_equal ["cmd 1499", "cmd 1498"], console.command_history.first(2)
  assert_equal "cmd 501", console.command_history.last
  $fake_root.delete("logs/console_history.txt")
  console.load_history
  assert_equal [], console.command_history
end

assert 'history: read from the write root alone, and of a large file only its last lines that fit the cap' do
  _, console = fresh_console
  # A game folder's file of the same name comes first through the virtual file system.
  $fake_files["logs/console_history.txt"] = "from the game folder\n"
  console.load_history
  assert_equal [], console.command_history
  $fake_root["logs/console_history.txt"] = "mine\n"
  console.load_history
  assert_equal ["mine"], console.command_history
  cap = Vyr::Console::HISTORY_MAX_BYTES
  fill = cap - 12 # "whole\n" + fill + "\n" + "last\n" is the cap exactly
  cases = [
    ["early\n" + "x" * cap + "\nlate 1\nlate 2\n", ["late 2", "late 1"], "a line the cap cuts into is left out"],
    ["early\nwhole\n" + "z" * fill + "\nlast\n", ["last", "z" * fill, "whole"], "the line the cap starts at is whole"],
    ["whole\n" + "w" * fill + "\nlast\n", ["last", "w" * fill, "whole"], "a file of the cap exactly is read whole"],
    ["y" * (cap * 2) + "\n", [], "one line over the cap gives nothing"]
  ]
  cases.each do |text, history, why|
    $fake_root["logs/console_history.txt"] = text
    console.load_history
    assert_equal history, console.command_history, why
  end
end

assert 'set_command: one per global tick reaches the prompt, each lands newest in the history' do
  _, console = fresh_console
  console.set_command("first")
  console.set_command_silent("second")
  assert_equal "first", console.prompt.current_input_str
  assert_equal ["second", "first"], console.command_history.first(2)
  console.set_command_extended(command: "forced", force: true)
  assert_equal "forced", console.prompt.current_input_str
  Kernel.global_tick_count += 1
  console.set_command_with_history("next", ["h1", "h2"], :wizard)
  assert_equal ["next", "h2", "h1", "forced"], console.command_history.first(4)
  assert_equal [true, :wizard, "next"], [console.visible?, console.show_reason, console.prompt.current_input_str]
  assert_include $fake_root["logs/console_history.txt"], "h1\nh2\nnext\n"
end

assert 'a command a tool set is in the history once after it runs, in memory and in the file' do
  rt, console = fresh_console
  open_console(rt)
  console.set_command("$ran = 9")
  press(rt, :enter)
  assert_equal 9, $ran
  assert_equal ["$ran = 9"], console.command_history.select { |c| c == "$ran = 9" }
  assert_equal 1, $fake_root["logs/console_history.txt"].split("\n").count("$ran = 9")
  rt.args.inputs.text << "$ran = 10"
  press(rt, :enter)
  assert_equal ["$ran = 10", "$ran = 9"], console.command_history.first(2), "a typed command is added"
  assert_equal ["$ran = 9", "$ran = 10"], $fake_root["logs/console_history.txt"].split("\n").last(2)
end

assert 'set_system_command opens an absolute, encoded file URL on Linux, start or open elsewhere' do
  rt, console = fresh_console
  console.set_system_command("docs/a b$(touch x).txt")
  assert_equal "xdg-open", console.system_command
  assert_equal "$vyr.openurl(\"file:///opt/tessaroven/docs/a%20b%24%28touch%20x%29.txt\")", console.prompt.current_input_str
  assert_true console.hidden?
  rt.instance_variable_set(:@platform, "Windows")
  Kernel.global_tick_count += 1
  console.set_system_command("docs\\x.txt")
  assert_equal "$vyr.system(\"start docs\\\\x.txt\")", console.prompt.current_input_str
  rt.instance_variable_set(:@platform, "Mac OS X")
  assert_equal "open", console.system_command
end

assert 'the evaluator keeps locals and _ between commands, also after a raise' do
  ev = Vyr::ConsoleEvaluator
  ev.locals.clear
  assert_equal 5, ev.evaluate("a = 5")
  assert_equal 6, ev.evaluate("a + 1")
  assert_equal 12, ev.evaluate("_ * 2")
  assert_raise(RuntimeError) { ev.evaluate("b = 3; raise 'no'") }
  assert_equal [5, 3, 12], ev.evaluate("[a, b, _]")
  assert_equal [$args, $vyr, $state], ev.evaluate("[args, vyr, state]")
  assert_equal false, ev.locals.keys.any? { |k| k.to_s.start_with?("__console") }
  assert_equal 1, ev.evaluate("locals = 1")
  assert_equal 6, ev.evaluate("a + 1"), "a local named locals can't break the next command"
  assert_raise(SyntaxError) { ev.evaluate("1 +") }
  assert_equal 2, ev.evaluate("1 + 1")
end

# Each row: input, cursor, action, input after, cursor after.
assert 'prompt editing and word motion' do
  prompt = Vyr::Console::Prompt.new
  [
    ["ac", 1, -> (p) { p << "b" }, "abc", 2],
    ["abc", 0, :backspace, "abc", 0],
    ["abc", 2, :backspace, "ac", 1],
    ["abc", 1, :delete, "ac", 1],
    ["abc", 3, :delete, "abc", 3],
    ["", 0, :backspace, "", 0],
    ["abc", 1, :clear, "", 0],
    ["abc", 1, :move_cursor_home, "abc", 0],
    ["abc", 1, :move_cursor_end, "abc", 3],
    ["abc", 0, :move_cursor_left, "abc", 0],
    ["abc", 3, :move_cursor_right, "abc", 3],
    ["abc def", 7, :move_cursor_left_word, "abc def", 4],
    ["abc def", 4, :move_cursor_left_word, "abc def", 3],
    ["abc def", 3, :move_cursor_left_word, "abc def", 0],
    ["abc def", 0, :move_cursor_left_word, "abc def", 0],
    ["$vyr.args.state", 15, :move_cursor_left_word, "$vyr.args.state", 10],
    ["abc def", 0, :move_cursor_right_word, "abc def", 3],
    ["abc def", 3, :move_cursor_right_word, "abc def", 7],
    ["abc  def", 3, :move_cursor_right_word, "abc  def", 5],
    ["abc def", 4, :move_cursor_right_word, "abc def", 7],
    ["abc def", 7, :move_cursor_right_word, "abc def", 7]
  ].each do |input, cursor, action, after, cursor_after|
    prompt.current_input_str = input
    prompt.move_cursor_home
    cursor.times { prompt.move_cursor_right }
    action.is_a?(Symbol) ? prompt.send(action) : action.call(prompt)
    assert_equal [after, cursor_after], [prompt.current_input_str, prompt.cursor_position], "#{input.inspect} at #{cursor}, #{action}"
  end
end

assert 'every edit resets completion and re-measures the cursor' do
  _, console = fresh_console
  prompt = console.prompt
  prompt.current_input_str = "ab"
  assert_equal 46, prompt.cursor_position_px, "\"-> ab\": 5 characters of 9.2, rounded up"
  prompt.instance_variable_set(:@last_autocomplete_prefix, "a")
  prompt.instance_variable_set(:@next_candidate_index, 3)
  prompt.backspace
  assert_equal [nil, 0], [prompt.instance_variable_get(:@last_autocomplete_prefix), prompt.instance_variable_get(:@next_candidate_index)]
  assert_equal 37, prompt.cursor_position_px
end

assert 'keys: typing, Enter only once slid in, history, Escape, and the game sees none' do
  rt, console = fresh_console
  inputs = rt.args.inputs
  console.show
  Kernel.global_tick_count += 1
  inputs.text << "1+1"
  press(rt, :enter)
  assert_equal "1+1", console.prompt.current_input_str, "Enter while sliding in does nothing"
  assert_equal [], inputs.text
  assert_equal [], inputs.keyboard.key_down.truthy_keys, "the game sees no keys"
  Kernel.global_tick_count += 59
  press(rt, :enter)
  assert_equal ["-> 1+1", "=> 2"], log_texts.last(2)
  assert_equal "", console.prompt.current_input_str
  inputs.text << "typed"
  press(rt)
  press(rt, :up)
  assert_equal "1+1", console.prompt.current_input_str
  press(rt, :up)
  assert_equal "1+1", console.prompt.current_input_str, "no older command"
  press(rt, :down)
  assert_equal "typed", console.prompt.current_input_str, "Down brings back what was typed"
  press(rt, :escape)
  assert_equal "", console.prompt.current_input_str
  inputs.text << "abc"
  press(rt)
  press(rt, :left, :control)
  assert_equal 0, console.prompt.cursor_position
  $fake_clipboard = "XY"
  press(rt, :v, :control)
  assert_equal "XYabc", console.prompt.current_input_str
end

KEY_CODES = { enter: 13, escape: 27, backspace: 8, left: 1073741904, lctrl: 1073742048, b: 98, f: 102 }.freeze

# Feeds steps through the event bridge into an open console: each step a list of typed texts
# (Strings), quick taps (key names, or [name, modifier]) and presses or releases alone
# ([:down or :up, name, modifier]); then one engine step. A block runs before the steps.
def console_steps(steps)
  rt, console = fresh_console
  ms = fake_boot(rt)
  open_console(rt)
  yield console if block_given?
  steps.each do |events|
    events.each do |event|
      if event.is_a?(String)
        rt.textinput(event)
      elsif event.is_a?(Array) && event.length == 3
        kind, name, mod = event
        kind == :down ? rt.key_down_raw(KEY_CODES[name], mod) : rt.key_up_raw(KEY_CODES[name], mod)
      else
        name, mod = event
        rt.key_down_raw(KEY_CODES[name], mod || 0)
        rt.key_up_raw(KEY_CODES[name], mod || 0)
      end
    end
    ms = fake_engine_tick(rt, ms + 16)
  end
  [rt, console]
end

assert 'keys through the bridge: quick taps act, and every key and text of one step acts in order' do
  [
    ["Enter tapped in its own step", [["3+3"], [:enter]], "", "=> 6"],
    ["text, then Enter in the same step", [["1+1", :enter]], "", "=> 2"],
    ["Left then Enter in one step moves the cursor, then runs", [["2+2", :left, :enter]], "", "=> 4"],
    ["text lands before the Backspace that followed it", [["abc", :backspace]], "ab", nil],
    ["a Backspace before text in the same step", [["abc"], [:backspace, "x"]], "abx", nil],
    ["Escape between texts in one step", [["abc", :escape, "d"]], "d", nil],
    ["Left and text in turn", [["ab", :left, "x", :left, :left, "y"]], "yaxb", nil],
    ["Left with Control, then text", [["abc def", [:left, 0x40], "x"]], "abc xdef", nil],
    ["two commands, each with its Enter, in one step", [["5+5", :enter, "6+6", :enter]], "", "=> 12"]
  ].each do |name, steps, prompt, answer|
    rt, console = console_steps(steps)
    assert_equal prompt, console.prompt.current_input_str, name
    assert_equal answer, log_texts.last, name if answer
  end
  _, console = console_steps([["5+5", :enter, "6+6", :enter]])
  assert_equal ["-> 5+5", "=> 10", "-> 6+6", "=> 12"], log_texts.last(4)
  assert_equal ["6+6", "5+5"], console.command_history.first(2)
  # Control-B and Control-F page the log, tapped quickly or held over steps.
  fill = ->(c) { 100.times { |i| c.add_text("line #{i}") } }
  [
    ["tapped", [[[:down, :lctrl, 0x40]], [[:b, 0x40]]], 29],
    ["held over steps", [[[:down, :lctrl, 0x40]], [[:down, :b, 0x40]], [], [[:up, :b, 0x40]]], 29],
    ["b then f in one step", [[[:down, :lctrl, 0x40], [:b, 0x40], [:b, 0x40], [:f, 0x40]]], 29]
  ].each do |name, steps, offset|
    _, console = console_steps(steps, &fill)
    assert_equal offset, console.log_offset, name
  end
end

assert 'a suggested command is selected: text or a paste replaces it, Enter runs it, moves and deletes edit it' do
  origins = {
    suggested: -> (rt, c) { c.set_command("$ran = 7") },
    typed: -> (rt, c) { rt.args.inputs.text << "$ran = 7"; press(rt) },
    recalled: -> (rt, c) { c.command_history.unshift("$ran = 7"); press(rt, :up) }
  }
  [
    # steps, then the prompt for a suggested, a typed and a recalled command
    ["typing", [[:text, "1+2"]], "1+2", "$ran = 71+2", "$ran = 71+2"],
    ["pasting", [[:paste, "9"]], "9", "$ran = 79", "$ran = 79"],
    ["Left", [[:key, :left], [:text, "x"]], "$ran = x7", "$ran = x7", "$ran = x7"],
    ["Right", [[:key, :right], [:text, "x"]], "$ran = 7x", "$ran = 7x", "$ran = 7x"],
    ["Home", [[:key, :home], [:text, "x"]], "x$ran = 7", "x$ran = 7", "x$ran = 7"],
    ["End", [[:key, :end], [:text, "x"]], "$ran = 7x", "$ran = 7x", "$ran = 7x"],
    ["Backspace", [[:key, :backspace], [:text, "x"]], "$ran = x", "$ran = x", "$ran = x"],
    ["Delete", [[:key, :delete], [:text, "x"]], "$ran = 7x", "$ran = 7x", "$ran = 7x"],
    ["Escape", [[:key, :escape], [:text, "x"]], "x", "x", "x"],
    ["Up and Down", [[:key, :up], [:key, :down], [:text, "x"]], "x", "$ran = 7x", "x"],
    ["Enter", [[:key, :enter]], "", "", ""]
  ].each do |name, steps, *expected|
    origins.keys.each_with_index do |origin, i|
      rt, console = fresh_console
      open_console(rt)
      $ran = nil
      origins[origin].call(rt, console)
      assert_equal origin == :suggested, console.prompt.selected?, "#{origin} #{name}"
      steps.each do |kind, value|
        case kind
        when :text then rt.args.inputs.text << value; press(rt)
        when :paste then $fake_clipboard = value; press(rt, :v, :control)
        else press(rt, value)
        end
      end
      assert_equal expected[i], console.prompt.current_input_str, "#{origin} #{name}"
      assert_equal 7, $ran, "#{origin} #{name} runs the command unchanged" if name == "Enter"
    end
  end
end

assert 'a selected command is drawn on a highlight that goes at the first edit' do
  rt, console = fresh_console
  open_console(rt)
  highlight = -> { drawn(rt).select { |p| p[:primitive_marker] == :solid && p[:r] == 40 && p[:g] == 70 } }
  console.set_command("$vyr.reset seed: 1")
  box = highlight.call
  assert_equal 1, box.length
  # At x 10: "-> " is 28 wide, the whole prompt 194.
  assert_equal [38, 166], [box[0][:x], box[0][:w]], "from the prompt sign to the input's end"
  press(rt, :left)
  assert_equal [], highlight.call
end

assert 'keys: scrolling by page, half page and wheel; typing b never scrolls' do
  rt, console = fresh_console
  open_console(rt)
  100.times { |i| console.add_text("line #{i}") }
  page = console.lines_on_one_page
  assert_equal 29, page
  press(rt, up: [:b])
  assert_equal 0, console.log_offset, "b released alone"
  press(rt, up: [:b, :control])
  assert_equal page, console.log_offset
  press(rt, up: [:f, :control])
  assert_equal 0, console.log_offset
  press(rt, :pageup)
  press(rt, :u, :control)
  assert_equal page + page.idiv(2), console.log_offset
  press(rt, :d, :control)
  press(rt, :pagedown)
  press(rt, :pagedown)
  assert_equal 0, console.log_offset, "never below 0"
  rt.args.inputs.mouse.wheel = { x: 0, y: 1 }
  press(rt)
  rt.args.inputs.mouse.wheel = nil
  20.times { press(rt) }
  assert_equal 13, console.log_offset, "one notch scrolls 13 lines"
  console.log_offset = 5000
  assert_equal console.log.length, console.log_offset
end

assert 'the toggle key opens and closes it and is taken from the game' do
  rt, console = fresh_console
  kb = rt.args.inputs.keyboard
  rt.args.inputs.text << "`"
  press(rt, :backtick)
  assert_true console.visible?
  assert_equal [], rt.args.inputs.text
  kb.key_held.set([:a])
  press(rt, :tilde)
  assert_true console.hidden?
  assert_equal [], kb.key_held.truthy_keys
  kb.key_down.set([:a])
  console.process_inputs(rt.args)
  assert_equal [:a], kb.key_down.truthy_keys, "a hidden console leaves keys alone"
end

assert 'commands: quit, publish guard, colon commands, answers and exceptions' do
  rt, console = fresh_console
  run = lambda do |cmd|
    $fake_log.clear
    console.prompt.current_input_str = cmd
    console.eval_the_set_command
    log_texts
  end
  run.call(":q")
  assert_true rt.quit_requested?
  assert_equal ["-> ./tessaroven-publish --platforms=linux", Vyr::Console::PUBLISH_TEXT], run.call("./tessaroven-publish --platforms=linux")
  console.show
  console.log_offset = 1
  console.log << "x"
  console.log_offset = 2
  run.call(":scroll-to-bottom")
  assert_equal 0, console.log_offset
  assert_equal [], run.call("$vyr.console.clear").drop(1)
  rt.new_log_entry(2, 0, "Game", "-> $vyr.console.clear")
  assert_equal [], console.log, "the echo of a silent command arrives after it ran, and is dropped"
  rt.new_log_entry(2, 0, "Game", "-> $vyr.console.clear")
  assert_equal ["!c!2-> $vyr.console.clear"], console.log, "once"
  console.log.clear
  assert_equal ["-> nil", "=> nil"], run.call("nil")
  assert_equal ["-> 'x'", "=> x"], run.call("'x'")
  assert_equal ["-> docs_x = '* DOCS: x'", "=>\n* DOCS: x"], run.call("docs_x = '* DOCS: x'")
  assert_equal false, console.last_command_errored
  assert_equal ["-> raise 'boom'", "* EXCEPTION: boom"], run.call("raise 'boom'")
  assert_true console.last_command_errored
  texts = run.call("$vyr.console.toast('not a symbol')")
  assert_true texts[1].start_with?("* EXCEPTION: * ERROR:\nargs.vyr.console.toast"), texts[1]
  assert_include texts[1], "** Backtrace:", "raised outside the command: the backtrace follows"
  assert_equal ["-> [].first(1, 2)", "* EXCEPTION: wrong number of arguments (given 2, expected 0..1)"], run.call("[].first(1, 2)")
  assert_true run.call(":no-such-command")[0].start_with?("* EXCEPTION: ")
  assert_equal ":no-such-command", console.command_history.first
  console.hide
  run.call(":show")
  assert_true console.visible?
end

assert 'old method names raise their rename errors' do
  _, console = fresh_console
  assert_equal "* ERROR: ~Console#addtext~ has been renamed to Console#add_text.\n", assert_raise(RuntimeError) { console.addtext("x") }.message
  assert_equal "* ERROR: ~Console#addsprite~ has been renamed to Console#add_sprite.\n", assert_raise(RuntimeError) { console.addsprite({}) }.message
end

assert 'drawing: nothing before the first toggle; the panel, logo, prompt and newest lines up to the top' do
  rt, console = fresh_console
  assert_equal [], drawn(rt)
  console.show
  assert_equal [], drawn(rt), "progress 0 in the tick it opens"
  Kernel.global_tick_count += 60
  console.log.clear
  console.archived_log.concat(["old"])
  1000.times { |i| console.add_text("line #{i}", i == 999 ? 4 : -1) }
  prims = drawn(rt)
  bg, logo, prompt_label, cursor1, cursor2, rule = prims
  assert_equal [0, 0.0, 1280, 720, 0, 255, :solid], [bg[:x], bg[:y], bg[:w], bg[:h], bg[:r], bg[:a], bg[:primitive_marker]]
  assert_equal [20, 597.0, 100, 100, "console-logo.png", 80], [logo[:x], logo[:y], logo[:w], logo[:h], logo[:path], logo[:a]]
  assert_equal ["-> ", 10], [prompt_label[:text], prompt_label[:x]]
  assert_in_delta 26.2, prompt_label[:y]
  assert_equal [38.5, 7.0, 38.5, 28.0, 187], [cursor1[:x], cursor1[:y], cursor1[:x2], cursor1[:y2], cursor1[:r]]
  assert_equal 39, cursor2[:x]
  assert_in_delta 38.3, rule[:y]
  labels = prims.select { |p| p[:primitive_marker] == :label && p[:text].start_with?("line") }
  assert_equal "line 999", labels[0][:text]
  assert_equal [255, 80, 80], [labels[0][:r], labels[0][:g], labels[0][:b]]
  assert_equal 28, labels.length, "from y 50.4 a line every 24.2 up to the top"
  assert_in_delta 50.4 + 24.2, labels[0][:y]
  hint = prims.last
  assert_equal [Vyr::Console::HINT_TEXT, 1270, 10.0, 2, 0, 80], [hint[:text], hint[:x], hint[:y], hint[:alignment_enum], hint[:vertical_alignment_enum], hint[:r]]
  console.log_offset = 3
  prims = drawn(rt)
  assert_equal "line 996", prims.find { |p| p[:primitive_marker] == :label && p[:text].start_with?("line") }[:text]
  indicator = prims[-2]
  assert_equal ["[3/1000]", 1275, 2], [indicator[:text], indicator[:x], indicator[:alignment_enum]]
  assert_in_delta 715, indicator[:y]
end

assert 'drawing: archived lines at half alpha below a dimmed rule; sprites take their height' do
  rt, console = fresh_console
  console.show
  console.add_text("old")
  console.hide
  console.show
  Kernel.global_tick_count += 60
  console.add_sprite({ path: "pic.png", w: 30, h: 40 })
  prims = drawn(rt)
  sprite = prims.find { |p| p[:path] == "pic.png" }
  assert_equal [10, 30, 40], [sprite[:x], sprite[:w], sprite[:h]]
  assert_in_delta 55.4, sprite[:y]
  rules = prims.select { |p| p[:primitive_marker] == :line && p[:x2] == 1280 }
  assert_equal [255, 63], rules.map { |l| l[:a] }
  assert_in_delta 100.4 + 12.1, rules[1][:y]
  old = prims.find { |p| p[:text] == "old" }
  assert_equal 127, old[:a]
  assert_in_delta 100.4 + 24.2, old[:y] - 24.2
end

assert 'a fault of its own disables the console and says so; hot reload enables it again' do
  rt, console = fresh_console
  console.show
  Kernel.global_tick_count += 60
  def console.render(_args)
    raise "drawing broke"
  end
  TestHooks.capture_stdout_begin
  console.tick(rt.args)
  out = TestHooks.capture_stdout_end
  assert_true console.disabled?
  assert_include log_texts, "drawing broke"
  assert_include log_texts, Vyr::Console::FATAL_TEXT
  assert_include out, Vyr::Console::FATAL_TEXT
  $fake_log.clear
  console.tick(rt.args)
  assert_equal [], log_texts, "a disabled console does nothing"
  rt.instance_variable_set(:@hotload_if_needed, 59)
  rt.hotload_source_files
  assert_false console.disabled?
end

assert 'an exception console goes once the game runs again' do
  rt, console = fresh_console
  console.show(:exception)
  rt.pause!
  Kernel.global_tick_count += 60
  console.tick(rt.args)
  assert_true console.visible?
  rt.instance_variable_set(:@paused, false)
  console.tick(rt.args)
  assert_true console.hidden?
end

# A docs hit's first sentence, searched from the console, takes one of its lines: it is cut
# after a word to the console's width, where a cut at 160 characters in a word was wrapped
# onto a line of its own ("f...").
assert 'a docs search from the console cuts each first sentence after a word, to one line' do
  rt, console = fresh_console
  width = console.console_text_width
  cut = 0
  ["sprite", "render target", "camera"].each do |words|
    full = Kernel.__docs_search_results__(words, 100_000)
    shown = Vyr::ConsoleEvaluator.evaluate("docs_search #{words.inspect}")
    entries = shown.split("\n* DOCS: ").drop(1)
    assert_equal full.length, entries.length, words
    entries.each_with_index do |entry, i|
      summary = entry.split("\n")[1]
      whole = full[i].split("\n")[1]
      next if summary.start_with?("Open it: ")
      assert_true summary.length <= width, "#{summary.length} > #{width}: #{summary}"
      assert_equal [summary], console.wrap_log_text(summary), "one log line"
      next if summary == whole
      cut += 1
      kept = summary.chomp("...")
      assert_true whole.start_with?(kept) && [" ", nil].include?(whole[kept.length]), "#{summary} of #{whole}"
    end
  end
  assert_true cut >= 3, "#{cut} sentences cut"
end
