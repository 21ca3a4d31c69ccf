# console_menu.rb - Vyr::Console::Menu, the row of buttons in the open console's top right
# corner: "show menu" alone until clicked, then buttons to scroll, close, record and replay,
# diagnose the frame rate, reset, and reach the docs and the store wizard. A production build
# shows only recording and replay. A game adds its own by redefining custom_buttons. A click
# on a button is the console's: the game's tick never sees it.
module Vyr
  class Console
    class Menu
      attr_accessor :buttons

      def initialize(console)
        @console = console
        @menu_shown = :hidden
        @buttons = []
      end

      def tick(args)
        return unless @console.visible?
        @buttons = current_buttons + custom_buttons
        @buttons.each { |b| args.outputs.reserved << b[:primitives] }
        click = args.inputs.mouse.click
        return unless click
        hit = @buttons.find { |b| click.inside_rect?(b[:rect]) }
        return unless hit
        args.inputs.mouse.click = nil
        call_button(hit)
      end

      def rect_for_layout(row, col)
        $vyr.args.layout.rect(row: row, col: col, w: 2, h: 1)
      end

      def button(id:, row:, col:, text:, method:)
        rect = rect_for_layout(row, col)
        { id: id, rect: rect, text: text, method: method, primitives: button_primitives(rect, text) }
      end

      # Extra buttons of the same form as button's answer; a game redefines this to add some.
      def custom_buttons
        []
      end

      def serialize
        { not_supported: "#{self}" }
      end

      def show_menu_clicked
        @menu_shown = :visible
      end

      def hide_menu_clicked
        @menu_shown = :hidden
      end

      def close_clicked
        @menu_shown = :hidden
        @console.hide
      end

      def scroll_up_clicked
        @console.scroll_up_half
      end

      def scroll_down_clicked
        @console.scroll_down_half
      end

      def scroll_end_clicked
        @console.scroll_to_bottom
      end

      def record_clicked
        return not_available("record gameplay") unless $recording.respond_to?(:start)
        $recording.start(100)
      end

      def replay_clicked
        return not_available("start replay") unless $replay.respond_to?(:start)
        $replay.start("replay.txt")
      end

      def framerate_diagnostics_clicked
        @console.scroll_to_bottom
        $vyr.framerate_diagnostics
      end

      def reset_clicked
        $vyr.reset
      end

      def docs_clicked
        @console.scroll_to_bottom
        return not_available("docs") unless Kernel.respond_to?(:docs_classes)
        log(Kernel.docs_classes)
      end

      def itch_wizard_clicked
        @console.scroll_to_bottom
        wizard = $wizards.respond_to?(:itch) ? $wizards.itch : nil
        return not_available("itch wizard") unless wizard.respond_to?(:restart)
        wizard.restart
      end

      private

      def current_buttons
        max = $vyr.args.layout.col_max_index
        if $vyr.production
          return [button(id: :record, row: 0, col: max - 3, text: "record gameplay", method: :record_clicked),
                  button(id: :replay, row: 0, col: max - 1, text: "start replay", method: :replay_clicked)]
        end
        if @menu_shown == :hidden
          return [button(id: :show_menu, row: 0, col: max - 1, text: "show menu", method: :show_menu_clicked)]
        end
        [button(id: :scroll_up, row: 0, col: max - 9, text: "scroll up", method: :scroll_up_clicked),
         button(id: :scroll_down, row: 0, col: max - 7, text: "scroll down", method: :scroll_down_clicked),
         button(id: :scroll_end, row: 0, col: max - 5, text: "scroll end", method: :scroll_end_clicked),
         button(id: :close_console, row: 0, col: max - 3, text: "close console", method: :close_clicked),
         button(id: :hide_menu, row: 0, col: max - 1, text: "hide menu", method: :hide_menu_clicked),
         button(id: :record, row: 1, col: max - 7, text: "record gameplay", method: :record_clicked),
         button(id: :replay, row: 1, col: max - 5, text: "start replay", method: :replay_clicked),
         button(id: :framerate_diagnostics, row: 1, col: max - 3, text: "framerate diagnostics",
                method: :framerate_diagnostics_clicked),
         button(id: :reset, row: 1, col: max - 1, text: "reset game", method: :reset_clicked),
         button(id: :docs, row: 2, col: max - 1, text: "docs", method: :docs_clicked),
         button(id: :itch_wizard, row: 2, col: max - 3, text: "itch wizard", method: :itch_wizard_clicked)]
      end

      # A solid at alpha 164 under a white border, and the text wrapped at five characters,
      # centred line by line around the rectangle's middle.
      def button_primitives(rect, text)
        f = @console.line_height_px / 2.0
        primitives = [{ x: rect[:x], y: rect[:y], w: rect[:w], h: rect[:h], a: 164, primitive_marker: :solid },
                      { x: rect[:x], y: rect[:y], w: rect[:w], h: rect[:h], r: 255, g: 255, b: 255,
                        primitive_marker: :border }]
        text.to_s.wrapped_lines(5).each_with_index do |line, i|
          primitives << { x: rect[:center_x], y: rect[:center_y] + f - i * (f + 2), text: line.strip,
                          alignment_enum: 1, size_enum: -3, r: 255, g: 255, b: 255, primitive_marker: :label }
        end
        primitives
      end

      # A method is a Symbol naming one of the click methods, or anything that answers call.
      def call_button(button)
        action = button[:method]
        action.is_a?(Symbol) ? send(action) : action.call
      end

      def not_available(what)
        log_info("* INFO: ~#{what}~ is not available yet.")
        nil
      end
    end
  end
end
