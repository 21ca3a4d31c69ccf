# reference_docs.rb - the manual's reference: one topic per method a game calls, each a line of
# what it does and a short example, made from the tables of the *_reference_docs.rb files into
# docs_ methods of the class that documents the object. A topic written out in a docs module
# of its own (a longer one) is kept. Key names get one topic per set of keys, a line a key.
module ReferenceDocs
  # Every topic made here, by class: a reload of a table makes its topics again.
  @made ||= {}
  # Each topic's text, by class and topic. The topic methods share one body that finds the text
  # by the method's own name: a body of their own would keep a closure, the table's row and its
  # strings alive for each of a thousand topics, and every step's full collection marks them.
  @texts ||= {}
  TOPIC = proc { ReferenceDocs.text(self, __method__) }

  def self.text(klass, topic)
    texts = @texts[klass]
    texts ? texts[topic] : nil
  end

  # entries: [name, what it does, example] each; path: how a game reaches the object.
  def self.add(klass, path, entries)
    made = (@made[klass] ||= {})
    texts = (@texts[klass] ||= {})
    entries.each do |name, line, example|
      topic = "docs_#{name}".to_sym
      next if klass.respond_to?(topic) && !made[topic]
      texts[topic] = topic_text(heading(path, name), line, example)
      klass.define_singleton_method(topic, &TOPIC)
      made[topic] = true
    end
    nil
  end

  # The topics of names made for a class: the coverage test reads a name's line there.
  def self.name_topics(klass)
    (@name_topics ||= {})[klass] || []
  end

  # keys: [name, what it is] each, listed under one topic with one example.
  def self.add_key_names(klass, topic, title, intro, keys, example)
    topics = ((@name_topics ||= {})[klass] ||= [])
    topics << topic unless topics.include?(topic)
    lines = keys.map { |name, what| "- ~#{name}~: #{what}" }
    (@texts[klass] ||= {})[topic.to_sym] = "* DOCS: ~#{title}~\n#{intro}\n\n#{lines.join("\n")}\n\n#{source_block(example)}"
    klass.define_singleton_method(topic.to_sym, &TOPIC)
    nil
  end

  # A path ending in # names instance methods of a class (Hash#merge).
  def self.heading(path, name)
    return "#{path}#{name}" if path.end_with?("#")
    name.to_s == "[]" ? "#{path}[name]" : "#{path}.#{name}"
  end

  def self.topic_text(heading, line, example)
    "* DOCS: ~#{heading}~\n#{line}\n#{source_block(example)}"
  end

  def self.source_block(example)
    "#+begin_src\n#{example.to_s.split("\n").map { |l| "  #{l}" }.join("\n")}\n#+end_src\n"
  end
end
