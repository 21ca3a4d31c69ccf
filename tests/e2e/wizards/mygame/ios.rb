# The phone wizard's starts: what the console shows after each, and the prompt it leaves.
$results = []
$commands = []
[-> { $wizards.ios.start }, -> { $wizards.ios.start(env: :staging) }, -> { $wizards.ios.restart },
 -> { $wizards.ios.start(env: :dev) }].each_with_index do |start, i|
  $commands << start
  $commands << lambda do
    $results << "run #{i}"
    $results.concat(console_lines)
    $results << "prompt #{prompt}"
  end
end
