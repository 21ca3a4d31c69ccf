# Sets the cursor named in cursor.txt (when there is one) every tick, as some games do, says it
# is ready at tick 10, then asks for screenshots one after another (shot1.png, shot2.png, ...,
# each once the one before is on disk: frames drawn), and quits once quit.txt appears.
# tests/e2e/startup_x_test.cpp gives it icons (in its metadata) and cursors larger than any
# window system takes.
def tick args
  t = Kernel.tick_count
  args.state.cursor ||= $vyr.stat_file('cursor.txt') ? $vyr.ffi_file.read('cursor.txt').strip : ''
  $vyr.set_cursor(args.state.cursor, 4000, 4000) unless args.state.cursor.empty?
  args.outputs.solids << { x: 0, y: 0, w: 100, h: 100, r: 200 }
  $vyr.write_file('ready.txt', 'yes') if t == 10
  n = args.state.shots ||= 0
  if t > 10 && (n == 0 || $vyr.stat_file("shot#{n}.png"))
    n = args.state.shots = n + 1
    args.outputs.screenshots << { x: 0, y: 0, w: 10, h: 10, path: "shot#{n}.png" }
  end
  if !args.state.quit && t % 10 == 0 && $vyr.stat_file('quit.txt')
    args.state.quit = true
    $vyr.request_quit
  end
end
