# The phone wizard's starts: what the console shows after each, and the prompt it leaves.
# set_app_id logs a line before its start: it reaches the console before the instructions.
$results = []
$commands = []
[-> { $wizards.ios.start }, -> { $wizards.ios.start(env: :staging) }, -> { $wizards.ios.restart },
 -> { $wizards.ios.start(env: :dev) }, -> { $wizards.ios.set_app_id("com.example.rocks") }].each_with_index do |start, i|
  $commands << start
  $commands << lambda do
    $results << "run #{i}"
    $results.concat(console_lines)
    $results << "prompt #{prompt}"
  end
end
