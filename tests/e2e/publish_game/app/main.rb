# A game to package: a red screen with the packaged green block, a screenshot in the user's
# folder, then it quits.
def tick args
  args.outputs.solids << { x: 0, y: 0, w: 1280, h: 720, r: 200, g: 30, b: 30 }
  args.outputs.sprites << { x: 600, y: 320, w: 80, h: 80, path: "sprites/block.png" }
  args.outputs.screenshots << { x: 0, y: 0, w: 1280, h: 720, path: "shot.png" } if Kernel.tick_count == 10
  $vyr.request_quit if Kernel.tick_count == 20
end
