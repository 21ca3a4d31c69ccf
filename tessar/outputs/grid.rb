# grid.rb - args.grid: the logical canvas's size, edges and centre in the coordinate system
# the game chose (origin bottom-left with y up, or the centre), and the device and render
# sizes the engine reports. A change of origin reaches the renderer as one origin command.
module Vyr
  module GridDeprecated
    { render_width: :native_width, render_height: :native_height, render_scale: :native_scale,
      render_scale_enum: :native_scale_enum }.each do |old, new|
      define_method(old) do
        log_once(:"grid_#{old}", "* WARNING: ~Grid##{old} is deprecated. Use Grid##{new} instead.\n")
        send(new)
      end
      define_method("#{old}=") do |value|
        log_once(:"grid_#{old}=", "* WARNING: ~Grid##{old}= is deprecated. Use Grid##{new}= instead.\n")
        send("#{new}=", value)
      end
    end
  end

  class Grid
    include Serialize
    include GridDeprecated

    SCREEN_Y_DIRECTION = -1.0

    attr_accessor :name, :origin_x, :origin_y, :left, :right, :top, :bottom, :center_x, :center_y,
                  :rect, :left_margin, :bottom_margin, :ffi_draw,
                  :allscreen_left, :allscreen_right, :allscreen_top, :allscreen_bottom,
                  :allscreen_width, :allscreen_height, :allscreen_offset_x, :allscreen_offset_y,
                  :native_width, :native_height, :native_scale, :native_scale_enum

    def initialize(runtime)
      @runtime = runtime
      @ffi_draw = runtime.ffi_draw
      origin_bottom_left!
    end

    def w
      @runtime.logical_width
    end

    def h
      @runtime.logical_height
    end

    def w_half
      w / 2.0
    end

    def h_half
      h / 2.0
    end

    def orientation
      @runtime.orientation
    end

    def origin_bottom_left!
      return nil if @name == :bottom_left
      @name = :bottom_left
      @origin_x = 0.0
      @origin_y = h
      @left = 0.0
      @right = w
      @top = h
      @bottom = 0.0
      @center_x = w_half
      @center_y = h_half
      @left_margin = 0.0
      @bottom_margin = 0.0
      remember_edges
      @native_width ||= w
      @native_height ||= h
      @native_scale ||= 1.0
      @native_scale_enum ||= 1.0
      send_origin
    end

    def origin_center!
      return nil if @name == :center
      @name = :center
      @origin_x = w_half
      @origin_y = h_half
      @left = -w_half
      @right = w_half
      @top = h_half
      @bottom = -h_half
      @center_x = 0.0
      @center_y = 0.0
      remember_edges
      @render_width ||= w
      @render_height ||= h
      @render_scale ||= 1.0
      @render_offset_x ||= 0
      @render_offset_y ||= 0
      send_origin
    end

    def transform_x(x)
      @origin_x + x
    end

    def untransform_x(x)
      x - @origin_x
    end

    def transform_y(y)
      @origin_y + y * SCREEN_Y_DIRECTION
    end

    # The y mapping is its own inverse.
    def untransform_y(y)
      @origin_y + y * SCREEN_Y_DIRECTION
    end

    def center
      @center
    end

    def bottom_right
      [@right, @bottom].point
    end

    def x
      0
    end

    def y
      0
    end

    private

    def remember_edges
      @rect = [@left, @bottom, w, h].rect
      @center = [@center_x, @center_y].point
      @device_left ||= @left
      @device_right ||= @right
      @device_top ||= @top
      @device_bottom ||= @bottom
      @device_width ||= w
      @device_height ||= h
    end

    # The engine binds set_grid together with the other drawing methods; a build without
    # them still gets a working grid, only no origin command.
    def send_origin
      @ffi_draw.set_grid(@origin_x, @origin_y, SCREEN_Y_DIRECTION) if @ffi_draw.respond_to?(:set_grid)
      nil
    end
  end
end
