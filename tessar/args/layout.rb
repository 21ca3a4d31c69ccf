# layout.rb - Vyr::Layout lays user-interface elements out on a fixed grid of square cells over
# the logical canvas (args.layout, $layout): 12 rows by 24 columns in landscape, 24 by 12 in
# portrait, 48-unit cells with 4-unit gutters. Rows count from the top and columns from the
# left; the rectangles it answers are in the canvas's y-up coordinates.
module Vyr
  class Layout
    attr_accessor :w, :h, :ratio_w, :ratio_h, :orientation, :gutter_left, :gutter_right,
                  :gutter_top, :gutter_bottom, :cell_size, :gutter

    def initialize(w, h, ratio_w, ratio_h, orientation)
      @w = w
      @h = h
      @ratio_w = ratio_w
      @ratio_h = ratio_h
      @orientation = orientation
      @cell_size = 48
      @gutter = 4
      if orientation == :portrait
        @gutter_left = 52
        @gutter_right = 52
        @gutter_top = 20
        @gutter_bottom = 20
        @row_count = 24
        @col_count = 12
      else
        @gutter_left = 20
        @gutter_right = 20
        @gutter_top = 52
        @gutter_bottom = 52
        @row_count = 12
        @col_count = 24
      end
    end

    # These take the place of the readers of w and h: the width and height of n cells. The
    # canvas size is @w and @h.
    def w(n)
      rect(row: 0, col: 0, w: n, h: 1).w
    end

    def h(n)
      rect(row: 0, col: 0, w: 1, h: n).h
    end

    def row_count
      @row_count
    end

    def col_count
      @col_count
    end

    def row_max_index
      @row_count - 1
    end

    def col_max_index
      @col_count - 1
    end

    def gutter_height
      @gutter
    end

    def gutter_width
      @gutter
    end

    def outer_gutter
      @gutter_left
    end

    def cell_height
      @cell_size
    end

    def cell_width
      @cell_size
    end

    def rect_defaults
      { row: nil, col: nil, h: 1, w: 1, dx: 0, dx_ratio: 1, dy: 0, dy_ratio: 1,
        dh_ratio: 1, dw_ratio: 1, merge: nil, rect: :control_rect }
    end

    # The rectangle over a block of cells. Several option Hashes merge, later ones winning.
    def rect(*all_opts)
      opts = if all_opts.length == 1
               all_opts[0]
             else
               merged = {}
               all_opts.each { |o| merged.merge!(o) }
               merged
             end

      col = opts[:col] || 0
      row = opts[:row] || 0
      row = row_max_index - opts[:row_from_bottom] if opts[:row_from_bottom]
      col = col_max_index - opts[:col_from_right] if opts[:col_from_right]

      w = opts[:w] || 1
      h = opts[:h] || 1
      max_height = opts[:max_height] || h
      max_width = opts[:max_width] || w
      dx = opts[:dx] || 0
      dy = opts[:dy] || 0
      h = opts[:max_height] if h > max_height
      w = opts[:max_width] if w > max_width

      x = @gutter_left + @gutter * col + @cell_size * col
      # y is the bottom edge, counted down from the top margin; the trailing "- 1" lifts every
      # rectangle by one unit, and layouts made against this grid expect it.
      y = @h - @gutter_top - @gutter * row - @cell_size * row - @cell_size * h - (@gutter * h - 1)
      rect_w = @gutter * (w - 1) + @cell_size * w
      rect_h = @gutter * (h - 1) + @cell_size * h
      x += dx
      y += dy

      if opts[:include_row_gutter]
        x -= @gutter
        rect_w += @gutter * 2
      end
      if opts[:include_col_gutter]
        y -= @gutter
        rect_h += @gutter * 2
      end
      rect_w = 0 if rect_w < 0
      rect_h = 0 if rect_h < 0

      center_x = x + rect_w / 2
      center_y = y + rect_h / 2
      result = { x: x, y: y, w: rect_w, h: rect_h, center_x: center_x, center_y: center_y,
                 center: { x: center_x, y: center_y } }
      result.merge!(opts[:merge]) if opts[:merge]
      result
    end

    # Rectangles for the items of opts.group, stepping drow rows and dcol columns from one item
    # to the next. An item's own keys win over the computed ones; labels aligned to the
    # centre (1) or the right (2) move their x inside their rectangle.
    def rect_group(opts)
      group = opts.group
      r = opts.row || 0
      r = row_max_index - opts.row_from_bottom if opts.row_from_bottom
      c = opts.col || 0
      c = col_max_index - opts.col_from_right if opts.col_from_right
      drow = opts.drow || 0
      dcol = opts.dcol || 0
      w = opts.w || 0
      h = opts.h || 0
      merge = opts[:merge]

      running_row = r
      running_col = c
      running_col = calc_col_offset(opts.col_offset) if opts.col_offset
      running_row = calc_row_offset(opts.row_offset) if opts.row_offset

      group.map do |i|
        layout = (i.layout || {}).merge(row: running_row, col: running_col, merge: merge, w: w, h: h)
        result = rect(layout).merge(i)
        if i.is_a?(Hash) && i.primitive_marker == :label
          if result.alignment_enum == 1
            result.x += result.w.half
          elsif result.alignment_enum == 2
            result.x += result.w
          end
        end
        running_row += drow
        running_col += dcol
        result
      end
    end

    # The rect of one cell, moved to an anchor inside it. The options Hash itself is given
    # w: 1, h: 1 and a row and col, as callers of this method have always seen.
    def point(opts = {})
      opts.w = 1
      opts.h = 1
      opts.row ||= 0
      opts.col ||= 0
      r = rect(opts)
      r.x += r.w * opts.col_anchor if opts.col_anchor
      r.y += r.h * opts.row_anchor if opts.row_anchor
      r
    end

    # The reference's size, centred on the target.
    def rect_center(reference, target)
      { x: target.x - (reference.w - target.w).fdiv(2),
        y: target.y - (reference.h - target.h).fdiv(2),
        w: reference.w, h: reference.h }
    end

    # row answers an x and col a y, as games using them have always been given.
    def row(n)
      rect(row: n, col: 0, w: 0, h: 0).x
    end

    def row_from_bottom(n)
      rect(row: @row_count - n, col: 0, w: 0, h: 0).x
    end

    def col(n)
      rect(row: 0, col: n, w: 0, h: 0).y
    end

    def col_from_right(n)
      rect(row: 0, col: col_max_index - n, w: 0, h: 0).y
    end

    def font_size_cell
      cell_height / 1.33333
    end

    def font_size_xl
      font_size_cell
    end

    def font_size_lg
      font_size_cell * 0.8
    end

    def font_size_med
      font_size_cell * 0.7
    end

    def font_size_sm
      font_size_cell * 0.6
    end

    def font_size_xs
      font_size_cell * 0.5
    end

    def font_size
      font_size_cell * 0.7
    end

    # The two conversions use different constants (five threes, then six); both are kept so
    # that sizes games chose by eye stay as they were.
    def font_px_to_pt(px)
      (px / 1.33333).floor
    end

    def font_pt_to_px(pt)
      pt * 1.333333
    end

    def font_relative_size_enum(size_enum)
      target = size_enum <= 0 ? 1 : size_enum
      font_size_med / 22 * target
    end

    # The first row (or column) that centres count blocks of h rows (w columns) on the grid.
    def calc_row_offset(opts = {})
      count = opts[:count] || opts[:length] || 0
      h = opts.h || 1
      (@row_count - count * h) / 2.0
    end

    def calc_col_offset(opts = {})
      count = opts[:count] || opts[:length] || 0
      w = opts.w || 1
      (@col_count - count * w) / 2.0
    end

    def logical_rect
      @logical_rect ||= { x: 0, y: 0, w: @w, h: @h }
    end

    # There are no unsafe areas on a desktop window: the safe rect is the whole canvas.
    def safe_rect
      @safe_rect ||= { x: 0, y: 0, w: @w, h: @h }
    end

    def control_rect
      @control_rect ||= { x: @gutter_left, y: @gutter_bottom,
                          w: @w - @gutter_left - @gutter_right,
                          h: @h - @gutter_top - @gutter_bottom }
    end

    # Per column, per row: the cell's border and a label "row,col" at its centre. Built once
    # (with the first call's opts) until reset.
    def debug_primitives(opts = {})
      @debug_primitives ||= (0...@col_count).map do |col|
        (0...@row_count).map do |row|
          cell = rect(row: row, col: col)
          center = Vyr::Geometry.rect_center_point(cell)
          [cell.merge(opts).border!,
           cell.merge(opts).label!(x: center.x, y: center.y, text: "#{row},#{col}", size_enum: -3,
                                   vertical_alignment_enum: 1, alignment_enum: 1)]
        end
      end
    end

    def serialize
      { w: @w, h: @h, ratio_w: @ratio_w, ratio_h: @ratio_h, orientation: @orientation,
        gutter_left: @gutter_left, gutter_right: @gutter_right, gutter_top: @gutter_top,
        gutter_bottom: @gutter_bottom, cell_size: @cell_size, gutter: @gutter }
    end

    def inspect
      serialize.to_s
    end

    def to_s
      serialize.to_s
    end

    # Hot reload calls this after every completed load, so a changed grid redraws its cells.
    def reset
      @debug_primitives = nil
    end
  end
end
