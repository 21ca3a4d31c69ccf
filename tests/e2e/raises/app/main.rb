# Raises in its second tick; the engine must export the state, pause the game and keep going.
def tick args
  args.state.count ||= 0
  args.state.count += 1
  $vyr.ffi_file.write("count.txt", args.state.count.to_s)
  raise "boom in the second tick" if args.state.count == 2
end
