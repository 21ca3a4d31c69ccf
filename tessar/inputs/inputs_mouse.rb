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

  # The mouse of args.inputs, and the record of a step's mouse input: the event bridge hands
  # it each move, press, release and wheel notch, in grid coordinates, and the runtime's step
  # clears it after the game's tick.
  class Mouse
    attr_accessor :x, :y, :previous_x, :previous_y, :moved, :moved_at, :global_moved_at,
                  :relative_x, :relative_y, :click, :previous_click, :up, :wheel, :has_focus,
                  :button_bits, :button_left, :button_middle, :button_right, :button_x1, :button_x2

    def initialize
      @x = 0
      @y = 0
      @previous_x = nil
      @previous_y = nil
      @moved_at = nil
      @global_moved_at = nil
      @previous_click = nil
      @has_focus = false
      @button_bits = 0
      @button_left = false
      @button_middle = false
      @button_right = false
      @button_x1 = false
      @button_x2 = false
      # The buttons (as button_bits) pressed in this step, and those of them already let go:
      # taps, which go up after the tick, at the place they were let go.
      @pressed_in_step = 0
      @tapped = 0
      @tap_up_at = nil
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

    # The runtime's own moves of the step, below: games read the attributes above.

    def __move__(x, y)
      @moved = true
      @previous_x = x unless @previous_x
      @previous_y = y unless @previous_y
      @x = x
      @y = y
      @relative_x = x - @previous_x
      @relative_y = y - @previous_y
      @previous_x = x
      @previous_y = y
      @moved_at = Kernel.tick_count
      @global_moved_at = Kernel.global_tick_count
      nil
    end

    def __press__(button)
      bit = 1 << (button - 1)
      @pressed_in_step |= bit
      @tapped &= ~bit
      __buttons__(@button_bits | bit)
      @click = MousePoint.new(@x, @y)
    end

    # Like a key, a button pressed since the last tick is a tap: it stays down for the tick,
    # which would otherwise never see it down, and goes up after it.
    def __release__(button)
      bit = 1 << (button - 1)
      if @pressed_in_step & bit != 0
        @tapped |= bit
        @tap_up_at = [@x, @y]
        return nil
      end
      __buttons__(@button_bits & ~bit)
      @up = MousePoint.new(@x, @y)
    end

    # Notches add up within a step.
    def __wheel__(x, y, inverted)
      if @wheel.nil?
        @wheel = { x: x, y: y, inverted: inverted, created_at: Kernel.tick_count,
                   global_created_at: Kernel.global_tick_count }
      else
        @wheel[:x] += x
        @wheel[:y] += y
        @wheel[:created_at] = Kernel.tick_count
        @wheel[:global_created_at] = Kernel.global_tick_count
      end
      nil
    end

    # After the game's tick: the step's parts are cleared, and the buttons tapped in it go
    # up, for the next.
    def __after_tick__
      clear
      tapped = @tapped
      @pressed_in_step = 0
      @tapped = 0
      return nil if tapped == 0
      __buttons__(@button_bits & ~tapped)
      @up = MousePoint.new(*@tap_up_at)
      nil
    end

    # Input of the step dropped before a game saw it (a recording about to start).
    def __forget_step__
      clear
      @pressed_in_step = 0
      @tapped = 0
    end

    def __buttons__(bits)
      @button_bits = bits
      @button_left = bits & 1 != 0
      @button_middle = bits & 2 != 0
      @button_right = bits & 4 != 0
      @button_x1 = bits & 8 != 0
      @button_x2 = bits & 16 != 0
      nil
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
