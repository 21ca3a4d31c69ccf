# geometry_reference_docs.rb - the manual's reference for args.geometry (rectangles, collision
# searches, points and lines), args.easing and args.fn, with the collision searches compared.
module Vyr
  module Easing
    extend ::Docs
  end

  class Fn
    extend ::Docs
  end
end

module Geometry
  def self.docs_collision_searches
    "* DOCS: ~Collision Searches~\n" \
    "A rectangle is a Hash with ~x~, ~y~, ~w~ and ~h~, an Array [x, y, w, h], an entity or any object\n" \
    "answering those four. Which search to use:\n" \
    "- ~args.geometry.intersect_rect?(a, b)~: do these two overlap?\n" \
    "- ~args.geometry.find_intersect_rect(rect, rects)~: the first of many that overlaps one.\n" \
    "- ~args.geometry.find_collisions(rects)~: every overlapping pair among many, in one call.\n" \
    "- ~args.geometry.quad_tree_create(rects)~ once, then ~find_intersect_rect_quad_tree(rect, tree)~\n" \
    "  every tick: many rectangles that stay where they are (walls, tiles), tested against a few.\n" \
    "Overlap is measured with a tolerance of 0.1 by default: rectangles that only touch don't count.\n" \
    "#+begin_src\n" \
    "  def tick args\n" \
    "    args.state.walls ||= [{ x: 0, y: 0, w: 1280, h: 20 }, { x: 600, y: 0, w: 20, h: 300 }]\n" \
    "    player = { x: args.inputs.mouse.x, y: args.inputs.mouse.y, w: 40, h: 40 }\n" \
    "    wall = args.geometry.find_intersect_rect(player, args.state.walls)\n" \
    "    args.outputs.solids << player.merge(r: wall ? 255 : 0)\n" \
    "  end\n" \
    "#+end_src\n"
  end
end

ReferenceDocs.add(Geometry, "args.geometry", [
  ["intersect_rect?", "Whether two rectangles overlap by more than the tolerance (0.1 unless given).",
   "lose_life! if args.geometry.intersect_rect?(args.state.player, args.state.enemy)"],
  ["find_intersect_rect", "The first rectangle of the Array that overlaps the given one, or nil.",
   "coin = args.geometry.find_intersect_rect(args.state.player, args.state.coins)\nargs.state.coins.delete(coin) if coin"],
  ["find_intersect_rect?", "The same as ~find_intersect_rect~: the rectangle found, or nil.",
   "blocked = args.geometry.find_intersect_rect?(next_position, args.state.walls)"],
  ["find_collisions", "Every rectangle of the Array that overlaps another, as a Hash of rectangle to the one it hits.",
   "args.geometry.find_collisions(args.state.bullets + args.state.enemies).each { |a, b| hit!(a, b) }"],
  ["find_intersect_rect_quad_tree", "The first rectangle in a quad tree that overlaps the given one, or nil.",
   "args.state.tree ||= args.geometry.quad_tree_create(args.state.tiles)\n" \
   "tile = args.geometry.find_intersect_rect_quad_tree(args.state.player, args.state.tree)"],
  ["quad_tree_create", "Builds a quad tree of the rectangles, for fast repeated searches; keep it while they stay put.",
   "args.state.tree ||= args.geometry.quad_tree_create(args.state.tiles)"],
  ["create_quad_tree", "The same as ~quad_tree_create~.", "args.state.tree ||= args.geometry.create_quad_tree(args.state.tiles)"],
  ["quad_tree_insert_rect", "Adds one rectangle to a quad tree (inside the tree's bounding box).",
   "args.geometry.quad_tree_insert_rect(args.state.tree, new_tile)"],
  ["quad_tree_bounding_box", "The smallest rectangle around all the rectangles.",
   "area = args.geometry.quad_tree_bounding_box(args.state.tiles)"],
  ["inside_rect?", "Whether the first rectangle lies wholly inside the second.",
   "args.state.won = true if args.geometry.inside_rect?(args.state.ball, args.state.goal)"],
  ["point_inside_circle?", "Whether a point lies inside the circle of that centre and radius.",
   "hit = args.geometry.point_inside_circle?(args.inputs.mouse, { x: 640, y: 360 }, 100)"],
  ["distance", "The distance between two points.", "near = args.geometry.distance(args.state.player, args.state.enemy) < 200"],
  ["angle_to", "The angle in degrees from the first point towards the second (0 right, 90 up).",
   "args.state.turret.angle = args.geometry.angle_to(args.state.turret, args.inputs.mouse)"],
  ["angle_from", "The angle in degrees from the second point towards the first.",
   "away = args.geometry.angle_from(args.state.enemy, args.state.player)"],
  ["rotate_point", "The point turned by an angle in degrees, around another point (the origin by default).",
   "tip = args.geometry.rotate_point({ x: 100, y: 0 }, 45, { x: 0, y: 0 })"],
  ["rect_center_point", "The centre of a rectangle as a point.", "c = args.geometry.rect_center_point(args.state.player)"],
  ["center_inside_rect", "The first rectangle moved so that it is centred in the second.",
   "dialog = args.geometry.center_inside_rect({ w: 400, h: 200 }, { x: 0, y: 0, w: 1280, h: 720 })"],
  ["center_inside_rect_x", "The first rectangle moved so that it is centred across the second (x only).",
   "title = args.geometry.center_inside_rect_x(title, { x: 0, y: 0, w: 1280, h: 720 })"],
  ["center_inside_rect_y", "The first rectangle moved so that it is centred up and down the second (y only).",
   "icon = args.geometry.center_inside_rect_y(icon, row)"],
  ["scale_rect_extended", "The rectangle scaled by percentage_x and percentage_y about an anchor (0 to 1 on each side).",
   "big = args.geometry.scale_rect_extended(button, percentage_x: 1.2, percentage_y: 1.2, anchor_x: 0.5, anchor_y: 0.5)"],
  ["to_square", "A square of that size at x, y, anchored at anchor_x, anchor_y (0.5 centres it).",
   "args.outputs.solids << args.geometry.to_square(40, 640, 360)"],
  ["rect_to_line", "The rectangle's diagonal as a line from its lower left corner.",
   "args.outputs.lines << args.geometry.rect_to_line({ x: 0, y: 0, w: 100, h: 50 })"],
  ["contract_intersect_rect?", "The attributes ~intersect_rect?~ reads: [:x, :y, :w, :h].",
   "args.geometry.contract_intersect_rect?  # => [:x, :y, :w, :h]"],
  ["intersects_rect?", "An older name: it raises an error that names ~intersect_rect?~.",
   "args.geometry.intersect_rect?(a, b)  # not intersects_rect?"],
  ["line_slope", "The slope of a line (x, y to x2, y2); nil for a vertical one unless ~replace_infinity:~ is given.",
   "m = args.geometry.line_slope({ x: 0, y: 0, x2: 10, y2: 5 })  # => 0.5"],
  ["line_y_intercept", "Where the line, extended, crosses x = 0.", "b = args.geometry.line_y_intercept({ x: 1, y: 1, x2: 2, y2: 3 })"],
  ["line_intersect", "Where two lines, extended, cross, as a point; nil when they are parallel.",
   "p = args.geometry.line_intersect(laser, wall_line)"],
  ["line_rise_run", "The line's direction as { x:, y: }, the larger part scaled to 1.",
   "dir = args.geometry.line_rise_run({ x: 0, y: 0, x2: 10, y2: 5 })  # => { x: 1.0, y: 0.5 }"],
  ["line_rect", "The rectangle around a line, at least min_w by min_h.",
   "box = args.geometry.line_rect(args.state.rope, min_w: 4, min_h: 4)"],
  ["angle_between_lines", "The angle in degrees between two lines.", "a = args.geometry.angle_between_lines(floor, ramp)"],
  ["shift_line", "A copy of the line moved by x and y.", "args.outputs.lines << args.geometry.shift_line(line, 0, 10)"],
  ["ray_test", "Which side of a line a point is on: :left, :right or :on.",
   "side = args.geometry.ray_test(args.inputs.mouse, args.state.fence)"],
  ["cubic_bezier", "The value at t (0 to 1) of a cubic Bezier curve with the four control values.",
   "y = args.geometry.cubic_bezier(0.5, 0, 0.1, 0.9, 1)"]
])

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
  ["identity", "The easing function x: steady speed.", "args.easing.ease(start, Kernel.tick_count, 30, :identity)"],
  ["flip", "The easing function 1 - x: runs another one backwards when put around it.",
   "fade_out = args.easing.ease(start, Kernel.tick_count, 30, :flip, :quad, :flip)"],
  ["quad", "The easing function x squared: starts slow.", "args.easing.ease(start, Kernel.tick_count, 30, :quad)"],
  ["cube", "The easing function x cubed.", "args.easing.ease(start, Kernel.tick_count, 30, :cube)"],
  ["quart", "The easing function x to the fourth.", "args.easing.ease(start, Kernel.tick_count, 30, :quart)"],
  ["quint", "The easing function x to the fifth: starts very slow.", "args.easing.ease(start, Kernel.tick_count, 30, :quint)"],
  ["initial_value", "The value the easing functions give at the start.", "args.easing.initial_value(:flip)  # => 1"],
  ["final_value", "The value the easing functions give at the end.", "args.easing.final_value(:flip)  # => 0"],
  ["exec_definition", "Runs one easing function (a name or a lambda) on x.", "args.easing.exec_definition(:quad, 0, 60, 0.5)  # => 0.25"]
])

ReferenceDocs.add(Vyr::Fn, "args.fn", [
  ["add", "The sum of the numbers, with a clear error when one is nil.", "total = args.fn.add(1, 2, 3)  # => 6"],
  ["sub", "The first number less the others.", "args.fn.sub(10, 3, 2)  # => 5"],
  ["mul", "The product of the numbers.", "args.fn.mul(2, 3, 4)  # => 24"],
  ["div", "The first number divided by the others.", "args.fn.div(12, 4)  # => 3"],
  ["idiv", "The first number divided by the others, as a whole number.", "args.fn.idiv(7, 2)  # => 3"],
  ["+", "The same as ~add~.", "args.fn.+(1, 2)"],
  ["-", "The same as ~sub~.", "args.fn.-(5, 2)"],
  ["*", "The same as ~mul~.", "args.fn.*(2, 3)"],
  ["/", "The same as ~div~.", "args.fn./(6, 3)"],
  ["lt", "Whether each number is less than the next.", "args.fn.lt(1, 2, 3)  # => true"],
  ["lte", "Whether each number is at most the next.", "args.fn.lte(1, 1, 2)  # => true"],
  ["gt", "Whether each number is greater than the next.", "args.fn.gt(3, 2, 1)  # => true"],
  ["gte", "Whether each number is at least the next.", "args.fn.gte(2, 2, 1)  # => true"],
  ["eq?", "Whether all the values are equal.", "args.fn.eq?(1, 1, 1)  # => true"],
  ["eq_any?", "Whether the value equals one of the others.", "args.fn.eq_any?(:b, :a, :b)  # => true"],
  ["acopy", "A copy of the Array.", "backup = args.fn.acopy(args.state.items)"],
  ["aget", "The Array's element at the index.", "args.fn.aget([1, 2, 3], 1)  # => 2"],
  ["alength", "The Array's length.", "args.fn.alength([1, 2, 3])  # => 3"],
  ["amap", "A new Array of the block's answer for each element.", "args.fn.amap([1, 2], ->(x) { x * 2 })  # => [2, 4]"],
  ["apply", "Calls the block with the Array's elements as arguments.", "args.fn.apply([1, 2], ->(a, b) { a + b })  # => 3"],
  ["areduce", "Folds the Array into one value with the block, from an initial value.",
   "args.fn.areduce([1, 2, 3], 0, ->(sum, x) { sum + x })  # => 6"],
  ["array_hash", "A Hash from pairs given one after another.", "args.fn.array_hash(:a, 1, :b, 2)  # => { a: 1, b: 2 }"],
  ["gsub", "The text with each pair's first text replaced by its second, pair after pair.",
   "args.fn.gsub(\"a-b_c\", \"-\", \" \", \"_\", \" \")  # => \"a b c\""],
  ["pretty_format_hash", "A Hash as indented text, one key a line.", "puts args.fn.pretty_format_hash(args.state.as_hash, [])"],
  ["pretty_format_array", "An Array as indented text.", "puts args.fn.pretty_format_array(args.state.items, [])"],
  ["pretty_format_verbose", "Any value as an outline of its parts, for the log.", "puts args.fn.pretty_format_verbose(args.state)"],
  ["pretty_print_verbose", "Prints ~pretty_format_verbose~ of the value.", "args.fn.pretty_print_verbose(args.state.player)"]
])
