# Source search and introspection aids: grep_source over a game's files (runs of blanks, the
# exact text, the help text only the first time), the global reader refusing anything but a
# name, the hidden globals and Vyr::Private.
eval(File.read(File.join(File.dirname(__FILE__), "../runtime_fakes.rb")))

MAIN_RB = "def tick args\n" \
          "  x  =   state.foo\n" \
          "  args.outputs.labels << [1, 2, \"hello\"]\n" \
          "end\n"

assert 'grep_source finds words across blank runs, lists recommendations and helps only once' do
  rt = fake_runtime("/opt/tessaroven mygame", { "app/main.rb" => MAIN_RB, "app/other.rb" => "  x = 1\n", "app/notes.txt" => "x = 1\n" })
  rt.required_files = ["app/other.rb", "app/notes.txt"]
  expected = "Here is a search of the source code:\n\n" \
             "app/main.rb, line 2: x  =   state.foo\n" \
             "  recommendation: use args.state (x =, 2)\n" \
             "app/other.rb, line 1: x = 1\n" \
             "  recommendation: use args.state (x =, 1)\n\n" \
             "You can re-run this search by typing the following code into the\n" \
             "Tessaroven Vyr Console:\n\n" \
             "$vyr.grep_source [\"x =\", \"use args.state\"]\n\n" \
             "In the game, press one of these [`] [~] [²] [^] [º] [§] to open the Console."
  assert_equal expected, rt.grep_source(["x =", "use args.state"])
  assert_equal "Here is a search of the source code:\n\napp/main.rb, line 3: args.outputs.labels << [1, 2, \"hello\"]\n\n",
               rt.grep_source(["labels", ""])
  assert_equal "Here is a search of the source code:\n\n\n\n", rt.grep_source(["ab", "x"], ["state", "y"], [".state.", "z"])
  assert_equal "Here is a search of the source code:\n\nNo line of the game's files holds \"zz_q\" or \".zz_q\".\n\n",
               rt.grep_source(["zz_q", ""], [".zz_q", ""])
  assert_equal "No search parameters were provided. The request to search came from Vyr::Runtime with value #{rt}.",
               rt.grep_source
end

assert 'grep_source_file keeps each line once, skips other extensions and missing files' do
  rt = fake_runtime("/opt/tessaroven mygame", { "app/main.rb" => MAIN_RB, "app/notes.txt" => "labels\n" })
  assert_equal ["app/main.rb, line 3: args.outputs.labels << [1, 2, \"hello\"]", "  recommendation: r (labels, 3)", "  recommendation: s (hello, 3)"],
               rt.grep_source_file("app/main.rb", ["labels", "r"], ["hello", "s"], ["outputs", ""])[0, 3]
  assert_equal 3, rt.grep_source_file("app/main.rb", ["labels", "r"], ["hello", "s"], ["outputs", ""]).length
  assert_equal [], rt.grep_source_file("app/notes.txt", ["labels", ""])
  assert_equal [], rt.grep_source_file("app/missing.rb", ["labels", ""])
end

assert 'ignore_search_term? skips short words and state' do
  rt = fake_runtime
  [[nil, true], ["ab", true], ["state", true], [".state.", true], ["abc", false], ["states", false]].each do |word, ignored|
    assert_equal ignored, rt.ignore_search_term?(word), word.inspect
  end
end

assert '__global_variable_get__ reads a named global and evaluates nothing else' do
  rt = fake_runtime
  $search_test_value = [1, 2]
  $leak = nil
  [["search_test_value", "[1, 2]"], ["never_set_global", ""], ["x; $leak = 1", ""], ["1abc", ""], ["", ""],
   ["search_test_value\n$leak = 1", ""]].each do |name, text|
    assert_equal text, rt.__global_variable_get__(name), name.inspect
  end
  assert_nil $leak
  assert_nil $__g__
end

assert 'global_variables hides the runtime scratch globals' do
  $__g__ = nil
  $gdcf_fxacoh_pcfpud = nil
  list = global_variables
  assert_include list, :$search_test_value
  [:$__g__, :$gdcf_fxacoh_pcfpud, :$object_global_variables_method_defined].each do |g|
    assert_false list.include?(g), g.inspect
  end
end

assert 'Vyr::Private hides an object from introspection' do
  hidden = Class.new { include Vyr::Private; def initialize; @secret = 1; end }.new
  [:methods, :private_methods, :protected_methods, :public_methods, :callable_methods, :instance_variables].each do |m|
    assert_equal [], hidden.send(m), m.inspect
  end
  assert_equal [false, false], [hidden.respond_to?(:methods), hidden.respond_to_missing?(:x, false)]
  assert_equal [nil, nil, nil], [hidden.method(:methods), hidden.matching_methods("m"), hidden.singleton_methods]
end

assert 'grep_did_you_mean shortens the whole name to the longest matching prefix' do
  rt = fake_runtime
  target = Class.new { def foo_bar; end; def bar_baz; end }.new
  assert_equal "Here's a list of methods that kind of look like :foo_bax.\n:foo_bar", rt.grep_did_you_mean(target, :foo_bax)
  assert_equal "", rt.grep_did_you_mean(target, :fooo_bar)
end
