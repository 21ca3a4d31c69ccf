# Plays a looping tone, spoils the console history file and says it is ready; the test then takes
# the window away from another program. The history written again shows the runtime's quit! ran.
def tick args
  args.audio[:tone] ||= { input: 'sounds/tone.wav', looping: true }
  return unless Kernel.tick_count == 3
  $vyr.console.set_command_silent("$lost_marker = 1")
  $vyr.ffi_file.write_root("logs/console_history.txt", "spoilt\n")
  $vyr.ffi_file.write('ready.txt', 'yes')
end
