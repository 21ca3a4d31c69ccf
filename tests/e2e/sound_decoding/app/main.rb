# Plays a long sound whose decoding takes many ticks and counts the ticks the game takes meanwhile;
# reports what its entry held while it decoded and once it started. A short WAV asked the tick
# after reports the steps it took to start and whether the long one was still decoding then.
# long_input.txt names the long sound (sounds/long.mp3 without it). With quit_early.txt (a tick)
# it asks to quit at that tick while the sound still decodes, and says in quit.txt whether it did.
def report(name, text)
  $vyr.ffi_file.write(name, text)
end

def tick args
  t = Kernel.tick_count
  if t == 1
    args.state.quit_at = $vyr.ffi_file.read('quit_early.txt')&.to_i
    args.audio[:long] = { input: $vyr.ffi_file.read('long_input.txt') || 'sounds/long.mp3', playtime: 1.5 }
  end
  args.audio[:effect] = { input: 'sounds/effect.wav' } if t == 2
  entry = args.audio[:long]
  effect = args.audio[:effect]
  if t == args.state.quit_at
    report "quit.txt", (entry && entry[:length] == 0).inspect
    $vyr.request_quit
  end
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
