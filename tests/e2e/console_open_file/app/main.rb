# Asks the console for the command that opens a file whose name holds a blank and a shell
# substitution, runs it as if typed at the prompt, and writes the command to command.txt.
def tick args
  if args.state.tick_count == 5
    $console.set_system_command("dir with blank/$(touch x).txt")
    $vyr.ffi_file.write("command.txt", $console.prompt.current_input_str)
    $console.eval_the_set_command
  end
  $vyr.request_quit if args.state.tick_count == 60
end
