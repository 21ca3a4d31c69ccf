# Plays a half-second tone and reports what args.audio holds as the sound plays and ends.
def report(name, text)
  $vyr.ffi_file.write(name, text)
end

def tick args
  t = Kernel.tick_count
  if t == 0
    args.audio[:tone] = { input: 'sounds/tone.wav' }
    args.audio[:loop] = { input: 'sounds/tone.wav', looping: true }
    args.audio[:missing] = { input: 'sounds/nope.wav' }
    args.audio[:malformed] = 5
    args.audio[:no_input] = { gain: 1 }
  end
  tone = args.audio[:tone]
  if t == 2
    loop = args.audio[:loop]
    report "started.txt", [tone[:cptr].class, tone[:length], tone[:length].class, tone[:playtime] < 0.1,
                           loop[:cptr] == tone[:cptr], args.audio.keys.sort].inspect
  end
  report "playtime.txt", tone[:playtime].to_s if t == 20 && tone
  if !tone && !args.state.gone_at
    args.state.gone_at = t
    report "gone.txt", [t, args.audio.keys].inspect
    $vyr.request_quit
  end
end
