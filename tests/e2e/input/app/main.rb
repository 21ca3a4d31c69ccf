# Writes what args.inputs saw to seen.txt, one "name=value" line each, for the test that
# types and moves the mouse from outside; ready.txt says the window is up. Quits once both
# the key and the mouse were seen, or after twenty seconds.
def tick args
  inputs = args.inputs
  seen = args.state.seen ||= {}
  if inputs.keyboard.key_down.a
    seen[:key] = "a"
    seen[:char] = inputs.keyboard.key_down.char
  end
  seen[:released] = "a" if inputs.keyboard.key_up.a
  seen[:text] = inputs.text.join unless inputs.text.empty?
  seen[:mouse] = "#{inputs.mouse.x},#{inputs.mouse.y}" if inputs.mouse.moved
  text = seen.map { |k, v| "#{k}=#{v}" }.join("\n") + "\n"
  if text != args.state.written
    args.state.written = text
    $vyr.ffi_file.write("seen.txt", text)
  end
  $vyr.ffi_file.write("ready.txt", "yes") if Kernel.tick_count == 30
  args.state.done_at ||= Kernel.tick_count if seen[:released] && seen[:mouse]
  $vyr.request_quit if (args.state.done_at && Kernel.tick_count > args.state.done_at + 10) || Kernel.tick_count > 1200
end
