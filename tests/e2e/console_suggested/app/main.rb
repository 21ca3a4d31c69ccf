# Raises once, at tick 60: the engine pauses the game and suggests "$vyr.reset seed: N" in the
# console. ready.txt says the window is up; reset.txt would say the game was reset.
def tick args
  $vyr.ffi_file.write("ready.txt", "yes") if args.state.tick_count == 30
  if args.state.tick_count == 60 && !$raised
    $raised = true
    raise "raised on purpose"
  end
end

def reset
  $vyr.ffi_file.write("reset.txt", "reset at #{Kernel.tick_count}")
end
