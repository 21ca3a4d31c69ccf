# Completion at the console's prompt and for a position in a source text: the candidate
# table, Tab cycling through the names after the last ".", suggestions for the development
# server's autocomplete route, and the filter every suggestion goes through.
eval(File.read(File.join(File.dirname(__FILE__), "../runtime_fakes.rb")))

# Where the console's evaluator isn't built in, commands see args, vyr and state through
# this one, as they do through the real one.
unless Vyr.const_defined?(:ConsoleEvaluator)
  class Vyr::ConsoleEvaluator
    def self.args
      $vyr.args
    end

    def self.vyr
      $vyr
    end

    def self.state
      $vyr.args.state
    end

    def self.locals
      @locals ||= {}
    end
  end
end

# A constant whose completion names include a setter and a name the filter would drop.
class CompletionTarget
  def self.autocomplete_methods
    [:"x=", :y, :def]
  end
end

class BrokenCompletion
  def self.autocomplete_methods
    raise "no names today"
  end
end

# A runtime whose state holds exactly the given keys (the runtime's tick_count too unless
# dropped), and its prompt at a known width.
def completion_runtime(state = {}, width: 40, keep_tick_count: false)
  rt = fake_runtime
  rt.args.state.as_hash.delete(:tick_count) unless keep_tick_count
  state.each { |k, v| rt.args.state.as_hash[k] = v }
  prompt = rt.console.instance_variable_get(:@prompt)
  prompt.console_text_width = width
  [rt, prompt]
end

# What the prompt printed since the last call.
def printed
  texts = log_texts
  $fake_log.clear
  texts.join("\n").split("\n")
end

assert 'the candidate table: none, one item, two full rows, a short last row, a name wider than the console' do
  [[[], 40, ["+--------+", "| (none) |", "+--------+"]],
   [["abc"], 40, ["+-----+", "| abc |", "+-----+"]],
   [["a", "bb", "ccc", "dd"], 20,
    ["+-----+-----+", "|   a |  bb |", "+-----+-----+", "| ccc |  dd |", "+-----+-----+"]],
   [["a", "b", "c", "d"], 15,
    ["+---+---+---+", "| a | b | c |", "+---+---+---+", "| d |       |", "+---+---+---+"]],
   [["a_name_longer_than_the_console"], 10,
    ["+--------------------------------+", "| a_name_longer_than_the_console |", "+--------------------------------+"]]
  ].each do |items, width, lines|
    _, prompt = completion_runtime({}, width: width)
    $fake_log.clear
    assert_nil prompt.pretty_print_strings_as_table(items)
    assert_equal lines, printed, "#{items.inspect} at width #{width}"
  end
end

assert 'Tab lists the state members once, then cycles through them, wrapping' do
  _, prompt = completion_runtime({ a: 1, b: 2 })
  prompt.current_input_str = "args.state."
  $fake_log.clear
  prompt.autocomplete
  assert_equal ["* AUTOCOMPLETE CANDIDATES: args.state...", "+---+---+", "| a | b |", "+---+---+"], printed
  assert_equal "args.state.", prompt.current_input_str
  ["args.state.a", "args.state.b", "args.state.a"].each do |expected|
    prompt.autocomplete
    assert_equal expected, prompt.current_input_str
  end
  assert_equal [], printed, "later Tabs print nothing"
end

assert 'Tab completes by the remembered prefix, on a local of earlier commands, a setter with its blanks, and without a dot' do
  rt, prompt = completion_runtime({ apple: 1, avocado: 2, banana: 3 })
  Vyr::ConsoleEvaluator.locals[:fruit] = rt.args.state
  [["args.state.a", ["args.state.apple", "args.state.avocado", "args.state.apple"]],
   ["x = fruit.b", ["x = fruit.banana", "x = fruit.banana"]],
   ["CompletionTarget.x", ["CompletionTarget.x = ", "CompletionTarget.x = "]],
   ["ar", ["args", "args"]]].each do |input, inputs|
    prompt.current_input_str = input
    prompt.autocomplete
    inputs.each do |expected|
      prompt.autocomplete
      assert_equal expected, prompt.current_input_str, "from #{input}"
    end
  end
end

assert 'an edit starts the completion over: Backspace between Tabs lists again and restarts the cycle' do
  _, prompt = completion_runtime({ a: 1, b: 2 })
  prompt.current_input_str = "args.state."
  prompt.autocomplete
  prompt.autocomplete
  prompt.autocomplete
  assert_equal "args.state.b", prompt.current_input_str
  prompt.backspace
  $fake_log.clear
  prompt.autocomplete
  assert_equal "* AUTOCOMPLETE CANDIDATES: args.state...", printed.first
  assert_equal "args.state.", prompt.current_input_str
  prompt.autocomplete
  assert_equal "args.state.a", prompt.current_input_str
  prompt << "x"
  prompt.autocomplete
  assert_equal "args.state.ax", prompt.current_input_str, "a first Tab after typing only lists"
end

assert 'an unknown name or a line that does not parse completes nothing; a failing object prints the bug text' do
  _, prompt = completion_runtime
  prompt.current_input_str = "no_such_thing.zz"
  $fake_log.clear
  prompt.autocomplete
  prompt.autocomplete
  assert_equal ["* AUTOCOMPLETE CANDIDATES: no_such_thing.zz..", "+--------+", "| (none) |", "+--------+"], printed
  assert_equal "no_such_thing.zz", prompt.current_input_str
  ['puts "a.b', "[1, 2.", "foo(.x"].each do |line|
    prompt.current_input_str = line
    prompt.autocomplete
    prompt.autocomplete
    assert_equal [], printed, "a line that doesn't parse offers nothing, quietly: #{line}"
    assert_equal line, prompt.current_input_str
  end
  prompt.current_input_str = "BrokenCompletion."
  prompt.autocomplete
  assert_equal ["* BUG: Tab autocompletion failed. Let us know about this.", "no names today"], printed
  assert_equal "BrokenCompletion.", prompt.current_input_str
end

EXAMPLE_TEXT = "def tick args\n  args.state.\nend".freeze

assert 'the autocomplete page example lists the state members; an index in the third line counts from its start' do
  rt, = completion_runtime({ a: 1, b: 2, hero: { name: "x", hp: 3 } }, keep_tick_count: true)
  assert_equal ["tick_count", "a", "b", "hero", "hero.name", "hero.hp"], rt.suggest_autocompletion(index: 27, text: EXAMPLE_TEXT)
  text = "x = 1\ny = 2\nargs.state.hero. z"
  start = "x = 1\ny = 2\n".length
  parsed = rt.autocomplete_parse(index: start + 16, text: text)
  assert_equal ["args.state.hero.", "args.state.hero.", ["args", "state", "hero"], "hero", 12],
               [parsed[:word], parsed[:token], parsed[:dots], parsed[:dot], parsed[:previous_line][:sum]]
  assert_equal ["name", "hp"], rt.suggest_autocompletion(index: start + 16, text: text)
  assert_equal ["tick_count", "a", "b", "hero", "hero.name", "hero.hp"], rt.suggest_autocompletion(index: start + 11, text: text)
end

assert 'members after a dot: the fixed names, a constant unfiltered, a walk through state, a walk that stops' do
  rt, = completion_runtime({ hero: { name: "x", hp: 3, bag: { coin: 1 } }, level: 4 })
  filtered = ->(obj) { rt.autocomplete_filter_methods(obj.autocomplete_methods) }
  layout = rt.suggest_autocompletion(index: 7, text: "layout.")
  assert_equal filtered.call(rt.args.layout), layout
  assert_include layout, "col_max_index"
  [["  args.", filtered.call(rt.args)],
   ["x = inputs.", filtered.call(rt.args.inputs)],
   ["args.inputs.mouse.", filtered.call(rt.args.inputs.mouse)],
   ["keyboard.key_up.", filtered.call(rt.args.keyboard.key_up)],
   ["$vyr.", filtered.call(rt)],
   ["mouse.click.", ["x", "y", "point"]],
   ["CompletionTarget.", [:"x=", :y, :def]],
   ["args.state.hero.", ["name", "hp", "bag"]],
   ["foo(args.state.hero).", ["name", "hp", "bag"]],
   ["args.state.hero.bag.", ["coin"]],
   ["args.state.level.", filtered.call(4)],
   ["args.state.missing.", filtered.call(nil)],
   ["anything.", ["hero", "level"]]
  ].each do |text, expected|
    assert_equal expected, rt.suggest_autocompletion(index: text.length, text: text), text
  end
end

assert 'no cursor line or a comment gives nothing; without a dot the words of the text, in order of first use' do
  rt, = completion_runtime
  assert_equal [], rt.suggest_autocompletion(index: 0, text: "")
  assert_equal [], rt.suggest_autocompletion(index: 99, text: "args.state.")
  assert_equal [], rt.suggest_autocompletion(index: 17, text: "  # args.state.x.")
  text = "def tick args\n  # hidden words\n  player.x = rect(w: 5)[0] # more\n  " \
         "x.y = true if args.end == false\n  suppress_mailbox vyr 'quoted' \"q\" player\nend"
  assert_equal ["tick", "player", "x", "rect", "w", "y", "if"], rt.suggest_autocompletion(index: 5, text: text)
  $fake_files["app/words.rb"] = "alpha beta\nalpha"
  assert_equal ["alpha", "beta"], rt.suggest_autocompletion(index: 3, file: "app/words.rb")
end

assert 'the filter drops quotes, commas, apostrophes, comments, def, end, numbers, the reserved names and given ignores' do
  rt, = completion_runtime
  keys = [:a, "b\"c", "c,d", "'e", "#f", "def", "end", 42, "17", "-3", "4.5", "g", :g, "h", :i, "a"]
  assert_equal ["a", "4.5", "g"], rt.autocomplete_filter_methods(keys, :h, "i")
  reserved = [:entity_keys_by_ref, :entity_name, :as_hash, :clear!, :created_at_elapsed, :entity_id,
              :entity_id=, :tick_count=, :global_created_at_elapsed, :load_entity_data!, :meta, :meta!,
              :new?, :old?, :__original_eq_eq__, :set!, :update_entity_keys_by_ref, :with_meta]
  assert_equal 18, reserved.length
  assert_equal ["tick_count"], rt.autocomplete_filter_methods(reserved + [:tick_count])
end
