# layout_reference_docs.rb - the manual's reference for args.layout (the grid of cells) and for
# the assert object of a game's tests, with how a test file looks and how to run it.
module Vyr
  class Layout
    extend ::Docs
  end

  class Assert
    extend ::Docs

    def self.docs_writing_tests
      "* DOCS: ~Writing And Running Tests~\n" \
      "A test file holds methods whose names start with ~test_~ and that take ~args~ and ~assert~. Each\n" \
      "test gets fresh ~args~ and must make at least one assertion, or it is reported inconclusive.\n" \
      "#+begin_src\n" \
      "  # tests/tests.rb\n" \
      "  def test_score_starts_at_zero args, assert\n" \
      "    tick args\n" \
      "    assert.equal! args.state.score, 0, \"a new game has no points\"\n" \
      "  end\n" \
      "\n" \
      "  def test_space_jumps args, assert\n" \
      "    args.inputs.keyboard.key_down.set([:space])\n" \
      "    tick args\n" \
      "    assert.true! args.state.player.jumping\n" \
      "  end\n" \
      "#+end_src\n" \
      "Run every test of the file from a terminal; the engine loads app/main.rb, runs the tests, logs\n" \
      "each result and a summary, and exits with status 0 only when none failed:\n" \
      "#+begin_src\n" \
      "  ./tessaroven mygame --test tests/tests.rb\n" \
      "#+end_src\n" \
      "A test that raises fails with its message; ~$vyr.tests~ is the runner.\n"
    end
  end
end

ReferenceDocs.add(Vyr::Assert, "assert", [
  ["equal!", "Fails the test unless the actual value equals the expected one; the message is shown on failure.",
   "assert.equal! args.state.lives, 3, \"a new game starts with three lives\""],
  ["not_equal!", "Fails the test when the two values are equal.", "assert.not_equal! args.state.seed, 0"],
  ["true!", "Fails the test unless the value is truthy.", "assert.true! args.state.player.on_ground"],
  ["false!", "Fails the test unless the value is false or nil.", "assert.false! args.state.game_over"],
  ["nil!", "Fails the test unless the value is nil.", "assert.nil! args.state.selected"],
  ["ok!", "Counts as an assertion that passed: for a test that only checks that nothing raises.",
   "tick args\nassert.ok!"],
  ["assertion_performed", "Whether the test has made an assertion yet.", "assert.assertion_performed"],
  ["shown", "How a value appears in a failure message: \"(nil)\" for nil.", "assert.shown(nil)  # => \"(nil)\""]
])

ReferenceDocs.add(Vyr::Layout, "args.layout", [
  ["rect", "The rectangle of a block of cells: ~row:~, ~col:~, ~w:~ and ~h:~ in cells (row 0 at the top).",
   "args.outputs.solids << args.layout.rect(row: 0, col: 0, w: 6, h: 2).merge(r: 200)"],
  ["rect_group", "Rectangles for a list of items laid out in a row or column of cells.",
   "buttons = args.layout.rect_group(row: 2, col: 0, dy: 1, group: [{ text: \"Play\" }, { text: \"Quit\" }])"],
  ["point", "The rectangle of one cell, optionally moved to an anchor inside it.",
   "spot = args.layout.point(row: 5, col: 12)"],
  ["rect_center", "The first rectangle's size placed so that it is centred on the second.",
   "label_box = args.layout.rect_center({ w: 100, h: 40 }, args.layout.rect(row: 1, col: 1, w: 4))"],
  ["rect_defaults", "The options ~rect~ starts from.", "args.layout.rect_defaults"],
  ["row_count", "The number of rows: 12 (24 in portrait).", "args.layout.row_count"],
  ["col_count", "The number of columns: 24 (12 in portrait).", "args.layout.col_count"],
  ["row_max_index", "The last row's index.", "args.layout.rect(row: args.layout.row_max_index, col: 0)"],
  ["col_max_index", "The last column's index.", "args.layout.rect(row: 0, col: args.layout.col_max_index)"],
  ["row", "A row's position (as the x of ~rect~'s answer, kept for older games).", "args.layout.row(2)"],
  ["row_from_bottom", "Like ~row~, counted from the bottom.", "args.layout.row_from_bottom(1)"],
  ["col", "A column's position (as the y of ~rect~'s answer, kept for older games).", "args.layout.col(3)"],
  ["col_from_right", "Like ~col~, counted from the right.", "args.layout.col_from_right(0)"],
  ["w", "The canvas width; with a count, the width of that many cells with their gutters.", "args.layout.w(4)"],
  ["h", "The canvas height; with a count, the height of that many cells.", "args.layout.h(2)"],
  ["ratio_w", "The aspect ratio's width: 16 (9 in portrait).", "args.layout.ratio_w"],
  ["ratio_h", "The aspect ratio's height: 9 (16 in portrait).", "args.layout.ratio_h"],
  ["orientation", "~:landscape~ or ~:portrait~.", "portrait = args.layout.orientation == :portrait"],
  ["cell_size", "A cell's width and height in pixels (48).", "args.layout.cell_size"],
  ["cell_width", "A cell's width.", "args.layout.cell_width"],
  ["cell_height", "A cell's height.", "args.layout.cell_height"],
  ["gutter", "The space between cells (4).", "args.layout.gutter"],
  ["gutter_width", "The space between columns.", "args.layout.gutter_width"],
  ["gutter_height", "The space between rows.", "args.layout.gutter_height"],
  ["gutter_left", "The margin left of the grid.", "args.layout.gutter_left"],
  ["gutter_right", "The margin right of the grid.", "args.layout.gutter_right"],
  ["gutter_top", "The margin above the grid.", "args.layout.gutter_top"],
  ["gutter_bottom", "The margin below the grid.", "args.layout.gutter_bottom"],
  ["outer_gutter", "The left margin, the same on every side in most layouts.", "args.layout.outer_gutter"],
  ["logical_rect", "The whole canvas as a rectangle.", "args.outputs.borders << args.layout.logical_rect"],
  ["safe_rect", "The part of the canvas safe to draw on (the whole canvas here).", "args.layout.safe_rect"],
  ["control_rect", "The canvas less its margins: where the cells are.", "args.outputs.borders << args.layout.control_rect"],
  ["calc_row_offset", "The rows to skip to centre ~count:~ items of ~h:~ rows each.", "args.layout.calc_row_offset(count: 3, h: 2)"],
  ["calc_col_offset", "The columns to skip to centre ~count:~ items of ~w:~ columns each.",
   "args.layout.calc_col_offset(count: 4, w: 3)"],
  ["font_size", "A text size in points that suits a cell.", "args.layout.font_size"],
  ["font_size_cell", "The point size of a cell's height.", "args.layout.font_size_cell"],
  ["font_size_xl", "The largest suggested text size.", "args.layout.font_size_xl"],
  ["font_size_lg", "A large suggested text size.", "args.layout.font_size_lg"],
  ["font_size_med", "A middle suggested text size.", "args.layout.font_size_med"],
  ["font_size_sm", "A small suggested text size.", "args.layout.font_size_sm"],
  ["font_size_xs", "The smallest suggested text size.", "args.layout.font_size_xs"],
  ["font_px_to_pt", "Pixels to points.", "args.layout.font_px_to_pt(32)"],
  ["font_pt_to_px", "Points to pixels.", "args.layout.font_pt_to_px(24)"],
  ["font_relative_size_enum", "A size_enum turned into a size relative to the layout's text.", "args.layout.font_relative_size_enum(2)"],
  ["debug_primitives", "A border and a row and column label for every cell: draw them to see the grid.",
   "args.outputs.debug << args.layout.debug_primitives"],
  ["reset", "Forgets the debug primitives made so far.", "args.layout.reset"]
])
