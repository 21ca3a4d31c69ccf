# A game written with TICK alone: one white canvas pixel at (10, 10), a grey background from
# tick 20, screenshots at ticks 10 and 30 (magenta key so black stays black), quits at 34.
# tests/e2e/tick_shorthands_test.cpp checks the pixels.
TICK do |args|
  sld!(10, 10)
  bg!(40) if tc >= 20
  if tc == 10 || tc == 30
    args.outputs.screenshots << { x: 0, y: 0, w: 1280, h: 720, path: "shot#{tc}.png", r: 255, g: 0, b: 255, a: 255 }
  end
  $vyr.request_quit if tc == 34
end
