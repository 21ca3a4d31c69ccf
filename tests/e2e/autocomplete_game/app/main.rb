# Fills its state, starts the development server on the port the test wrote to port.txt, and
# says so in ready.txt; the test then asks the server for suggestions.
def tick args
  args.state.player ||= { x: 1, y: 2 }
  args.state.score ||= 0
  $vyr.start_server!(port: $vyr.ffi_file.read("port.txt").to_i, enable_in_prod: false)
  $vyr.ffi_file.write("ready.txt", "ready") if Kernel.tick_count == 10
end
