# For the test that presses 1, then Shift, then releases 1 and Shift: writes to seen.txt
# whether 1 went down and, a little after Shift came up, which key names are still held
# (none should be). ready.txt says the window is up. Quits then, or after twenty seconds.
def tick args
  keyboard = args.inputs.keyboard
  args.state.one_down ||= keyboard.key_down.one
  args.state.shift_up_at ||= Kernel.tick_count if args.state.one_down && keyboard.key_up.shift
  $vyr.ffi_file.write("ready.txt", "yes") if Kernel.tick_count == 30
  if args.state.shift_up_at && Kernel.tick_count == args.state.shift_up_at + 10
    held = (keyboard.key_held.truthy_keys - [:char, :raw_key]).map { |k| k.to_s }.sort.join(",")
    $vyr.ffi_file.write("seen.txt", "one_down=#{!!args.state.one_down}\nheld=#{held}\n")
    $vyr.request_quit
  end
  $vyr.request_quit if Kernel.tick_count > 1200
end
