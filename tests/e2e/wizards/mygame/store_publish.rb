# The six fields confirmed at once, then the packaging tool: its result decides the step's.
$vyr.write_file("metadata/game_metadata.txt", "devid=a\ndevtitle=b\ngameid=c\ngametitle=d\nversion=e\nicon=f\n")
$results = []
$commands = [lambda do
               w = $wizards.itch
               [:set_dev_id, :set_dev_title, :set_game_id, :set_game_title, :set_version].each { |s| w.send(s, "v") }
             end,
             -> { $wizards.itch.set_icon("i.png") },
             -> { $results << "deploy #{$wizards.itch.wizard_status[:deploy][:result].inspect}" }]
