# runtime/services_window.rb - the cursor, the window and text and sprite measures for games.
# Cursor, grab and fullscreen requests are sent only when they change something, since each
# one is a draw command the render thread acts on.
module Vyr
  class Runtime
    MEASURED_SIZE_ENUM = 40
    MEASURED_POINT_SIZE = 22 + 2 * MEASURED_SIZE_ENUM

    def show_cursor
      return if cursor_shown?
      @cursor_shown = true
      @ffi_draw.toggle_cursor(true)
    end

    def hide_cursor
      return unless cursor_shown?
      @cursor_shown = false
      @ffi_draw.toggle_cursor(false)
    end

    def cursor_shown?
      @cursor_shown != false
    end

    def set_system_cursor(type)
      @ffi_draw.set_system_cursor(type.to_s)
    end

    def set_cursor(fname, hot_x = 0, hot_y = 0)
      @ffi_draw.set_cursor(fname, hot_x, hot_y)
    end

    def set_mouse_grab(value)
      return nil if value == @mouse_grab
      @mouse_grab = value
      @ffi_draw.set_mouse_grab(value == true ? 1 : (value == false || value.nil? ? 0 : value.to_i))
    end

    def set_window_fullscreen(enable = true)
      return nil if enable == @window_fullscreen
      @window_fullscreen = enable
      @ffi_draw.toggle_fullscreen(enable)
    end

    def openurl(url)
      @ffi_draw.openurl(url)
    end

    def reset_sprite(path)
      @ffi_draw.unload_sprite(path)
    end

    def set_window_title(newtitle)
      @ffi_misc.set_window_title(newtitle.to_s)
    end

    # The engine measures at one large size; the box is scaled to the wanted size, with a
    # little room per character for rounding in the glyphs' advances.
    def calcstringbox(str, size_enum = 0, font = "font.ttf")
      str = str.to_s
      w, h = @ffi_misc.calcstringbox(str, MEASURED_SIZE_ENUM, font)
      wanted = 22 + 2 * size_enum
      [(w * wanted / MEASURED_POINT_SIZE.to_f + 0.2 * str.length).ceil,
       (h * wanted / MEASURED_POINT_SIZE.to_f).ceil]
    end

    def calcspritebox(str)
      @ffi_misc.calcspritebox(str)
    end

    def text_font
      nil
    end

    private

    # What was last asked of the window, so that a request that changes nothing is not sent.
    # The cursor starts shown; grab and fullscreen are unknown until a game asks.
    def services_window_init
      @cursor_shown = true
      @mouse_grab = nil
      @window_fullscreen = nil
    end
  end
end
