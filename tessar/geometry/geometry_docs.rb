# geometry_docs.rb - the manual's pages on the geometry functions (args.geometry), under the
# top-level name Geometry that the documentation lists. It joins the documentation system when
# that is loaded; on its own it still answers its topics.
module GeometryDocs
  def docs_method_sort_order
    [:docs_class, :docs_scale_rect]
  end

  def docs_class
    <<-S
* DOCS: ~Geometry~

~args.geometry~ is the module of geometry functions: distances and angles between points,
rotating points, scaling, centring and squaring rectangles, slopes, sides and crossings of
lines, and rectangle intersection and collision searches.

Points and rectangles are read through ~x~, ~y~, ~w~ and ~h~ (lines through ~x~, ~y~, ~x2~ and
~y2~), so Hashes, Arrays, entities and a game's own objects all do. Angles are in degrees.

Hashes, entities, points and objects with ~attr_rect~ or ~attr_sprite~ also answer the
functions that take a rectangle or point first, with themselves as that argument:

#+begin_src
  def tick args
    player = { x: 600, y: 320, w: 80, h: 80 }
    enemy  = { x: 900, y: 500, w: 40, h: 40 }
    args.outputs.labels << { x: 10, y: 710,
                             text: "distance: \#{args.geometry.distance(player, enemy).round}" }
    args.outputs.labels << { x: 10, y: 680,
                             text: "enemy is at \#{player.angle_to(enemy).round} degrees" }
  end
#+end_src
    S
  end

  def docs_scale_rect
    <<-S
* DOCS: ~Geometry::scale_rect~

~scale_rect(rect, ratio, anchor_x = 0, anchor_y = anchor_x)~ answers a copy of ~rect~ with
its width and height multiplied by ~ratio~ (0.5 halves them, 2 doubles them).

The anchors say which point of the rectangle stays where it was, as fractions of its size:
0 is the left (or bottom) edge, 0.5 the centre and 1 the right (or top) edge. A Hash gives a
new Hash and an Array a new Array; other objects are changed in place. Integers stay
Integers when the ratio and anchors are Integers.

#+begin_src
  def tick args
    box = { x: 540, y: 260, w: 200, h: 200, r: 0, g: 0, b: 200 }
    args.outputs.borders << box
    # Grows and shrinks around its centre.
    ratio = 1 + Math.sin(Kernel.tick_count / 20.0) / 4
    args.outputs.solids << box.scale_rect(ratio, 0.5, 0.5)
  end
#+end_src
    S
  end
end

module Geometry
  extend ::Docs if Object.const_defined?(:Docs)
  extend GeometryDocs
end
