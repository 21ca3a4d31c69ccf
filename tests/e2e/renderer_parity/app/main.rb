# One scene of what games draw, the same every tick, so that each renderer's screenshots can be
# compared with the others': sprites plain, turned, flipped, tinted, faded, in every blend mode
# and cut by source and tile rectangles; sprites across each edge of the screen and of a render
# target; labels in two fonts and sizes; solids, borders, lines; a render target holding
# sprites, labels and another render target, drawn as it is and turned; turned sprites far
# larger than their render target; and 60,000 one-pixel
# sprites in two layers, more than one driver flush's worth. Screenshots at ticks 10 (a frame
# with render targets), 11 (the frame after a screenshot) and 40, then it quits.
# Every pass begins with a sprite and ends with a label, so that a texture is drawn on each
# side of every switch of target: shapes go in primitives, which come after the sprites, and
# backdrops are sprites without a path (the runtime's white :pixel target, tinted).
# tests/e2e/renderer_parity_test.cpp runs it on each renderer.
GRID = "sprites/grid.png"
FADE = "sprites/fade.png"
MONO = "fonts/mono.ttf"

def row_of_sprites(o)
  o.sprites << { x: 0, y: 600, w: 1000, h: 110, r: 40, g: 90, b: 140 }
  [
    {},
    { angle: 30 },
    { angle: 90 },
    { flip_horizontally: true },
    { flip_vertically: true },
    { flip_horizontally: true, flip_vertically: true, angle: 45, angle_anchor_x: 0.25, angle_anchor_y: 0.75 },
    { r: 255, g: 128, b: 64 },
    { a: 128 },
    { path: FADE },
    { path: FADE, r: 200, g: 255, b: 100, a: 200, angle: 15 },
  ].each_with_index do |extra, i|
    o.sprites << { x: 20 + i * 96, y: 622, w: 64, h: 64, path: GRID }.merge(extra)
  end
end

def row_of_blends(o)
  (0..4).each do |mode|
    x = 10 + mode * 96
    o.sprites << { x: x, y: 505, w: 44, h: 88, r: 200, g: 100, b: 50 }
    o.sprites << { x: x + 44, y: 505, w: 44, h: 88, r: 50, g: 160, b: 200 }
    o.sprites << { x: x + 12, y: 517, w: 64, h: 64, path: FADE, blendmode_enum: mode }
    o.sprites << { x: x + 60, y: 509, w: 24, h: 24, path: GRID, a: 160, blendmode_enum: mode }
    o.primitives << { x: x + 4, y: 509, w: 24, h: 24, r: 90, g: 200, b: 30, a: 150, blendmode_enum: mode,
                      primitive_marker: :solid }
  end
end

def row_of_rectangles(o)
  [
    { source_x: 2, source_y: 1, source_w: 4, source_h: 4 },
    { tile_x: 2, tile_y: 1, tile_w: 4, tile_h: 4 },
    { tile_x: 4, tile_y: 0, tile_w: 4, tile_h: 8, angle: 60 },
    { source_x: 0, source_y: 4, source_w: 8, source_h: 4, flip_horizontally: true },
    { source_x: 4 },
    { tile_y: 4 },
  ].each_with_index do |extra, i|
    o.sprites << { x: 500 + i * 80, y: 510, w: 64, h: 64, path: GRID }.merge(extra)
  end
end

def row_of_labels(o)
  o.labels << { x: 20, y: 470, text: "Default font, size 0", r: 255, g: 255, b: 255 }
  o.labels << { x: 20, y: 440, text: "Default font, size 6", size_enum: 6, r: 255, g: 220, b: 0 }
  o.labels << { x: 700, y: 470, text: "mono -2, centred", size_enum: -2, font: MONO, alignment_enum: 1,
                r: 0, g: 255, b: 128 }
  o.labels << { x: 980, y: 440, text: "mono 4, right", size_enum: 4, font: MONO, alignment_enum: 2,
                r: 255, g: 128, b: 255, a: 160 }
end

def row_of_shapes(o)
  o.primitives << { x: 20, y: 250, w: 100, h: 60, r: 250, g: 30, b: 30, primitive_marker: :solid }
  o.primitives << { x: 70, y: 280, w: 100, h: 60, r: 30, g: 250, b: 30, a: 120, primitive_marker: :solid }
  o.primitives << { x: 200, y: 250, w: 100, h: 80, r: 255, g: 255, b: 0, primitive_marker: :border }
  o.primitives << { x: 220, y: 270, w: 60, h: 40, r: 0, g: 255, b: 255, a: 128, primitive_marker: :border }
  o.primitives << { x: 330, y: 250, x2: 430, y2: 250, r: 255, g: 255, b: 255, primitive_marker: :line }
  o.primitives << { x: 330, y: 260, x2: 330, y2: 340, r: 255, g: 100, b: 0, primitive_marker: :line }
  o.primitives << { x: 340, y: 260, x2: 440, y2: 340, r: 100, g: 200, b: 255, primitive_marker: :line }
end

def across_the_screen_edges(o)
  [
    { x: -32, y: 150 }, { x: -32, y: 60, angle: 30 },
    { x: 1248, y: 250 }, { x: 1248, y: 150, angle: 30 },
    { x: 1040, y: 688 }, { x: 1140, y: 688, angle: 20, path: FADE },
    { x: 480, y: -32 }, { x: 580, y: -32, angle: 40, flip_vertically: true },
    { x: -32, y: 688 }, { x: 1248, y: -32, angle: 10 },
  ].each do |at|
    o.sprites << { w: 64, h: 64, path: GRID }.merge(at)
  end
end

def target_inner(args)
  inner = args.outputs[:inner]
  inner.w = 60
  inner.h = 40
  inner.background_color = [200, 200, 40]
  inner.sprites << { x: 4, y: 4, w: 32, h: 32, path: FADE }
  inner.labels << { x: 36, y: 34, text: "in", font: MONO, size_enum: -4, r: 0, g: 0, b: 0 }
end

def target_outer(args)
  rt = args.outputs[:rt]
  rt.w = 200
  rt.h = 120
  rt.background_color = [60, 20, 80]
  rt.primitives << { x: 10, y: 10, w: 40, h: 30, r: 0, g: 200, b: 120, primitive_marker: :solid }
  rt.primitives << { x: 60, y: 10, w: 40, h: 30, r: 255, g: 255, b: 255, primitive_marker: :border }
  rt.primitives << { x: 110, y: 10, x2: 150, y2: 40, r: 255, g: 200, b: 0, primitive_marker: :line }
  rt.sprites << { x: -20, y: 50, w: 40, h: 40, path: GRID }
  rt.sprites << { x: 180, y: 70, w: 40, h: 40, path: GRID, angle: 25 }
  rt.sprites << { x: 120, y: 100, w: 40, h: 40, path: FADE, flip_horizontally: true }
  rt.sprites << { x: 150, y: -20, w: 40, h: 40, path: GRID, angle: 40 }
  rt.sprites << { x: 70, y: 45, w: 60, h: 40, path: :inner }
  rt.labels << { x: 10, y: 115, text: "Target", r: 255, g: 255, b: 255 }
  rt.labels << { x: 190, y: 30, text: "mono", font: MONO, size_enum: -3, alignment_enum: 2, r: 255, g: 180, b: 0 }
end

# Sprites far larger than their target, turned: SDL's software renderer would make copies of
# gigabytes; it draws what shows of them instead (texels of 2,500 and 10 pixels).
def target_huge(args)
  huge = args.outputs[:huge]
  huge.w = 160
  huge.h = 70
  huge.background_color = [10, 10, 10]
  huge.sprites << { x: 80 - 10000, y: 35 - 10000, w: 20000, h: 20000, path: GRID, angle: 33 }
  huge.sprites << { x: 100 - 1000, y: 35 - 600, w: 2000, h: 1200, path: :rt, angle: 15, flip_horizontally: true }
  huge.labels << { x: 4, y: 66, text: "huge", size_enum: -4, r: 255, g: 255, b: 255 }
end

# Layers of 30,000 one-pixel sprites each, the second over the first: what is left of the
# first shows a sprite lost or drawn out of order.
def many_sprites(o)
  [0, 1].each do |layer|
    (0...120).each do |row|
      (0...250).each do |col|
        o.static_sprites << { x: 1010 + col, y: 380 + row, w: 1, h: 1,
                              r: (col * 5 + layer * 128) % 256, g: (row * 2 + layer * 90) % 256, b: 60 + layer * 150 }
      end
    end
  end
end

def tick args
  o = args.outputs
  o.background_color = [20, 40, 60]
  many_sprites(o) if args.state.tick_count == 0
  target_inner(args)
  target_outer(args)
  target_huge(args)
  o.sprites << { x: 600, y: 150, w: 200, h: 120, path: :rt }
  o.sprites << { x: 830, y: 150, w: 200, h: 120, path: :rt, angle: 20 }
  o.sprites << { x: 1040, y: 515, w: 160, h: 70, path: :huge }
  row_of_sprites(o)
  row_of_blends(o)
  row_of_rectangles(o)
  row_of_labels(o)
  row_of_shapes(o)
  across_the_screen_edges(o)
  tick = args.state.tick_count
  o.screenshots << { x: 0, y: 0, w: 1280, h: 720, path: "shot_#{tick}.png", a: 255 } if [10, 11, 40].include?(tick)
  $vyr.request_quit if tick == 42
end
