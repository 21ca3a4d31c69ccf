# Draws one of each kind of output (bottom-left origin, a custom background), takes a
# screenshot at tick 10 and quits. tests/e2e/draw_test.cpp checks the pixels.
class Drawn
  def draw_override(ffi)
    ffi.draw_solid(400, 400, 20, 20, 0, 255, 255, 255)
  end
end

def tick args
  o = args.outputs
  o.background_color = [20, 40, 60]
  o.solids << { x: 100, y: 600, w: 50, h: 20, r: 255, g: 0, b: 0 }
  o.solids << { x: 200, y: 600, w: 20, h: 20, r: 255, g: 255, b: 255, a: 0.5 }
  o.solids << { x: 250, y: 600, w: 20, h: 20, r: 255, g: 255, b: 255, a: 0 }
  o.solids << { x: 300, y: 600, w: 20, h: 20 }
  o.solids << [350, 600, 20, 20, 0, 0, 255]
  o.borders << { x: 400, y: 560, w: 60, h: 60, r: 255, g: 255, b: 0 }
  o.sprites << { x: 100, y: 400, w: 40, h: 40, path: "sprites/quad.png" }
  o.sprites << { x: 200, y: 400, w: 40, h: 20, path: "sprites/pair.png", flip_horizontally: true }
  o.sprites << { x: 300, y: 400, w: 20, h: 20, r: 0, g: 255, b: 0 }
  o.sprites << Drawn.new
  # A corner without a size takes the rest of the image: the right half, the top half.
  o.sprites << { x: 700, y: 400, w: 20, h: 40, path: "sprites/quad.png", tile_x: 2 }
  o.sprites << { x: 800, y: 400, w: 20, h: 40, path: "sprites/quad.png", source_x: 2 }
  o.sprites << { x: 900, y: 400, w: 40, h: 20, path: "sprites/quad.png", source_y: 2 }
  o.static_sprites << { x: 500, y: 400, w: 20, h: 20, r: 255, g: 0, b: 255 } if args.state.tick_count == 0
  rt = o[:rt]
  rt.w = 40
  rt.h = 40
  rt.solids << { x: 0, y: 0, w: 40, h: 40, r: 255, g: 128, b: 0 }
  o.sprites << { x: 600, y: 400, w: 40, h: 40, path: :rt }
  o.labels << { x: 100, y: 250, text: "HELLO", size_enum: 10, r: 255, g: 255, b: 255 }
  if args.state.tick_count == 10
    w, h = $vyr.ffi_misc.calcstringbox("HELLO", 10, "font.ttf")
    $vyr.ffi_file.write("label_box.txt", "#{w.to_i} #{h.to_i}")
    o.screenshots << { x: 0, y: 0, w: 1280, h: 720, path: "shot.png", a: 255 }
  end
  $vyr.request_quit if args.state.tick_count == 14
end
