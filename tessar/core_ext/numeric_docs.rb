# numeric_docs.rb - the documentation of the tick methods on numbers, read through
# Numeric.docs_frame_index and its siblings.
module NumericDocs
  def docs_method_sort_order
    [:docs_frame_index, :docs_elapsed_time, :docs_elapsed?, :docs_new?]
  end

  def docs_frame_index
    <<-S
* DOCS: ~Numeric#frame_index~

Answers the index of the animation frame to show, for an animation that started at the tick
the number stands for. It answers nil before the animation starts, and after it ends when it
does not repeat.

#+begin_src
  def tick args
    # six frames, each shown for four ticks, repeating forever
    index = 0.frame_index 6, 4, true
    args.outputs.sprites << { x: 100, y: 100, w: 32, h: 32,
                              path: "sprites/dragon-\#{index}.png" }
  end
#+end_src

The same with keyword arguments; ~tick_count_override~ replaces ~Kernel.tick_count~:

#+begin_src
  def tick args
    args.state.attacked_at ||= 0
    index = args.state.attacked_at.frame_index count: 6, hold_for: 4, repeat: false
    index ||= 0 # the one-shot animation has ended
  end
#+end_src
S
  end

  def docs_new?
    <<-S
* DOCS: ~Numeric#new?~

True when the tick the number stands for is the current tick (its elapsed time is 0).

#+begin_src
  def tick args
    args.state.spawned_at ||= args.state.tick_count
    puts "spawned this tick" if args.state.spawned_at.new?
  end
#+end_src
S
  end

  def docs_elapsed?
    <<-S
* DOCS: ~Numeric#elapsed?~

True once the tick the number stands for, plus an offset, lies before the current tick.

#+begin_src
  def tick args
    args.state.fired_at ||= 0
    # two seconds after firing, fire again
    args.state.fired_at = args.state.tick_count if args.state.fired_at.elapsed?(2.seconds)
  end
#+end_src
S
  end

  def docs_elapsed_time
    <<-S
* DOCS: ~Numeric#elapsed_time~

The number of ticks since the tick the number stands for. A tick can be given to measure
against something other than ~Kernel.tick_count~.

#+begin_src
  def tick args
    args.state.started_at ||= args.state.tick_count
    args.outputs.labels << { x: 10, y: 710,
                             text: "ticks since start: \#{args.state.started_at.elapsed_time}" }
  end
#+end_src
S
  end
end

class Numeric
  extend ::Docs if Object.const_defined?(:Docs)
  extend NumericDocs
end
