# Starts every sound named in inputs.txt in one tick (the 10th), writing burst.txt in it, then
# keeps in ticks.txt "ticks since, entries still loading, entries that have started, ticks with
# entries loading, longest tick in ms", and quits once every one has started.
def tick args
  t = Kernel.tick_count
  s = args.state
  now = $vyr.sdl_tick
  s.longest_ms = [s.longest_ms || 0, now - s.last_ms].max if s.burst_tick
  s.last_ms = now
  if t == 10
    s.count = 0
    $vyr.ffi_file.read('inputs.txt').split("\n").each do |path|
      args.audio[:"sound#{s.count}"] = { input: path }
      s.count += 1
    end
    s.burst_tick = t
    s.started = {}
    s.loading_ticks = 0
    $vyr.ffi_file.write('burst.txt', 'yes')
  end
  return unless s.burst_tick && t > s.burst_tick
  loading = 0
  args.audio.each do |key, entry|
    if entry[:length].to_f > 0
      s.started[key] = true
    else
      loading += 1
    end
  end
  s.loading_ticks += 1 if loading > 0
  $vyr.ffi_file.write('ticks.txt', "#{t - s.burst_tick} #{loading} #{s.started.size} #{s.loading_ticks} #{s.longest_ms}")
  $vyr.request_quit if s.started.size == s.count
end
