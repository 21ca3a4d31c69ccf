# geometry.rb - Vyr::Geometry, the geometry functions games reach as args.geometry and that
# points, mice and entities mix in. Declared here first because the native rectangle and
# collision functions (intersect_rect?, find_intersect_rect, find_collisions,
# find_intersect_rect_quad_tree) are added to this module at start-up, after the library has
# loaded. The quad tree built here is plain Hashes the game keeps; the native
# find_intersect_rect_quad_tree walks it.
module Vyr
  module Geometry
    # A rectangle descends at most this far below the root: with the rule that it never enters
    # a child as large as its node, it ends the descent of zero-size and degenerate rectangles.
    QUAD_TREE_MAX_DEPTH = 64
    QUAD_TREE_CHILDREN = [:top_left, :top_right, :bottom_left, :bottom_right].freeze

    # true when inner lies within outer, edges included, each widened by tolerance; nil when
    # either is nil or false.
    def self.inside_rect?(inner_rect, outer_rect, tolerance = 0.0)
      return nil if !inner_rect || !outer_rect
      inner_rect.x + tolerance >= outer_rect.x - tolerance &&
        inner_rect.x + inner_rect.w - tolerance <= outer_rect.x + outer_rect.w + tolerance &&
        inner_rect.y + tolerance >= outer_rect.y - tolerance &&
        inner_rect.y + inner_rect.h - tolerance <= outer_rect.y + outer_rect.h + tolerance
    rescue StandardError => e
      raise e, ":inside_rect? failed for inner_rect: #{inner_rect} outer_rect: #{outer_rect}.\n#{e}"
    end

    def inside_rect?(outer_rect, tolerance = 0.0)
      Vyr::Geometry.inside_rect?(self, outer_rect, tolerance)
    end

    # The box around all rects: {x:, y:, w:, h:}, zero for none.
    def self.quad_tree_bounding_box(rects)
      return { x: 0, y: 0, w: 0, h: 0 } if !rects || rects.length == 0
      first = rects.first
      min_x = first.x
      min_y = first.y
      max_x = first.x + first.w
      max_y = first.y + first.h
      rects.each do |r|
        x = r.x
        y = r.y
        right = x + r.w
        top = y + r.h
        min_x = x if x < min_x
        min_y = y if y < min_y
        max_x = right if right > max_x
        max_y = top if top > max_y
      end
      { x: min_x, y: min_y, w: max_x - min_x, h: max_y - min_y }
    end

    # A tree of Hashes holding rects, for find_intersect_rect_quad_tree.
    def self.quad_tree_create(rects)
      root = { bounding_box: quad_tree_bounding_box(rects), rects: [] }
      rects.each { |rect| quad_tree_insert_rect(root, rect) } if rects
      root
    end

    def self.create_quad_tree(rects)
      quad_tree_create(rects)
    end

    # Stores rect in the smallest node below node whose box holds it; nil (nothing stored) when
    # node's own box does not.
    def self.quad_tree_insert_rect(node, rect)
      __quad_tree_insert_rect__(node, rect, 0)
    end

    def self.__quad_tree_insert_rect__(node, rect, depth)
      box = node[:bounding_box]
      return nil unless inside_rect?(rect, box)
      x = box.x
      y = box.y
      w = box.w
      h = box.h
      half_w = w / 2
      half_h = h / 2
      node[:top_left] ||= { bounding_box: { x: x, y: y + half_h, w: half_w, h: half_h }, rects: [] }
      node[:top_right] ||= { bounding_box: { x: x + half_w, y: y + half_h, w: half_w, h: half_h }, rects: [] }
      node[:bottom_left] ||= { bounding_box: { x: x, y: y, w: half_w, h: half_h }, rects: [] }
      node[:bottom_right] ||= { bounding_box: { x: x + half_w, y: y, w: half_w, h: half_h }, rects: [] }
      if depth < QUAD_TREE_MAX_DEPTH
        i = 0
        while i < 4
          child = node[QUAD_TREE_CHILDREN[i]]
          child_box = child[:bounding_box]
          if inside_rect?(rect, child_box) &&
             !(child_box.x == x && child_box.y == y && child_box.w == w && child_box.h == h)
            return __quad_tree_insert_rect__(child, rect, depth + 1)
          end
          i += 1
        end
      end
      node[:rects] << rect
    end
  end
end
