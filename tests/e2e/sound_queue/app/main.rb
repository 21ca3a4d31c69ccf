# Pushes sound files onto outputs.sounds: one WAV twice in one tick, an Ogg in every tick.
def tick args
  t = Kernel.tick_count
  args.outputs.sounds << "sounds/tone.wav" << "sounds/tone.wav" if t == 0
  args.outputs.sounds << "sounds/music.ogg"
  if t == 2
    keys = args.audio.keys.sort
    args.state.music = args.audio[:VYR_LEGACY_AUDIO_API_MUSIC][:cptr]
    cptrs = keys.map { |k| args.audio[k][:cptr].class }
    $vyr.ffi_file.write("tick2.txt", [keys, cptrs].inspect)
  end
  if t == 10
    same = args.audio[:VYR_LEGACY_AUDIO_API_MUSIC][:cptr].equal?(args.state.music)
    $vyr.ffi_file.write("tick10.txt", [same, args.audio[:VYR_LEGACY_AUDIO_API_MUSIC][:looping]].inspect)
    $vyr.request_quit
  end
end
