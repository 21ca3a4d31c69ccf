# First-frame scene: one sprite and one label, then quit once the first frame is drawn.
def tick args
  args.outputs.sprites << { x: 100, y: 100, w: 32, h: 32, path: "sprites/bunny.png" }
  args.outputs.labels << { x: 100, y: 300, text: "first frame" }
  $vyr.request_quit if args.state.tick_count >= 1
end
