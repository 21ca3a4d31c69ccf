# Makes the recorder calls of one test case ($row, from the --eval file the test writes) at
# tick 30 of a game that counts its ticks in its state, logs what the calls raised, and 30
# ticks later notes in after.txt whether the game was reset or left replaying, then quits.
def tick args
  args.state.ticks = (args.state.ticks || 0) + 1
  $ticks_seen = ($ticks_seen || 0) + 1
  if $ticks_seen == 30
    begin
      $row.call
    rescue => e
      log "RAISED: #{e.message}"
    end
  end
  if $ticks_seen == 60
    $vyr.ffi_file.write("after.txt", "ticks=#{args.state.ticks} replaying=#{$recording.is_replaying?} recording=#{$recording.is_recording?}\n")
    $vyr.request_quit
  end
end
