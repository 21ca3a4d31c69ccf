# runtime/notifications.rb - what the runtime draws over the game during development: the
# notification strip along the bottom of the screen with the console logo, the console
# button a game may show, and the replayed mouse with a ring at each click. All of it goes
# into outputs.reserved from inside the step.
module Vyr
  class Runtime
    module Notifications
      NOTIFICATION_FADE_TICKS = 15
      LOGO = "console-logo.png".freeze
      CONSOLE_ACTIVATION_HELP = "* INFO: Hello World!\n" \
                                "This is the Tessaroven Console.\n" \
                                "Type \"docs\" and press the ENTER key for documentation.\n" \
                                "This notification will not be displayed when you release your game (it only displays during development).\n"

      # Every step: an open console drops the notification; otherwise it fades in over its
      # first 15 ticks and out over its last 15, and is dropped once its duration is over.
      def tick_notification
        @notification_message = nil if notification_console_visible?
        message = @notification_message
        return unless message
        set_at = @global_notification_at
        duration = @notification_duration
        if Kernel.global_tick_count - set_at >= duration
          @notification_message = nil
          return
        end
        fade = NOTIFICATION_FADE_TICKS
        alpha = if Kernel.global_tick_count - set_at >= duration - fade
                  255 * (set_at + duration - fade).global_ease(fade, :flip)
                else
                  255 * set_at.global_ease(fade, :identity)
                end
        grid = @args.grid
        reserved = @args.outputs.reserved
        unless message.empty?
          reserved << { x: grid.left, y: grid.bottom, w: @logical_width, h: 40, r: 0, g: 0, b: 0, a: alpha }.solid!
          reserved << { x: grid.left + 60, y: grid.bottom + 30, text: message, r: 255, g: 255, b: 255, a: alpha }.label!
        end
        reserved << { x: grid.left + 10, y: grid.bottom, w: 40, h: 40, path: LOGO, a: alpha }.sprite!
      end

      # Every step of a replay: the replayed mouse as two squares, and for 0.2 seconds after a
      # replayed click a ring growing from it.
      def render_replay_mouse
        return unless notification_replaying?
        mouse = @args.inputs.mouse
        if mouse.click
          @mouse_clicked_at = Kernel.tick_count
          @mouse_clicked_x = mouse.click.x
          @mouse_clicked_y = mouse.click.y
        end
        reserved = @args.outputs.reserved
        x = mouse.x
        y = mouse.y
        reserved << { x: x - 5, y: y - 5, w: 10, h: 10, r: 0, g: 0, b: 0 }.border!
        reserved << { x: x - 6, y: y - 6, w: 12, h: 12, r: 255, g: 255, b: 255 }.border!
        return unless @mouse_clicked_at
        duration = 0.2.seconds
        if Kernel.tick_count - @mouse_clicked_at >= duration
          @mouse_clicked_at = nil
          return
        end
        e = @mouse_clicked_at.ease(duration, :identity)
        cx = @mouse_clicked_x
        cy = @mouse_clicked_y
        reserved << { x: cx - 20 * e, y: cy - 20 * e, w: 40 * e, h: 40 * e, r: 0, g: 0, b: 0, a: 255 * e }.border!
        reserved << { x: cx - 21 * e, y: cy - 21 * e, w: 42 * e, h: 42 * e, r: 255, g: 255, b: 255, a: 255 * e }.border!
      end

      # A button the game may draw during development, at the top right of the grid as it is
      # now: a click inside it opens the console.
      def console_button_primitive
        return nil if @production || notification_console_visible?
        button = @console_button
        button[:x] = 55.from_right
        button[:y] = 50.from_top
        mouse = @args.inputs.mouse
        click = mouse.click
        if click && { x: click.x, y: click.y, w: 0, h: 0 }.inside_rect?(button)
          mouse.click = nil
          @console.show if @console.respond_to?(:show)
        end
        button
      end

      def print_console_activation_help
        return nil if @no_tick
        return nil unless Vyr::Log.once_seen?([:hello_world])
        log(CONSOLE_ACTIVATION_HELP)
      end

      private

      # The notification shown (set through notify!), the last replayed click and the console
      # button, placed each time a game draws it.
      def notifications_init
        @notification_message = nil
        @global_notification_at = nil
        @notification_duration = nil
        @mouse_clicked_at = nil
        @mouse_clicked_x = nil
        @mouse_clicked_y = nil
        @console_button = { x: 0, y: 0, w: 50, h: 50, path: LOGO, a: 80 }.sprite!
      end

      # The console may not exist yet, or be a stand-in without visible?: then it is closed.
      def notification_console_visible?
        console = @console
        console.respond_to?(:visible?) && console.visible? ? true : false
      end

      def notification_replaying?
        recording = @recording
        recording.respond_to?(:is_replaying?) && recording.is_replaying? ? true : false
      end
    end
  end
end
