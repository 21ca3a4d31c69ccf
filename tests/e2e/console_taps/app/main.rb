# Writes what the console holds (whether it shows, its log and, last, the prompt's text) to
# console.txt whenever it changes, for the test that taps keys into the real window;
# ready.txt says the window is up. The test ends it with the console's quit; after sixty
# seconds it quits by itself.
def tick args
  console = $vyr.console
  text = "visible=#{console.visible?}\n#{console.log.join("\n")}\nPROMPT=#{console.prompt.current_input_str}\n"
  if text != args.state.written
    args.state.written = text
    $vyr.ffi_file.write("console.txt", text)
  end
  $vyr.ffi_file.write("ready.txt", "yes") if args.state.tick_count == 30
  $vyr.request_quit if args.state.tick_count > 3600
end
