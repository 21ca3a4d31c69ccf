# Plays a long MP3 whose decoding takes many ticks and counts the ticks the game takes meanwhile;
# reports what its entry held while it decoded and once it started. A short WAV asked the tick
# after reports the steps it took to start and whether the long one was still decoding then.
# With quit_early.txt it asks to quit while the sound still decodes.
def report(name, text)
  $vyr.ffi_file.write(name, text)
end

def tick args
  t = Kernel.tick_count
  args.audio[:long] = { input: 'sounds/long.mp3', playtime: 1.5 } if t == 1
  args.audio[:effect] = { input: 'sounds/effect.wav' } if t == 2
  entry = args.audio[:long]
  effect = args.audio[:effect]
  $vyr.request_quit if t == 3 && $vyr.ffi_file.read('quit_early.txt')
  if effect && effect[:length].to_f > 0 && !args.state.effect_started
    args.state.effect_started = true
    report "effect.txt", [t - 2, entry && entry[:length] == 0].inspect
  end
  return unless t > 1 && entry
  if entry[:length] == 0
    args.state.loading_ticks = (args.state.loading_ticks || 0) + 1
    args.state.while_loading ||= [entry[:cptr].class, entry[:length], entry[:playtime]].inspect
  elsif !args.state.started
    args.state.started = true
    report "decoding.txt", [args.state.loading_ticks || 0, args.state.while_loading,
                            entry[:length].round, entry[:playtime]].inspect
    $vyr.request_quit
  end
end
