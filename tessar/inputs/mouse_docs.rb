# mouse_docs.rb - the documentation of args.inputs.mouse (Vyr::Mouse and the points of its
# clicks), read through Vyr::Mouse.docs_class.
module MouseDocs
  def docs_method_sort_order
    [:docs_class]
  end

  def docs_class
    <<-S
* DOCS: ~Vyr::Mouse~

The mouse is ~args.inputs.mouse~. Its positions are in the coordinates of ~args.grid~, so
they match what the game draws.

#+begin_src
  def tick args
    args.outputs.labels << { x: 10, y: 710,
                             text: "mouse at \#{args.inputs.mouse.x}, \#{args.inputs.mouse.y}" }
  end
#+end_src

** ~x~ and ~y~
The position of the mouse. They keep their value while the mouse rests.

** ~moved~
True in the tick in which the mouse moved, else nil.

** ~moved_at~ and ~global_moved_at~
The game's tick count (~Kernel.tick_count~) and the application's tick count
(~Kernel.global_tick_count~) of the last movement.

** ~click~
A ~Vyr::MousePoint~ in the tick in which a button went down, else nil.

** ~previous_click~
The ~Vyr::MousePoint~ of the last click, kept in the ticks after it.

** ~up~
A ~Vyr::MousePoint~ in the tick in which a button was released, else nil. A click quicker
than a tick is down (~click~ and its button) in its tick and ~up~ in the next.

** ~point~ and ~position~
The position as a Hash: ~{ x:, y:, w: 0, h: 0 }~.

** ~has_focus~
True while the mouse is over the game's window.

** ~wheel~
In the tick the wheel turned, a Hash with ~x~ and ~y~ (the wheel's movements of the tick
added up) and ~inverted~; else nil.

** ~button_left~, ~button_right~ and ~button_middle~
True while that button is held down.

** ~button_bits~
The held buttons as bits: 1 left, 2 middle, 4 right, 8 and 16 the extra buttons.

* DOCS: ~Vyr::MousePoint~

Where a click or a release happened, and when.

** ~x~ and ~y~
The position.

** ~point~
The position as a Hash: ~{ x:, y:, w: 0, h: 0 }~.

** ~w~ and ~h~
Always 0: a point has no size.

** ~left~, ~right~, ~top~ and ~bottom~
~left~ and ~right~ are ~x~; ~top~ and ~bottom~ are ~y~.

** ~created_at~ and ~global_created_at~
The game's and the application's tick count when it happened.
S
  end
end

module Vyr
  class Mouse
    # The documentation machinery's own mixin, where it is part of the runtime.
    extend ::Docs if Object.const_defined?(:Docs)
    extend MouseDocs
  end
end
