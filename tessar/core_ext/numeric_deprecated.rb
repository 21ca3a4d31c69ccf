# numeric_deprecated.rb - methods numbers no longer answer: each raises a text that shows the
# call to write instead. Integers answer pos? and neg? themselves, so these reach Floats.
module NumericDeprecated
  def self.text(name, old_call, new_call, ending = "")
    "* ERROR:\n" \
    "Numeric##{name} has been deprecated.\n" \
    "You'll want to convert your code:\n" \
    "\n" \
    "From:\n" \
    "\n" \
    "#{old_call}\n" \
    "\n" \
    "To:\n" \
    "\n" \
    "#{new_call}\n" \
    "\n" \
    "#{ending}"
  end

  EASING_SAMPLE = "For more usages, checkout the the easing sample app\n" \
                  "located at samples/13_easing_functions.\n" \
                  "\n"

  def perc_to_zero(*_args)
    raise NumericDeprecated.text(:perc_to_zero, "state.tick_count.perc_to_zero(start_time, duration)",
                                 "start_time.ease(duration, :flip)", EASING_SAMPLE)
  end

  def perc_to_one(*_args)
    raise NumericDeprecated.text(:perc_to_one, "state.tick_count.perc_to_one(start_time, duration)",
                                 "start_time.ease(duration)", EASING_SAMPLE)
  end

  def pos?
    raise NumericDeprecated.text(:pos?, "1.pos?", "1.positive?")
  end

  def neg?
    raise NumericDeprecated.text(:neg?, "1.neg?", "1.negative?")
  end
end

class Numeric
  include NumericDeprecated
end
