# Writes the console's history as the engine loaded it ("newest|next count") and quits; with
# serve.txt present it runs on instead, writing its tick count every ten ticks, until ended.
# tests/e2e/dev_files_test.cpp.
def tick(args)
  if args.state.tick_count == 1
    history = $vyr.console.command_history
    $vyr.ffi_file.write("history.txt", "#{history.first(2).join('|')} #{history.length}")
    $serve = $vyr.ffi_file.path_exists("serve.txt")
  end
  if $serve
    $vyr.ffi_file.write("ticks.txt", args.state.tick_count.to_s) if args.state.tick_count % 10 == 0
  elsif args.state.tick_count == 3
    $vyr.request_quit
  end
end
