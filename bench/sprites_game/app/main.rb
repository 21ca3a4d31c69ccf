# Sprite throughput: $bench_sprites moving sprites sharing one texture, each a Hash as games
# write them, all pushed into args.outputs.sprites every tick. Run by bench/sprites_bench
# (which sets $bench_sprites); as a game of its own it shows 10,000 sprites. With
# $bench_scene = :peer it runs the side-by-side scene instead (float positions and speeds,
# bouncing at the window's edges, the whole Array concatenated into the outputs); with
# :draw_override, objects that draw themselves through FFI::Draw, one binding call a sprite.
def tick args
  return peer_tick(args) if $bench_scene == :peer
  return draw_override_tick(args) if $bench_scene == :draw_override
  count = $bench_sprites || 10_000
  if !args.state.sprites || args.state.sprites.length != count
    args.state.sprites = Array.new(count) do |i|
      { x: (i * 37) % 1264, y: (i * 91) % 704, w: 16, h: 16, path: "sprites/dot.png",
        dx: i % 2 == 0 ? 1 : -1, dy: i % 3 == 0 ? 1 : -1 }
    end
  end
  args.state.sprites.each do |s|
    s[:x] += s[:dx]
    s[:y] += s[:dy]
    s[:dx] = -s[:dx] if s[:x] <= 0 || s[:x] >= 1264
    s[:dy] = -s[:dy] if s[:y] <= 0 || s[:y] >= 704
  end
  args.outputs.sprites << args.state.sprites
end

def peer_tick args
  s = args.state
  count = $bench_sprites || 10_000
  if !s.bunnies || s.bunnies.length != count
    srand(1)
    s.bunnies = Array.new(count) { { x: rand * 1248, y: rand * 688, w: 4, h: 4, path: "sprites/dot.png", dx: rand * 4 - 2, dy: rand * 4 - 2 } }
  end
  s.bunnies.each do |b|
    b[:x] += b[:dx]; b[:y] += b[:dy]
    b[:dx] = -b[:dx] if b[:x] < 0 || b[:x] > 1248
    b[:dy] = -b[:dy] if b[:y] < 0 || b[:y] > 688
  end
  args.outputs.sprites.concat(s.bunnies)
end

class BenchDot
  def initialize(x, y)
    @x = x
    @y = y
  end

  def draw_override ffi_draw
    @x = (@x + 1) % 1264
    ffi_draw.draw_sprite_3(@x, @y, 4, 4, "sprites/dot.png", 0, 255, 255, 255, 255,
                           nil, nil, nil, nil, false, false, nil, nil, nil, nil, nil, nil)
  end
end

def draw_override_tick args
  s = args.state
  count = $bench_sprites || 10_000
  if !s.dots || s.dots.length != count
    s.dots = Array.new(count) { |i| BenchDot.new((i * 37) % 1264, (i * 91) % 704) }
  end
  args.outputs.sprites.concat(s.dots)
end
