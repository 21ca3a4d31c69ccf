# geometry_reference_docs.rb - the manual's reference for args.geometry (rectangles, collision
# searches, points and lines), with the collision searches compared.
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

# Methods a rectangle or point itself answers (a Hash, an entity, a mouse click), not
# args.geometry's functions.
ReferenceDocs.add(Geometry, "rect", [
  ["anchor_rect", "A copy of the rectangle moved left by a share of its width and down by a share of its height: 0.5, 0.5 centres it on its x, y.",
   "args.outputs.sprites << { x: 640, y: 360, w: 64, h: 64, path: \"sprites/ring.png\" }.anchor_rect(0.5, 0.5)"],
  ["angle_given_point", "No longer answered: it raises, naming ~angle_from~, the one to use.",
   "away = args.geometry.angle_from(args.state.enemy, args.state.player)"]
])
