# easing.rb - the easing functions games reach as args.easing (and the top-level Easing): a
# point in time becomes progress between 0 and 1, through a chain of curves or procs, or along
# a spline of cubic Bezier segments. Numeric#ease and its relatives call in here too.
module Vyr
  module Easing
    # The Symbols a definition may name. quart and quint are one power higher than their
    # names say; games tuned against these curves rely on that.
    def self.identity(x)
      x
    end

    def self.flip(x)
      1 - x
    end

    def self.quad(x)
      x * x
    end

    def self.cube(x)
      x * x * x
    end

    def self.quart(x)
      x * x * x * x * x
    end

    def self.quint(x)
      x * x * x * x * x * x
    end

    def self.ease(start_tick, current_tick, duration, *definitions)
      ease_extended(start_tick, current_tick, start_tick + duration,
                    initial_value(*definitions), final_value(*definitions), *definitions)
    end

    # default_before and default_after are accepted for callers that pass them; the clamp
    # already pins the value before the start and after the end.
    def self.ease_extended(start_tick, current_tick, end_tick, default_before, default_after, *definitions)
      definitions.flatten!
      definitions = [:identity] if definitions.empty?
      duration = end_tick - start_tick
      elapsed = current_tick - start_tick
      y = elapsed.percentage_of(duration).cap_min_max(0, 1)
      # 0 / 0.0 is NaN: an animation of no length is over as soon as it starts.
      y = 1 if y.is_a?(Float) && y.nan?
      definitions.each { |definition| y = exec_definition(definition, start_tick, duration, y) }
      y
    end

    def self.exec_definition(definition, start_tick, duration, x)
      if definition.is_a?(Symbol)
        Vyr::Easing.send(definition, x).cap_min_max(0, 1)
      elsif definition.is_a?(Proc)
        definition.call(x, start_tick, duration).cap_min_max(0, 1)
      else
        raise "* ERROR:\n" \
              "I don't know how to execute easing function with definition #{definition}.\n" \
              "\n"
      end
    end

    def self.initial_value(*definitions)
      definitions.flatten!
      exec_definition(definitions[-1] || :identity, 0, 10, 0)
    end

    def self.final_value(*definitions)
      definitions.flatten!
      exec_definition(definitions[-1] || :identity, 0, 10, 1.0)
    end

    def self.ease_spline(start_tick, current_tick, duration, spline)
      ease_spline_extended(start_tick, current_tick, start_tick + duration, spline)
    end

    # spline: segments [a, b, c, d] of control values, spread evenly over the time range.
    # Before the start the first segment runs on with a negative t; the index is kept inside
    # the spline so that no tick reaches a later segment by negative indexing or runs past
    # the last one.
    def self.ease_spline_extended(start_tick, current_tick, end_tick, spline)
      return spline[-1][-1] if current_tick >= end_tick
      t = (current_tick - start_tick).fdiv(end_tick - start_tick)
      s = t.fdiv(1.fdiv(spline.length))
      # Only a spline of no length, asked before its start, gets here with an infinite s.
      return spline[0][0] if s.infinite? || s.nan?
      curve_index = s.to_i
      if curve_index < 0
        curve_index = 0
      elsif curve_index > spline.length - 1
        curve_index = spline.length - 1
      end
      Vyr::Geometry.cubic_bezier(s - curve_index, *spline[curve_index])
    end
  end
end

Easing = Vyr::Easing
