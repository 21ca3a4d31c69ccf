# Notes, for each tick of a recording or a replay, the input the game saw, and a random
# number at its first tick; seen.txt gets the notes when the session ends. A recording ends
# when q is pressed; ready.txt says when the window has the focus and the test may type. With --late the game
# starts the recording itself, after global tick 1,200, so the reset reloads this file.
def note(args, text)
  ($notes ||= []) << "#{args.state.tick_count} #{text}"
end

def note_inputs(args)
  note(args, "rand #{rand(1_000_000)}") if args.state.tick_count == 0
  keyboard = args.inputs.keyboard
  mouse = args.inputs.mouse
  note(args, "down #{keyboard.key_down.truthy_keys.inspect}") unless keyboard.key_down.truthy_keys.empty?
  note(args, "up #{keyboard.key_up.truthy_keys.inspect}") unless keyboard.key_up.truthy_keys.empty?
  note(args, "move #{mouse.x},#{mouse.y}") if mouse.moved
  note(args, "click #{mouse.click.x},#{mouse.click.y} #{mouse.button_bits}") if mouse.click
  note(args, "up #{mouse.up.x},#{mouse.up.y}") if mouse.up
  note(args, "wheel #{mouse.wheel[:x]},#{mouse.wheel[:y]}") if mouse.wheel
end

def finish
  $vyr.ffi_file.write("seen.txt", $notes.join("\n") + "\n")
  $vyr.request_quit
end

def tick args
  return if $finished
  if $vyr.cli_arguments.key?(:late) && !$late_started && Kernel.global_tick_count >= 10
    $late_started = true
    # Skips ahead instead of waiting twenty seconds.
    Kernel.global_tick_count = 1_200
    $recording.start 42
    return
  end
  if $recording.is_replaying?
    $replay_seen = true
    note_inputs(args)
  elsif $replay_seen
    $finished = true
    finish
  elsif $recording.is_recording?
    note_inputs(args)
    if !$ready && args.state.tick_count >= 30 && args.inputs.keyboard.has_focus
      $ready = true
      $vyr.ffi_file.write("ready.txt", "yes")
    end
    # Thirty seconds without q: the notes show what arrived.
    if args.inputs.keyboard.key_down.q || args.state.tick_count == 1_800
      $finished = true
      $recording.stop "rec.txt"
      finish
    end
  end
end
