# A render target holding a sprite, then a sprite and a label on the screen; a screenshot at
# tick 10. tests/e2e/renderer_parity_test.cpp runs it on the GL renderer and checks the pixels.
def tick args
  t = args.outputs[:t]
  t.w = 80
  t.h = 40
  t.background_color = [0, 0, 128]
  t.sprites << { x: 0, y: 0, w: 40, h: 40, path: "sprites/quad.png" }
  o = args.outputs
  o.background_color = [20, 40, 60]
  o.sprites << { x: 300, y: 580, w: 80, h: 40, path: :t }
  o.sprites << { x: 100, y: 580, w: 40, h: 40, path: "sprites/quad.png" }
  o.labels << { x: 100, y: 520, text: "HELLO", r: 255, g: 255, b: 255 }
  o.screenshots << { x: 0, y: 0, w: 1280, h: 720, path: "shot.png", a: 255 } if args.state.tick_count == 10
  $vyr.request_quit if args.state.tick_count == 12
end
