# The store wizard on a game without a metadata file.
$results = []
$commands = [-> { $wizards.itch.start },
             -> { $results << "prompt #{prompt}" },
             -> { $results.concat(console_lines) }]
