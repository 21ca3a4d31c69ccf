# Uses the runtime's file services from wherever the game directory is: writes what it saw to
# results.txt, asks for the game directory to be opened, and quits half a second later.
def tick args
  if Kernel.tick_count == 1
    lines = []
    lines << "list #{$vyr.list_files('app').include?('main.rb')}"
    $vyr.write_file("made/it.txt", "x")
    lines << "made #{!$vyr.stat_file('made/it.txt').nil?}"
    $vyr.delete_file("made/it.txt")
    $vyr.delete_file("made")
    lines << "deleted #{$vyr.stat_file('made').nil?}"
    begin
      $vyr.delete_file("made")
    rescue RuntimeError => e
      lines << "again #{e.message}"
    end
    lines << "url #{$vyr.get_game_dir_url}"
    lines << "game #{$vyr.cli_arguments[:tessaroven]}"
    lines << "id #{$vyr.get_game_id}"
    $vyr.write_file("results.txt", lines.join("\n"))
    $vyr.open_game_dir
  end
  $vyr.request_quit if Kernel.tick_count == 30
end
