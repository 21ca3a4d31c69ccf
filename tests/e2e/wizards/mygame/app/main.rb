# Runs the wizard commands an --eval file queued in $commands, one per tick as a developer
# typing them into the console would, then writes what each left in $results and quits.
def tick args
  return unless $commands
  command = $commands.shift
  if command
    command.call
  else
    $vyr.write_file("results.txt", $results.join("\n") + "\n")
    $vyr.request_quit
  end
end

def prompt
  $console.prompt.current_input_str
end

def console_lines
  $console.log.map { |line| line.start_with?("!c!") ? line[4..-1] : line }
end
