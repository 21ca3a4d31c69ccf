# Runs until it is stopped from outside; marks that its tick ran.
def tick args
  $vyr.ffi_file.write("running.txt", "yes") if Kernel.tick_count == 5
end
