# Plays a half-second tone and reports what args.audio holds as the sound plays and ends: each
# step the tone is there, its playtime and how far the engine's clock has moved since step 0
# (in ms); once it is gone, that step, the keys left and the clock.
def report(name, text)
  $vyr.ffi_file.write(name, text)
end

def tick args
  t = Kernel.tick_count
  if t == 0
    $start_ms = $vyr.sdl_tick
    $playtimes = []
    args.audio[:tone] = { input: 'sounds/tone.wav' }
    args.audio[:loop] = { input: 'sounds/tone.wav', looping: true }
    args.audio[:missing] = { input: 'sounds/nope.wav' }
    args.audio[:malformed] = 5
    args.audio[:no_input] = { gain: 1 }
  end
  elapsed_ms = $vyr.sdl_tick - $start_ms
  tone = args.audio[:tone]
  if t == 2
    loop = args.audio[:loop]
    report "started.txt", [tone[:cptr].class, tone[:length], tone[:length].class, tone[:playtime].class,
                           loop[:cptr] == tone[:cptr], args.audio.keys.sort].inspect
  end
  $playtimes << "#{tone[:playtime]} #{elapsed_ms}" if tone && t > 0
  if !tone && !args.state.gone_at
    args.state.gone_at = t
    report "playtimes.txt", $playtimes.join("\n")
    report "gone.txt", [t, args.audio.keys, elapsed_ms].inspect
    $vyr.request_quit
  end
end
