# Notifies at tick 0 (subdued when mode.txt says so), takes screenshots at ticks 30 and 400
# with a magenta key so black stays black, and quits. tests/e2e/notification_test.cpp
# checks the strip's pixels.
def tick args
  if args.tick_count == 0
    mode = ($vyr.ffi_file.read("mode.txt") || "").strip
    mode == "subdued" ? $vyr.notify_subdued! : $vyr.notify!("saved")
  end
  if args.tick_count == 30 || args.tick_count == 400
    args.outputs.screenshots << { x: 0, y: 0, w: 1280, h: 720, path: "shot#{args.tick_count}.png", r: 255, g: 0, b: 255, a: 255 }
  end
  $vyr.request_quit if args.tick_count == 404
end
