# geometry.rb - Vyr::Geometry, the geometry functions games reach as args.geometry and that
# Hashes, points, mice and entities mix in (each instance method passes its receiver as the
# first argument of the module function of its name). Points, rectangles and lines are read
# through x, y, w, h, x2, y2, so any object with those readers will do, and the arithmetic is
# the script's own: Integer input stays Integer unless a default or half brings in a Float.
# Declared here first because the native rectangle and collision functions (intersect_rect?,
# find_intersect_rect, find_collisions, find_intersect_rect_quad_tree) are added to this
# module at start-up, after the library has loaded. The quad tree built here is plain Hashes
# the game keeps; the native find_intersect_rect_quad_tree walks it.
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

    INTERSECTS_RECT_TEXT = "intersects_rect? (with an \"s\") has been deprecated.\n" \
                           "Use intersect_rect? instead (remove the \"s\").\n" \
                           "\n" \
                           "* NOTE:\n" \
                           "Ruby's naming convention is to *never* include the \"s\" for\n" \
                           "interrogative method names (methods that end with a ?). It\n" \
                           "doesn't sound grammatically correct, but that has been the\n" \
                           "rule for a long time (and why intersects_rect? has been deprecated).\n" \
                           "\n"

    VERTICAL_LINE_HINT = "Consider passing in ~replace_infinity: VALUE~ to handle for vertical lines.\n"

    # --- points and angles -------------------------------------------------------------------

    # point turned angle degrees counter-clockwise around `around` (the origin when nil), as
    # point.merge(x:, y:).
    def self.rotate_point(point, angle, around = nil)
      radians = angle.to_radians
      s = Math.sin(radians)
      c = Math.cos(radians)
      cx = around ? around.x : 0
      cy = around ? around.y : 0
      dx = point.x - cx
      dy = point.y - cy
      point.merge(x: dx * c - dy * s + cx, y: dx * s + dy * c + cy)
    end

    # The one-dimensional cubic Bezier with control values a, b, c, d at t.
    def self.cubic_bezier(t, a, b, c, d)
      s = 1 - t
      1 * s**3 * 1 * a + 3 * s**2 * t * b + 3 * s * t**2 * c + 1 * 1 * t**3 * d
    end

    def self.distance(point_one, point_two)
      Math.sqrt((point_two.x - point_one.x)**2 + (point_two.y - point_one.y)**2)
    rescue StandardError => e
      raise e, ":distance failed for point_one: #{point_one} point_two #{point_two}.\n#{e}"
    end

    # Degrees in (0, 360], pointing from end_point towards start_point.
    def self.angle_from(start_point, end_point)
      (Math::PI + Math.atan2(end_point.y - start_point.y, end_point.x - start_point.x)).to_degrees
    rescue StandardError => e
      raise e, ":angle_from failed for start_point: #{start_point} end_point: #{end_point}.\n#{e}"
    end

    # Degrees in (0, 360], pointing from start_point towards end_point: along +x it is 360.0.
    def self.angle_to(start_point, end_point)
      angle_from(end_point, start_point)
    rescue StandardError => e
      raise e, ":angle_to failed for start_point: #{start_point} end_point: #{end_point}.\n#{e}"
    end

    # Strictly inside: a point on the circle is outside.
    def self.point_inside_circle?(point, circle_center_point, radius)
      (point.x - circle_center_point.x)**2 + (point.y - circle_center_point.y)**2 < radius**2
    rescue StandardError => e
      raise e, ":point_inside_circle? failed for point: #{point} circle_center_point: " \
               "#{circle_center_point} radius: #{radius}.\n#{e}"
    end

    # --- rectangles ------------------------------------------------------------------------------

    # rect scaled by the percentages about the point its anchors name (0 left/bottom, 1
    # right/top). A missing or nil keyword is 1.0 for the percentages and 0.0 for the anchors.
    # An Array gives a new Array (elements after the fourth kept), a Hash a new Hash; any other
    # object is changed in place.
    def self.scale_rect_extended(rect, percentage_x: nil, percentage_y: nil, anchor_x: nil, anchor_y: nil)
      percentage_x = 1.0 if percentage_x.nil?
      percentage_y = 1.0 if percentage_y.nil?
      anchor_x = 0.0 if anchor_x.nil?
      anchor_y = 0.0 if anchor_y.nil?
      w = rect.w
      h = rect.h
      new_w = w * percentage_x
      new_h = h * percentage_y
      new_x = rect.x + (w - new_w) * anchor_x
      new_y = rect.y + (h - new_h) * anchor_y
      if rect.is_a?(Array)
        [new_x, new_y, new_w, new_h] + (rect[4..-1] || [])
      elsif rect.is_a?(Hash)
        rect.merge(x: new_x, y: new_y, w: new_w, h: new_h)
      else
        rect.x = new_x
        rect.y = new_y
        rect.w = new_w
        rect.h = new_h
        rect
      end
    rescue StandardError => e
      raise e, ":scale_rect_extended failed for rect: #{rect} percentage_x: #{percentage_x} " \
               "percentage_y: #{percentage_y} anchors_x: #{anchor_x} anchor_y: #{anchor_y}.\n#{e}"
    end

    # Both axes by percentage; anchors (flattened) are x then y, x 0 and y = x when missing.
    def self.scale_rect(rect, percentage, *anchors)
      anchor_x, anchor_y = anchors.flatten
      anchor_x = 0 if anchor_x.nil?
      anchor_y = anchor_x if anchor_y.nil?
      scale_rect_extended(rect, percentage_x: percentage, percentage_y: percentage,
                                anchor_x: anchor_x, anchor_y: anchor_y)
    rescue StandardError => e
      raise e, ":scale_rect failed for rect: #{rect} percentage: #{percentage} " \
               "anchors [#{anchor_x} (x), #{anchor_y} (y)].\n#{e}"
    end

    # A copy of rect (through its shift_rect) centred inside other_rect.
    def self.center_inside_rect(rect, other_rect)
      offset_x = (other_rect.w - rect.w).half
      offset_y = (other_rect.h - rect.h).half
      new_rect = rect.shift_rect(0, 0)
      new_rect.x = other_rect.x + offset_x
      new_rect.y = other_rect.y + offset_y
      new_rect
    rescue StandardError => e
      raise e, "* ERROR:\ncenter_inside_rect for self #{self} and other_rect #{other_rect}.\n#{e}.\n"
    end

    # Centred horizontally, on other_rect's bottom edge.
    def self.center_inside_rect_x(rect, other_rect)
      offset_x = (other_rect.w - rect.w).half
      new_rect = rect.shift_rect(0, 0)
      new_rect.x = other_rect.x + offset_x
      new_rect.y = other_rect.y
      new_rect
    rescue StandardError => e
      raise e, "* ERROR:\ncenter_inside_rect_x for self #{self} and other_rect #{other_rect}.\n#{e}.\n"
    end

    # Centred vertically, on other_rect's left edge.
    def self.center_inside_rect_y(rect, other_rect)
      offset_y = (other_rect.h - rect.h).half
      new_rect = rect.shift_rect(0, 0)
      new_rect.x = other_rect.x
      new_rect.y = other_rect.y + offset_y
      new_rect
    rescue StandardError => e
      raise e, "* ERROR:\ncenter_inside_rect_y for self #{self} and other_rect #{other_rect}.\n#{e}.\n"
    end

    def self.rect_center_point(rect)
      { x: rect.x + rect.w.half, y: rect.y + rect.h.half }
    end

    # [x, y, size, size] with (x, y) at the square's anchor point; anchor_y defaults to anchor_x.
    def self.to_square(size, x, y, anchor_x = 0.5, anchor_y = nil)
      anchor_y = anchor_x if anchor_y.nil?
      [x - size * anchor_x, y - size * anchor_y, size, size]
    rescue StandardError => e
      raise e, ":to_square failed for size: #{size} x: #{x} y: #{y} anchor_x: #{anchor_x} " \
               "anchor_y: #{anchor_y}.\n#{e}"
    end

    # The rectangle's diagonal as a new line Hash, ending one left of the right edge and on the
    # top edge. The rectangle itself is left as it was.
    def self.rect_to_line(rect)
      line = rect.to_hash.to_line
      line.merge(x2: line.x + line.w - 1, y2: line.y + line.h)
    end

    # The attributes intersect_rect? reads.
    def self.contract_intersect_rect?
      [:x, :y, :w, :h]
    end

    def self.intersects_rect?(*_args)
      raise INTERSECTS_RECT_TEXT
    end

    # --- lines -----------------------------------------------------------------------------------

    # A copy of an Array or Hash line moved by (x, y).
    def self.shift_line(line, x, y)
      raise "shift_line for #{line} is not supported." unless line.is_a?(Array) || line.is_a?(Hash)
      moved = line.dup
      moved.x = moved.x + x
      moved.x2 = moved.x2 + x
      moved.y = moved.y + y
      moved.y2 = moved.y2 + y
      moved
    end

    # 0 for a horizontal line; for a vertical one nil, or +/-replace_infinity by direction when
    # given (a Hash line may carry its own :replace_infinity). Zero length raises.
    def self.line_slope(line, replace_infinity: nil)
      replace_infinity = line[:replace_infinity] if line.is_a?(Hash) && !replace_infinity
      x = line.x
      y = line.y
      x2 = line.x2
      y2 = line.y2
      if y == y2 && x == x2
        raise "* ERROR: ~Geometry::line_slope~\n" \
              "  I was given a line with zero length and can't compute its slope:\n" \
              "  #{line}\n"
      end
      return 0 if y == y2
      if x == x2
        return nil unless replace_infinity
        return y2 < y ? -replace_infinity : replace_infinity
      end
      (y2 - y).fdiv(x2 - x).replace_infinity(replace_infinity)
    end

    def self.line_y_intercept(line, replace_infinity: nil)
      line.y - line_slope(line, replace_infinity: replace_infinity) * line.x
    rescue StandardError => e
      raise "* ERROR: ~Geometry::line_y_intercept~\n" \
            "The following exception was thrown for line: #{line}\n#{e}\n\n#{VERTICAL_LINE_HINT}"
    end

    # Degrees between the two lines, from their slopes.
    def self.angle_between_lines(line_one, line_two, replace_infinity: nil)
      m_one = line_slope(line_one, replace_infinity: replace_infinity)
      m_two = line_slope(line_two, replace_infinity: replace_infinity)
      Math.atan((m_one - m_two) / (1 + m_two * m_one)).to_degrees
    end

    # The line's direction as {x: run, y: rise}, the larger component scaled to +/-1.0.
    def self.line_rise_run(line)
      rise = (line.y2 - line.y).to_f
      run = (line.x2 - line.x).to_f
      if rise.abs > run.abs && rise != 0
        divisor = rise.abs
        rise /= divisor
        run /= divisor
      elsif run.abs > rise.abs && run != 0
        divisor = run.abs
        rise /= divisor
        run /= divisor
      else
        rise /= rise.abs if rise != 0
        run /= run.abs if run != 0
      end
      { x: run, y: rise }
    end

    # :on, :left or :right: the side of the line (seen from its left end) the point is on; nil
    # when that can't be told (NaN coordinates).
    def self.ray_test(point, line)
      x = line.x
      y = line.y
      x2 = line.x2
      y2 = line.y2
      slope = (y2 - y).fdiv(x2 - x)
      if x2 < x
        x, x2 = x2, x
        y, y2 = y2, y
      end
      r = (x2 - x) * (point.y - y) - (point.x - x) * (y2 - y)
      if r == 0
        :on
      elsif r < 0
        slope >= 0 ? :right : :left
      elsif r > 0
        slope >= 0 ? :left : :right
      end
    end

    # The line's bounding rectangle, widened about its centre to at least min_w by min_h.
    def self.line_rect(line, min_w: 0, min_h: 0)
      if min_w < 0 || min_h < 0
        raise "* ERROR: ~Geometry::line_rect~\n" \
              "  ~min_w~ and ~min_h~ must be greater than min\n" \
              "  line:  #{line}\n" \
              "  min_w: #{min_w}\n" \
              "  min_h: #{min_h}\n"
      end
      x, x2 = [line.x, line.x2].sort
      y, y2 = [line.y, line.y2].sort
      w = x2 - x
      h = y2 - y
      if w < min_w
        w = min_w
        x -= min_w / 2
      end
      if h < min_h
        h = min_h
        y -= min_h / 2
      end
      { x: x, y: y, w: w, h: h }
    end

    # Where the two lines, taken as infinite, cross; nil when parallel. All-Integer input floors
    # the line parameter, as the script's own division does.
    def self.line_intersect(line_one, line_two, replace_infinity: nil)
      x1 = line_one.x
      y1 = line_one.y
      x2 = line_one.x2
      y2 = line_one.y2
      x3 = line_two.x
      y3 = line_two.y
      x4 = line_two.x2
      y4 = line_two.y2
      d = (x1 - x2) * (y3 - y4) - (y1 - y2) * (x3 - x4)
      return nil if d == 0
      t = ((x1 - x3) * (y3 - y4) - (y1 - y3) * (x3 - x4)) / d
      { x: x1 + t * (x2 - x1), y: y1 + t * (y2 - y1) }
    rescue StandardError => e
      raise "* ERROR: ~Geometry::line_intersect~\n" \
            "The following exception was thrown for line_one: #{line_one}, line_two: #{line_two}\n" \
            "#{e}\n\n#{VERTICAL_LINE_HINT}"
    end

    # --- instance forms: the receiver is the first argument ----------------------------------

    def intersects_rect?(*args)
      Vyr::Geometry.intersects_rect?(*args)
    end

    # A keyword not given is the receiver's own value of that name, when it has one.
    def scale_rect_extended(percentage_x: nil, percentage_y: nil, anchor_x: nil, anchor_y: nil)
      percentage_x = __geometry_attribute__(:percentage_x) if percentage_x.nil?
      percentage_y = __geometry_attribute__(:percentage_y) if percentage_y.nil?
      anchor_x = __geometry_attribute__(:anchor_x) if anchor_x.nil?
      anchor_y = __geometry_attribute__(:anchor_y) if anchor_y.nil?
      Vyr::Geometry.scale_rect_extended(self, percentage_x: percentage_x, percentage_y: percentage_y,
                                              anchor_x: anchor_x, anchor_y: anchor_y)
    end

    # A Hash's key, or the answer of a reader the receiver has; nil otherwise (an Array or a
    # game's object without such a reader must not raise here).
    def __geometry_attribute__(name)
      return self[name] if is_a?(Hash)
      respond_to?(name) ? send(name) : nil
    end

    def scale_rect(percentage, *anchors)
      Vyr::Geometry.scale_rect(self, percentage, *anchors)
    end

    def angle_to(other_point)
      Vyr::Geometry.angle_to(self, other_point)
    end

    def angle_from(other_point)
      Vyr::Geometry.angle_from(self, other_point)
    end

    def point_inside_circle?(circle_center_point, radius)
      Vyr::Geometry.point_inside_circle?(self, circle_center_point, radius)
    end

    def center_inside_rect(other_rect)
      Vyr::Geometry.center_inside_rect(self, other_rect)
    end

    def center_inside_rect_x(other_rect)
      Vyr::Geometry.center_inside_rect_x(self, other_rect)
    end

    def center_inside_rect_y(other_rect)
      Vyr::Geometry.center_inside_rect_y(self, other_rect)
    end

    def rect_center_point
      Vyr::Geometry.rect_center_point(self)
    end

    # Moves the rectangle so that the anchor point (fractions of its size) lands on x, y.
    def anchor_rect(anchor_x, anchor_y)
      shift_rect(-(anchor_x * w), -(anchor_y * h))
    end

    def angle_given_point(_other_point)
      raise ":angle_given_point has been deprecated use :angle_from instead."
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
