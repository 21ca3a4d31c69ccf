# args.grid: the two origin modes, the one origin command each change of mode writes into the
# tick's stream, the coordinate transforms and the deprecated render_* names.
TestHooks.bind_draw

class GridHost
  attr_reader :ffi_draw

  def initialize
    @ffi_draw = FFI::Draw.new
  end

  def logical_width
    1280
  end

  def logical_height
    720
  end

  def orientation
    :landscape
  end
end

def new_grid
  grid = nil
  cmds = TestHooks.capture_draw { grid = Vyr::Grid.new(GridHost.new) }
  [grid, cmds]
end

assert 'a new grid is bottom-left with origin (0, 720) and writes one origin command' do
  grid, cmds = new_grid
  assert_equal [[:origin, 0.0, 720.0, -1]], cmds
  assert_equal [:bottom_left, 0.0, 1280, 720, 0.0, 640.0, 360.0],
               [grid.name, grid.left, grid.right, grid.top, grid.bottom, grid.center_x, grid.center_y]
  assert_equal [0.0, 0.0, 1280, 720], grid.rect
  assert_equal [720, 0, 360], [grid.transform_y(0), grid.untransform_y(720), grid.h_half]
end

assert 'switching origins writes one command per change; the centre mode answers centred bounds' do
  grid, = new_grid
  cmds = TestHooks.capture_draw do
    grid.origin_center!
    grid.origin_center!
  end
  assert_equal [[:origin, 640.0, 360.0, -1]], cmds
  assert_equal [:center, -640.0, 640.0, 360.0, -360.0, 0.0, 0.0],
               [grid.name, grid.left, grid.right, grid.top, grid.bottom, grid.center_x, grid.center_y]
  assert_equal [-640.0, -360.0, 1280, 720], grid.rect
  assert_equal [0.0, 0.0], grid.center
  assert_equal [640.0, -360.0], grid.bottom_right
  assert_equal [360.0, 640.0, 0.0], [grid.transform_y(0), grid.transform_x(0), grid.untransform_x(640.0)]
  assert_equal [[:origin, 0.0, 720.0, -1]], TestHooks.capture_draw { grid.origin_bottom_left! }
end

assert 'the grid rect and centre are primitives' do
  grid, = new_grid
  assert_equal [1280, 720, 640.0], [grid.rect.w, grid.rect.h, grid.center.x]
end

assert 'the render_* names log their deprecation once each and forward to native_*' do
  grid, = new_grid
  logged = []
  grid.define_singleton_method(:log_once) { |*ids, message| logged << [ids, message] }
  grid.native_width = 1920
  assert_equal 1920, grid.render_width
  grid.render_scale = 2.0
  assert_equal 2.0, grid.native_scale
  assert_equal [[[:grid_render_width], "* WARNING: ~Grid#render_width is deprecated. Use Grid#native_width instead.\n"],
                [[:"grid_render_scale="], "* WARNING: ~Grid#render_scale= is deprecated. Use Grid#native_scale= instead.\n"]],
               logged
end
