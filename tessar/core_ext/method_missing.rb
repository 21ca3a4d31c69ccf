# method_missing.rb - the report a game author sees when code calls a method an object
# doesn't have: documentation look-ups (doc_x finds docs_x), a hint for a splat missing its
# comma, the top-level "did you forget args" case with a source search put in the console,
# and for everything else the receiver, its class hierarchy, the arguments and methods with
# similar names. Reports are NoMethodErrors with outline-styled texts, so that a game's
# rescue NoMethodError catches them as it would the interpreter's own.
#
# A report starts its backtrace at the line that made the call: the runtime's own
# missing-method frames are left out. The receiver is shown on one line, and a core class that
# lacks a method other Rubies have says which Ruby runs here.
#
# A report never recurses: a method missing while one is being built raises a one-line
# report, and the suggestions and the console command are skipped while there is no
# runtime object (the library is loading, or a bare interpreter runs tests).

# Named here so a report raised while the library loads can test for them; their own files
# fill them in.
class NIL
end

module ValueType
end

module Vyr
  class Help
    # The receiver's inspect text in a report: one line of at most this many characters.
    RECEIVER_LINE_LIMIT = 200
    OTHER_RUBIES_TEXT = "** NOTE: This engine runs mruby 3.1, which lacks some methods other Rubies have: " \
                        "see the manual's \"The Ruby Here\" (~Vyr::ReadMe.docs_the_ruby_here~).".freeze

    @reporting = false

    def self.reporting?
      @reporting
    end

    def self.reporting=(value)
      @reporting = value
    end
  end
end

class Object
  def method_missing(name, *args, &block)
    if Vyr::Help.reporting?
      raise NoMethodError.new("* ERROR - :#{name} method missing on ~#{__report_class_name__}~.", name)
    end
    method_missing_core(name, *args, &block)
  end

  def method_missing_core(name, *args, &block)
    docs = __while_reporting__ { __looks_like_docs__?(name, *args) }
    return __try_invoke_docs_method__(name, *args, &block) if docs
    if name == :* && args.length > 0 && args[0].is_a?(Enumerable)
      __raise_report__ "* ERROR:\n" \
            "You attempted to do multiplication on #{self.class}. This construct\n" \
            "doesn't support multiplication. What's interesting is the\n" \
            "arguments sent is Enumerable... which implies that you probably\n" \
            "ment to send \"spat args\", but are missing a comma. Look for a\n" \
            "splat operator next to the following instance:\n" \
            "#{better_instance_information}.\n" \
            "\n", name
    end
    if self.class == Object
      if $vyr && $vyr.respond_to?(:console) && $vyr.console
        # A top-level name is called bare, as often as after a dot: search for it as written.
        $vyr.console.set_command("$vyr.grep_source [\"#{name}\", ''], [\".#{name}\", '']")
      end
      if name == :args
        __raise_report__ "* ERROR:\nUndefined method args for #{self}. Did you forget to pass in args as a parameter?\n\n", name
      end
      text = "* ERROR:\nUndefined method #{name} for #{self}.\n\n#{__while_reporting__ { __did_you_mean_text__(self, name) }}"
      __raise_report__ __while_reporting__ { __with_other_rubies_note__(text, name) }, name
    end
    raise_method_missing_better_error(name, *args, &block)
  end

  def raise_method_missing_better_error(name, *args, &block)
    text = __while_reporting__ do
      begin
        __method_missing_report_text__(name, args)
      rescue StandardError => e
        raise_error_with_kind_of_okay_message(e, name, *args)
      end
    end
    __raise_report__ text.strip, name
  end

  # The report raised with the backtrace of the call that missed: the leading frames of the
  # runtime's missing-method handling (this file, and a runtime class's method_missing that
  # passed the call on) are left out, so the first frame is the caller's line. The error's
  # name is the missing method's, as the interpreter's own NoMethodError has it.
  def __raise_report__(text, name = nil)
    e = NoMethodError.new(text, name)
    e.set_backtrace(__method_missing_backtrace__(caller))
    raise e
  end

  def __method_missing_backtrace__(lines)
    lines = lines || []
    i = 0
    i += 1 while i < lines.length && __method_missing_frame__?(lines[i].to_s)
    lines[i, lines.length - i]
  end

  def __method_missing_frame__?(line)
    return false unless line.start_with?("tessar/")
    line.start_with?("tessar/core_ext/method_missing.rb") || line.include?("method_missing")
  end

  def raise_error_with_kind_of_okay_message(e, name, *args)
    text = begin
             "* ERROR:\n" \
             "** method_missing: #{name}\n" \
             "** instance:       #{self}\n" \
             "** on class:       #{self.class}\n" \
             "** with modules:   #{self.class.included_modules}\n" \
             "** with values:    #{self}\n" \
             "** given args:     #{args}\n" \
             "** exception:      #{e}\n" \
             "** backtrace:\n" \
             "#{(e.backtrace || []).join("\n")}\n"
           rescue StandardError
             __reraise_with_message__(e, "#{e}, #{name}, #{args}")
           end
    __reraise_with_message__(e, text)
  end

  def raise_with_caller(e, inner_exception = nil)
    log(inner_exception) if inner_exception
    raise e
  end

  def better_instance_information
    "#{self} #{self.class}"
  end

  # The object's class, then the modules and singleton class that shape it, without the
  # runtime's own plumbing.
  def better_class_hierarchy_information
    return [NilClass] if nil? || equal?(NIL)
    return [Kernel] if equal?(Kernel)
    list = if is_a?(Module)
             [self] + ancestors
           else
             begin
               [singleton_class] + singleton_class.ancestors
             rescue TypeError
               [self.class] + self.class.ancestors
             end
           end
    noise = ["Vyr::", "Deprecated", "Kernel", "Object", "BasicObject"]
    rest = list.reject { |c| text = "#{c}"; noise.any? { |n| text.include?(n) } }
    ([self.class] + rest).uniq
  end

  def __normalized_docs_method__(name)
    return :docs_search if name == :doc_search
    return :docs if name == :doc
    name.to_s.gsub("doc_", "docs_").to_sym
  end

  def __looks_like_docs__?(name, *_args)
    normalized = __normalized_docs_method__(name)
    return true if normalized == :docs
    return false unless normalized.to_s.include?("docs_")
    respond_to?(normalized) || self.class.respond_to?(normalized)
  end

  def __try_invoke_docs_method__(name, *args, &block)
    normalized = __normalized_docs_method__(name)
    return send(normalized, *args, &block) if respond_to?(normalized)
    return self.class.send(normalized, *args, &block) if self.class.respond_to?(normalized)
    __raise_report__ "* ERROR:\nUnable to find documentation named #{normalized} on either the instance #{self} " \
          "or the class #{self.class.name}.\n\n", name
  end

  def docs
    return self.class.docs if Object.const_defined?(:Docs) && self.class.is_a?(Object.const_get(:Docs))
    name = "#{self.class}"
    "* DOCS ERROR: #{name} does not have any documentation.\n" \
    "To add documentation:\n" \
    "1. Create a file called CLASSNAME_docs.rb and define a module named ~#{name}Docs~.\n" \
    "2. Open up #{name}, ~extend Docs~ and ~extend #{name}Docs~.\n" \
    "3. Create methods starting with the word docs_.\n" \
    "** Example\n" \
    "If you had a class called ~Person~, the documentation would look like:\n" \
    "#+begin_src ruby\n" \
    "  module PersonDocs\n" \
    "    def docs_class\n" \
    "      <<-S\n" \
    "* DOCS: Person\n" \
    "This is a person.\n" \
    "S\n" \
    "    end\n" \
    "\n" \
    "    def docs_say_hello\n" \
    "      <<-S\n" \
    "* DOCS: Person#say_hello\n" \
    "Say hello.\n" \
    "S\n" \
    "    end\n" \
    "  end\n" \
    "\n" \
    "  class Person\n" \
    "    extend Docs\n" \
    "    extend PersonDocs\n" \
    "  end\n" \
    "#+end_src\n"
  end

  # The report for a missing method on an ordinary object or a value.
  # "** Did you mean?" and the methods of subject named like name, or "" when none are.
  def __did_you_mean_text__(subject, name)
    return "" unless $vyr && $vyr.respond_to?(:grep_did_you_mean)
    found = $vyr.grep_did_you_mean(subject, name, "*** ")
    found.strip.empty? ? "" : "** Did you mean?\n#{found}"
  end

  def __method_missing_report_text__(name, args)
    subject = equal?(NIL) ? nil : self
    class_name = __report_class_name__
    suggestions = __did_you_mean_text__(subject, name)
    inspected = __report_one_line__(equal?(NIL) ? "nil" : inspect)
    text = if is_a?(ValueType)
             "* ERROR - :#{name} method missing on ~#{class_name}~.\n" \
             "The method\n" \
             "  :#{name}\n" \
             "with args\n" \
             "  #{args.inspect}\n" \
             "doesn't exist on #{inspected}.\n" \
             "\n" \
             "#{suggestions}\n"
           else
             "* ERROR - :#{name} method missing on ~#{class_name}~.\n" \
             "The method named\n" \
             "  :#{name}\n" \
             "with args\n" \
             "  #{args}\n" \
             "doesn't exist on\n" \
             "  #{better_class_hierarchy_information.inspect}.\n" \
             "#+begin_src ~#{class_name}#inspect~\n" \
             "#{__report_receiver_line__(inspected, class_name)}\n" \
             "#+end_src ~#{class_name}#inspect~ for :#{name} method missing on ~#{class_name}~\n" \
             "\n" \
             "#{suggestions}\n"
           end
    __with_other_rubies_note__(text.gsub("with args\n  []\n", ""), name)
  end

  # An inspect text as one line: its lines stripped and joined by a blank, cut to
  # RECEIVER_LINE_LIMIT characters ("..." ends a cut line).
  def __report_one_line__(text)
    line = text.to_s.split("\n").map(&:strip).reject(&:empty?).join(" ")
    limit = Vyr::Help::RECEIVER_LINE_LIMIT
    line.length > limit ? "#{line[0, limit - 3]}..." : line
  end

  # The class follows unless the text already starts with it, as the default inspect does.
  def __report_receiver_line__(line, class_name)
    line.start_with?("#<#{class_name}") ? line : "#{line} (#{class_name})"
  end

  # The text with one more line when the name is one other Rubies answer on this receiver.
  def __with_other_rubies_note__(text, name)
    return text unless __other_rubies_have__?(name)
    "#{text.rstrip}\n\n#{Vyr::Help::OTHER_RUBIES_TEXT}\n"
  end

  def __other_rubies_have__?(name)
    return false unless Vyr.const_defined?(:OtherRubies)
    Vyr::OtherRubies.method?(equal?(NIL) ? nil : self, name)
  end

  # nil's reports come through the stand-in class NIL; both are reported as nil.
  def __report_class_name__
    return "NilClass" if nil? || equal?(NIL)
    "#{self.class}"
  end

  def __while_reporting__
    outer = Vyr::Help.reporting?
    Vyr::Help.reporting = true
    begin
      yield
    ensure
      Vyr::Help.reporting = outer
    end
  end

  def __reraise_with_message__(e, text)
    replacement = begin
                    e.class.new(text)
                  rescue StandardError
                    RuntimeError.new(text)
                  end
    replacement.set_backtrace(__method_missing_backtrace__(caller))
    raise replacement
  end
end
