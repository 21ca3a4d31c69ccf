# The store wizard from a game's own metadata file to the packaging tool: every answer is
# the command the wizard offered, with the developer's value in place of the file's.
$vyr.write_file("metadata/game_metadata.txt",
                "devid=old\ndevtitle=Old Name\ngameid=oldgame\ngametitle=Old Game\nversion=0.9\nicon=metadata/old.png\norientation=portrait\n")
$results = []
answers = { "set_dev_id" => "me", "set_dev_title" => "Me Games", "set_game_id" => "rocks",
            "set_game_title" => "Rocks Falling", "set_version" => "1.0", "set_icon" => "sprites/icon.png" }
$commands = [-> { $wizards.itch.start }]
answers.length.times do
  $commands << lambda do
    $results << "prompt #{prompt}"
    setter = prompt.split(" ")[0].split(".").last
    eval("$wizards.itch.#{setter} #{answers[setter].inspect}")
  end
end
$commands << -> { $results << "deploy #{$wizards.itch.wizard_status[:deploy][:result].inspect}" }
