# array_deprecated.rb - Array methods that are gone or never came: each explains what to
# write instead (value logs once and still answers).
module ArrayDeprecated
  # The Array form and the Hash form of each primitive, as the texts show them.
  CONVERSION_EXAMPLES = {
    solid!: ["[10, 10, 100, 50]", "{ x: 10, y: 10, w: 100, h: 50 }"],
    border!: ["[10, 10, 100, 50]", "{ x: 10, y: 10, w: 100, h: 50 }"],
    sprite!: ["[10, 10, 100, 50, \"sprites/square/blue.png\"]",
              "{ x: 10, y: 10, w: 100, h: 50, path: \"sprites/square/blue.png\" }"],
    label!: ["[640, 360, \"Hello World\", 5]", "{ x: 640, y: 360, text: \"Hello World\", size_enum: 5 }"],
    line!: ["[0, 0, 1280, 720]", "{ x: 0, y: 0, x2: 1280, y2: 720 }"],
    triangle!: ["[0, 0, 100, 100, 200, 0]", "{ x: 0, y: 0, x2: 100, y2: 100, x3: 200, y3: 0 }"]
  }.freeze

  def self.conversion_text(name)
    array_form, hash_form = CONVERSION_EXAMPLES[name]
    kind = name.to_s.chomp("!")
    "\n* INFO: ~Array##{name}~ isn't supported.\n" \
    "~Array~ does not support the new ~#{name}~ function. You'll need to convert this array to a ~Hash~ first.\n" \
    "Here's an example of how you'd perform this conversion:\n" \
    "\n" \
    "#+begin_src\n" \
    "  def tick args\n" \
    "    # the primitive as an Array\n" \
    "    args.outputs.primitives << #{array_form}.#{kind}\n" \
    "  end\n" \
    "#+end_src\n" \
    "\n" \
    "#+begin_src\n" \
    "  def tick args\n" \
    "    # the same primitive as a Hash\n" \
    "    args.outputs.primitives << #{hash_form}.#{name}\n" \
    "  end\n" \
    "#+end_src\n"
  end

  def value(*args)
    log_once(:array_value_deprecated, "* WARNING:\n~Array#value~ has been deprecated. Use ~Array#at~.\n")
    at(*args)
  end

  def any_intersects_rect?(*_args)
    raise "* ERROR:\n" \
          "~Array#any_intersects_rect?~ (with an \"s\") has been removed.\n" \
          "Use ~Array#any_intersect_rect?~ instead (remove the \"s\").\n" \
          "\n" \
          "* NOTE:\n" \
          "Ruby's naming convention is to *never* include the \"s\" for\n" \
          "interrogative method names (methods that end with a ?). It\n" \
          "doesn't sound grammatically correct, but that has been the\n" \
          "rule for a long time (and why intersects_rect? has been deprecated).\n"
  end

  CONVERSION_EXAMPLES.each_key do |name|
    define_method(name) { |*_args| raise ArrayDeprecated.conversion_text(name) }
  end
end

class Array
  include ArrayDeprecated
end
