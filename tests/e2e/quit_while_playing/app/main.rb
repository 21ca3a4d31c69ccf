# Plays a looping tone and, at tick 3, fills the screen red, takes shot.png, spoils the console
# history file and asks to quit in that same tick. tests/e2e/audio_test.cpp checks that the
# frame of the quitting tick was still drawn and the history written again while the sound
# device closed.
def tick args
  args.audio[:tone] ||= { input: 'sounds/tone.wav', looping: true }
  return unless Kernel.tick_count == 3
  args.outputs.solids << { x: 0, y: 0, w: 1280, h: 720, r: 255, g: 0, b: 0 }
  args.outputs.screenshots << { x: 0, y: 0, w: 1280, h: 720, path: "shot.png", a: 255 }
  $vyr.console.set_command_silent("$quit_marker = 1")
  $vyr.ffi_file.write_root("logs/console_history.txt", "spoilt\n")
  $vyr.request_quit
end
