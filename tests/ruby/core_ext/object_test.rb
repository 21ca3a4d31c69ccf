# What every object answers: the method-missing reports and their suggestions, the default
# and shortcut methods, attributes, metadata and the class descriptions.
eval(File.read(File.join(File.dirname(__FILE__), "../runtime_fakes.rb")))

class Ship
  attr_accessor :fuel_level, :fuel_max

  def initialize
    @fuel_level = 3
  end

  def fuel_bar
    :bar
  end
end

class ShipDocs
  def self.docs_engine(power)
    "* DOCS: engine #{power}"
  end
end

class Hull < ShipDocs
  include Comparable
end

class Crate
  attr :lid
  attr_accessor :lid, :label
end

class Silent
  undef_method :inspect
end

def raised_message
  yield
  flunk("nothing was raised")
rescue AssertionFailed
  raise
rescue Exception => e
  "#{e.class}: #{e.message}"
end

assert 'method-missing reports, look-ups and helpers answer exactly' do
  fake_runtime
  ship = Ship.new
  cases = [
    [-> { 5.bar }, "NoMethodError: * ERROR - :bar method missing on ~Integer~.\nThe method\n  :bar\ndoesn't exist on 5."],
    [-> { :sym.cool(1) }, "NoMethodError: * ERROR - :cool method missing on ~Symbol~.\nThe method\n  :cool\nwith args\n  [1]\ndoesn't exist on :sym."],
    [-> { Hull.new.doc_engine(3) }, "* DOCS: engine 3"],
    [-> { 3.s_or_default }, "3"], [-> { nil.s_or_default }, ""], [-> { nil.s_or_default("x") }, "x"],
    [-> { 3.2.i_or_default }, 3], [-> { "x".i_or_default(2) }, 2], [-> { 4.f_or_default }, 4.0],
    [-> { "x".numeric_or_default(4) }, 4], [-> { 7.numeric_or_default }, 7], [-> { nil.f_or_default }, 0],
    [-> { 5.or(7) }, 5], [-> { nil.or(7) }, 7], [-> { false.or(nil) }, nil],
    [-> { nil.and(7) }, nil], [-> { 5.and(7) }, 7], [-> { false.and(7) }, false],
    [-> { Ship.attributes }, [:fuel_level, :fuel_max]], [-> { Hull.attributes }, []],
    [-> { c = Crate.new; c.lid = 2; [Crate.attributes, c.lid] }, [[:lid, :label], 2]],
    [-> { 4.let { |v| v * 2 } }, 8],
    [-> { purge_class(3) }, "RuntimeError: * ERROR:\nPurge class requires a symbol.\n\n"],
    [-> { purge_class("NoSuchClassAnywhere") }, nil],
    [-> { ship.ivar(:fuel_level) }, 3], [-> { ship.ivar!(:fuel_level, 9); ship.fuel_level }, 9],
    [-> { 4.into([1]) }, [1, 4]], [-> { 1.hmap(a: 1) }, { a: 1 }], [-> { 1.hmap }, {}],
    [-> { { a: 1 }.associate(b: 2) }, { a: 1, b: 2 }],
    [-> { repl_silent { args } }, nil], [-> { xrepl { raise "not run" } }, nil], [-> { comment { raise "no" } }, nil],
    [-> { nil.__supports_ivars__? }, false], [-> { 0.__supports_ivars__? }, true],
    [-> { __object_methods__.length }, 214], [-> { __object_methods__.first(3) }, [:define_singleton_method, :purge_class, :instance_of?]],
    [-> { __object_methods__.last }, :log_error],
    [-> { Integer.to_s }, "(class Integer)"], [-> { Ship.to_s }, "(class Ship)"],
    [-> { Hull.to_s }, "(class Hull (superclass ShipDocs) (included_modules [Comparable]) ) "],
    [-> { "#{Integer} #{Hull}" }, "Integer Hull"], [-> { Hull.serialize }, "Hull"],
    [-> { ObjectMetadata.meta(Object.new) }, nil],
    [-> { table = (0..100).map { |i| i / 100.0 }; 300.times.all? { table.include?(fast_rand) } }, true],
    [-> { v = nil.fast_rand; v >= 0 && v < 1 }, true],
    [-> { Hull.alias_method_once(new_method_name: :old_docs, target_method_name: :docs); Hull.new.old_docs[0, 15] },
     "* DOCS ERROR: H"],
    [-> { Ship.new.__help_contract_implementation__([:fuel_bar, :wings]) },
     { contract_methods: [:fuel_bar, :wings], implemented_methods: [:fuel_bar], not_implemented_methods: [:wings],
       all_methods_implemented: false, exception: nil }],
  ]
  cases.each_with_index do |(call, expected), i|
    actual = begin
               call.call
             rescue Exception => e
               "#{e.class}: #{e.message}"
             end
    assert_equal expected, actual, "case #{i}"
  end
  assert_true raised_message { Hull.new.docs_nothing }.start_with?("NoMethodError: * ERROR - :docs_nothing method missing on ~Hull~.")
end

assert "the runtime's NoMethodErrors name the missing method, as the interpreter's own do" do
  rt = fake_runtime
  wall = rt.args.state.new_entity_strict(:wall, { w: 1 })
  [[:bar, -> { 5.bar }], [:fuel_levle, -> { Ship.new.fuel_levle(1) }], [:nowhere_at_all, -> { nowhere_at_all }],
   [:*, -> { Ship.new * [1] }], [:docs_nothing, -> { Hull.new.docs_nothing }], [:height, -> { wall.height }],
   [:no_such_key, -> { rt.args.inputs.keyboard.no_such_key }], [:+, -> { { a: 1 } + 1 }],
   [:tick_cuont, -> { rt.args.tick_cuont }]].each do |name, call|
    e = assert_raise(NoMethodError) { call.call }
    assert_equal name, e.name, name.to_s
  end
end

assert 'an object report names the hierarchy, the arguments, the inspect text and similar methods' do
  fake_runtime
  text = raised_message { Ship.new.fuel_levle(1, :a) }
  assert_true text.start_with?("NoMethodError: * ERROR - :fuel_levle method missing on ~Ship~.\n" \
                               "The method named\n  :fuel_levle\nwith args\n  [1, :a]\ndoesn't exist on\n  [Ship, #<Class:#<Ship:0x"), text
  assert_include text, "#+begin_src ~Ship#inspect~\n#<Ship:0x"
  assert_include text, " @fuel_level=3>\n#+end_src ~Ship#inspect~ for :fuel_levle method missing on ~Ship~\n\n"
  assert_true text.end_with?("** Did you mean?\nHere's a list of methods that kind of look like :fuel_levle.\n" \
                             "*** :fuel_level, *** :fuel_level=, *** :fuel_bar, *** :fuel_max, *** :fuel_max="), text
  assert_false text.include?("(class "), "class names are plain"
end

assert 'suggestions keep the longest prefix of at least four characters' do
  rt = fake_runtime
  ship = Ship.new
  assert_equal [:fuel_bar], rt.grep_did_you_mean_recommendations(ship, :fuel_barr)
  assert_equal [], rt.grep_did_you_mean_recommendations(ship, :fue)
  assert_equal [], rt.grep_did_you_mean_recommendations(ship, :fueel_bar)
  assert_equal "", rt.grep_did_you_mean(ship, :zzz_q)
  assert_equal "Here's a list of methods that kind of look like :fuel_barr.\n:fuel_bar, :fuel_level, :fuel_level=, :fuel_max, :fuel_max=",
               rt.grep_did_you_mean(ship, :fuel_barr)
end

assert 'the top level names the method, says what to search and hints at args' do
  rt = fake_runtime
  assert_equal "NoMethodError: * ERROR:\nUndefined method foo for main.\n\n", raised_message { foo }
  assert_equal "$vyr.grep_source [\"foo\", ''], [\".foo\", '']", rt.console.prompt.current_input_str
  assert_equal "NoMethodError: * ERROR:\nUndefined method args for main. Did you forget to pass in args as a parameter?\n\n",
               raised_message { args }
  Kernel.global_tick_count += 1
  seen = nil
  repl { seen = args }
  assert_equal rt.args, seen
  assert_equal "$vyr.console.close", rt.console.prompt.current_input_str
  # The suggested search finds a name called bare, and points at no file that isn't there.
  $fake_files["app/main.rb"] = "def tick args\n  s_speed\n  args.state.x = 1\nend\n"
  Kernel.global_tick_count += 1
  raised_message { s_speed }
  found = eval(rt.console.prompt.current_input_str)
  assert_include found, "app/main.rb, line 2: s_speed\n"
  assert_false found.include?("repl.rb"), found
end

def title_tick(args)
end

assert 'a misspelt top-level method is told the top-level methods named like it' do
  fake_runtime
  assert_equal "NoMethodError: * ERROR:\nUndefined method title_tik for main.\n\n** Did you mean?\n" \
               "Here's a list of methods that kind of look like :title_tik.\n*** :title_tick",
               raised_message { title_tik 1 }
end

assert 'a splat missing its comma is pointed out' do
  fake_runtime
  text = raised_message { Ship.new * [1, 2] }
  assert_true text.start_with?("NoMethodError: * ERROR:\nYou attempted to do multiplication on Ship. This construct\n"), text
  assert_include text, "splat operator next to the following instance:\n#<Ship:0x"
  assert_true text.end_with?(" Ship.\n\n"), text
end

assert 'nil is reported as nil of NilClass, also once a disarmed nil hands its call to NIL' do
  fake_runtime
  state = Vyr::OpenEntity.new
  state.missing
  state.missing = nil
  text = raised_message { nil.zap }
  assert_equal "NoMethodError: * ERROR - :zap method missing on ~NilClass~.\nThe method named\n  :zap\ndoesn't exist on\n  [NilClass].\n" \
               "#+begin_src ~NilClass#inspect~\nnil (NilClass)\n#+end_src ~NilClass#inspect~ for :zap method missing on ~NilClass~", text
end

# A receiver whose inspect runs over many lines, as the runtime's own objects' do.
class Tall
  def inspect
    (1..40).map { |i| "  line #{i}: #{'x' * 20}" }.join("\n")
  end
end

def report_of
  yield
  flunk("nothing was raised")
rescue AssertionFailed
  raise
rescue Exception => e
  [e.message, e.backtrace || []]
end

assert 'a report starts at the line that called, shows the receiver on one line and names the Ruby here' do
  rt = fake_runtime
  rt.args.state.score = 1
  here = __FILE__
  note = "** NOTE: This engine runs mruby 3.1, which lacks some methods other Rubies have: " \
         "see the manual's \"The Ruby Here\" (~Vyr::ReadMe.docs_the_ruby_here~)."
  # call, the line it is on, the receiver's line in the report ("" for none), whether the note is there
  cases = [
    [-> { Tall.new.heigth }, __LINE__, "line 1: #{'x' * 20} line 2:", false],
    [-> { (0...2560).step(160) }, __LINE__, "0...2560 (Range)", true],
    [-> { [3, 1].sort_by! { |v| v } }, __LINE__, "[3, 1] (Array)", true],
    [-> { "abc".scan("b") }, __LINE__, "doesn't exist on \"abc\".", true],
    [-> { 7.digits }, __LINE__, "doesn't exist on 7.", true],
    [-> { Ship.new.fuel_levle }, __LINE__, "@fuel_level=3>", false],
    [-> { nil.zap }, __LINE__, "nil (NilClass)", false],
    [-> { binding }, __LINE__, nil, true],
    [-> { title_tik }, __LINE__, nil, false],
    [-> { rt.args.score }, __LINE__, "doesn't exist on {:state=>", false],
  ]
  cases.each_with_index do |(call, line, receiver, noted), i|
    text, frames = report_of { call.call }
    assert_equal "#{here}:#{line}", frames.first.to_s.split(":in ").first, "case #{i}: #{frames.first(3)}"
    assert_false frames.any? { |f| f.include?("method_missing") }, "case #{i}: #{frames}"
    assert_equal noted, text.include?(note), "case #{i}: #{text}"
    next unless receiver
    shown = text.split("\n").select { |l| l.include?(receiver) }
    assert_equal 1, shown.length, "case #{i}: #{text}"
    # "doesn't exist on " before it, or " (Class)" after it
    assert_true shown[0].length <= Vyr::Help::RECEIVER_LINE_LIMIT + 20, "case #{i}: #{shown[0].length}"
  end
  tall = report_of { Tall.new.heigth }[0]
  assert_include tall, "#+begin_src ~Tall#inspect~\nline 1: "
  assert_include tall, "... (Tall)\n#+end_src ~Tall#inspect~"
  assert_include report_of { (0...2560).step(160) }[0], "* ERROR - :step method missing on ~Range~."
end

assert 'reports never recurse: without a runtime, and when inspect itself is missing' do
  saved = $vyr
  $vyr = nil
  assert_equal "NoMethodError: * ERROR:\nUndefined method nope for main.\n\n", raised_message { nope }
  text = raised_message { Ship.new.fuel_levle }
  assert_true text.start_with?("NoMethodError: * ERROR - :fuel_levle method missing on ~Ship~.\n"), text
  assert_false text.include?("Did you mean"), text
  text = raised_message { Silent.new.quiet }
  assert_true text.start_with?("NoMethodError: * ERROR:\n** method_missing: quiet\n** instance:       #<Silent:0x"), text
  assert_include text, "** exception:      * ERROR - :inspect method missing on ~Silent~.\n** backtrace:\n"
  $vyr = saved
end

assert 'metadata attaches to objects by identity and meta! names what is missing' do
  fake_runtime
  a = Ship.new
  assert_equal a, ObjectMetadata.with_meta(a, :red)
  assert_equal :red, ObjectMetadata.meta!(a)
  a.metadata = :blue
  assert_equal :blue, a.metadata
  assert_include log_texts.join, "The object (details above) already has metadata associated with it and will be over written."
  text = raised_message { ObjectMetadata.meta!(5) }
  assert_true text.start_with?("RuntimeError: * ERROR:\nNo metadata found for 5 of type Integer. Did the reference change?\n** BACKTRACE:\n"), text
end

assert 'let without a block, vyr_args and docs without documentation explain themselves' do
  fake_runtime
  assert_true raised_message { 3.let }.start_with?("RuntimeError: * ERROR: Object#let needs a block. Here's an example of how to use let:\n#+begin_src\n")
  assert_true raised_message { Class.new.vyr_args }.start_with?(
    "RuntimeError: * ERROR: vyr_args has been deprecated for the better named class macro: attr_vyr.\n** BACKTRACE:\n")
  assert_true Ship.new.docs.start_with?("* DOCS ERROR: Ship does not have any documentation.\nTo add documentation:\n" \
                                        "1. Create a file called CLASSNAME_docs.rb and define a module named ~ShipDocs~.\n")
  assert_true Vyr::Help.serialization_too_large.start_with?("* WARNING:\nThe serialization result of vyr.serialize_state was larger than 20,000 characters.")
end

assert 'inspect and to_s notices appear once, from the class alone, and inspect keeps the instance variables' do
  fake_runtime
  Vyr::Log.reset
  $fake_log.clear
  ship = Ship.new
  2.times { assert_true ship.inspect.end_with?(" @fuel_level=3>") }
  2.times { assert_true ship.to_s.start_with?("#<Ship:0x") }
  texts = log_texts.join("\n")
  assert_equal 1, texts.split("does not support serialization").length - 1
  assert_include texts, "def serialize\n    { fuel_level: fuel_level, fuel_max: fuel_max }\n"
  assert_equal 1, texts.split("The .to_s function for type [Ship] probably").length - 1
  assert_include Ship.new.help, "[:fuel_bar, :fuel_level, :fuel_level=, :fuel_max, :fuel_max=]"
  assert_equal "\nType $vyr.help into the console.\n", Object.new.help
end

assert 'Kernel.const_defined? hints at Module.const_defined? once' do
  fake_runtime
  Vyr::Log.reset
  $fake_log.clear
  assert_false Kernel.const_defined?(:Ship)
  assert_false Kernel.const_defined?(:Ship)
  assert_equal 1, log_texts.count { |t| t.include?("* INFO: Did you mean to call ~Module::const_defined?~") }
end
