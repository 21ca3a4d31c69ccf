# runtime/c_bridge.rb - the entry points the engine calls by name during the per-frame
# function: frame rates, log entries, keyboard, text, mouse, touch, focus, controllers, raw
# joysticks, motion tracking, sizes and resize notices. Each turns its raw arguments into the
# state of args.inputs, args.grid, args.events or the console, and records input for replays.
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

      # The codes of the modifier keys, the only keys that own the modifiers' names.
      MODIFIER_KEY_CODES = (1073742048..1073742055).freeze

      # The rates the engine reports each frame; 60 until its first report.
      def c_bridge_init
        @current_framerate_calc = 60
        @current_framerate_render = 60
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
        key_down_in_game(raw_key.to_i, modifier)
      end

      def key_up_raw(raw_key, modifier, sender = false)
        return nil if __replay_guard__(sender)
        raw_key = __whole__(raw_key)
        modifier = __whole__(modifier)
        record_input_history(:key_up_raw, raw_key, modifier, 2)
        key_up_in_game(raw_key.to_i, modifier)
      end

      # A key owns every name it set while down, its press and its repeats: a modifier
      # pressed during the hold makes the repeats of 1 say exclamation_point and shift, and
      # the release must clear those as well as one. A repeat presses no name already held.
      def key_down_in_game(raw_key, modifier)
        names = __named_keys__(raw_key, modifier)
        return nil unless names
        names = names.uniq
        owned = (@key_names_at_press ||= {})[raw_key]
        @key_names_at_press[raw_key] = owned ? (owned | names) : names
        keyboard = @args.inputs.keyboard
        held = keyboard.key_held.truthy_keys
        keyboard.key_down.char = KeyboardKeys.char_with_shift(raw_key, modifier)
        keyboard.key_down.raw_key = raw_key
        # Pressed again after a tap in this step: the key is down now and held after the tick.
        keyboard.__taps__.reject! { |n| names.include?(n) }
        keyboard.__add_key_event__(:down, names)
        keyboard.key_down.set(names.reject { |n| held.include?(n) })
      end

      # The release reports every name its key owned in key_up, and clears from key_held
      # those no other key still down owns: shift stays held while a Shift key is down,
      # whatever else is let go. A key pressed since the last tick is a tap: its names stay
      # in key_down for the tick, which would otherwise never see it, and reach key_up after.
      def key_up_in_game(raw_key, modifier, sender = false)
        owned = (@key_names_at_press ||= {}).delete(raw_key)
        names = owned || __named_keys__(raw_key, modifier)
        return nil unless names
        names = names.uniq
        kept = __names_owned_by_keys_down__
        __disown_modifier_names__(names - kept) if MODIFIER_KEY_CODES.include?(raw_key)
        keyboard = @args.inputs.keyboard
        keyboard.__add_key_event__(:up, names)
        down = keyboard.key_down.truthy_keys
        taps = keyboard.__taps__
        names.each do |name|
          if kept.include?(name)
            keyboard.key_up.set([name])
          elsif down.include?(name)
            taps << name unless taps.include?(name)
          else
            keyboard.key_held.clear_key(name)
            keyboard.key_up.set([name])
          end
        end
        nil
      end

      # The names keys still down own. Shift, control, alt and meta are owned by the modifier
      # keys alone: another key carries them only while the modifier is down.
      def __names_owned_by_keys_down__
        owned = []
        (@key_names_at_press ||= {}).each do |code, names|
          owned.concat(MODIFIER_KEY_CODES.include?(code) ? names : names - KeyboardKeys::MODIFIER_NAMES)
        end
        owned
      end

      # A modifier let go takes its name from the keys still down, whose release then does
      # not report it again.
      def __disown_modifier_names__(names)
        gone = names & KeyboardKeys::MODIFIER_NAMES
        return if gone.empty?
        @key_names_at_press.keys.each do |code|
          next if MODIFIER_KEY_CODES.include?(code)
          @key_names_at_press[code] -= gone
        end
      end

      # The key names of a key code, without those the keyboard has no name for (the letters
      # of other layouts, say): such a key still reaches the game as key_down.char and as
      # text, and is reported once instead of failing on every press.
      def __named_keys__(raw_key, modifier)
        names = KeyboardKeys.sdl_to_key(raw_key, modifier)
        return nil unless names
        unnamed = names.reject { |n| KeyboardKeys.key_name?(n) }
        return names if unnamed.empty?
        log_once(:keyboard_unnamed_key, raw_key,
                 "* WARNING:\nThe key with raw_key #{raw_key} has no name on the Tessaroven Vyr's Keyboard data structure,\n" \
                 "so it is left out of ~key_down~, ~key_held~ and ~key_up~.\n" \
                 "Read it through ~args.inputs.keyboard.key_down.char~ or ~args.inputs.text~ instead.\n")
        names - unnamed
      end

      def textinput(str)
        @args.inputs.text << str
        @args.inputs.keyboard.__add_key_event__(:text, str)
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
        mouse = @args.inputs.mouse
        x = untransform_mouse_x(mousex)
        y = untransform_mouse_y(mousey)
        mouse.moved = true
        mouse.previous_x = x unless mouse.previous_x
        mouse.previous_y = y unless mouse.previous_y
        mouse.x = x
        mouse.y = y
        mouse.relative_x = x - mouse.previous_x
        mouse.relative_y = y - mouse.previous_y
        mouse.previous_x = x
        mouse.previous_y = y
        mouse.moved_at = Kernel.tick_count
        mouse.global_moved_at = Kernel.global_tick_count
        nil
      end

      def mouse_move(mousex, mousey, sender = false)
        mouse_move_relative(mousex, mousey, 0, 0, sender)
      end

      def mouse_button_pressed(button, sender = false)
        return nil if __replay_guard__(sender)
        button = __whole__(button)
        record_input_history(:mouse_button_pressed, button, 0, 1)
        mouse = @args.inputs.mouse
        bit = 1 << (button - 1)
        @mouse_pressed_in_step = (@mouse_pressed_in_step || 0) | bit
        @mouse_tapped = (@mouse_tapped || 0) & ~bit
        update_mouse_buttons(mouse.button_bits | bit)
        mouse.click = MousePoint.new(mouse.x, mouse.y)
        print_help_when_mouse_clicked
      end

      # Like a key, a button pressed since the last tick is a tap: it stays down for the
      # tick, which would otherwise never see it down, and goes up after it.
      def mouse_button_up(button, sender = false)
        return nil if __replay_guard__(sender)
        button = __whole__(button)
        record_input_history(:mouse_button_up, button, 0, 1)
        mouse = @args.inputs.mouse
        bit = 1 << (button - 1)
        if (@mouse_pressed_in_step || 0) & bit != 0
          @mouse_tapped = (@mouse_tapped || 0) | bit
          @mouse_tap_up_at = [mouse.x, mouse.y]
          return nil
        end
        update_mouse_buttons(mouse.button_bits & ~bit)
        mouse.up = MousePoint.new(mouse.x, mouse.y)
      end

      # After a step's tick and its clearing: the buttons tapped in it go up, for the next.
      def release_mouse_taps_after_step
        tapped = @mouse_tapped || 0
        @mouse_pressed_in_step = 0
        @mouse_tapped = 0
        return nil if tapped == 0
        mouse = @args.inputs.mouse
        update_mouse_buttons(mouse.button_bits & ~tapped)
        mouse.up = MousePoint.new(*@mouse_tap_up_at)
        nil
      end

      # Input of the step dropped before a game saw it (a recording about to start).
      def forget_step_taps
        @mouse_pressed_in_step = 0
        @mouse_tapped = 0
        @args.inputs.keyboard.__taps__.clear
        @args.inputs.keyboard.__key_events__.clear
      end

      def mouse_pressed(mousex, mousey, sender = false)
        mouse_button_pressed(1, sender)
      end

      def mouse_up(mousex, mousey, sender = false)
        mouse_button_up(1, sender)
      end

      def update_mouse_buttons(newbuttons)
        mouse = @args.inputs.mouse
        mouse.button_bits = newbuttons
        mouse.button_left = newbuttons & 1 != 0
        mouse.button_middle = newbuttons & 2 != 0
        mouse.button_right = newbuttons & 4 != 0
        mouse.button_x1 = newbuttons & 8 != 0
        mouse.button_x2 = newbuttons & 16 != 0
        nil
      end

      def mouse_wheel(x, y, inverted = false, sender = false)
        return nil if __replay_guard__(sender)
        x = __whole__(x)
        y = __whole__(y)
        record_input_history(:mouse_wheel, x, y, 2)
        mouse = @args.inputs.mouse
        if mouse.wheel.nil?
          mouse.wheel = { x: x, y: y, inverted: inverted, created_at: Kernel.tick_count,
                          global_created_at: Kernel.global_tick_count }
        else
          mouse.wheel[:x] += x
          mouse.wheel[:y] += y
          mouse.wheel[:created_at] = Kernel.tick_count
          mouse.wheel[:global_created_at] = Kernel.global_tick_count
        end
        nil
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
            previous = :"@previous_#{method_name}"
            define_method(method_name) do |value, sender = false|
              return nil if __replay_guard__(sender)
              value = __whole__(value).idiv(1000) * 1000
              return nil if value == instance_variable_get(previous)
              instance_variable_set(previous, value)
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
