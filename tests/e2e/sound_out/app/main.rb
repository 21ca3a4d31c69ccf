# Plays a short tone (silently when the game directory holds quiet.txt, through outputs.sounds
# beside a malformed entry when it holds malformed.txt) and quits a second later.
def tick args
  if Kernel.tick_count == 0
    gain = $vyr.ffi_file.read("quiet.txt") ? 0 : 1
    if $vyr.ffi_file.read("malformed.txt")
      # A malformed entry beside a valid one: the valid one must still play.
      args.outputs.sounds << Object.new << 'sounds/tone.wav'
    else
      args.audio[:tone] = { input: 'sounds/tone.wav', gain: gain }
    end
  end
  $vyr.request_quit if Kernel.tick_count == 60
end
