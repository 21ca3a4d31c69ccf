# A metadata file whose developer id would end the command's string and run code.
$vyr.write_file("metadata/game_metadata.txt",
                "devid=\"; $pwned = 1; \"\ndevtitle=b\ngameid=c\ngametitle=d\nversion=e\nicon=f\n")
$results = []
$commands = [-> { $wizards.itch.start },
             -> { $results << "prompt #{prompt}"; eval(prompt) },
             -> { $results << "pwned #{$pwned.inspect}"; $results << "dev_id #{$wizards.itch.dev_id}" }]
