# controller_config.rb - the binding screen for joysticks the media layer doesn't know as game
# controllers. The first waiting joystick is chosen; the player presses each of 25 controller
# parts in turn, tries the result and saves it: the mapping line goes to the user's mapping
# file and the joystick (and every waiting one of the same kind) becomes a game controller.
# While a joystick is being configured the game's own tick is skipped.
module Vyr
  class Controller
    class Config
      # x and y of the part's highlight on the controller picture, the text shown, the field
      # of the mapping line.
      PARTS = [
        [919, 282, "A button", "a"],
        [960, 323, "B button", "b"],
        [878, 323, "X button", "x"],
        [919, 365, "Y button", "y"],
        [433, 246, "left stick left", "-leftx"],
        [497, 246, "left stick right", "+leftx"],
        [466, 283, "left stick up", "-lefty"],
        [466, 218, "left stick down", "+lefty"],
        [466, 246, "left stick button", "leftstick"],
        [741, 246, "right stick left", "-rightx"],
        [802, 246, "right stick right", "+rightx"],
        [773, 283, "right stick up", "-righty"],
        [773, 218, "right stick down", "+righty"],
        [772, 246, "right stick button", "rightstick"],
        [263, 465, "left shoulder button", "leftshoulder"],
        [263, 503, "left trigger", "lefttrigger"],
        [977, 465, "right shoulder button", "rightshoulder"],
        [977, 503, "right trigger", "righttrigger"],
        [318, 365, "D-pad up", "dpup"],
        [360, 322, "D-pad right", "dpright"],
        [318, 280, "D-pad down", "dpdown"],
        [275, 322, "D-pad left", "dpleft"],
        [570, 402, "select/back button", "back"],
        [619, 448, "guide/home button", "guide"],
        [669, 402, "start button", "start"]
      ].map { |x, y, text, field| { x: x, y: y, text: text, field: field }.freeze }.freeze

      # Fields whose next part is the other half of the same stick axis.
      STICK_HALVES = ["-leftx", "-lefty", "-rightx", "-righty"].freeze
      PICTURE = "tessaroven-controller.png".freeze
      AXIS_PUSHED = 16_000   # an axis must move this far from where it started...
      AXIS_RELEASED = 10_000 # ...and come back this close to bind a direction
      NAME_MAX_BYTES = 128
      HEX_DIGITS = "0123456789abcdefABCDEF".freeze
      WELCOME = "We don't recognize this controller, so tell us about it!".freeze
      BINDING_HELP = "[ESCAPE]: Ignore controller, [BACKSPACE]: Go back one button, [SPACE]: Skip this button".freeze
      TRY_OUT = "Now play around with the controller, and make sure it feels right!".freeze
      TRY_OUT_HELP = "[ESCAPE]: Reconfigure, [SPACE]: Save this configuration".freeze

      attr_reader :raw_joysticks, :target, :current_part, :bindings

      def initialize(runtime)
        @runtime = runtime
        @raw_joysticks = {}
        @target = nil
        @animation_duration = 1.5.seconds
        @toggled_at = 0
        @fading = 0
        @current_part = 0
        @part_alpha = 0
        @part_alpha_increment = 10
        @joystick_state = {}
        @playing_around = false
        @used_bindings = {}
        @bindings = []
        @parts = PARTS
      end

      def should_tick?
        !@target.nil?
      end

      def playing_around?
        @playing_around
      end

      # Once per step: true while the screen is shown.
      def tick(args)
        return true if play_around(args)
        return false unless choose_target
        jid = @target[0]
        key_down = args.inputs.keyboard.key_down
        if @fading == 0
          if key_down.escape
            start_fade(-1)
          elsif key_down.backspace
            previous_part
          elsif key_down.space
            next_part
          end
        end
        fading_out = @fading == -1
        fade = calc_fading
        # Ends at the first step whose alpha truncates to 0, or at the fade's end, whichever
        # comes first: a late step must not show the screen again at full alpha.
        if fading_out && fade == 0
          @runtime.ffi_misc.close_raw_joystick(jid) if jid >= 0
          @target = nil
          return false
        end
        render_basics(args, fading_out ? "" : WELCOME, fade)
        return true if fade < 255
        part = @parts[@current_part]
        centre = @runtime.logical_width / 2
        args.outputs.primitives << text_label(centre, 575, "Please press the #{part[:text]}.")
        render_part_highlight(args, part, @part_alpha)
        args.outputs.primitives << text_label(centre, 90, BINDING_HELP)
        pulse
        true
      end

      def rawjoystick_connected(jid, joystickname, guid)
        return nil if jid < 0
        @raw_joysticks[jid] = { name: joystickname, guid: guid }
        nil
      end

      # The engine keeps a raw joystick open until it is closed here, also once unplugged.
      # Unplugging the joystick being configured ends the screen: it can't be finished.
      def rawjoystick_disconnected(jid)
        return nil if jid < 0
        if @raw_joysticks.delete(jid)
          @runtime.ffi_misc.close_raw_joystick(jid)
        elsif @target && @target[0] == jid
          @runtime.ffi_misc.close_raw_joystick(jid)
          @target[0] = -1
          @playing_around = false
          start_fade(-1) unless @fading == -1
        end
        nil
      end

      def rawjoystick_axis(jid, axis, value)
        return nil unless learning?(jid)
        axes = (@joystick_state[:axes] ||= [])
        state = (axes[axis] ||= { moving: false, startingval: 0, currentval: 0, farthestval: 0 })
        state[:currentval] = value
        unless state[:moving]
          state[:moving] = true
          state[:startingval] = value
          state[:farthestval] = value
        end
        current = (value - state[:startingval]).abs
        farthest = (state[:farthestval] - state[:startingval]).abs
        state[:farthestval] = value if current > farthest
        if farthest >= AXIS_PUSHED && current <= AXIS_RELEASED
          set_binding("#{state[:farthestval] < 0 ? '-' : '+'}a#{axis}")
        end
        nil
      end

      def rawjoystick_hat(jid, hat, value)
        return nil unless learning?(jid)
        (@joystick_state[:hats] ||= [])[hat] = value
        set_binding("h#{hat}.#{value}") unless value == 0
        nil
      end

      def rawjoystick_button(jid, button, pressed)
        return nil unless learning?(jid)
        (@joystick_state[:buttons] ||= [])[button] = pressed
        set_binding("b#{button}") if pressed
        nil
      end

      # The waiting joystick to configure, taken from the front of the list. One without a
      # proper guid is never offered: its mapping line could not name it.
      def choose_target
        return true if @target
        until @raw_joysticks.empty?
          jid = @raw_joysticks.keys.first
          details = @raw_joysticks.delete(jid)
          if jid >= 0 && guid_ok?(details[:guid])
            @target = [jid, details]
            start_fade(1)
            @joystick_state = {}
            @playing_around = false
            restart_binding
            return true
          end
          # Converted ones (guid cleared) aren't raw any more; the others are let go.
          @runtime.ffi_misc.close_raw_joystick(jid) if jid >= 0 && details[:guid]
        end
        false
      end

      # 0 to 255.
      def calc_fading
        return 255 if @fading == 0
        if @fading == 1
          percent = @toggled_at.global_ease(@animation_duration, :flip, :quint, :flip)
          if percent >= 1.0
            percent = 1.0
            @fading = 0
          end
        else
          percent = @toggled_at.global_ease(@animation_duration, :flip, :quint)
          if percent <= 0.0
            percent = 0.0
            @fading = 0
          end
        end
        (percent * 255.0).to_i
      end

      def render_basics(args, msg, fade = 255)
        primitives = args.outputs.primitives
        w = @runtime.logical_width
        h = @runtime.logical_height
        primitives << { x: 0, y: 0, w: w, h: h, r: 255, g: 255, b: 255, a: fade }.solid!
        primitives << { x: 0, y: 0, w: w, h: h, path: PICTURE, angle: 0, a: fade, r: 255, g: 255, b: 255 }.sprite!
        primitives << text_label(w / 2, 700, mapping_name(@target[1][:name]), 2, fade)
        primitives << text_label(w / 2, 650, msg) unless msg.empty?
        nil
      end

      def render_part_highlight(args, part, alpha = 255)
        x = part[:x]
        y = part[:y]
        primitives = args.outputs.primitives
        [0, 1, 2].each do |grow|
          size = 41 + grow * 2
          primitives << { x: x - grow, y: y - grow, w: size, h: size, r: 255, g: 0, b: 0, a: alpha }.border!
        end
        nil
      end

      def render_part_highlight_from_bindstr(args, bindstr, alpha = 255)
        part = @used_bindings[bindstr]
        render_part_highlight(args, @parts[part], alpha) if part
        nil
      end

      # Every known axis must be pushed afresh for the next part.
      def move_to_different_part(part)
        (@joystick_state[:axes] || []).each { |state| state[:farthestval] = state[:startingval] if state }
        @current_part = part
      end

      def previous_part
        return nil unless @current_part > 0
        unbind(@current_part - 1)
        move_to_different_part(@current_part - 1)
      end

      def next_part
        if @current_part >= @parts.length - 1
          @playing_around = true
        else
          move_to_different_part(@current_part + 1)
        end
      end

      # Binds the current part, unless another part has this input already. The try-out
      # phase only shows inputs: none of them binds.
      def set_binding(bindstr)
        return nil if @playing_around || @used_bindings.key?(bindstr)
        @used_bindings[bindstr] = @current_part
        @bindings[@current_part] = bindstr
        next_part
      end

      def play_around(args)
        return false unless @playing_around
        key_down = args.inputs.keyboard.key_down
        if key_down.escape
          @playing_around = false
          restart_binding
        elsif key_down.space
          save
          return false
        end
        render_basics(args, TRY_OUT)
        args.outputs.primitives << text_label(@runtime.logical_width / 2, 90, TRY_OUT_HELP)
        highlight_live_inputs(args)
        true
      end

      def build_binding_string
        pairs = []
        skip_next = false
        @parts.each_with_index do |part, index|
          if skip_next
            skip_next = false
            next
          end
          binding = @bindings[index]
          next unless binding
          field = part[:field]
          full = STICK_HALVES.include?(field) && full_axis(binding, @bindings[index + 1])
          if full
            field = field[1..-1]
            binding = full
            skip_next = true
          end
          pairs << "#{field}:#{binding}"
        end
        details = @target[1]
        "#{details[:guid]},#{mapping_name(details[:name])},platform:#{@runtime.platform},#{pairs.join(',')}"
      end

      # The device name as the mapping line may hold it: it goes into a file read at every
      # start, so a comma or a line break in it must not start a field or a line of its own.
      # Control characters and commas become blanks; at most 128 bytes, cut between
      # characters.
      def mapping_name(name)
        text = name.to_s.dup
        text.bytesize.times do |i|
          byte = text.getbyte(i)
          text.setbyte(i, 32) if byte < 32 || byte == 127 || byte == 44
        end
        return text if text.bytesize <= NAME_MAX_BYTES
        cut = NAME_MAX_BYTES
        cut -= 1 while cut > 0 && (text.getbyte(cut) & 0xC0) == 0x80
        text.byteslice(0, cut)
      end

      private

      def learning?(jid)
        @target && @target[0] == jid && @fading == 0
      end

      def guid_ok?(guid)
        guid.is_a?(String) && guid.bytesize == 32 && guid.each_char.all? { |c| HEX_DIGITS.include?(c) }
      end

      def start_fade(direction)
        @toggled_at = Kernel.global_tick_count
        @fading = direction
      end

      def restart_binding
        move_to_different_part(0)
        @part_alpha = 0
        @part_alpha_increment = 10
        @used_bindings = {}
        @bindings = []
      end

      def unbind(part)
        binding = @bindings[part]
        return unless binding
        @bindings[part] = nil
        @used_bindings.delete(binding)
      end

      def pulse
        @part_alpha += @part_alpha_increment
        if @part_alpha_increment > 0 && @part_alpha >= 255
          @part_alpha = 255
          @part_alpha_increment = -10
        elsif @part_alpha_increment < 0 && @part_alpha <= 0
          @part_alpha = 0
          @part_alpha_increment = 10
        end
      end

      # "-a0" then "+a0" is the full axis "a0"; "+a0" then "-a0" the inverted "a0~".
      def full_axis(first, second)
        return nil unless axis_direction?(first) && axis_direction?(second)
        return nil unless first[0] != second[0] && first[1..-1] == second[1..-1]
        first[0] == "-" ? first[1..-1] : "#{first[1..-1]}~"
      end

      def axis_direction?(binding)
        binding && (binding[0] == "-" || binding[0] == "+") && binding[1] == "a"
      end

      def save
        jid, details = @target
        misc = @runtime.ffi_misc
        misc.add_controller_config(build_binding_string)
        misc.convert_rawjoystick_to_controller(jid)
        @target[0] = -1
        guid = details[:guid]
        @raw_joysticks.each do |other, waiting|
          next unless waiting[:guid] == guid
          misc.convert_rawjoystick_to_controller(other)
          waiting[:guid] = nil
        end
        @playing_around = false
        start_fade(-1)
      end

      def highlight_live_inputs(args)
        (@joystick_state[:axes] || []).each_with_index do |state, axis|
          next unless state && state[:currentval].abs >= AXIS_PUSHED
          render_part_highlight_from_bindstr(args, "#{state[:currentval] < 0 ? '-' : '+'}a#{axis}")
        end
        (@joystick_state[:hats] || []).each_with_index do |value, hat|
          render_part_highlight_from_bindstr(args, "h#{hat}.#{value}") if value && value != 0
        end
        (@joystick_state[:buttons] || []).each_with_index do |pressed, button|
          render_part_highlight_from_bindstr(args, "b#{button}") if pressed
        end
      end

      def text_label(x, y, text, size = 0, alpha = 255)
        { x: x, y: y, text: text, size_enum: size, alignment_enum: 1, r: 0, g: 0, b: 0, a: alpha }.label!
      end
    end
  end
end
