# runtime/c_bridge.rb - the entry points the engine calls by name during the per-frame
# function: frame rates, log entries, keyboard, text, mouse, touch, focus, controllers, raw
# joysticks, motion tracking, sizes and resize notices. Each records its input for replays and
# turns its raw arguments into what the keyboard and the mouse take in (they keep their own
# step), or into the state of the rest of args.inputs, args.grid, args.events or the console.
# Coordinates arrive as canvas pixels with y pointing down; the grid converts them.
module Vyr
  class Runtime
    module CBridge
      RAW_CONTROLLER_KEY_LOOKUP = {
        1 => :up, 2 => :down, 3 => :left, 4 => :right, 13 => :start, 14 => :b, 15 => :a, 16 => :x,
        17 => :y, 18 => :l1, 19 => :r1, 20 => :l3, 21 => :r3, 22 => :l2, 23 => :r2,
        24 => :directional_up, 25 => :directional_down, 26 => :directional_left,
        27 => :directional_right, 28 => :select, 29 => :home
      }.freeze

      PLAYER_WORDS = { 1 => :one, 2 => :two, 3 => :three, 4 => :four }.freeze

      # The rates the engine reports each frame, 60 until its first report, and the last value
      # each stick axis delivered, quantised, by its method's name (left_analog_x_player_1).
      def c_bridge_init
        @current_framerate_calc = 60
        @current_framerate_render = 60
        @stick_values = {}
      end

      # During a replay live input is ignored; the recorder's own calls pass :replay.
      def __replay_guard__(sender)
        @recording.is_replaying? && sender != :replay
      end

      # Replayed values arrive as Floats; key codes, buttons and positions are looked up and
      # shifted as Integers, so 97.0 is the "a" key again.
      def __whole__(value)
        value.is_a?(Float) && value.finite? && value == value.floor ? value.to_i : value
      end

      def current_fps(simulation_fps, rendering_fps)
        @current_framerate_calc = simulation_fps
        @current_framerate_render = rendering_fps
        nil
      end

      def new_log_entry(level, ticks, subsystem, str)
        @console.add_text(str, level)
      end

      def background_color
        @args.outputs.background_color
      end

      def key_down_raw(raw_key, modifier, sender = false)
        raw_key = __whole__(raw_key)
        modifier = __whole__(modifier)
        if __replay_guard__(sender)
          char = KeyboardKeys.char_with_shift(raw_key, modifier)
          first = KeyboardKeys.char_to_method(char, raw_key).first
          return nil unless @console.console_toggle_keys.include?("#{first}!".to_sym)
          @recording.stop_replay
        end
        record_input_history(:key_down_raw, raw_key, modifier, 2, true)
        @args.inputs.keyboard.__press__(raw_key.to_i, modifier)
      end

      def key_up_raw(raw_key, modifier, sender = false)
        return nil if __replay_guard__(sender)
        raw_key = __whole__(raw_key)
        modifier = __whole__(modifier)
        record_input_history(:key_up_raw, raw_key, modifier, 2)
        @args.inputs.keyboard.__release__(raw_key.to_i, modifier)
      end

      def textinput(str)
        @args.inputs.text << str
        @args.inputs.keyboard.__typed__(str)
        nil
      end

      def untransform_mouse_x(x)
        @args.grid.untransform_x(x)
      end

      def untransform_mouse_y(y)
        @args.grid.untransform_y(y)
      end

      def mouse_move_relative(mousex, mousey, relative_x, relative_y, sender = false)
        return nil if __replay_guard__(sender)
        mousex = __whole__(mousex)
        mousey = __whole__(mousey)
        record_input_history(:mouse_move, mousex, mousey, 2)
        @args.inputs.mouse.__move__(untransform_mouse_x(mousex), untransform_mouse_y(mousey))
      end

      def mouse_move(mousex, mousey, sender = false)
        mouse_move_relative(mousex, mousey, 0, 0, sender)
      end

      def mouse_button_pressed(button, sender = false)
        return nil if __replay_guard__(sender)
        button = __whole__(button)
        record_input_history(:mouse_button_pressed, button, 0, 1)
        @args.inputs.mouse.__press__(button)
        print_help_when_mouse_clicked
      end

      def mouse_button_up(button, sender = false)
        return nil if __replay_guard__(sender)
        button = __whole__(button)
        record_input_history(:mouse_button_up, button, 0, 1)
        @args.inputs.mouse.__release__(button)
      end

      def mouse_pressed(mousex, mousey, sender = false)
        mouse_button_pressed(1, sender)
      end

      def mouse_up(mousex, mousey, sender = false)
        mouse_button_up(1, sender)
      end

      def mouse_wheel(x, y, inverted = false, sender = false)
        return nil if __replay_guard__(sender)
        x = __whole__(x)
        y = __whole__(y)
        record_input_history(:mouse_wheel, x, y, 2)
        @args.inputs.mouse.__wheel__(x, y, inverted)
      end

      def print_help_when_mouse_clicked
        nil
      end

      def window_mouse_focus_changed(gained)
        @args.inputs.mouse.has_focus = gained
      end

      def window_keyboard_focus_changed(gained)
        @args.inputs.keyboard.has_focus = gained
      end

      # Fingers are on the left or right of the canvas's middle in grid coordinates (640 in
      # the default landscape grid; 0 with the origin in the centre, 360 in portrait).
      def __finger_split_x__
        @args.grid.center_x
      end

      def __finger_side__(x, y)
        inputs = @args.inputs
        split = __finger_split_x__
        if x < split
          inputs.finger_left = { x: x, y: y, w: 1, h: 1 }
        elsif x > split
          inputs.finger_right = { x: x, y: y, w: 1, h: 1 }
        end
      end

      def __assign_finger__(finger)
        inputs = @args.inputs
        inputs.finger_one = finger if finger.touch_order == 0
        inputs.finger_two = finger if finger.touch_order == 1
      end

      def finger_down(touchid, touchx, touchy, sender = false)
        return nil if __replay_guard__(sender)
        record_input_history(:finger_down, touchid, touchx, touchy)
        x = @args.grid.untransform_x(touchx)
        y = @args.grid.untransform_y(touchy)
        finger = (@args.inputs.touch[touchid] ||= FingerTouch.new)
        finger.first_tick_down = true
        finger.moved = true
        finger.down_at = Kernel.tick_count
        finger.moved_at = Kernel.tick_count
        finger.x = x
        finger.y = y
        finger.touch_order = increase_touch_count
        finger.global_down_at = Kernel.global_tick_count
        finger.global_moved_at = Kernel.global_tick_count
        __assign_finger__(finger)
        __finger_side__(x, y)
        nil
      end

      def finger_move(touchid, touchx, touchy, sender = false)
        return nil if __replay_guard__(sender)
        record_input_history(:finger_move, touchid, touchx, touchy)
        finger = @args.inputs.touch[touchid]
        return nil unless finger
        x = @args.grid.untransform_x(touchx)
        y = @args.grid.untransform_y(touchy)
        finger.moved = true
        finger.moved_at = Kernel.tick_count
        finger.x = x
        finger.y = y
        finger.global_moved_at = Kernel.global_tick_count
        __assign_finger__(finger)
        __finger_side__(x, y)
        nil
      end

      def finger_up(touchid, sender = false)
        return nil if __replay_guard__(sender)
        record_input_history(:finger_up, touchid, 0, 0)
        inputs = @args.inputs
        finger = inputs.touch[touchid]
        if finger
          split = __finger_split_x__
          if finger.x < split
            inputs.finger_left = nil
          elsif finger.x > split
            inputs.finger_right = nil
          end
          inputs.touch.delete(touchid)
          inputs.finger_one = nil if finger.touch_order == 0
          inputs.finger_two = nil if finger.touch_order == 1
        end
        if inputs.touch.empty?
          reset_touch_count
          inputs.finger_one = nil
          inputs.finger_two = nil
          inputs.finger_left = nil
          inputs.finger_right = nil
        end
        nil
      end

      def controller_key_event(player_num, raw_key, event, sender = false)
        return nil if __replay_guard__(sender)
        raw_key = __whole__(raw_key)
        record_input_history(:"#{event}_player_#{PLAYER_WORDS[player_num]}", raw_key, 0, 1)
        label = RAW_CONTROLLER_KEY_LOOKUP.fetch(raw_key.to_i)
        controller = @args.inputs.controllers[player_num - 1]
        case event
        when :key_down then controller.activate_down(label)
        when :key_held then controller.activate_held(label)
        when :key_up then controller.activate_up(label)
        else
          raise ["  * ERROR:\n  Layout#set_key failed for player_num: ", player_num, ", raw_key: ",
                 raw_key, ", event: ", event, ".\n\n"].join
        end
        nil
      end

      def controller_key_down(player_num, raw_key, sender = false)
        controller_key_event(player_num, raw_key, :key_down, sender)
      end

      def controller_key_held(player_num, raw_key, sender = false)
        controller_key_event(player_num, raw_key, :key_held, sender)
      end

      def controller_key_up(player_num, raw_key, sender = false)
        controller_key_event(player_num, raw_key, :key_up, sender)
      end

      PLAYER_WORDS.each do |num, word|
        [:key_down, :key_held, :key_up].each do |event|
          define_method(:"#{event}_player_#{word}") do |raw_key, sender = false|
            controller_key_event(num, raw_key, event, sender)
          end
        end

        define_method(:"controller_#{word}_connected") do
          @args.inputs.controllers[num - 1].connected = true
        end

        define_method(:"controller_#{word}_disconnected") do
          @args.inputs.controllers[num - 1].connected = false
        end

        [:left, :right].each do |stick|
          [:x, :y].each do |axis|
            method_name = :"#{stick}_analog_#{axis}_player_#{num}"
            define_method(method_name) do |value, sender = false|
              return nil if __replay_guard__(sender)
              value = __whole__(value).idiv(1000) * 1000
              return nil if value == @stick_values[method_name]
              @stick_values[method_name] = value
              record_input_history(method_name, value, 0, 1)
              controller = @args.inputs.controllers[num - 1]
              value = -value if axis == :y
              controller.send(:"#{stick}_analog_#{axis}_raw=", value)
              controller.send(:"#{stick}_analog_#{axis}_perc=", analog_to_perc(value))
              nil
            end
          end
        end
      end

      def analog_to_perc(value)
        (value / 8000.0).to_i / 4.0
      end

      def rawjoystick_connected(jid, joystickname, guid)
        @controller_config.rawjoystick_connected(jid, joystickname, guid)
      end

      def rawjoystick_disconnected(jid)
        @controller_config.rawjoystick_disconnected(jid)
      end

      def rawjoystick_axis(jid, axis, value)
        @controller_config.rawjoystick_axis(jid, axis, value)
      end

      def rawjoystick_hat(jid, hat, value)
        @controller_config.rawjoystick_hat(jid, hat, value)
      end

      def rawjoystick_button(jid, button, pressed)
        @controller_config.rawjoystick_button(jid, button, pressed)
      end

      def __tracked_position__(target, x, y, z, orientation_x, orientation_y, orientation_z)
        target[:position][:x] = x
        target[:position][:y] = y
        target[:position][:z] = z
        target[:orientation][:x] = orientation_x
        target[:orientation][:y] = orientation_y
        target[:orientation][:z] = orientation_z
        nil
      end

      def left_controller_position(x, y, z, orientation_x, orientation_y, orientation_z)
        __tracked_position__(@args.inputs.controller_one.left_hand, x, y, z,
                             orientation_x, orientation_y, orientation_z)
      end

      def right_controller_position(x, y, z, orientation_x, orientation_y, orientation_z)
        __tracked_position__(@args.inputs.controller_one.right_hand, x, y, z,
                             orientation_x, orientation_y, orientation_z)
      end

      def headset_position(x, y, z, orientation_x, orientation_y, orientation_z)
        __tracked_position__(@args.inputs.headset, x, y, z, orientation_x, orientation_y, orientation_z)
      end

      def device_and_render_sizes(allscreen_left, allscreen_right, allscreen_top, allscreen_bottom,
                                  allscreen_width, allscreen_height, allscreen_offset_x,
                                  allscreen_offset_y, native_width, native_height, native_scale,
                                  native_scale_enum)
        grid = @args.grid
        grid.allscreen_left = allscreen_left
        grid.allscreen_right = allscreen_right
        grid.allscreen_top = allscreen_top
        grid.allscreen_bottom = allscreen_bottom
        grid.allscreen_width = allscreen_width
        grid.allscreen_height = allscreen_height
        grid.allscreen_offset_x = allscreen_offset_x
        grid.allscreen_offset_y = allscreen_offset_y
        grid.native_width = native_width
        grid.native_height = native_height
        grid.native_scale = native_scale
        grid.native_scale_enum = native_scale_enum
        nil
      end

      def set_resize_occurred(value)
        @args.events[:resize_occurred] = value
      end
    end
  end
end
