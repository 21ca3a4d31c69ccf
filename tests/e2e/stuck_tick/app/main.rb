# Marks that it runs, then never returns from its tick: it spins, or, with native/stuck_open.so
# present, waits for good opening the named pipe never_written. With slow.txt present its tick
# spins for two and a half seconds once instead, and it quits when asked.
def tick args
  return unless Kernel.tick_count == 5
  $vyr.ffi_file.write("running.txt", "yes")
  if $vyr.ffi_file.read("slow.txt")
    start = Time.now.to_f
    while Time.now.to_f - start < 2.5
    end
  elsif $vyr.ffi_file.path_exists("native/stuck_open.so")
    $vyr.dlopen("stuck_open.so")
    StuckOpen.read("never_written")
  else
    loop {}
  end
end
