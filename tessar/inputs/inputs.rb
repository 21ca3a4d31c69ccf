# inputs.rb - args.inputs: the keyboard, mouse, touch fingers, four game controllers, the
# text typed and the development-server requests of a step. The event bridge writes these
# objects, the runtime's step moves and clears the per-step parts around the game's tick, and
# the game reads them. Positions are in the game's grid coordinates. The keyboard and the
# mouse (inputs_keyboard.rb, inputs_mouse.rb) keep their own step.
module Vyr
  # -1, 0 or 1 along each axis from whatever left, right, up and down answer: a key set's
  # own keys, a device's directions, or the inputs' keyboard-then-controller answers.
  module DirectionalAxes
    def left_right
      return -1 if left
      return 1 if right
      0
    end

    def up_down
      return 1 if up
      return -1 if down
      0
    end
  end

  # Shared by the keyboard and the controllers: directions as numbers and vectors, and
  # key_down-or-held readers made on first use for any key name.
  module DirectionalInputHelperMethods
    include DirectionalAxes

    def self.included(klass)
      checks = [:up, :down, :left, :right, :key_held, :key_down].map do |m|
        [m, klass.method_defined?(m)]
      end
      return if checks.all? { |_, ok| ok }
      raise "* ERROR\nThe Vyr::DirectionalKeys module should only be included in objects that respond to the following api hierarchy:\n\n" \
            "- (up|down|left|right)\n- key_held.(up|down|left|right)\n- key_down.(up|down|left|right)\n\n" \
            "#{klass} does not respond to all of these methods (here is the diagnostics):\n" \
            "#{checks.map { |m, ok| "- #{m}: #{ok}" }.join("\n")}\n\n" \
            "Please implement the methods that returned false inthe list above.\n"
    end

    # A diagonal is the unit vector at 45 degrees, so moving diagonally is no faster.
    def directional_vector
      lr = left_right
      ud = up_down
      return nil if lr == 0 && ud == 0
      return { x: 45.vector_x * lr.sign, y: 45.vector_y * ud.sign } if lr.abs == ud.abs
      { x: lr, y: ud }
    end

    def directional_angle
      return nil unless directional_vector
      Math.atan2(up_down, left_right).to_degrees
    end

    def method_missing(name, *args, &block)
      text = name.to_s
      if text.start_with?("ctrl_")
        key = text.split("_").last
        define_singleton_method(name) { key_down.send(key) && send(:control) }
      else
        define_singleton_method(name) { key_down.send(name) || key_held.send(name) }
      end
      send(name)
    end
  end

  class FingerTouch
    attr_accessor :moved, :moved_at, :global_moved_at, :down_at, :global_down_at, :touch_order,
                  :first_tick_down, :x, :y

    def initialize
      @moved = false
      @moved_at = 0
      @global_moved_at = 0
      @down_at = 0
      @global_down_at = 0
      @touch_order = 0
      @first_tick_down = true
      @x = 0
      @y = 0
    end

    # [x, y] marked as a point.
    def point
      [@x, @y].point
    end

    def position
      point
    end

    def inside_rect?(rect)
      point.inside_rect?(rect)
    end

    def inside_circle?(center, radius)
      point.point_inside_circle?(center, radius)
    end

    def serialize
      { x: @x, y: @y, touch_order: @touch_order, moved: @moved, moved_at: @moved_at,
        global_moved_at: @global_moved_at, down_at: @down_at, global_down_at: @global_down_at }
    end

    def to_s
      serialize.to_s
    end

    def inspect
      to_s
    end
  end

  class Controller
    # One set of controller key states; a key's value is nil when not in the set, else the
    # tick count at which it entered plus one.
    class Keys
      include Serialize

      LABELS = [:up, :down, :left, :right, :a, :b, :x, :y, :l1, :r1, :l2, :r2, :l3, :r3, :start,
                :select, :home, :directional_up, :directional_down, :directional_left,
                :directional_right].freeze

      attr_reader(*LABELS)

      def back
        @select
      end

      def back=(value)
        @select = value
      end

      def guide
        @home
      end

      def guide=(value)
        @home = value
      end

      def activate(key)
        instance_variable_set("@#{key}", Kernel.tick_count + 1)
      end

      def deactivate(key)
        instance_variable_set("@#{key}", nil)
      end

      def clear
        LABELS.each { |k| deactivate(k) }
      end

      def truthy_keys
        LABELS.select { |k| instance_variable_get("@#{k}") }
      end

      # In LABELS order, whatever order the interpreter keeps instance variables in.
      def serialize
        h = {}
        LABELS.each do |k|
          value = instance_variable_get("@#{k}")
          h[k] = value if value
        end
        h
      end
    end

    attr_reader :key_down, :key_up, :key_held, :left_analog_x_raw, :left_analog_y_raw,
                :left_analog_x_perc, :left_analog_y_perc, :right_analog_x_raw, :right_analog_y_raw,
                :right_analog_x_perc, :right_analog_y_perc
    attr_accessor :connected

    # The event bridge writes the stick values.
    attr_writer :left_analog_x_raw, :left_analog_y_raw, :left_analog_x_perc, :left_analog_y_perc,
                :right_analog_x_raw, :right_analog_y_raw, :right_analog_x_perc, :right_analog_y_perc

    def initialize
      @key_down = Keys.new
      @key_up = Keys.new
      @key_held = Keys.new
      @left_analog_x_raw = 0
      @left_analog_y_raw = 0
      @left_analog_x_perc = 0
      @left_analog_y_perc = 0
      @right_analog_x_raw = 0
      @right_analog_y_raw = 0
      @right_analog_x_perc = 0
      @right_analog_y_perc = 0
      @connected = false
    end

    def left_hand
      @left_hand ||= { position: { x: 0, y: 0, z: 0 }, orientation: { x: 0, y: 0, z: 0 } }
    end

    def right_hand
      @right_hand ||= { position: { x: 0, y: 0, z: 0 }, orientation: { x: 0, y: 0, z: 0 } }
    end

    def up
      @key_up.up || @key_held.up
    end

    def down
      @key_up.down || @key_held.down
    end

    def left
      @key_up.left || @key_held.left
    end

    def right
      @key_up.right || @key_held.right
    end

    def activate_down(key)
      @key_down.activate(key)
      @key_held.deactivate(key)
      @key_up.deactivate(key)
    end

    def activate_held(key)
      @key_down.deactivate(key)
      @key_held.activate(key) unless @key_held.send(key)
      @key_up.deactivate(key)
    end

    def activate_up(key)
      @key_down.deactivate(key)
      @key_held.deactivate(key)
      @key_up.activate(key)
    end

    def clear
      @key_down.clear
      @key_up.clear
      @key_held.clear
    end

    def serialize
      { key_down: @key_down.serialize, key_held: @key_held.serialize, key_up: @key_up.serialize }
    end

    include DirectionalInputHelperMethods
  end

  class Inputs
    include DirectionalAxes

    attr_reader :controllers, :keyboard, :mouse, :touch
    attr_accessor :finger_one, :finger_two, :finger_left, :finger_right, :text, :history,
                  :http_requests, :headset

    def initialize
      @controllers = [Controller.new, Controller.new, Controller.new, Controller.new]
      @keyboard = Keyboard.new
      @mouse = Mouse.new
      @touch = {}
      @finger_one = nil
      @finger_two = nil
      @finger_left = nil
      @finger_right = nil
      @text = []
      @history = nil
      @http_requests = []
      @headset = { position: { x: 0, y: 0, z: 0 }, orientation: { x: 0, y: 0, z: 0 } }
    end

    def up
      @keyboard.up || (controller_one && controller_one.up)
    end

    def down
      @keyboard.down || (controller_one && controller_one.down)
    end

    def left
      @keyboard.left || (controller_one && controller_one.left)
    end

    def right
      @keyboard.right || (controller_one && controller_one.right)
    end

    def directional_vector
      @keyboard.directional_vector || (controller_one && controller_one.directional_vector)
    end

    def directional_angle
      @keyboard.directional_angle || (controller_one && controller_one.directional_angle)
    end

    def click
      @mouse.click ? @mouse.click.point : nil
    end

    def controller_one
      @controllers[0]
    end

    def controller_two
      @controllers[1]
    end

    def controller_three
      @controllers[2]
    end

    def controller_four
      @controllers[3]
    end

    # The runtime's own moves of the step, around the game's tick: the keyboard's key sets move
    # on, and what lasts one step is cleared after it.
    def __before_tick__
      @keyboard.__before_tick__
    end

    def __after_tick__
      @keyboard.__after_tick__
      @controllers.each do |c|
        c.key_down.clear
        c.key_up.clear
      end
      @mouse.__after_tick__
      @text.clear
      @http_requests.clear
    end

    # Input that arrived in this step, before a recording or replay started.
    def __forget_step__
      @mouse.__forget_step__
      @keyboard.__forget_step__
      @controllers.each do |c|
        c.key_down.clear
        c.key_up.clear
      end
      @text.clear
    end

    def clear
      @mouse.clear
      @keyboard.clear
      @controllers.each { |c| c.clear }
      @touch.clear
      @http_requests.clear
      @finger_one = nil
      @finger_two = nil
    end

    def serialize
      { controller_one: controller_one.serialize, controller_two: controller_two.serialize,
        controller_three: controller_three.serialize, controller_four: controller_four.serialize,
        keyboard: @keyboard.serialize, mouse: @mouse.serialize, text: @text }
    end
  end
end
