# hash_deprecated.rb - the retired kind methods of Hash primitives (border, solid, label,
# line, sprite): they still mark the Hash, and say once which better-named method to use.
module HashDeprecated
  def self.deprecation_text(name)
    callers = (caller || []).map { |l| "*** #{l}" }.join("\n")
    "* WARNING: ~Hash##{name}~ is deprecated becuase it's poorly named. Use ~Hash##{name}!~ instead.\n" \
    "This method will stay here for backwards compatibility. But, consider using one of the following methods:\n" \
    "** Option 1: ~:#{name}! &OPTIONAL additional_keys_to_merge~\n" \
    "This will mutate the current hash in-place. It's identical to the current method you're using,\n" \
    "but better signifies that a side effect is occuring (because of the ~!~ at the end).\n" \
    "*** Example\n" \
    "Here is an example of how your code may change.\n" \
    "**** Before\n" \
    "#+begin_src ruby\n" \
    "def tick args\n" \
    "  args.state.primitive_style ||= { r: 255, g: 255, b: 255 }\n" \
    "  args.state.some_primitive ||= { x: 8, y: 8, w: 32, h: 32 }.merge!(args.state.primitive_style).#{name}\n" \
    "  args.outputs.primitives << args.state.some_primitive\n" \
    "end\n" \
    "#+end_src\n" \
    "**** After\n" \
    "#+begin_src ruby\n" \
    "def tick args\n" \
    "  args.state.primitive_style ||= { r: 255, g: 255, b: 255 }\n" \
    "  args.state.some_#{name} ||= { x: 8, y: 8, w: 32, h: 32 }.#{name}! args.state.primitive_style\n" \
    "  args.outputs.primitives << args.state.button_#{name}\n" \
    "end\n" \
    "#+end_src\n" \
    "** Option 2: ~:to_#{name} &OPTIONAL additional_keys_to_merge~\n" \
    "This will return a new ~Hash~ leaving the original *untouched*.\n" \
    "** Caller:\n" \
    "If you decide to fix this error now, you can run ~Log.reset~ to invalidate this warning\n" \
    "and be notified of other places you're using this function.\n" \
    "#{callers}\n"
  end

  [:border, :solid, :label, :line].each do |name|
    define_method(name) do
      if key?(name)
        self[name]
      else
        log_once(:"consider_#{name}!", HashDeprecated.deprecation_text(name))
        self[:primitive_marker] = name
        self
      end
    end
  end

  # sprite warns even when the Hash has a :sprite key.
  def sprite
    log_once(:consider_sprite!, HashDeprecated.deprecation_text(:sprite))
    return self[:sprite] if key?(:sprite)
    self[:primitive_marker] = :sprite
    self
  end
end

class Hash
  include HashDeprecated
end
