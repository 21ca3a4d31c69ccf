# docs.rb - the runtime's manual machinery: a class extends Docs and a module of docs_ methods
# to become documented; each docs_ method answers one topic in the outline markup. From here
# topics are listed, searched, exported to docs/ and turned into one HTML page. Every text is
# HTML-escaped before markup is applied: topics carry code with < and &, and a game's
# docs/source.txt is outside input to a page served next to the evaluation route.
$docs_classes ||= []

module DocsOrganizer
  CLASS_SORT_ORDER = ["Vyr::ReadMe", "Vyr::Runtime", "Array", "Hash", "String", "Symbol", "Vyr::Args", "Vyr::Cvar", "Vyr::Outputs", "Vyr::Grid", "Vyr::TickShorthands", "Vyr::PixelArray",
                      "Vyr::Mouse", "Vyr::MousePoint", "Vyr::OpenEntity", "Vyr::StrictEntity", "Numeric", "Kernel", "Geometry", "Vyr::Inputs",
                      "Vyr::Keyboard", "Vyr::KeyboardKeys", "Vyr::Controller", "Vyr::Controller::Keys",
                      "Vyr::FingerTouch", "Vyr::Recording", "Vyr::Replay", "Vyr::Easing", "Vyr::Layout", "Vyr::Fn", "Vyr::Assert", "Vyr::Tests", "Vyr::Wizards", "Vyr::Console",
                      "MatrixFunctions"].freeze
  RESERVED_METHODS = [:docs_export_docs!, :docs_all, :docs_method_sort_order, :docs_classes,
                      :docs_search].freeze
  UNSORTED = 50000

  def self.reserved_methods
    RESERVED_METHODS
  end

  # Class names rather than classes: the order is read before every documented class is loaded.
  def self.class_sort_order
    CLASS_SORT_ORDER
  end

  def self.class_position(klass)
    CLASS_SORT_ORDER.index(klass.name.to_s) || UNSORTED
  end

  # Registration order breaks ties, so unlisted classes keep the order they arrived in.
  def self.sort_docs_classes!
    $docs_classes ||= []
    indexed = $docs_classes.each_with_index.map { |klass, i| [class_position(klass), i, klass] }
    $docs_classes = indexed.sort { |l, r| (l[0] <=> r[0]).nonzero? || (l[1] <=> r[1]) }.map { |e| e[2] }
  end

  def self.check_class_sort_order
    missing = ($docs_classes || []).reject { |klass| CLASS_SORT_ORDER.include?(klass.name.to_s) }
    missing.each do |klass|
      puts "* WARNING: #{klass.name} is not included in DocsOrganizer::class_sort_order. Please place this\nmodule in its correct topological order.\n"
    end
    puts "* INFO: Success. All documented classes have a sort order associated with them.\n" if missing.empty?
    nil
  end

  def self.method_position(m, order)
    return -1 if m == :docs_class
    order.index(m) || UNSORTED
  end

  def self.sort_method_delegate(l, r, order)
    (method_position(l, order) <=> method_position(r, order)).nonzero? || (l.to_s <=> r.to_s)
  end

  def self.find_methods_with_docs(klass)
    order = klass.respond_to?(:docs_method_sort_order) ? (klass.docs_method_sort_order || []) : []
    # Singleton methods only: a docs_ method defined on Object must not become every class's topic.
    found = klass.singleton_methods.map(&:to_sym).uniq.select do |m|
      m.to_s.start_with?("docs_") && !RESERVED_METHODS.include?(m)
    end
    found.sort { |l, r| sort_method_delegate(l, r, order) }
  end
end

module Docs
  HEADING_MARKERS = ["***** ", "**** ", "*** ", "** ", "* "].freeze
  ID_CHARACTERS = ["*", "~", "[", "]", ":", " ", ".", ",", "?"].freeze

  # By identity: a documented class may define == of its own (Vyr::Fn's compares numbers).
  def self.extended(klass)
    $docs_classes ||= []
    $docs_classes << klass unless $docs_classes.any? { |k| k.equal?(klass) }
  end

  HTML_ESCAPES = [["&", "&amp;"], ["<", "&lt;"], [">", "&gt;"], ["\"", "&quot;"], ["'", "&#39;"]].freeze

  # A new text, each escape made by splitting at its character and joining.
  def self.escape_html(text)
    HTML_ESCAPES.inject(text.to_s.dup) { |out, (from, to)| out.include?(from) ? out.split(from, -1).join(to) : out }
  end

  def docs_method_sort_order
    []
  end

  def docs_classes
    DocsOrganizer.sort_docs_classes!
    text = "\n* DOCS:\nHere are the classes that have documentation. You can call the .docs method\non any of these classes:\n"
    $docs_classes.each { |klass| text << "** #{klass.name}.docs\n" }
    text << "\n"
    text
  end

  def docs_all
    DocsOrganizer.find_methods_with_docs(self).map { |m| send(m).to_s }.join("\n") + "\n"
  end

  def docs
    lines = DocsOrganizer.find_methods_with_docs(self).map { |m| "** #{name}.#{m}" }
    lines << "** #{name}.docs_classes"
    return "\n* DOCS: #{name}\n" + lines.join("\n") unless equal?(Kernel)
    "\n* DOCS: How To Use The Docs\n" \
    "Every documented class answers ~docs~ with the list of its topics; call a topic to read\n" \
    "it, for example ~Array.docs_map~. A topic is named after what it documents:\n" \
    "~Kernel.docs_tick_count~ documents ~Kernel.tick_count~.\n" \
    "~Kernel.docs_classes~ lists the documented classes.\n" \
    "~export_docs!~ writes every topic to docs/docs.txt and docs/docs.html.\n" \
    "~docs_search \"WORDS\"~ searches every topic; ~docs_search { |entry| ... }~ selects\n" \
    "entries with a block.\n" \
    "* DOCS: Kernel\n" + lines.join("\n") + "\n" \
    "** NOTE: Topics are plain methods: ~puts Array.docs_map~ prints one in the log.\n" \
    "** NOTE: The development server shows the exported page at /docs.html.\n"
  end

  def __docs_search_help_text__
    "* DOCS: How To Search The Docs\n" \
    "Search with words: a topic whose name, title or section heading holds one of them comes\n" \
    "first, then every topic whose text holds them all; the topics that hold them most come first\n" \
    "in each, and a heading that is all the words counts as a name that is. A topic that holds\n" \
    "a word only inside a longer one (~order~ in ~border~) comes after those that hold the word\n" \
    "itself. A word of three letters or fewer (~key~, ~ogg~, ~fps~) is found where a word starts:\n" \
    "~map~ finds ~map~ and ~map_with_index~, not ~bitmap~. Eight words at most count.\n" \
    "#+begin_src\n" \
    "  docs_search \"sprite render target\"\n" \
    "#+end_src\n" \
    "Or select topics with a block, which gets each topic's text and, when it takes a second\n" \
    "parameter, a Hash whose ~m~ is the topic's name:\n" \
    "#+begin_src\n" \
    "  docs_search { |entry| entry.include? \"mouse\" }\n" \
    "  docs_search { |entry, info| info[:m].to_s.include? \"file\" }\n" \
    "#+end_src\n"
  end

  # The manual as a whole is searched from Kernel (the console's bare docs_search) and from the
  # runtime ($vyr.docs_search, which the README points authors to); any other class searches
  # its own topics.
  def __docs_searched_classes__
    return [self] unless equal?(Kernel) || (Object.const_defined?(:Vyr) && equal?(Vyr::Runtime))
    DocsOrganizer.sort_docs_classes!
    $docs_classes
  end

  SEARCH_SUMMARY_LENGTH = 160
  # Words this short are found only where a word starts: "map" in map_with_index, not bitmap.
  SEARCH_SHORT_WORD = 3
  # Each word is looked for in every topic's text: the words after these many are left out,
  # so a search takes a few ticks at most (eight one-letter words: about 0.1 s).
  SEARCH_MAX_WORDS = 8

  # A hit: the topic's heading with a link to it, the first sentence of its text (on one line,
  # cut after a word to at most summary_length characters) and how to open it.
  def __docs_search_entry__(klass, m, text, summary_length = SEARCH_SUMMARY_LENGTH)
    lines = text.split("\n")
    heading = lines.find { |l| l.start_with?("* ") } || "* DOCS: ~#{klass.name}.#{m}~"
    entry = "#{heading.rstrip} [[#{klass.name}.#{m}]]"
    summary = __docs_first_sentence__(lines, summary_length)
    entry << "\n#{summary}" unless summary.empty?
    entry << "\nOpen it: ~#{klass.name}.#{m}~"
    entry
  end

  def __docs_first_sentence__(lines, length = SEARCH_SUMMARY_LENGTH)
    paragraph = []
    lines.each do |line|
      prose = !line.strip.empty? && !line.start_with?("*") && !line.start_with?("#+")
      break if !prose && !paragraph.empty?
      paragraph << line.strip if prose
    end
    text = paragraph.join(" ")
    stop = text.index(". ") || text.index(": ")
    text = text[0..stop] if stop
    return text if text.length <= length
    # Cut after the last word that leaves room for "...": never inside a word, which a narrow
    # console would then wrap onto a line of its own.
    room = length < 4 ? 1 : length - 3
    cut = text.rindex(" ", room)
    cut = room if cut.nil? || cut == 0
    text[0, cut].rstrip + "..."
  end

  # Whether the byte is part of a word: a letter, a digit or anything not ASCII.
  def __docs_word_byte__?(byte)
    (byte >= 48 && byte <= 57) || (byte >= 65 && byte <= 90) || (byte >= 97 && byte <= 122) || byte >= 128
  end

  # How often word occurs in text, at most limit times each: where a word starts, and anywhere
  # (inside a longer word too: "order" in "border"). Both are lower case. The byte before each
  # hit is the last of the text between hits (the word's own last byte where two hits touch):
  # index answers characters, which name another byte once a text holds a character of several.
  def __docs_word_hits__(text, word, limit)
    pieces = text.split(word, -1)
    hits = pieces.length - 1
    starts = 0
    n = 0
    while n < hits && starts < limit
      piece = pieces[n]
      before = piece.empty? ? (n == 0 ? nil : word.getbyte(-1)) : piece.getbyte(-1)
      starts += 1 if before.nil? || !__docs_word_byte__?(before)
      n += 1
    end
    [starts, hits < limit ? hits : limit]
  end

  # The words of a text, lower case in: the runs of word bytes ("_" ends a word, as it parts a
  # topic's name).
  def __docs_words__(text)
    words = []
    start = nil
    i = 0
    n = text.bytesize
    while i <= n
      if i < n && __docs_word_byte__?(text.getbyte(i))
        start ||= i
      elsif start
        words << text.byteslice(start, i - start)
        start = nil
      end
      i += 1
    end
    words
  end

  # The heading lines of a topic's text: its title and section headings.
  def __docs_heading_lines__(text)
    pieces = text.split("\n*", -1)
    lines = [pieces[0].split("\n", 2)[0].to_s] + pieces[1..-1].map { |piece| "*#{piece.split("\n", 2)[0]}" }
    lines.select { |line| line.start_with?("*") }
  end

  # The words of each lower-case heading line: a title ("* DOCS: ~...~") gives what it names
  # without the path before it ("~vyr::layout#font_size~" gives font and size, as the topic's
  # name does; "~fonts and text~" fonts, and, text), a section heading its own words.
  def __docs_headings__(lines)
    lines.map do |line|
      heading = line.split(" ", 2)[1].to_s
      if heading.start_with?("docs:")
        heading = heading.byteslice(5, heading.bytesize).to_s
        heading = heading.split("~")[1].to_s if heading.include?("~")
        heading = heading.split("#").last.to_s.split("::").last.to_s.split(".").last.to_s
      end
      __docs_words__(heading)
    end
  end

  # How often word occurs in text, at most limit: a short word counts only where a word
  # starts, a longer one anywhere.
  def __docs_word_count__(text, word, limit)
    starts, anywhere = __docs_word_hits__(text, word, limit)
    word.length > SEARCH_SHORT_WORD ? anywhere : starts
  end

  # Words select a topic when its name holds any of them or its text holds them all; a block
  # selects by the topic's whole text (and, taking two parameters, a Hash whose m is the topic's
  # name), in the manual's order. A topic's title and section headings count as its name: a
  # chapter is found by what its sections are about ("save" finds the one whose section saves
  # a high score). Topics of words come in three tiers: those with a word at the start of a
  # part of their name, then those that hold every word as a word (where a word starts: "layer"
  # in "layers"), then those that hold one only inside a longer word ("layer" in "player"). In
  # a tier they come by how well they answer: a name or section heading that is all the words
  # (not a title: a class's names the class, and "TICK" the shorthands, not the tick), then
  # each word a name holds, a heading of the topic holds, and how often the text holds it where
  # a word starts (up to ten times; a tenth for each hit inside a word), each weighed by how
  # rare the word is in the manual, so "how to quit" ranks on "quit". The manual's order breaks
  # ties. Nothing is kept between searches: the texts are made and read afresh each time.
  def __docs_search_results__(words = nil, summary_length = SEARCH_SUMMARY_LENGTH, &block)
    words = nil if words && words.to_s.strip.empty?
    return [__docs_search_help_text__] if words.nil? && block.nil?
    return __docs_search_block_results__(summary_length, &block) if block
    search_words = words.to_s.downcase.split(" ").uniq.first(SEARCH_MAX_WORDS)
    exact = search_words.join("_")
    held_by = Array.new(search_words.length, 0)
    walked = 0
    topics = []
    __docs_searched_classes__.each do |klass|
      DocsOrganizer.find_methods_with_docs(klass).each do |m|
        walked += 1
        text = klass.send(m).to_s
        name = m.to_s.downcase
        name = name[5..-1] if name.start_with?("docs_")
        lower = text.downcase
        heading_lines = __docs_heading_lines__(lower)
        headings = __docs_headings__(heading_lines)
        title_words = headings.flatten
        parts = name.split("_") + title_words
        title_text = title_words.join(" ")
        # Per word: whether a part of the name or a word of a heading starts with it ("quit" in
        # request_quit, "font" in fonts_and_text, "save" in a section "Save A High Score"),
        # whether they hold it at all (a longer word anywhere in them), and how often the text
        # holds it where a word starts and anywhere.
        found = search_words.map do |w|
          starts, anywhere = __docs_word_hits__(lower, w, 10)
          short = w.length <= SEARCH_SHORT_WORD
          anywhere = starts if short
          part_start = parts.any? { |part| part.start_with?(w) }
          [part_start, part_start || (!short && (name.include?(w) || title_text.include?(w))), starts, anywhere]
        end
        found.each_with_index { |(_, named, _, anywhere), i| held_by[i] += 1 if named || anywhere > 0 }
        next unless found.any? { |f| f[1] } || found.all? { |f| f[3] > 0 }
        tier = if found.any? { |f| f[0] }
                 0
               else
                 found.all? { |f| f[2] > 0 } ? 1 : 2
               end
        # A word where a word of a heading line starts weighs more, a reference title's path
        # too ("layout" in "~vyr::layout#font_size~").
        heading_text = heading_lines.join("\n")
        found.each_with_index { |f, i| f << __docs_word_hits__(heading_text, search_words[i], 1)[0] }
        whole = name == exact || headings.drop(1).any? { |words| words.join("_") == exact }
        topics << [tier, whole, found, topics.length, klass, m, text]
      end
    end
    weights = held_by.map { |n| Math.log((walked + 1.0) / (n + 1)) + 0.1 }
    scored = topics.map do |tier, whole, found, order, klass, m, text|
      score = whole ? 10_000.0 : 0.0
      found.each_with_index do |(_, named, starts, anywhere, in_heading), i|
        score += weights[i] * ((named ? 1000 : 0) + in_heading * 100 + starts + (anywhere - starts) / 10.0)
      end
      [tier, -score, order, klass, m, text]
    end
    scored.sort { |l, r| (l[0] <=> r[0]).nonzero? || (l[1] <=> r[1]).nonzero? || (l[2] <=> r[2]) }
          .map { |_, _, _, klass, m, text| __docs_search_entry__(klass, m, text, summary_length) }
  end

  def __docs_search_block_results__(summary_length, &block)
    two_parameters = block.arity == 2 || block.arity < -2
    results = []
    __docs_searched_classes__.each do |klass|
      DocsOrganizer.find_methods_with_docs(klass).each do |m|
        text = klass.send(m).to_s
        selected = two_parameters ? block.call(text, { m: m }) : block.call(text)
        results << __docs_search_entry__(klass, m, text, summary_length) if selected
      end
    end
    results
  end

  def docs_search(words = nil, &block)
    __docs_search_text__(words, SEARCH_SUMMARY_LENGTH, &block)
  end

  # docs_search with each hit's first sentence cut to summary_length characters: the console
  # asks for its own width.
  def __docs_search_text__(words, summary_length, &block)
    words = nil if words && words.to_s.strip.empty?
    return "\n" + __docs_search_help_text__ if words.nil? && block.nil?
    text = __docs_search_results__(words, summary_length, &block).join("\n")
    no_results = text.empty?
    text = "* DOCS: No results found." if no_results
    $vyr.write_file_root("docs/search_results.txt", text) if $vyr
    text += "\n* INFO: Search results have been written to docs/search_results.txt." unless no_results
    "\n" + text
  end

  def export_docs!(opts = {})
    return __export_all_docs__ if equal?(Kernel)
    __export_docs__!(opts)
  end

  def __export_docs__!(opts = {})
    DocsOrganizer.sort_docs_classes!
    opts = { methods: [:all] }.merge(opts || {})
    methods = Array(opts[:methods])
    if methods.include?(:all)
      methods = DocsOrganizer.find_methods_with_docs(self).reject { |m| m == :docs_classes }
    end
    texts = methods.map do |m|
      puts "* INFO: Getting docs for #{m}."
      send(m).to_s.lstrip + "\n"
    end
    # The file system refuses ":" in names, so Vyr::Mouse is written as Vyr_Mouse.
    path = "docs/#{name.to_s.gsub('::', '_')}.txt"
    $vyr.write_file_root(path, texts.join) if $vyr
    puts "* INFO: Documentation for #{name} has been exported to #{path}."
    $console.set_system_command(path) if $console && $console.respond_to?(:set_system_command)
    nil
  end

  # Every topic's text, then the game's docs/source.txt, and the page made of them; writes the
  # text, the page and the conversion's log into docs/ of the write area, and keeps the page as
  # this run's manual (Docs.manual), which the development server serves: a file in docs/ may be
  # an earlier engine's export, or the game's own where the game folder is the write area. A file
  # that can't be written is said so, not reported as exported.
  def __export_all_docs__
    DocsOrganizer.sort_docs_classes!
    text = ""
    $docs_classes.each do |klass|
      log "* INFO: Retrieving docs for #{klass.name}."
      text << klass.docs_all
    end
    text << "\n"
    source = begin
      $vyr ? $vyr.read_file("docs/source.txt") : nil
    rescue StandardError
      nil
    end
    text << source.to_s
    html = __docs_to_html__(text)
    unwritten = []
    if $vyr
      files = [["docs/docs.txt", text], ["docs/docs.html", html[:html]],
               ["docs/parse_log.txt", html[:parse_log].join("\n")]]
      files.each do |path, data|
        next if $vyr.write_file_root(path, data)
        why = $vyr.ffi_file.respond_to?(:last_write_error) ? ($vyr.ffi_file.last_write_error || [])[1] : nil
        unwritten << "#{path} (#{why || "the write failed"})"
      end
    end
    Docs.manual = { page: html[:html], unwritten: unwritten }
    ["docs/docs.txt", "docs/docs.html"].each do |path|
      log "* INFO: All docs have been exported to #{path}." unless unwritten.any? { |u| u.start_with?("#{path} ") }
    end
    log_error "The docs could not be written to #{unwritten.join(", ")}." unless unwritten.empty?
    nil
  end

  # This run's last whole export: { page:, unwritten: } (the files it could not write, each with
  # why), or nil before the first.
  def self.manual
    @manual
  end

  def self.manual=(export)
    @manual = export
  end

  def __docs_append_true_line__(lines, line, parse_log)
    line = line.rstrip
    parse_log << "*** True Line Result\n#{line}"
    lines << line
  end

  # The first pass: joins paragraph lines into one logical line each and keeps code, quote,
  # heading and list lines as they are.
  def __docs_logical_lines__(text, parse_log)
    lines = []
    current = ""
    in_src = false
    in_ul = false
    in_ol = false
    # A list line met inside a code block is emitted before the next code line clears it.
    pending_in_src = false
    text.strip.split("\n").each do |raw|
      line = raw.chomp("\r")
      parse_log << "** Processing line: ~#{line}~"
      if line.start_with?("#+begin_src")
        parse_log << "- source block begins"
        in_src = true
        pending_in_src = false
        __docs_append_true_line__(lines, current, parse_log)
        __docs_append_true_line__(lines, line, parse_log)
      elsif line.start_with?("#+end_src")
        parse_log << "- source block ends"
        in_src = false
        __docs_append_true_line__(lines, current, parse_log) if pending_in_src
        pending_in_src = false
        __docs_append_true_line__(lines, line, parse_log)
        current = ""
      elsif line.start_with?("#+")
        parse_log << "- literal line"
        __docs_append_true_line__(lines, current, parse_log)
        __docs_append_true_line__(lines, line, parse_log)
        current = ""
      elsif line.start_with?("- ")
        parse_log << "- unordered list item"
        in_ul = true
        __docs_append_true_line__(lines, current, parse_log)
        current = line
        pending_in_src = in_src
      elsif line.start_with?("1. ")
        parse_log << "- ordered list begins"
        in_ol = true
        __docs_append_true_line__(lines, current, parse_log)
        current = line
        pending_in_src = in_src
      elsif in_ol && __docs_numbered__(line)
        parse_log << "- ordered list item"
        __docs_append_true_line__(lines, current, parse_log)
        current = line
        pending_in_src = in_src
      elsif in_src
        parse_log << "- source line"
        __docs_append_true_line__(lines, current, parse_log) if pending_in_src
        pending_in_src = false
        __docs_append_true_line__(lines, line, parse_log)
        current = ""
      elsif line.strip.empty?
        parse_log << "- blank line ends the paragraph and lists"
        in_ul = false
        in_ol = false
        __docs_append_true_line__(lines, current, parse_log)
        current = ""
      elsif HEADING_MARKERS.any? { |h| line.start_with?(h) }
        parse_log << "- heading"
        __docs_append_true_line__(lines, current, parse_log)
        __docs_append_true_line__(lines, line, parse_log)
        current = ""
      else
        parse_log << "- paragraph text"
        # A list item's line carries no trailing blank; its next line must not run into it.
        current += " " unless current.empty? || current.end_with?(" ")
        current = current + line.rstrip + " "
      end
    end
    __docs_append_true_line__(lines, current, parse_log) unless current.strip.empty?
    lines.shift if !lines.empty? && lines[0].strip.empty?
    lines
  end

  # A line with "." at its second, third or fourth character, as "12. " is.
  def __docs_numbered__(line)
    dot = line.index(".")
    !dot.nil? && dot >= 1 && dot <= 3
  end

  def __docs_heading_id__(line)
    id = line.strip.downcase
    ID_CHARACTERS.each { |c| id = id.gsub(c, "-") }
    Docs.escape_html(id)
  end

  # Only web and relative addresses become links: a javascript: address would run script.
  def __docs_safe_address__(address)
    colon = address.index(":")
    slash = address.index("/")
    return true if colon.nil? || (slash && slash < colon)
    lower = address.downcase
    lower.start_with?("http:") || lower.start_with?("https:") || lower.start_with?("mailto:")
  end

  def __docs_links_to_html__(line)
    out = ""
    rest = line
    while (open = rest.index("[[")) && (close = rest.index("]]", open + 2))
      address = rest[(open + 2)...close]
      out << rest[0...open]
      plain = address.gsub("&amp;", "&").gsub("&#39;", "'").gsub("&quot;", "\"")
      if !__docs_safe_address__(plain)
        out << "[" + address + "]"
      elsif address.end_with?(".gif")
        out << "<img src='#{address}'></img>"
      else
        out << "<a href='#{address}'>#{address}</a>"
      end
      rest = rest[(close + 2)..-1] || ""
    end
    out + rest
  end

  def __docs_line_to_html__(line, parse_log)
    text = line
    marker = HEADING_MARKERS.find { |h| text.start_with?(h) }
    text = text.gsub(marker, "") if marker
    text = Docs.escape_html(text)
    tildes = text.count("~")
    if tildes > 0 && tildes.even?
      parts = text.split("~", -1)
      text = ""
      parts.each_with_index do |part, i|
        text << part
        text << (i.even? ? "<code>" : "</code>") if i < parts.length - 1
      end
      parse_log << "- code markup for #{tildes} tildes"
    end
    if text.include?("[[") && text.include?("]]")
      text = __docs_links_to_html__(text)
      parse_log << "- links"
    end
    text
  rescue StandardError => e
    parse_log << "* ERROR: Failed to parse line: ~#{line}~, #{e}"
    Docs.escape_html(line.rstrip)
  end

  def __docs_close_lists__(state, html)
    if state[:ul]
      html << "</ul>\n"
    elsif state[:ol]
      html << "</ol>\n"
    end
    state[:ul] = false
    state[:ol] = false
  end

  def __docs_to_html__(text)
    parse_log = []
    begin
      lines = __docs_logical_lines__(text.to_s, parse_log)
      html = ""
      toc = ""
      state = { ul: false, ol: false, code: false }
      lines.each do |line|
        parse_log << "** HTML for: ~#{line}~"
        level = ["* ", "** ", "*** "].index { |h| line.start_with?(h) }
        if level
          __docs_close_lists__(state, html)
          id = __docs_heading_id__(line)
          formatted = __docs_line_to_html__(line, parse_log)
          entry = "<li><a class='header-#{level + 1}' href='##{id}'>#{formatted}</a></li>"
          toc << entry + "\n" if level == 0
          toc << "<ul>#{entry}</ul>" if level == 1
          toc << "<ul><ul>#{entry}</ul></ul>" if level == 2
          html << "<h#{level + 1} id='#{id}'>#{formatted}</h#{level + 1}>\n"
          parse_log << "- h#{level + 1} with id #{id}"
        elsif line.start_with?("**** ") || line.start_with?("***** ")
          __docs_close_lists__(state, html)
          tag = line.start_with?("**** ") ? "h4" : "h5"
          html << "<#{tag}>#{__docs_line_to_html__(line, parse_log)}</#{tag}>\n"
          parse_log << "- #{tag}"
        elsif line.strip.empty? && !state[:code]
          parse_log << "- blank line"
        elsif line.start_with?("#+begin_src")
          __docs_close_lists__(state, html)
          state[:code] = true
          html << "<pre><code class='language-ruby'>"
          parse_log << "- code block begins"
        elsif line.start_with?("#+end_src")
          state[:code] = false
          html << "</code></pre>\n"
          parse_log << "- code block ends"
        elsif line.start_with?("#+begin_quote")
          __docs_close_lists__(state, html)
          html << "<blockquote>\n"
          parse_log << "- quote begins"
        elsif line.start_with?("#+end_quote")
          html << "</blockquote>\n"
          parse_log << "- quote ends"
        elsif (line.start_with?("1. ") && !state[:ol]) || (state[:ol] && __docs_numbered__(line))
          unless state[:ol]
            html << "<ol>\n"
            state[:ol] = true
          end
          dot = line.index(". ")
          item = dot ? line[(dot + 2)..-1].to_s : line[(line.index(".") + 1)..-1].to_s
          html << "<li>#{__docs_line_to_html__(item, parse_log)}</li>\n"
          parse_log << "- ordered list item"
        elsif line.start_with?("- ")
          unless state[:ul]
            html << "<ul>\n"
            state[:ul] = true
          end
          html << "<li>#{__docs_line_to_html__(line[2..-1].to_s, parse_log)}</li>\n"
          parse_log << "- unordered list item"
        else
          if state[:ul]
            html << "</ul>\n"
            state[:ul] = false
          end
          if state[:ol]
            html << "</ol>\n"
            state[:ol] = false
          end
          if state[:code]
            html << Docs.escape_html(line.rstrip[2..-1].to_s) + "\n"
            parse_log << "- code line"
          else
            html << "<p>\n#{__docs_line_to_html__(line, parse_log)}\n</p>\n"
            parse_log << "- paragraph"
          end
        end
      end
      # What the text left open is closed, so the page's structure holds.
      __docs_close_lists__(state, html)
      html << "</code></pre>\n" if state[:code]
      page = "<!DOCTYPE html>\n" \
             "<html lang='en'>\n" \
             "<head>\n" \
             "<meta charset='UTF-8'>\n" \
             "<title>Tessaroven Documentation</title>\n" \
             "<link rel='icon' href='favicon.ico'>\n" \
             "<link href='docs.css?ver=#{Time.now.to_i}' rel='stylesheet' type='text/css' media='all'>\n" \
             "</head>\n" \
             "<body>\n" \
             "<div id='table-of-contents'>\n" \
             "<h1>Table Of Contents</h1>\n" \
             "<ul>\n#{toc}</ul>\n" \
             "</div>\n" \
             "<div id='content'>\n#{html}</div>\n" \
             "</body>\n" \
             "</html>\n"
      { original: text, html: page, parse_log: parse_log }
    rescue StandardError => e
      $vyr.write_file_root("docs/parse_log.txt", parse_log.join("\n")) if $vyr
      raise "* ERROR in Docs::__docs_to_html__. #{e}"
    end
  end
end
