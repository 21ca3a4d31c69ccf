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

# A picture in the console's log reads as "picture <path> <w>x<h>".
def console_lines
  $console.log.map do |line|
    next "picture #{line[:path]} #{line[:w]}x#{line[:h]}" if line.is_a?(Hash)
    line.start_with?("!c!") ? line[4..-1] : line
  end
end
