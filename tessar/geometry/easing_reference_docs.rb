# easing_reference_docs.rb - the manual's reference for args.easing.
module Vyr
  module Easing
    extend ::Docs
  end
end

ReferenceDocs.add(Vyr::Easing, "args.easing", [
  ["ease", "How far along an animation is, from 0 to 1, shaped by easing functions (by name or as lambdas).",
   "t = args.easing.ease(args.state.start, Kernel.tick_count, 60, :quad)\n" \
   "args.outputs.solids << { x: 100 + 600 * t, y: 300, w: 40, h: 40 }"],
  ["ease_extended", "The same as ~ease~ with an end tick in place of a duration.",
   "t = args.easing.ease_extended(start, Kernel.tick_count, start + 90, 0, 1, :cube)"],
  ["ease_spline", "A value along a spline: segments of four control values, spread over the duration.",
   "y = args.easing.ease_spline(start, Kernel.tick_count, 60, [[0, 0.25, 0.75, 1.0], [1.0, 0.75, 0.25, 0]])"],
  ["ease_spline_extended", "The same as ~ease_spline~ with an end tick in place of a duration.",
   "y = args.easing.ease_spline_extended(start, Kernel.tick_count, start + 60, [[0, 0.25, 0.75, 1.0]])"],
  ["identity", "The easing function x: steady speed.", "args.easing.identity(0.5)  # => 0.5"],
  ["flip", "The easing function 1 - x: runs another one backwards when put around it.",
   "args.easing.flip(0.25)  # => 0.75\nsmooth_stop = args.easing.ease(Kernel.tick_count - 15, Kernel.tick_count, 30, :flip, :quad, :flip)  # => 0.75"],
  ["quad", "The easing function x squared: starts slow.", "args.easing.quad(0.5)  # => 0.25"],
  ["cube", "The easing function x cubed.", "args.easing.cube(0.5)  # => 0.125"],
  ["quart", "The easing function x to the fifth (one power more than its name says).", "args.easing.quart(0.5)  # => 0.03125"],
  ["quint", "The easing function x to the sixth (one power more than its name says): starts very slow.", "args.easing.quint(0.5)  # => 0.015625"],
  ["initial_value", "The value the easing functions give at the start.", "args.easing.initial_value(:flip)  # => 1"],
  ["final_value", "The value the easing functions give at the end.", "args.easing.final_value(:flip)  # => 0"],
  ["exec_definition", "Runs one easing function (a name or a lambda) on x.", "args.easing.exec_definition(:quad, 0, 60, 0.5)  # => 0.25"]
])
