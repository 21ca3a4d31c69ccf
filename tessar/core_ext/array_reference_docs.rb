# array_reference_docs.rb - the manual's reference for the rest of what the runtime adds to
# Array (array_docs.rb has the longer topics).
ReferenceDocs.add(Array, "Array#", [
  ["map_with_index", "A new Array of the block's results, given each element and its index.",
   "[10, 20].map_with_index { |n, i| n + i } # => [10, 21]"],
  ["reject_falsey", "The elements that are neither nil nor false.", "[1, nil, false, 2].reject_falsey # => [1, 2]"],
  ["reject_false", "The same as ~reject_falsey~: the elements that are neither nil nor false.", "[1, nil, false].reject_false # => [1]"],
  ["sample", "One element chosen at random, or nil for an empty Array.", "args.state.tip = [\"Jump!\", \"Duck!\"].sample"],
  ["second", "The element at index 1.", "[:a, :b, :c].second # => :b"],
  ["third", "The element at index 2.", "[:a, :b, :c].third # => :c"],
  ["rest", "A new Array of every element but the first.", "[:a, :b, :c].rest # => [:b, :c]"],
  ["copy", "A new Array whose Array and Hash elements are copies too (one level deep).",
   "a = [{ x: 1 }]\nb = a.copy\nb[0][:x] = 2\na[0][:x] # => 1"],
  ["to_a_pairs", "The elements two by two.", "[1, 2, 3, 4].to_a_pairs # => [[1, 2], [3, 4]]"],
  ["pairs_to_hash", "A Hash from an Array of key-value pairs.", "[[:x, 1], [:y, 2]].pairs_to_hash # => { x: 1, y: 2 }"],
  ["sum", "The elements added up, or the block's results for each; 0 for none (also for a Range or a Hash's pairs).",
   "[1, 2, 3].sum # => 6\n[{ hp: 2 }, { hp: 3 }].sum { |e| e[:hp] } # => 5"],
  ["serialize", "The Array itself: what a saved game writes for it.", "[1, 2].serialize # => [1, 2]"]
])

# An Array may stand for a primitive in a fixed order; these names mark it as the kind they
# imply and answer through that kind (primitive.rb). A Hash is the usual way: these are for
# games written with Arrays.
ReferenceDocs.add(Array, "Array#", [
  ["solid", "Marks the Array as a solid, [x, y, w, h, r, g, b, a], and answers it.",
   "[10, 20, 30, 40, 255, 0, 0].solid.r # => 255"],
  ["sprite", "Marks the Array as a sprite, [x, y, w, h, path, angle, a, r, g, b, ...], and answers it.",
   "[10, 20, 30, 40, \"sprites/a.png\"].sprite.path # => \"sprites/a.png\""],
  ["label", "Marks the Array as a label, [x, y, text, size_enum, alignment_enum, r, g, b, a, font], and answers it.",
   "[10, 20, \"hi\"].label.text # => \"hi\""],
  ["line", "Marks the Array as a line, [x, y, x2, y2, r, g, b, a], and answers it.", "[0, 0, 10, 10].line.x2 # => 10"],
  ["border", "Marks the Array as a border (an outlined rectangle), [x, y, w, h, r, g, b, a], and answers it.",
   "[0, 0, 10, 10].border.primitive_marker # => :border"],
  ["point", "Marks the Array as a point, [x, y], and answers it.", "[1, 2].point.to_hash # => { x: 1, y: 2, z: 0, w: 0, h: 0, primitive_marker: :point }"],
  ["solids", "Marks each element of an Array of Arrays as a solid, in place, and answers the Array.",
   "[[0, 0, 10, 10], [20, 20, 5, 5]].solids.map(&:primitive_marker) # => [:solid, :solid]"],
  ["sprites", "Marks each element as a sprite, in place, and answers the Array.", "args.outputs.primitives << [[0, 0, 32, 32, \"sprites/a.png\"]].sprites"],
  ["labels", "Marks each element as a label, in place, and answers the Array.", "args.outputs.primitives << [[10, 700, \"score\"]].labels"],
  ["lines", "Marks each element as a line, in place, and answers the Array.", "args.outputs.primitives << [[0, 0, 100, 100]].lines"],
  ["borders", "Marks each element as a border, in place, and answers the Array.", "args.outputs.primitives << [[0, 0, 100, 100]].borders"],
  ["mark_as_solid!", "Marks the Array as a solid (as ~solid~), once; raises for a frozen Array.", "x = [0, 0, 10, 10]\nx.mark_as_solid!\nx.primitive_marker # => :solid"],
  ["mark_as_sprite!", "Marks the Array as a sprite (as ~sprite~).", "x = [0, 0, 10, 10, \"a.png\"]\nx.mark_as_sprite!\nx.primitive_marker # => :sprite"],
  ["mark_as_label!", "Marks the Array as a label (as ~label~).", "x = [0, 0, \"hi\"]\nx.mark_as_label!\nx.primitive_marker # => :label"],
  ["mark_as_line!", "Marks the Array as a line (as ~line~).", "x = [0, 0, 10, 10]\nx.mark_as_line!\nx.primitive_marker # => :line"],
  ["mark_as_border!", "Marks the Array as a border (as ~border~).", "x = [0, 0, 10, 10]\nx.mark_as_border!\nx.primitive_marker # => :border"],
  ["mark_as_point!", "Gives the Array a point's readers (~x~, ~y~ ...) without naming a kind to draw.", "x = [1, 2]\nx.mark_as_point!\nx.y # => 2"],
  ["mark_as_rect!", "Gives the Array a rectangle's readers (~x~, ~y~, ~w~, ~h~ ...) without naming a kind to draw.",
   "x = [1, 2, 3, 4]\nx.mark_as_rect!\nx.h # => 4"],
  ["mark_as_triangle!", "Marks the Array as a triangle, which an Array cannot be drawn as: its readers raise, naming the Hash to use.",
   "x = [0, 0, 10, 10]\nx.mark_as_triangle!\nx.primitive_marker # => :triangle"]
])

ReferenceDocs.add_key_names(
  Array, :docs_primitive_names, "Array primitive names",
  "An unmarked Array answers these by marking itself as the kind the name implies (a point, a\n" \
  "rectangle, a line, a label or a sprite: see ~solid~, ~sprite~ ...) and reading the element in that\n" \
  "kind's order; ~name=~ writes it. ~a~, ~to_hash~ and ~associate~ raise on an unmarked Array: which\n" \
  "kind is meant must be said first. ~$warn_array_primitives = true~ logs each line that does this.",
  [["x", "element 0 (a point)"], ["y", "element 1 (a point)"], ["z", "0 (a point): Arrays have no depth"],
   ["left", "the x (a point)"], ["bottom", "the y (a point)"],
   ["w", "element 2 (a rectangle)"], ["h", "element 3 (a rectangle)"], ["width", "the w (a rectangle)"],
   ["height", "the h (a rectangle)"], ["right", "x + w (a rectangle)"], ["top", "y + h (a rectangle)"],
   ["rect", "the Array itself, as a rectangle"],
   ["w_half", "raises: no longer answered, use ~w.half~"], ["width_half", "raises: no longer answered, use ~w.half~"],
   ["h_half", "raises: no longer answered, use ~h.half~"], ["height_half", "raises: no longer answered, use ~h.half~"],
   ["x1", "element 0 (a line's start)"], ["y1", "element 1 (a line's start)"], ["x2", "element 2 (a line's end)"],
   ["y2", "element 3 (a line's end)"], ["text", "element 2 (a label)"], ["path", "element 4 (a sprite)"],
   ["angle", "element 5 (a sprite)"], ["angle_x", "0 (a sprite)"], ["angle_y", "0 (a sprite)"],
   ["a", "raises until the kind is said: a solid's element 7, a sprite's element 6"],
   ["to_hash", "raises until the kind is said; then the Hash of the kind's keys"],
   ["associate", "raises until the kind is said; then that Hash merged with the one given"],
   ["x3", "raises: an Array cannot be a triangle, use a Hash"], ["y3", "raises: an Array cannot be a triangle"],
   ["source_x2", "raises: an Array cannot be a triangle"], ["source_y2", "raises: an Array cannot be a triangle"],
   ["source_x3", "raises: an Array cannot be a triangle"], ["source_y3", "raises: an Array cannot be a triangle"],
   ["inside_rect?", "as a rectangle, ~args.geometry.inside_rect?~ with the other"],
   ["intersect_rect?", "as a rectangle, ~args.geometry.intersect_rect?~ with the other"],
   ["intersects_rect?", "the same as ~intersect_rect?~"],
   ["scale_rect", "as a rectangle, a copy scaled by the ratio (and anchors) given"],
   ["scale_rect_extended", "as a rectangle, ~args.geometry.scale_rect_extended~"],
   ["center_inside_rect", "as a rectangle, a copy centred in the other"],
   ["anchor_rect", "as a rectangle, a copy moved by shares of its size"],
   ["shift_rect", "as a rectangle, a copy moved by dx, dy"], ["rect_shift", "the same as ~shift_rect~"],
   ["rect_shift_right", "as a rectangle, a copy moved right"], ["rect_shift_left", "as a rectangle, a copy moved left"],
   ["rect_shift_up", "as a rectangle, a copy moved up"], ["rect_shift_down", "as a rectangle, a copy moved down"],
   ["angle_to", "as a point, the angle in degrees towards the other"],
   ["angle_from", "as a point, the angle in degrees from the other"],
   ["angle_given_point", "raises: no longer answered, use ~angle_from~"]],
  "def tick args\n  wall = [100, 100, 200, 20].solid\n  args.outputs.primitives << wall\n" \
  "  args.state.hit = [110, 105, 5, 5].intersect_rect?(wall)\nend"
)

ReferenceDocs.add_key_names(
  Array, :docs_marked_array_names, "Marked Array names",
  "A marked Array (~solid~, ~sprite~, ~label~, ~line~, ~border~, ~point~, ~rect~ and their ~mark_as_~\n" \
  "forms) answers these too, reading the element in its kind's order: a solid or border is\n" \
  "~[x, y, w, h, r, g, b, a, blendmode_enum]~, a sprite ~[x, y, w, h, path, angle, a, r, g, b, tile_x,\n" \
  "tile_y, tile_w, tile_h, flip_horizontally, flip_vertically, angle_anchor_x, angle_anchor_y,\n" \
  "source_x, source_y, source_w, source_h, blendmode_enum]~, a label ~[x, y, text, size_enum,\n" \
  "alignment_enum, r, g, b, a, font, vertical_alignment_enum, blendmode_enum]~ (or ~[x, y, text, r, g,\n" \
  "b, a]~), a line ~[x, y, x2, y2, r, g, b, a, blendmode_enum]~. ~name=~ writes the element. On a\n" \
  "triangle each raises, naming the Hash to use.",
  [["primitive_marker", "the kind the Array is marked as (~:solid~, ~:sprite~, ~:label~, ~:line~, ~:border~, ~:triangle~), ~:pending~ for a point or rectangle"],
   ["merge", "the kind's Hash (~to_hash~) merged with the one given, as a Hash of that kind"],
   ["r", "red: a solid's, border's or line's element 4, a sprite's 7, a label's 5 (3 without size and alignment)"],
   ["g", "green: the element after red"], ["b", "blue: the element after green"],
   ["looks_like_a_sprite?", "true when element 4 is a String (a path): then ~r~, ~g~, ~b~ read 0 and ~a~ 255"],
   ["blendmode_enum", "how it blends: a solid's, border's or line's element 8, a label's 11, a sprite's 22"],
   ["z1", "0: Arrays have no depth (~z1=~ is ignored)"],
   ["rest_elements", "the elements after a rectangle's four, kept by ~shift_rect~ and ~center_inside_rect~"],
   ["font", "a label's font file, element 9"], ["vertical_alignment_enum", "a label's vertical alignment, element 10"],
   ["size_enum", "a label's size, element 3 (0 for ~[x, y, text, r, g, b, a]~)"],
   ["alignment_enum", "a label's alignment, element 4 (0 for ~[x, y, text, r, g, b, a]~)"],
   ["defines_enums?", "true when a label's Array holds size and alignment (4, 5 or 8 and more elements)"],
   ["tile_x", "a sprite's element 10: the left of the part of the image drawn, from the image's top left"],
   ["tile_y", "a sprite's element 11: the top of the part drawn, from the image's top"],
   ["tile_w", "a sprite's element 12: the width of the part drawn"], ["tile_h", "a sprite's element 13: the height of the part drawn"],
   ["flip_horizontally", "a sprite's element 14: true draws it mirrored left to right"],
   ["flip_vertically", "a sprite's element 15: true draws it upside down"],
   ["angle_anchor_x", "a sprite's element 16: the point it turns about across its width (0.5 the middle)"],
   ["angle_anchor_y", "a sprite's element 17: the point it turns about up its height"],
   ["source_x", "a sprite's element 18: the left of the part drawn, from the image's bottom left"],
   ["source_y", "a sprite's element 19: the bottom of the part drawn, from the image's bottom"],
   ["source_w", "a sprite's element 20: the width of the part drawn"], ["source_h", "a sprite's element 21: the height of the part drawn"]],
  "hero = [100, 100, 32, 32, \"sprites/hero.png\"].sprite\nhero.flip_horizontally = true\nhero.path # => \"sprites/hero.png\""
)
