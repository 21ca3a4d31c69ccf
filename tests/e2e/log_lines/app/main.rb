# Draws the sprites data/sprites.json lists, whose paths hold line breaks and name no file, and
# writes its tick count every ten ticks until it is ended. tests/e2e/log_lines_test.cpp.
def tick(args)
  $sprites ||= $vyr.parse_json_file("data/sprites.json")
  $sprites.each { |s| args.outputs.sprites << { x: 0, y: 0, w: 10, h: 10, path: s["path"] } }
  $vyr.ffi_file.write("ticks.txt", args.state.tick_count.to_s) if args.state.tick_count % 10 == 0
end
