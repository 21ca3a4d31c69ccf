# Draws the sprites named in inputs.txt (one path a line) every tick, asks for a screenshot at
# tick 2 and writes "screenshot" to status.txt once it is on disk. With "load" as the first
# line it instead loads them all with $vyr.load_image in tick 3, writing "loading" first.
# tests/e2e/costly_images_test.cpp gives it images that take seconds to decode and sends the
# quit while they do.
def tick args
  t = Kernel.tick_count
  lines = args.state.lines ||= $vyr.ffi_file.read('inputs.txt').split("\n")
  if lines[0] == 'load'
    if t == 3
      $vyr.write_file('status.txt', 'loading')
      lines[1..-1].each { |path| $vyr.load_image(path) }
      $vyr.write_file('status.txt', 'loaded')
    end
    return
  end
  lines.each_with_index do |path, i|
    args.outputs.sprites << { x: 10 + 110 * i, y: 10, w: 100, h: 100, path: path }
  end
  args.outputs.screenshots << { x: 0, y: 0, w: 100, h: 100, path: 'shot.png' } if t == 2
  if t > 2 && !args.state.seen && $vyr.stat_file('shot.png')
    args.state.seen = true
    $vyr.write_file('status.txt', 'screenshot')
  end
end
