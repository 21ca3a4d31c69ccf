# Writes the console's history as the engine loaded it ("newest|next count") and quits.
# tests/e2e/dev_files_test.cpp.
def tick(args)
  if args.state.tick_count == 1
    history = $vyr.console.command_history
    $vyr.ffi_file.write("history.txt", "#{history.first(2).join('|')} #{history.length}")
  end
  $vyr.request_quit if args.state.tick_count == 3
end
