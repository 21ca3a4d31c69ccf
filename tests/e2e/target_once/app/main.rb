# Render targets drawn once, as the manual's performance page advises for what doesn't change,
# while the images they name are still decoding: sixteen 512 x 512 tiles (the frame's in-line
# budget takes fifteen), sixteen 1024 x 1024 tiles and one 2048 x 2048 image, each set drawn into
# its target in the first tick only; and a target drawn over without clearing in tick 30, a
# translucent solid and then an image of 4096 x 4096, past any frame's budget, whose frame the
# render loop then shows again and again while tick 31 spins for a third of a second. The screen
# shows the four targets every tick and a screenshot is taken every 20 ticks (shot_<tick>.png)
# until the test has seen what it waits for and ends the run. The test writes the images:
# tests/e2e/target_once.h.
def tiles(target, prefix)
  target.w = 1280
  target.h = 720
  16.times do |i|
    target.sprites << { x: (i % 4) * 320, y: (i / 4) * 180, w: 320, h: 180, path: "sprites/#{prefix}#{i}.png" }
  end
end

def first_tick(o)
  tiles(o[:small], "small")
  tiles(o[:large], "large")
  big = o[:big]
  big.w = 200
  big.h = 200
  big.sprites << { x: 0, y: 0, w: 200, h: 200, path: "sprites/big.png" }
  over = o[:over]
  over.w = 200
  over.h = 100
  over.background_color = [0, 0, 0, 0]
  over.solids << { x: 0, y: 0, w: 100, h: 100, r: 255, g: 0, b: 0, a: 128 }
end

# Drawn over what the first tick drew: the blue goes over the red once, however often the
# frame is drawn again, and the image lands beside it.
def draw_over(o)
  over = o[:over]
  over.w = 200
  over.h = 100
  over.clear_before_render = false
  over.solids << { x: 0, y: 0, w: 100, h: 100, r: 0, g: 0, b: 255, a: 128 }
  over.sprites << { x: 100, y: 0, w: 100, h: 100, path: "sprites/late.png" }
end

def tick args
  o = args.outputs
  tick = args.state.tick_count
  o.background_color = [0, 0, 0]
  first_tick(o) if tick == 0
  draw_over(o) if tick == 30
  if tick == 31
    start = Time.now.to_f
    while Time.now.to_f - start < 0.3
    end
  end
  o.sprites << { x: 0, y: 360, w: 640, h: 360, path: :small }
  o.sprites << { x: 640, y: 360, w: 640, h: 360, path: :large }
  o.sprites << { x: 100, y: 100, w: 200, h: 200, path: :big }
  o.sprites << { x: 700, y: 150, w: 200, h: 100, path: :over }
  o.screenshots << { x: 0, y: 0, w: 1280, h: 720, path: "shot_#{tick}.png", a: 255 } if tick > 0 && tick % 20 == 0
end
