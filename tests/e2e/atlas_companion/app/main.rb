# With hd on, sprites/hero.png has a variant hero@200.png and a companion hero.json, and
# sprites/two.png (green) sits beside two@2x.png (blue), whose suffix is no atlas scale. Draws
# hero.png, two@2x.png and two.png large, writes the atlas entries the engine was given, takes
# a screenshot at tick 10 and quits. tests/e2e/draw_test.cpp checks the pixels.
def tick args
  args.outputs.background_color = [0, 0, 0]
  args.outputs.sprites << { x: 100, y: 100, w: 200, h: 200, path: "sprites/hero.png" }
  args.outputs.sprites << { x: 400, y: 100, w: 200, h: 200, path: "sprites/two@2x.png" }
  args.outputs.sprites << { x: 700, y: 100, w: 200, h: 200, path: "sprites/two.png" }
  if args.state.tick_count == 10
    atlas = $vyr.get_texture_atlas("sprites")
    $vyr.ffi_file.write("atlas.txt", atlas.keys.inspect)
    args.outputs.screenshots << { x: 0, y: 0, w: 1280, h: 720, path: "shot.png", a: 255 }
  end
  $vyr.request_quit if args.state.tick_count == 14
end
