# Sprite throughput: $bench_sprites moving sprites sharing one texture, each a Hash as games
# write them, all pushed into args.outputs.sprites every tick. Run by bench/sprites_bench
# (which sets $bench_sprites); as a game of its own it shows 10,000 sprites.
def tick args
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
