# Writes what the console holds (its log and, last, the prompt's text) to console.txt whenever
# it changes, and keys.txt with the keys the game saw, for the test that types into the real
# window; ready.txt says the window is up. Quits once the log held the answer, Up recalled
# the command and Escape cleared it, or after thirty seconds.
def tick args
  console = $vyr.console
  prompt = console.prompt.current_input_str
  text = "visible=#{console.visible?}\n#{console.log.join("\n")}\nPROMPT=#{prompt}\n"
  if text != args.state.written
    args.state.written = text
    $vyr.ffi_file.write("console.txt", text)
  end
  keys = args.inputs.keyboard.key_down.truthy_keys
  $vyr.ffi_file.append("keys.txt", "#{keys.join(' ')}\n") unless keys.empty?
  $vyr.ffi_file.write("ready.txt", "yes") if args.state.tick_count == 30
  answered = console.log.any? { |l| l.include?("=> 2") }
  args.state.recalled ||= answered && prompt == "1+1"
  args.state.done_at ||= args.state.tick_count if args.state.recalled && prompt.empty?
  $vyr.request_quit if (args.state.done_at && args.state.tick_count > args.state.done_at + 10) ||
                       args.state.tick_count > 1800
end
