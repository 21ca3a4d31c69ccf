# With hd on, sprites/hero.png has a variant hero@200.png and a companion hero.json. Draws
# hero.png large, writes the atlas entry the engine was given, takes a screenshot at tick 10
# and quits. tests/e2e/draw_test.cpp checks the pixels.
def tick args
  args.outputs.background_color = [0, 0, 0]
  args.outputs.sprites << { x: 100, y: 100, w: 200, h: 200, path: "sprites/hero.png" }
  if args.state.tick_count == 10
    atlas = $vyr.get_texture_atlas("sprites")
    $vyr.ffi_file.write("atlas.txt", atlas.keys.inspect)
    args.outputs.screenshots << { x: 0, y: 0, w: 1280, h: 720, path: "shot.png", a: 255 }
  end
  $vyr.request_quit if args.state.tick_count == 14
end
