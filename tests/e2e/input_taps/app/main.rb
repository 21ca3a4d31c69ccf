# For the test that taps r quickly thirty times: counts the ticks that saw r in key_down and
# in key_up and writes them to seen.txt whenever they change; ready.txt says the window is
# up. Quits once thirty releases came, or after forty seconds.
def tick args
  keyboard = args.inputs.keyboard
  state = args.state
  state.downs ||= 0
  state.ups ||= 0
  state.downs += 1 if keyboard.key_down.r
  state.ups += 1 if keyboard.key_up.r
  text = "downs=#{state.downs}\nups=#{state.ups}\n"
  if text != state.written
    state.written = text
    $vyr.ffi_file.write("seen.txt", text)
  end
  $vyr.ffi_file.write("ready.txt", "yes") if Kernel.tick_count == 30
  state.done_at ||= Kernel.tick_count if state.ups >= 30
  $vyr.request_quit if (state.done_at && Kernel.tick_count > state.done_at + 30) || Kernel.tick_count > 2400
end
