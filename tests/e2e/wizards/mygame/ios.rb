# The phone wizard's starts: what the console shows after each, and the prompt it leaves.
# set_app_id logs a line before its start: it reaches the console before the instructions.
# On a machine without Xcode a start with an environment stops at the first check.
$results = []
$commands = []
[-> { $wizards.ios.start }, -> { $wizards.ios.start(env: :staging) }, -> { $wizards.ios.restart },
 -> { $wizards.ios.start(env: :dev) }, -> { $wizards.ios.set_app_id("com.example.rocks") }].each_with_index do |start, i|
  $commands << start
  $commands << lambda do
    $results << "run #{i}"
    $results.concat(wizard_lines)
    $results << "prompt #{prompt}"
  end
end

# The console wraps long lines at its width and also shows the engine's own start-up lines
# (the server's "Listening on ..."), which arrive whenever they do: the check is about the
# wizard's lines as written, each of which starts with "*", "=", a picture or an indented note.
def wizard_lines
  console_lines.reject { |l| l.start_with?("Listening on") }.each_with_object([]) do |l, lines|
    if lines.empty? || ["*", "=", "picture ", "   NOTE:"].any? { |start| l.start_with?(start) }
      lines << l
    else
      lines[-1] = "#{lines[-1]} #{l}"
    end
  end
end
