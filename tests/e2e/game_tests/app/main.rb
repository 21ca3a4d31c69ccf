# A game whose tests the runner runs with --test tests/<file>.rb; the game itself never ticks.
def tick args
  args.outputs.labels << { x: 640, y: 360, text: "untested" }
end
