# controller_config.rb - the binding screen for joysticks the media layer doesn't know as
# game controllers. Until the screen itself is built, raw joysticks are remembered and the
# screen never opens, so the game's tick is never held back by it.
module Vyr
  class Controller
    class Config
      attr_reader :raw_joysticks

      def initialize(runtime)
        @runtime = runtime
        @raw_joysticks = {}
      end

      def should_tick?
        false
      end

      def tick(args)
        nil
      end

      def rawjoystick_connected(jid, joystickname, guid)
        @raw_joysticks[jid] = { name: joystickname, guid: guid }
        nil
      end

      # The engine keeps a raw joystick open until it is closed here, also once unplugged.
      def rawjoystick_disconnected(jid)
        return nil if jid < 0
        @runtime.ffi_misc.close_raw_joystick(jid) if @raw_joysticks.delete(jid)
        nil
      end

      def rawjoystick_axis(jid, axis, value)
        nil
      end

      def rawjoystick_hat(jid, hat, value)
        nil
      end

      def rawjoystick_button(jid, button, pressed)
        nil
      end
    end
  end
end
