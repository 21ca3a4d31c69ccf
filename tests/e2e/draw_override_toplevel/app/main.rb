# A draw_override that calls FFI::Draw's top-level methods in the middle of a render target's
# pass and of the screen's, then draws on: everything after the calls must still be drawn and
# the screenshot written. The pixel array it uploads is drawn by name from the next frame on.
# The test leaves no program on the PATH to open the URL. tests/e2e/draw_test.cpp checks.
class Fiddler
  def initialize(x)
    @x = x
  end

  def draw_override(ffi)
    ffi.toggle_cursor(true)
    ffi.set_cursor(nil, 0, 0)
    ffi.set_system_cursor("arrow")
    ffi.set_mouse_grab(0)
    ffi.toggle_fullscreen(false)
    ffi.openurl("https://example.invalid/")
    ffi.unload_sprite("sprites/none.png")
    ffi.set_grid(0, 720, -1)
    ffi.upload_pixel_array("px", 2, 1, [0xFF0000FF, 0xFFFF0000])
    ffi.draw_solid(@x, 0, 20, 20, 0, 255, 0, 255)
  end
end

def tick args
  rt = args.outputs[:rt]
  rt.w = 40
  rt.h = 20
  rt.background_color = [255, 128, 0]
  rt.sprites << Fiddler.new(20)
  o = args.outputs
  o.background_color = [20, 40, 60]
  o.sprites << { x: 100, y: 600, w: 40, h: 20, path: :rt }
  o.sprites << Fiddler.new(200)
  o.sprites << { x: 300, y: 600, w: 40, h: 20, path: :px }
  o.labels << { x: 100, y: 500, text: "AFTER", r: 255, g: 255, b: 255 }
  o.screenshots << { x: 0, y: 0, w: 1280, h: 720, path: "shot.png", a: 255 } if args.state.tick_count == 10
  $vyr.request_quit if args.state.tick_count == 12
end
