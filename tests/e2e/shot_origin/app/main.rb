# A screenshot and a change of origin in neighbouring ticks: order.txt says which comes first
# ("shot first": the shot at tick 0, origin_center! at tick 1; "origin first": the reverse).
# The shot asks for the whole canvas as the grid gives it at that moment. The scene is the same
# in either origin: red in the bottom-left corner, green in the top-right, and a blue marker
# whose x tells the tick drawn. tests/e2e/draw_test.cpp and renderer_parity_test.cpp check
# shot.png.
def tick args
  tick = args.state.tick_count
  shot_first = $vyr.read_file("order.txt").to_s.strip == "shot first"
  args.grid.origin_center! if tick == (shot_first ? 1 : 0)
  g = args.grid
  o = args.outputs
  o.background_color = [20, 40, 60]
  o.solids << { x: g.left, y: g.bottom, w: 100, h: 100, r: 255, g: 0, b: 0 }
  o.solids << { x: g.right - 100, y: g.top - 100, w: 100, h: 100, r: 0, g: 255, b: 0 }
  o.solids << { x: g.left + 200 + tick * 100, y: g.bottom + 300, w: 50, h: 50, r: 0, g: 0, b: 255 }
  if tick == (shot_first ? 0 : 1)
    o.screenshots << { x: g.left, y: g.bottom, w: g.w, h: g.h, path: "shot.png", a: 255 }
  end
  $vyr.request_quit if tick == 6
end
