# The documentation machinery: markup to HTML (escaping, headings and their contents entries,
# lists, code, quotes, inline code and links), the logical-line pass, search, topic and class
# order, and the whole and per-class exports into the write area.
eval(File.read(File.join(File.dirname(__FILE__), "../runtime_fakes.rb")))

def docs_html(text)
  Kernel.__docs_to_html__(text)[:html]
end

# name, markup, fragments the page must hold, fragments it must not hold
HTML_CASES = [
  ["level 1 heading", "* DOCS: ~Kernel~",
   ["<h1 id='--docs---kernel-'>DOCS: <code>Kernel</code></h1>",
    "<li><a class='header-1' href='#--docs---kernel-'>DOCS: <code>Kernel</code></a></li>\n"],
   ["* DOCS"]],
  ["level 2 heading", "** Second Level",
   ["<h2 id='---second-level'>Second Level</h2>",
    "<ul><li><a class='header-2' href='#---second-level'>Second Level</a></li></ul>"], []],
  ["level 3 heading", "*** Third, Really?",
   ["<h3 id='----third--really-'>Third, Really?</h3>",
    "<ul><ul><li><a class='header-3' href='#----third--really-'>"], []],
  ["level 4 heading", "**** Four", ["<h4>Four</h4>"], ["id='-----four'", "header-4"]],
  ["level 5 heading", "***** Five", ["<h5>Five</h5>"], ["<h5 id", "header-5"]],
  ["unordered list ended by a paragraph", "- one\n- two\n\nafter",
   ["<ul>\n<li>one</li>\n<li>two</li>\n</ul>\n<p>\nafter\n</p>"], []],
  ["ordered list", "1. first\n2. second\n10. tenth\n\n** After",
   ["<ol>\n<li>first</li>\n<li>second</li>\n<li>tenth</li>\n</ol>\n<h2"], ["<ul>\n<li>first"]],
  ["list item continued on the next line", "- one\ntwo", ["<li>one two</li>"], []],
  ["list open at the end", "- last", ["<ul>\n<li>last</li>\n</ul>\n</div>"], []],
  ["code block", "#+begin_src\n  x = a < b && c\n  s = <<~T\n#+end_src",
   ["<pre><code class='language-ruby'>x = a &lt; b &amp;&amp; c\ns = &lt;&lt;~T\n</code></pre>"],
   ["a < b", "<<~"]],
  ["code block open at the end", "#+begin_src\n  x", ["x\n</code></pre>\n</div>"], []],
  ["quote", "#+begin_quote\nwise words\n#+end_quote",
   ["<blockquote>\n<p>\nwise words\n</p>\n</blockquote>"], []],
  ["even tildes", "call ~foo~ and ~bar~",
   ["<p>\ncall <code>foo</code> and <code>bar</code>\n</p>"], []],
  ["odd tildes", "a ~b c", ["<p>\na ~b c\n</p>"], ["<code>"]],
  ["link", "see [[https://example.com/x?a=1&b=2]] now",
   ["see <a href='https://example.com/x?a=1&amp;b=2'>https://example.com/x?a=1&amp;b=2</a> now"],
   ["[["]],
  ["image", "[[docs_search.gif]]", ["<img src='docs_search.gif'></img>"], ["<a href"]],
  ["script in a paragraph", "<script>alert('x')</script>",
   ["&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt;"], ["<script>"]],
  ["markup in a heading and its id", "** it's <b>bold</b>",
   ["id='---it&#39;s-&lt;b&gt;bold&lt;/b&gt;'", ">it&#39;s &lt;b&gt;bold&lt;/b&gt;</h2>"], ["<b>"]],
  ["quote in a link address", "[[x.html' onmouseover='y]]",
   ["href='x.html&#39; onmouseover=&#39;y'"], ["href='x.html' "]],
  ["script address", "[[javascript:alert(1)]]", ["[javascript:alert(1)]"], ["href='javascript"]],
  ["list line inside a code block", "#+begin_src\n- item\n  code\n#+end_src",
   ["<li>item</li>", "code\n</code></pre>"], []]
].freeze

assert "each markup case converts to the expected HTML" do
  faults = []
  HTML_CASES.each do |name, text, wanted, unwanted|
    html = docs_html(text)
    content = html[html.index("<div id='content'>")..-1]
    wanted.each { |w| faults << "#{name}: missing #{w.inspect} in\n#{content}" unless html.include?(w) }
    unwanted.each { |u| faults << "#{name}: unexpected #{u.inspect} in\n#{content}" if html.include?(u) }
  end
  flunk(faults.join("\n")) unless faults.empty?
end

assert "the page frames the converted text and keeps the original and the log" do
  result = Kernel.__docs_to_html__("* One\nbody")
  assert_equal "* One\nbody", result[:original]
  html = result[:html]
  assert_true html.start_with?("<!DOCTYPE html>\n<html lang='en'>")
  assert_true html.include?("<meta charset='UTF-8'>")
  assert_true html.include?("docs.css?ver=")
  assert_true html.include?("<div id='table-of-contents'>\n<h1>Table Of Contents</h1>\n<ul>\n<li>")
  assert_true html.include?("<div id='content'>\n<h1 id='--one'>One</h1>")
  assert_true result[:parse_log].any? { |l| l.start_with?("*** True Line Result") }
end

assert "paragraph lines join, and the paragraph before a code block stays current" do
  log = []
  assert_equal ["one two", "* Head", "tail"],
               Kernel.__docs_logical_lines__("one\ntwo\n* Head\ntail", log)
  # As the rules are written, a list line right after "#+begin_src" emits the paragraph again.
  assert_equal ["intro", "#+begin_src", "intro", "- item", "  code", "#+end_src"],
               Kernel.__docs_logical_lines__("intro\n#+begin_src\n- item\n  code\n#+end_src", log)
end

assert "a line that fails to format is kept, escaped, and the failure logged" do
  log = []
  bad = Object.new
  def bad.start_with?(*)
    raise "boom"
  end

  def bad.rstrip
    "<x>"
  end
  assert_equal "&lt;x&gt;", Kernel.__docs_line_to_html__(bad, log)
  assert_true log.last.start_with?("* ERROR: Failed to parse line: ~"), log.last
  assert_true log.last.end_with?("~, boom")
end

$vyr = fake_runtime

assert "documented classes sort by the class order and every one has a place in it" do
  DocsOrganizer.sort_docs_classes!
  assert_equal ["Vyr::ReadMe", "Vyr::Runtime", "Array", "Hash", "String", "Symbol", "Vyr::Args", "Vyr::Cvar", "Vyr::Outputs", "Vyr::Grid", "Vyr::TickShorthands", "Vyr::PixelArray", "Vyr::Mouse", "Vyr::MousePoint",
                "Vyr::OpenEntity", "Vyr::StrictEntity", "Numeric", "Kernel", "Geometry", "Vyr::Inputs", "Vyr::Keyboard", "Vyr::KeyboardKeys",
                "Vyr::Controller", "Vyr::Controller::Keys", "Vyr::FingerTouch", "Vyr::Recording", "Vyr::Replay", "Vyr::Easing", "Vyr::Layout", "Vyr::Fn",
                "Vyr::Assert", "Vyr::Tests", "Vyr::Wizards", "Vyr::Console", "MatrixFunctions"], $docs_classes.map(&:name)
  $fake_log.clear
  DocsOrganizer.check_class_sort_order
  assert_true log_texts.any? { |t| t.include?("* INFO: Success. All documented classes have a sort order") },
              log_texts.inspect
end

assert "an unlisted class is reported and sorts last" do
  saved = $docs_classes.dup
  klass = Class.new
  Object.const_set(:UnlistedDocsThing, klass)
  klass.extend(Docs)
  $docs_classes.unshift($docs_classes.pop)
  DocsOrganizer.sort_docs_classes!
  assert_equal klass, $docs_classes.last
  $fake_log.clear
  DocsOrganizer.check_class_sort_order
  assert_true log_texts.any? { |t| t.include?("* WARNING: UnlistedDocsThing is not included in DocsOrganizer::class_sort_order. Please place this\nmodule in its correct topological order.") },
              log_texts.inspect
  assert_false log_texts.any? { |t| t.include?("Success") }
  $docs_classes = saved
end

# The reference topics of a method each (runtime_reference_docs.rb and the like) are not in a
# module's order: they follow its listed topics, by name.
assert "topics follow each module's order with docs_class first and reserved names left out" do
  listed = [:docs_class, :docs_api_summary_vyr, :docs_api_summary_state, :docs_api_summary_inputs,
            :docs_api_summary_outputs, :docs_api_summary_geometry, :docs_api_summary_easing,
            :docs_api_summary_grid, :docs_platform?, :docs_calcstringbox, :docs_stat_file,
            :docs_list_files, :docs_write_file, :docs_append_file, :docs_delete_file, :docs_benchmark]
  runtime = DocsOrganizer.find_methods_with_docs(Vyr::Runtime)
  assert_equal listed, runtime.first(listed.length)
  rest = runtime.drop(listed.length)
  assert_equal rest.sort_by(&:to_s), rest, "the others by name"
  assert_true rest.include?(:docs_save_state)
  assert_equal 21, DocsOrganizer.find_methods_with_docs(Vyr::ReadMe).length
  args = DocsOrganizer.find_methods_with_docs(Vyr::Args)
  assert_equal [:docs_audio, :docs_easing], args.first(2)
  assert_equal args.drop(2).sort_by(&:to_s), args.drop(2)
  kernel = DocsOrganizer.find_methods_with_docs(Kernel)
  assert_equal [:docs_class, :docs_tick_count, :docs_global_tick_count], kernel.first(3)
  assert_equal kernel.drop(3).sort_by(&:to_s), kernel.drop(3)
  assert_true kernel.include?(:docs_log_variants)
  # Listed ones first, then the unlisted by name.
  outputs = DocsOrganizer.find_methods_with_docs(Vyr::Outputs)
  assert_equal [:docs_class, :docs_solids, :docs_borders, :docs_sprites], outputs.first(4)
  assert_equal outputs.drop(4).sort_by(&:to_s), outputs.drop(4)
  assert_true outputs.include?(:docs_screenshots)
end

assert "every shipped topic begins with its DOCS heading" do
  $docs_classes.each do |klass|
    DocsOrganizer.find_methods_with_docs(klass).each do |m|
      text = klass.send(m).to_s
      assert_true text.start_with?("* DOCS: ~"), "#{klass.name}.#{m} begins #{text[0, 30].inspect}"
    end
  end
end

assert "docs lists a class's topics; Kernel's is framed by the introduction" do
  text = Vyr::Args.docs
  topics = DocsOrganizer.find_methods_with_docs(Vyr::Args)
  assert_equal "\n* DOCS: Vyr::Args\n#{topics.map { |m| "** Vyr::Args.#{m}" }.join("\n")}\n** Vyr::Args.docs_classes", text
  assert_true text.start_with?("\n* DOCS: Vyr::Args\n** Vyr::Args.docs_audio\n** Vyr::Args.docs_easing\n")
  kernel = Kernel.docs
  assert_true kernel.include?("** Kernel.docs_tick_count\n** Kernel.docs_global_tick_count\n** Kernel.docs_add_caller_to_puts!\n")
  assert_true kernel.include?("** Kernel.docs_xrepl\n** Kernel.docs_classes\n")
  assert_true kernel.include?("docs_search")
  assert_true kernel.include?("export_docs!")
  classes = Kernel.docs_classes
  assert_true classes.start_with?("\n* DOCS:\nHere are the classes that have documentation. You can call the .docs method\non any of these classes:\n** Vyr::ReadMe.docs\n")
  assert_true classes.end_with?("** Vyr::Assert.docs\n** Vyr::Tests.docs\n** Vyr::Wizards.docs\n** Vyr::Console.docs\n** MatrixFunctions.docs\n\n")
  assert_equal topics.map { |m| Vyr::Args.send(m) }.join("\n") + "\n", Vyr::Args.docs_all
end

assert "a search without words or block answers the help text and writes nothing" do
  $fake_root.clear
  [nil, "", "   "].each do |words|
    text = Kernel.docs_search(words)
    assert_true text.start_with?("\n* DOCS: How To Search The Docs\n"), text
  end
  assert_nil $fake_root["docs/search_results.txt"]
end

# Words of three letters or fewer are searched like longer ones, where a word starts: "map"
# finds map_with_index and "map:" but not :minimap, and a short word nothing holds finds
# nothing, where every topic was once selected.
assert "short words select the topics that hold them where a word starts" do
  total = $docs_classes.map { |k| DocsOrganizer.find_methods_with_docs(k).length }.inject(0) { |a, b| a + b }
  maps = Kernel.__docs_search_results__("map")
  assert_true maps.length > 5 && maps.length < total / 10, "#{maps.length} of #{total} topics"
  assert_true maps.any? { |e| e.include?("[[Array.docs_map_with_index]]") }
  render_target = Vyr::Args.docs_render_target
  assert_true render_target.include?(":minimap"), "the fixture: a topic that holds map only inside a word"
  assert_false maps.any? { |e| e.include?("[[Vyr::Args.docs_render_target]]") }
  [["zzq", []], ["a the of", nil]].each do |words, expected|
    hits = Kernel.__docs_search_results__(words)
    assert_equal expected, hits if expected
    assert_true hits.length < total, "#{words}: #{hits.length} of #{total}"
  end
  $fake_root.clear
  assert_equal "\n* DOCS: No results found.", Kernel.docs_search("zzq")
  # Each word costs a look through every text: the words after eight are left out.
  eight = "sprite render target camera mouse keyboard sound music"
  assert_equal Kernel.__docs_search_results__(eight), Kernel.__docs_search_results__("#{eight} zzq #{'label ' * 40}")
end

assert "a search that matches nothing answers and writes the no-results text" do
  $fake_root.clear
  assert_equal "\n* DOCS: No results found.", Kernel.docs_search("zzqqxxyy")
  assert_equal "* DOCS: No results found.", $fake_root["docs/search_results.txt"]
end

assert "search words select entries of the receiver: names first, then texts, each with a line and its topic" do
  $fake_root.clear
  text = Array.docs_search("REJECT")
  reject_nil = "* DOCS: ~Array#reject_nil~ [[Array.docs_reject_nil]]\nAnswers the elements that are not nil; false stays.\n" \
               "Open it: ~Array.docs_reject_nil~"
  assert_true text.include?("\n#{reject_nil}\n"), text
  assert_true text.end_with?("\n* INFO: Search results have been written to docs/search_results.txt."), text
  assert_equal text[1..-1].split("\n* INFO:")[0], $fake_root["docs/search_results.txt"]
  # A name matching any word comes first, the names holding more of the words before the
  # others; otherwise every word must be in the topic's text. The entries of one kind keep
  # the manual's order where they answer alike.
  links = Array.__docs_search_results__("reject").map { |e| e.split("[[")[1].split("]]")[0] }
  assert_equal ["Array.docs_reject_false", "Array.docs_reject_nil", "Array.docs_reject_falsey", "Array.docs_class"], links
  names = Array.__docs_search_results__("sprite reject").map { |e| e.split("[[")[1].split("]]")[0] }
  named = names.index { |l| !l.include?("sprite") && !l.include?("reject") }
  assert_true named.nil? || names[named..-1].none? { |l| l.include?("sprite") || l.include?("reject") }, names.inspect
  assert_true Kernel.__docs_search_results__("mouse").any? { |e| e.include?("[[Vyr::Mouse.docs_class]]") }
end

# The byte before a hit is what tells a word's start: a text holding characters of several bytes
# read the wrong one when a hit's character position was taken for a byte position.
assert "a short word counts where a word starts, whatever characters come before it" do
  [["map the map", "map", 10, 2], ["éé map", "map", 10, 1], ["ééé remap", "map", 10, 0], ["²map §map", "map", 10, 0],
   ["mapmap", "map", 10, 1], ["map, map; map", "map", 2, 2], ["", "map", 10, 0], ["éé sprite", "sprite", 10, 1],
   ["sprites sprite", "sprite", 1, 1]].each do |text, word, limit, count|
    assert_equal count, Kernel.__docs_word_count__(text, word, limit), [text, word, limit].inspect
  end
end

# What an author asks in the first week, in short words and long: the topic that answers it
# comes first, from the console's search and from $vyr.docs_search alike.
assert "each question finds the topic that answers it first" do
  rt = fake_runtime
  [["key", "Vyr::Keyboard.docs_key"], ["ogg", "Vyr::ReadMe.docs_sound_entries"], ["wav", "Vyr::ReadMe.docs_sound_entries"],
   ["fps", "Vyr::ReadMe.docs_ticks_and_frames"], ["tap", "Vyr::FingerTouch.docs_first_tick_down"],
   ["map", "Array.docs_map"], ["quit", "Vyr::Runtime.docs_request_quit"], ["timer", "Vyr::ReadMe.docs_ticks_and_frames"],
   ["resize", "Vyr::Args.docs_events"], ["how to quit", "Vyr::Runtime.docs_request_quit"],
   ["camera", "Vyr::ReadMe.docs_camera_and_scaling"], ["font", "Vyr::ReadMe.docs_fonts_and_text"],
   ["render target", "Vyr::Args.docs_render_target"], ["sprite sheet", "Vyr::ReadMe.docs_sprite_sheets_and_animation"],
   ["collision", "Geometry.docs_collision_searches"], ["normalize", "MatrixFunctions.docs_normalize"],
   ["mruby", "Vyr::ReadMe.docs_the_ruby_here"], ["write file", "Vyr::Runtime.docs_write_file"],
   ["Regexp", "Vyr::ReadMe.docs_the_ruby_here"], ["JSON", "Vyr::Runtime.docs_parse_json"],
   ["to_json", "Vyr::Runtime.docs_parse_json"], ["typo", "Vyr::ReadMe.docs_game_state"],
   ["disable_nil_coersion", "Vyr::Runtime.docs_disable_nil_coersion!"], ["restart", "Vyr::ReadMe.docs_game_state"],
   ["layer", "Vyr::ReadMe.docs_sprites"], ["letterbox", "Vyr::ReadMe.docs_camera_and_scaling"],
   ["high score", "Vyr::ReadMe.docs_accessing_files"], ["typing", "Vyr::ReadMe.docs_fonts_and_text"]].each do |words, first|
    hits = Kernel.__docs_search_results__(words)
    assert_true !hits.empty? && hits[0].include?("[[#{first}]]"), "#{words}: #{hits.first(3).map { |e| e.split("\n")[0] }}"
    assert_true rt.docs_search(words).start_with?("\n#{hits[0]}"), "$vyr.docs_search #{words}"
  end
end

# Whether a lower-case text holds word where a word starts: not right after a letter or digit.
def holds_word?(text, word)
  i = text.index(word)
  while i
    before = i == 0 ? " " : text[i - 1]
    return true unless ("a".."z").include?(before) || ("0".."9").include?(before)
    i = text.index(word, i + 1)
  end
  false
end

# A word inside a longer one ("order" in border, "layer" in player) is still found, but every
# topic that holds the word itself, in its name or where a word of its text starts, comes first:
# "order" once listed twelve border topics before the drawing order, and "layer" every player.
assert "a whole word ranks above a hit inside a longer word" do
  [["order", "Vyr::ReadMe.docs_sprites", true], ["layer", "Vyr::ReadMe.docs_sprites", true],
   ["resize", "Vyr::ReadMe.docs_camera_and_scaling", false]].each do |word, chapter, inside|
    links = Kernel.__docs_search_results__(word).map { |e| e.split("[[")[1].split("]]")[0] }
    whole = links.map do |link|
      klass, topic = link.split(".", 2)
      holds_word?("#{topic.tr('_', ' ')} #{klass.split('::').inject(Object) { |m, c| m.const_get(c) }.send(topic)}".downcase, word)
    end
    assert_equal inside, whole.include?(false), "#{word}: hits inside a longer word, the fixture"
    assert_true !inside || whole.rindex(true) < whole.index(false), "#{word}: #{links.zip(whole).inspect}"
    assert_true links.index(chapter) && links.index(chapter) < 2, "#{word}: #{chapter} at #{links.index(chapter).inspect}"
  end
end

# A chapter's sections say what it answers: "font size" ranked the guide whose section is
# "Font Size" ninth, under every reference topic named font_size_..., and "save" did not list
# the chapter whose section saves a high score. The fixture: a reference topic named with both
# words, and a guide that holds them in a section heading only.
module HeadingFixture
  extend Docs

  def self.docs_font_size_xs
    "* DOCS: ~HeadingFixture#font_size_xs~\nThe extra small size of a font.\n"
  end

  def self.docs_guide
    "* DOCS: ~Guide~\nLabels in a font of the game's.\n** Font Size\nThe height of a label's text.\n"
  end
end
$docs_classes.reject! { |k| k.equal?(HeadingFixture) }

assert "a chapter's title and section headings weigh as its name: a heading of all the words as a name of them" do
  links = HeadingFixture.__docs_search_results__("font size").map { |e| e.split("[[")[1].split("]]")[0] }
  assert_equal ["HeadingFixture.docs_guide", "HeadingFixture.docs_font_size_xs"], links
  [["save", "Vyr::ReadMe.docs_accessing_files"], ["font size", "Vyr::ReadMe.docs_fonts_and_text"],
   ["save high score", "Vyr::ReadMe.docs_accessing_files"], ["aligning", "Vyr::ReadMe.docs_fonts_and_text"]].each do |words, chapter|
    links = Kernel.__docs_search_results__(words).map { |e| e.split("[[")[1].split("]]")[0] }
    assert_true links.index(chapter) && links.index(chapter) < 3, "#{words}: #{chapter} at #{links.index(chapter).inspect} of #{links.first(10)}"
  end
end

assert "a search block of one or two parameters selects by the topic's text" do
  two = Kernel.__docs_search_results__ { |text, info| info[:m] == :docs_map }
  assert_equal 2, two.length
  assert_true two[0].start_with?("* DOCS: ~Array#map~ [[Array.docs_map]]\nAnswers a new Array"), two.inspect
  assert_true two[1].start_with?("* DOCS: ~Numeric#map~ [[Numeric.docs_map]]\n"), two.inspect
  one = Kernel.__docs_search_results__ { |text| text.include?("~Vyr::MousePoint~") }
  assert_true one.any? { |e| e.start_with?("* DOCS: ~Vyr::Mouse~ [[Vyr::Mouse.docs_class]]\n") }, one.inspect
end

# What an author types in the first week finds the topic that answers it, ranked first when
# its name says so; $vyr.docs_search (the README's way in) searches the whole manual too.
assert "docs_search finds the manual's topics by their words, from Kernel and from $vyr" do
  rt = fake_runtime
  [["vector", "[[MatrixFunctions.docs_class]]"], ["camera", "[[Vyr::ReadMe.docs_camera_and_scaling]]"],
   ["font", "[[Vyr::ReadMe.docs_fonts_and_text]]"], ["sprite sheet", "[[Vyr::ReadMe.docs_sprite_sheets_and_animation]]"],
   ["animation", "[[Vyr::ReadMe.docs_sprite_sheets_and_animation]]"], ["render target", "[[Vyr::Args.docs_render_target]]"],
   ["write file", "[[Vyr::Runtime.docs_write_file]]"], ["playtime", "[[Vyr::ReadMe.docs_sound_entries]]"],
   ["mruby", "[[Vyr::ReadMe.docs_the_ruby_here]]"], ["normalize", "[[MatrixFunctions.docs_normalize]]"]].each do |words, link|
    hits = Kernel.__docs_search_results__(words)
    assert_true hits.any? { |e| e.include?(link) }, "#{words}: #{hits.length} hits"
    assert_true rt.docs_search(words).include?(link), "$vyr.docs_search #{words}"
  end
  camera = Kernel.__docs_search_results__("camera")
  assert_true camera[0].include?("[[Vyr::ReadMe.docs_camera_and_scaling]]"), "a name match ranks first"
end

assert "the whole export writes text, page and log with the game's own source escaped" do
  $fake_root.clear
  $fake_files["docs/source.txt"] = "* From The Game\n<script>alert(1)</script>"
  $fake_log.clear
  assert_nil Kernel.export_docs!
  text = $fake_root["docs/docs.txt"]
  html = $fake_root["docs/docs.html"]
  assert_true text.start_with?("* DOCS: ~Usage~"), text[0, 40]
  assert_true text.end_with?("\n\n* From The Game\n<script>alert(1)</script>")
  assert_true html.include?("<h1 id='--docs---usage-'>")
  assert_true html.include?("&lt;script&gt;alert(1)&lt;/script&gt;")
  assert_false html.include?("<script>")
  assert_false $fake_root["docs/parse_log.txt"].include?("* ERROR")
  assert_include log_texts, "* INFO: Retrieving docs for Vyr::ReadMe."
  assert_include log_texts, "* INFO: All docs have been exported to docs/docs.html."
  assert_equal({ page: html, unwritten: [] }, Docs.manual, "this run's manual")
  $fake_files.delete("docs/source.txt")
end

# The page is still this run's manual (the server shows it from memory), and the log says
# which file was not written and why instead of reporting it exported.
assert "an export that can't write its page says why and keeps the page" do
  $fake_root.clear
  $fake_log.clear
  file = $vyr.ffi_file
  file.define_singleton_method(:write_root) { |path, data| path == "docs/docs.html" ? false : ($fake_root[path] = data; true) }
  file.define_singleton_method(:last_write_error) { [:refused, "docs leads out of the game directory"] }
  begin
    assert_nil Kernel.export_docs!
  ensure
    file.singleton_class.send(:remove_method, :write_root)
    file.singleton_class.send(:remove_method, :last_write_error)
  end
  assert_nil $fake_root["docs/docs.html"]
  assert_true Docs.manual[:page].include?("<h1>Table Of Contents</h1>")
  assert_equal ["docs/docs.html (docs leads out of the game directory)"], Docs.manual[:unwritten]
  assert_include log_texts, "* INFO: All docs have been exported to docs/docs.txt."
  assert_false log_texts.include?("* INFO: All docs have been exported to docs/docs.html.")
  assert_include log_texts, "* ERROR: The docs could not be written to docs/docs.html (docs leads out of the game directory)."
end

assert "the per-class export writes the class's topics to its own file" do
  $fake_root.clear
  Array.export_docs!
  assert_true $fake_root["docs/Array.txt"].start_with?("* DOCS: ~Array~")
  assert_true $fake_root["docs/Array.txt"].include?("* DOCS: ~Array#map~")
  Vyr::Mouse.export_docs!(methods: [:docs_class])
  assert_true $fake_root["docs/Vyr_Mouse.txt"].start_with?("* DOCS: ~Vyr::Mouse~")
end

assert "a conversion that fails writes its log and raises the error report" do
  $fake_root.clear
  bad = Object.new
  def bad.to_s
    raise "unreadable"
  end
  e = assert_raise(RuntimeError) { Kernel.__docs_to_html__(bad) }
  assert_equal "* ERROR in Docs::__docs_to_html__. unreadable", e.message
  assert_equal "", $fake_root["docs/parse_log.txt"]
end

__test_report

# The runtime runs a full collection every step, which marks every live object: a reference
# topic keeps its text and nothing more (no closure, row or strings of its own per topic).
assert "a hundred reference topics keep a hundred texts alive and no closures" do
  live = lambda do
    GC.start
    c = ObjectSpace.count_objects
    [c[:T_ENV] || 0, c[:T_STRING] || 0]
  end
  klass = Module.new
  envs, strings = live.call
  ReferenceDocs.add(klass, "thing", (0...100).map { |i| ["m#{i}", "Does thing #{i}.", "thing.m#{i}(#{i})"] })
  more_envs, more_strings = live.call
  assert_equal "* DOCS: ~thing.m7~\nDoes thing 7.\n#+begin_src\n  thing.m7(7)\n#+end_src\n", klass.docs_m7
  assert_true more_envs - envs <= 2, "#{more_envs - envs} closures kept"
  assert_true more_strings - strings <= 110, "#{more_strings - strings} strings kept"
end
