# The centre origin: a 10 x 10 solid around (0, 0) and the grid's bounds, on the default
# background. tests/e2e/draw_test.cpp checks the screenshot and grid.txt.
def tick args
  args.grid.origin_center!
  args.outputs.solids << { x: -5, y: -5, w: 10, h: 10, r: 255, g: 0, b: 0 }
  if args.state.tick_count == 5
    g = args.grid
    $vyr.ffi_file.write("grid.txt", [g.name, g.left, g.right, g.top, g.bottom, g.rect].inspect)
    args.outputs.screenshots << { x: -640, y: -360, w: 1280, h: 720, path: "shot.png", a: 255 }
  end
  $vyr.request_quit if args.state.tick_count == 9
end
