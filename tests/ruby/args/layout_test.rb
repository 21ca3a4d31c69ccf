# The layout grid on the 1280x720 canvas and in portrait: cell rectangles and their options,
# groups, points, the row/col quirks, font sizes, offsets, fixed rects and the debug cells.
def landscape
  Vyr::Layout.new(1280, 720, 16, 9, :landscape)
end

def portrait
  Vyr::Layout.new(720, 1280, 9, 16, :portrait)
end

assert 'the first cell in full, the last cell, and a cell of no size' do
  l = landscape
  assert_equal({ x: 20, y: 617, w: 48, h: 48, center_x: 44, center_y: 641, center: { x: 44, y: 641 } },
               l.rect(row: 0, col: 0))
  assert_equal({ x: 20, y: 617, w: 48, h: 48, center_x: 44, center_y: 641, center: { x: 44, y: 641 } }, l.rect)
  last = l.rect(row: 11, col: 23)
  assert_equal [1216, 45], [last.x, last.y]
  zero = l.rect(row: 0, col: 0, w: 0, h: 0)
  assert_equal [20, 669, 0, 0, 20, 669], [zero.x, zero.y, zero.w, zero.h, zero.center_x, zero.center_y]
end

assert 'rect options: sizes, later options winning, limits, offsets, gutters and counting from the far side' do
  l = landscape
  [[[{ col: 0 }], :x, 20], [[{ col: 1 }], :x, 72], [[{ w: 2 }], :w, 100], [[{ h: 12 }], :h, 620],
   [[{ h: 12 }], :y, 45], [[{ w: 24 }], :w, 1244], [[{ w: -1 }], :w, 0], [[{ h: -2 }], :h, 0],
   [[{ row: 1 }, { row: 2, col: 3 }], :y, 513], [[{ row: 1 }, { row: 2, col: 3 }], :x, 176],
   [[{ w: 5, max_width: 3 }], :w, 152], [[{ w: 2, max_width: 3 }], :w, 100],
   [[{ h: 4, max_height: 2 }], :h, 100], [[{ h: 4, max_height: 2 }], :y, 565],
   [[{ dx: 3, dy: -2 }], :x, 23], [[{ dx: 3, dy: -2 }], :y, 615],
   [[{ include_row_gutter: true }], :x, 16], [[{ include_row_gutter: true }], :w, 56],
   [[{ include_col_gutter: true }], :y, 613], [[{ include_col_gutter: true }], :h, 56],
   [[{ row_from_bottom: 0 }], :y, 45], [[{ col_from_right: 0 }], :x, 1216],
   [[{ row: 0, w: 2 }], :center_x, 70], [[{ w: 0.5 }], :center_x, 31.0]].each do |opts, key, expected|
    assert_equal expected, l.rect(*opts)[key], "#{opts.inspect} #{key}"
  end
end

assert 'merge: lands in the result; a single options Hash is read, not changed' do
  l = landscape
  opts = { row: 0, col: 0, merge: { a: 1, w: 7 } }
  r = l.rect(opts)
  assert_equal [1, 7, 20], [r[:a], r.w, r.x]
  assert_equal({ row: 0, col: 0, merge: { a: 1, w: 7 } }, opts)
end

assert 'row and col answer an x and a y, whatever the number; w and h size n cells' do
  l = landscape
  assert_equal [20, 20, 20, 20], [l.row(0), l.row(5), l.row_from_bottom(3), l.row(11)]
  assert_equal [669, 669, 669], [l.col(0), l.col(5), l.col_from_right(2)]
  assert_equal [100, 152, 48], [l.w(2), l.h(3), l.w(1)]
end

assert 'grid sizes and the fixed rectangles' do
  l = landscape
  assert_equal [12, 24, 11, 23, 4, 4, 20, 48, 48], [l.row_count, l.col_count, l.row_max_index, l.col_max_index,
                                                    l.gutter_height, l.gutter_width, l.outer_gutter,
                                                    l.cell_height, l.cell_width]
  assert_equal({ x: 20, y: 52, w: 1240, h: 616 }, l.control_rect)
  assert_equal({ x: 0, y: 0, w: 1280, h: 720 }, l.logical_rect)
  assert_equal l.logical_rect, l.safe_rect
  assert_true l.control_rect.equal?(l.control_rect)
  assert_equal [:control_rect, 1, nil], [l.rect_defaults[:rect], l.rect_defaults[:w], l.rect_defaults[:row]]
end

assert 'font sizes use 1.33333 one way and 1.333333 the other' do
  l = landscape
  assert_equal 30, l.font_px_to_pt(40)
  assert_equal 30 * 1.333333, l.font_pt_to_px(30)
  assert_in_delta 40.0, l.font_pt_to_px(30), 0.0001
  assert_equal 48 / 1.33333, l.font_size_cell
  assert_in_delta 36.0, l.font_size_cell, 0.001
  assert_equal [l.font_size_cell, l.font_size_cell * 0.8, l.font_size_cell * 0.7, l.font_size_cell * 0.6,
                l.font_size_cell * 0.5, l.font_size_cell * 0.7],
               [l.font_size_xl, l.font_size_lg, l.font_size_med, l.font_size_sm, l.font_size_xs, l.font_size]
  assert_equal [l.font_size_med / 22, l.font_size_med / 22, l.font_size_med / 22 * 3],
               [l.font_relative_size_enum(0), l.font_relative_size_enum(-2), l.font_relative_size_enum(3)]
end

assert 'row and column offsets centre a count of blocks' do
  l = landscape
  assert_equal [8.0, 10.0, 12.0, 3.0, 4.5, 6.0],
               [l.calc_col_offset(count: 4, w: 2), l.calc_col_offset(length: 4), l.calc_col_offset,
                l.calc_row_offset(count: 3, h: 2), l.calc_row_offset(count: 3), l.calc_row_offset]
end

assert 'rect_group steps through rows and columns and aligns labels inside their cells' do
  l = landscape
  group = [{ text: "a" }, { text: "b", alignment_enum: 1 }, { text: "c", alignment_enum: 2 }]
  rs = l.rect_group(row: 1, col: 2, dcol: 3, w: 2, h: 1, group: group)
  assert_equal [124, 330.0, 536], rs.map(&:x)
  assert_equal [565, 565, 565], rs.map(&:y)
  assert_equal [100, 100, 100], rs.map(&:w)
  assert_equal ["a", "b", "c"], rs.map(&:text)
  assert_equal 1, rs[1].alignment_enum
  assert_equal [{ text: "a" }, { text: "b", alignment_enum: 1 }, { text: "c", alignment_enum: 2 }], group
end

assert 'rect_group: item layouts, item keys, row steps, offsets and sprites left unaligned' do
  l = landscape
  group = [{ path: "a.png", alignment_enum: 2, layout: { row: 9, dx: 5 } }, { path: "b.png", y: 3 }]
  rs = l.rect_group(row_from_bottom: 11, col_offset: { count: 4, w: 2 }, drow: 2, w: 1, h: 1, group: group)
  assert_equal [[441.0, 617, "a.png"], [436.0, 3, "b.png"]], rs.map { |r| [r.x, r.y, r.path] }
  rs = l.rect_group(row_offset: { count: 2 }, group: [{}], merge: { tag: :x })
  assert_equal [20, 409.0, 0, 0, :x], [rs[0].x, rs[0].y, rs[0].w, rs[0].h, rs[0][:tag]]
  assert_equal [], l.rect_group(group: [])
end

assert 'point gives one cell moved to its anchor, and writes its size into the options' do
  l = landscape
  opts = { row: 1, col: 1, col_anchor: 0.5 }
  p = l.point(opts)
  assert_equal [96.0, 565, 48, 48], [p.x, p.y, p.w, p.h]
  assert_equal({ row: 1, col: 1, col_anchor: 0.5, w: 1, h: 1 }, opts)
  opts = { w: 3, row_anchor: 1 }
  p = l.point(opts)
  assert_equal [20, 665], [p.x, p.y]
  assert_equal [1, 1, 0, 0], [opts[:w], opts[:h], opts[:row], opts[:col]]
end

assert 'rect_center sizes the reference around the target' do
  l = landscape
  assert_equal({ x: 5.0, y: 15.0, w: 20, h: 30 },
               l.rect_center({ w: 20, h: 30 }, { x: 10, y: 20, w: 10, h: 20 }))
end

assert 'portrait: 24 rows of 12 columns with the wide margins at the sides' do
  l = portrait
  assert_equal [24, 12, 23, 11], [l.row_count, l.col_count, l.row_max_index, l.col_max_index]
  assert_equal [52, 1209], [l.rect(col: 0).x, l.rect(row: 0).y]
  last = l.rect(row: 23, col: 11)
  assert_equal [624, 13], [last.x, last.y]
  assert_equal({ x: 52, y: 20, w: 616, h: 1240 }, l.control_rect)
end

assert 'debug primitives: a border and a centred label per cell, kept until reset' do
  l = landscape
  cells = l.debug_primitives(r: 255)
  assert_equal [24, 12], [cells.length, cells[0].length]
  border, label = cells[0][0]
  assert_equal [:border, 20, 617, 48, 48, 255], [border.primitive_marker, border.x, border.y, border.w, border.h, border.r]
  assert_equal [:label, 44.0, 641.0, "0,0", -3, 1, 1, 255],
               [label.primitive_marker, label.x, label.y, label.text, label.size_enum, label.vertical_alignment_enum,
                label.alignment_enum, label.r]
  assert_equal "3,5", cells[5][3][1].text
  assert_true l.debug_primitives.equal?(cells)
  l.reset
  again = l.debug_primitives
  assert_false again.equal?(cells)
  assert_nil again[0][0][0][:r]
end

assert 'serialize, inspect and to_s carry the eleven attributes' do
  l = portrait
  expected = { w: 720, h: 1280, ratio_w: 9, ratio_h: 16, orientation: :portrait, gutter_left: 52,
               gutter_right: 52, gutter_top: 20, gutter_bottom: 20, cell_size: 48, gutter: 4 }
  assert_equal expected, l.serialize
  assert_equal expected.to_s, l.inspect
  assert_equal expected.to_s, l.to_s
  assert_equal [16, 9], [landscape.ratio_w, landscape.ratio_h]
end
