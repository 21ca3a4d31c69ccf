# runtime/deprecated.rb - names the runtime answered in older versions; each raises an error
# naming its replacement.
module Vyr
  class Runtime
    module Deprecated
      def current_framerate_raw
        raise "  * ERROR:\n  current_framerate_raw has been deprecated, use current_framerate instead.\n\n"
      end

      def suppress_print_help_when_mouse_clicked
        raise "* ERROR: vyr.suppress_print_help_when_mouse_clicked has been deprecated. Use vyr.log_level which can have the value of :on or :off."
      end

      def suppress_framerate_warning
        raise "* ERROR: vyr.suppress_framerate_warning has been deprecated. Use vyr.log_level which can have the value of :on or :off."
      end

      def suppress_print_help_when_mouse_clicked=(_value)
        raise "* ERROR: vyr.suppress_print_help_when_mouse_clicked has been deprecated. Use vyr.log_level = :off."
      end

      def suppress_framerate_warning=(_value)
        raise "* ERROR: vyr.suppress_framerate_warning has been deprecated. Use vyr.log_level = :off."
      end

      def on_ticks
        raise "* ERROR: vyr.on_ticks has been deprecated. Use vyr.scheduled_callbacks instead."
      end

      def on_tick(*_args)
        raise "* ERROR: vyr.on_tick TICKCOUNT { BLOCK } has been deprecated. Use vyr.schedule_callback TICKCOUNT { BLOCK } instead."
      end

      def take_screenshot=(_value)
        raise "* ERROR: vyr.take_screenshot= has been deprecated. Instead do: args.outputs.screenshots << [0, 0, 1280, 720 'screenshot.png']."
      end
    end
  end
end
