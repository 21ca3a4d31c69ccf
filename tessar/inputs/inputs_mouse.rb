# inputs_mouse.rb - args.inputs.mouse: position, buttons, clicks and the wheel, and the
# mouse's own record of the step, which the event bridge hands each press and release and the
# runtime's step clears after the game's tick.
module Vyr
  class MousePoint
    include Vyr::Geometry

    attr_accessor :x, :y, :point, :created_at, :global_created_at

    def initialize(x, y)
      @x = x
      @y = y
      @point = { x: x, y: y, w: 0, h: 0 }
      @created_at = Kernel.tick_count
      @global_created_at = Kernel.global_tick_count
    end

    def w
      0
    end

    def h
      0
    end

    def left
      @x
    end

    def right
      @x
    end

    def top
      @y
    end

    def bottom
      @y
    end

    def created_at_elapsed
      @created_at.elapsed_time
    end

    def serialize
      { x: @x, y: @y, created_at: @created_at, global_created_at: @global_created_at }
    end

    def to_hash
      serialize
    end

    def inspect
      serialize.to_s
    end

    def to_s
      serialize.to_s
    end
  end

  class Mouse
    attr_accessor :x, :y, :previous_x, :previous_y, :moved, :moved_at, :global_moved_at,
                  :relative_x, :relative_y, :click, :previous_click, :up, :wheel, :has_focus,
                  :button_bits, :button_left, :button_middle, :button_right, :button_x1, :button_x2

    def initialize
      @x = 0
      @y = 0
      @relative_x = 0
      @relative_y = 0
      @has_focus = false
      @button_bits = 0
      @button_left = false
      @button_middle = false
      @button_right = false
      @button_x1 = false
      @button_x2 = false
      clear
    end

    def point
      { x: @x, y: @y, w: 0, h: 0 }
    end

    def position
      point
    end

    def rect
      point
    end

    def inside_rect?(rect)
      point.inside_rect?(rect)
    end

    def inside_circle?(center, radius)
      point.point_inside_circle?(center, radius)
    end

    def intersect_rect?(other_rect)
      rect.intersect_rect?(other_rect)
    end

    def down
      @click
    end

    # After every step: the click moves to previous_click, the per-step parts are dropped;
    # position and buttons keep their last state.
    def clear
      if @click
        previous = MousePoint.new(@click.x, @click.y)
        previous.created_at = @click.created_at
        previous.global_created_at = @click.global_created_at
        @previous_click = previous
      end
      @click = nil
      @up = nil
      @moved = nil
      @wheel = nil
      @relative_x = 0
      @relative_y = 0
    end

    def serialize
      h = {}
      if @click
        h[:click] = @click.to_hash
        h[:down] = @click.to_hash
      end
      h[:up] = @up.to_hash if @up
      h[:x] = @x
      h[:y] = @y
      h[:moved] = @moved
      h[:moved_at] = @moved_at
      h[:has_focus] = @has_focus
      h
    end

    def to_s
      serialize.to_s
    end

    def inspect
      to_s
    end
  end
end
