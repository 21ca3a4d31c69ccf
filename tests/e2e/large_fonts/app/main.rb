# Writes a label in each font named in fonts.txt (one path a line) every tick, measures each
# with calcstringbox at tick 5, and asks for a screenshot every 10 ticks, so that the frames
# drawn show in the files written (shot<tick>.png). Writes its tick count to ticks.txt every
# 10 ticks. It runs until it is ended (SIGTERM); tests/e2e/large_fonts_test.cpp gives it fonts
# of hundreds of megabytes and gigabytes.
def tick args
  t = Kernel.tick_count
  fonts = args.state.fonts ||= $vyr.ffi_file.read('fonts.txt').split("\n")
  fonts.each_with_index do |path, i|
    args.outputs.labels << { x: 10, y: 700 - 30 * i, text: "Label #{i} in #{path}", font: path }
  end
  if t == 5
    fonts.each { |path| puts "box #{path}: #{$vyr.calcstringbox('AV', 0, path).inspect}" }
  end
  args.outputs.screenshots << { x: 0, y: 0, w: 10, h: 10, path: "shot#{t}.png" } if t % 10 == 0
  $vyr.ffi_file.write('ticks.txt', t.to_s) if t % 10 == 0
end
