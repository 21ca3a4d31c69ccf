# Plays a short tone (silently when the game directory holds quiet.txt) and quits a second later.
def tick args
  if Kernel.tick_count == 0
    gain = $vyr.ffi_file.read("quiet.txt") ? 0 : 1
    args.audio[:tone] = { input: 'sounds/tone.wav', gain: gain }
  end
  $vyr.request_quit if Kernel.tick_count == 60
end
