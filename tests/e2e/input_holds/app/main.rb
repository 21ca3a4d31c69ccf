# For the test that holds keys past the autorepeat delay with Shift pressed and released in
# between: appends to held.txt a line with the held key names each time they change, and
# writes ready.txt once the window is up. Quits when q is pressed, or after ninety seconds.
def tick args
  keyboard = args.inputs.keyboard
  held = (keyboard.key_held.truthy_keys - [:char, :raw_key]).map { |k| k.to_s }.sort.join(",")
  if held != args.state.held
    args.state.held = held
    $vyr.ffi_file.append("held.txt", "held=#{held}\n")
  end
  $vyr.ffi_file.write("ready.txt", "yes") if Kernel.tick_count == 30
  $vyr.request_quit if keyboard.key_down.q || Kernel.tick_count > 5400
end
