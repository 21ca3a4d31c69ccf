# Writes its tick count every ten ticks until it is ended, whatever its window does:
# tests/e2e/render_stall_x_test.cpp stops the X server under the window while it runs.
def tick args
  $vyr.ffi_file.write("ticks.txt", Kernel.tick_count.to_s) if Kernel.tick_count % 10 == 0
end
