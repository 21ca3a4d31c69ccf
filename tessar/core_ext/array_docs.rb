# array_docs.rb - the documentation of the runtime's Array methods, read through
# Array.docs_map and its siblings.
module ArrayDocs
  def docs_method_sort_order
    [:docs_class, :docs_map, :docs_each, :docs_reject_nil, :docs_reject_false, :docs_product,
     :docs_map_2d, :docs_include_any?, :docs_any_intersect_rect?]
  end

  def docs_class
    <<-S
* DOCS: ~Array~

The runtime adds to Ruby's ~Array~ what games often need: pairs, products, 2D mapping,
sampling and copying. ~map~ and ~reject~ with a block run as index loops over the length the
Array had when they started, which is faster in this interpreter. Elements a block appends
are not visited.
S
  end

  def docs_map
    <<-S
* DOCS: ~Array#map~

Answers a new Array of the block's results, one for each element. Without a block it answers
an enumerator.

#+begin_src
  def tick args
    doubled = [1, 2, 3].map { |n| n * 2 } # [2, 4, 6]
  end
#+end_src
S
  end

  def docs_each
    <<-S
* DOCS: ~Array#each~

Runs the block once for each element, in order.

#+begin_src
  def tick args
    args.state.stars ||= [[10, 10], [300, 200]]
    args.state.stars.each do |x, y|
      args.outputs.solids << { x: x, y: y, w: 4, h: 4 }
    end
  end
#+end_src
S
  end

  def docs_reject_nil
    <<-S
* DOCS: ~Array#reject_nil~

Answers the elements that are not nil; false stays.

#+begin_src
  [1, nil, false].reject_nil # [1, false]
#+end_src
S
  end

  def docs_reject_false
    <<-S
* DOCS: ~Array#reject_false~

Answers the elements that are neither nil nor false (also ~reject_falsey~).

#+begin_src
  [1, nil, false].reject_false # [1]
#+end_src
S
  end

  def docs_product
    <<-S
* DOCS: ~Array#product~

Answers every pair of an element of the Array and an element of another Array (the Array
itself when none is given). With a block it answers the block's results, flattened; the
block also gets the last element of each Array.

#+begin_src
  [1, 2].product           # => [[1, 1], [1, 2], [2, 1], [2, 2]]
  [1, 2].product([:a, :b]) # => [[1, :a], [1, :b], [2, :a], [2, :b]]
#+end_src

The pairs of three columns and three rows place a 3 by 3 grid of tiles:
#+begin_src
  def tick args
    args.outputs.solids << [0, 1, 2].product.map { |x, y| { x: x * 40, y: y * 40, w: 38, h: 38 } }
  end

  # in the console, after a tick:
  args.outputs.solids.length # => 9
#+end_src
S
  end

  def docs_map_2d
    <<-S
* DOCS: ~Array#map_2d~

For an Array of rows, answers the block's results row by row; the block gets the row index,
the column index and the value.

#+begin_src
  [[1, 2], [3, 4]].map_2d { |row, col, value| [row, col, value] }
  # [[0, 0, 1], [0, 1, 2], [1, 0, 3], [1, 1, 4]]
#+end_src
S
  end

  def docs_include_any?
    <<-S
* DOCS: ~Array#include_any?~

True when the Array includes any of the arguments.

#+begin_src
  def tick args
    args.state.player_x ||= 640
    if args.inputs.keyboard.truthy_keys.include_any?(:a, :left)
      args.state.player_x -= 1
    end
  end
#+end_src
S
  end

  def docs_any_intersect_rect?
    <<-S
* DOCS: ~Array#any_intersect_rect?~

True when any of the rectangles in the Array intersects the given one (with a tolerance
of 0.1 unless another is given).

#+begin_src
  def tick args
    walls = [{ x: 0, y: 0, w: 1280, h: 10 }, { x: 0, y: 0, w: 10, h: 720 }]
    player = { x: 5, y: 100, w: 20, h: 20 }
    args.outputs.labels << { x: 640, y: 360, text: "hit" } if walls.any_intersect_rect?(player)
  end
#+end_src
S
  end
end

class Array
  extend ::Docs if Object.const_defined?(:Docs)
  extend ArrayDocs
end
