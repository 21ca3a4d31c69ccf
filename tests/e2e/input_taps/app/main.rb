# For the tests that tap r quickly thirty times and a and b together ten times: counts the
# ticks that saw r in key_down and in key_up and writes them to seen.txt whenever they change;
# pairs.txt likewise for a and b, with the ticks that saw both go down together and whether
# either is held; ready.txt says the window is up. Quits once thirty releases of r, or ten
# of each of a and b, came, or after forty seconds.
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
  state.pairs ||= { a_downs: 0, b_downs: 0, a_ups: 0, b_ups: 0, together: 0 }
  pairs = state.pairs
  pairs[:a_downs] += 1 if keyboard.key_down.a
  pairs[:b_downs] += 1 if keyboard.key_down.b
  pairs[:a_ups] += 1 if keyboard.key_up.a
  pairs[:b_ups] += 1 if keyboard.key_up.b
  pairs[:together] += 1 if keyboard.key_down.a && keyboard.key_down.b
  held = keyboard.key_held.a || keyboard.key_held.b ? "held" : "none"
  pair_text = pairs.map { |k, v| "#{k}=#{v}" }.join("\n") + "\nheld=#{held}\n"
  if pair_text != state.pairs_written
    state.pairs_written = pair_text
    $vyr.ffi_file.write("pairs.txt", pair_text)
  end
  $vyr.ffi_file.write("ready.txt", "yes") if Kernel.tick_count == 30
  state.done_at ||= Kernel.tick_count if state.ups >= 30 || (pairs[:a_ups] >= 10 && pairs[:b_ups] >= 10)
  $vyr.request_quit if (state.done_at && Kernel.tick_count > state.done_at + 30) || Kernel.tick_count > 2400
end
