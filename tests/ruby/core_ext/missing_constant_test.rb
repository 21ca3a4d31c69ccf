# The report of a missing constant: a class other Rubies have and this one lacks (a regular
# expression literal's Regexp, Set, Rational ...) points at the manual's "The Ruby Here", as a
# missing core method's report does; any other missing constant is reported as before.
eval(File.read(File.join(File.dirname(__FILE__), "../runtime_fakes.rb")))

NOTE = "** NOTE: This engine runs mruby 3.1, which lacks some classes other Rubies have: " \
       "see the manual's \"The Ruby Here\" (~Vyr::ReadMe.docs_the_ruby_here~)."

module Sprites
  def self.pattern
    /hero_\d+/
  end
end

def raised_by
  yield
  flunk("nothing was raised")
rescue AssertionFailed
  raise
rescue Exception => e
  e
end

assert "a missing class other Rubies have says so and points at The Ruby Here; others are reported as before" do
  here = __FILE__
  # what raises, the line it is on, the message's first line, whether the note is there
  cases = [
    [-> { /ab+c/ }, __LINE__, "uninitialized constant Regexp", true],
    [-> { Sprites.pattern }, 11, "uninitialized constant Regexp", true],
    [-> { Set.new([1, 2]) }, __LINE__, "uninitialized constant Set", true],
    [-> { Rational }, __LINE__, "uninitialized constant Rational", true],
    [-> { Complex }, __LINE__, "uninitialized constant Complex", true],
    [-> { MatchData }, __LINE__, "uninitialized constant MatchData", true],
    [-> { Object.const_get(:Set) }, __LINE__, "uninitialized constant Set", true],
    [-> { NoSuchLevel }, __LINE__, "uninitialized constant NoSuchLevel", false],
    [-> { Sprites::Sheet }, __LINE__, "uninitialized constant Sprites::Sheet", false],
  ]
  cases.each_with_index do |(code, line, first, noted), i|
    e = raised_by { code.call }
    assert_true e.is_a?(NameError), "case #{i}: #{e.class}"
    assert_equal first, e.message.split("\n")[0], "case #{i}"
    assert_equal noted, e.message.include?(NOTE), "case #{i}: #{e.message}"
    assert_equal "#{here}:#{line}", e.backtrace.first.to_s.split(":in ").first, "case #{i}: #{e.backtrace.first(3)}"
  end
end

assert "every class the note is given for is one the manual's The Ruby Here names" do
  chapter = Vyr::ReadMe.docs_the_ruby_here
  Vyr::OtherRubies::CONSTANTS.each { |name| assert_include chapter, "~#{name}~" }
end

# The report the game's author reads (the console, logs/exceptions/): while a file loads, a
# missing constant is taken for a require out of order, unless it is a class this Ruby lacks.
assert "the runtime's report keeps the note, and blames no require for a class this Ruby lacks" do
  rt = fake_runtime
  rt.__sdl_tick__(1000) # queues app/main.rb: a load is pending
  assert_false rt.reload_history_pending.empty?
  regexp = Object.new.__pretty_print_exception__(raised_by { /x/ })
  assert_include regexp, NOTE
  assert_false regexp.include?("RELOAD EXCEPTION"), regexp
  other = Object.new.__pretty_print_exception__(raised_by { NoSuchLevel })
  assert_include other, "* RELOAD EXCEPTION: ~require~ order might not be valid."
end

