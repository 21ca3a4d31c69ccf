# Counts, from its 10th step to its 130th, the engine's ticks (its calls of the runtime's
# __sdl_tick__) and how far the engine's millisecond clock moved, then writes
# "steps ticks ms" and quits.
module EngineTicks
  def __sdl_tick__(ms)
    $engine_ticks += 1 if $engine_ticks
    super
  end
end

class << $vyr
  prepend EngineTicks
end

def tick args
  t = Kernel.tick_count
  if t == 10
    $engine_ticks = 0
    $from_ms = $vyr.sdl_tick
  elsif t == 130 && !args.state.reported
    args.state.reported = true
    $vyr.ffi_file.write("ticks.txt", "#{t - 10} #{$engine_ticks} #{$vyr.sdl_tick - $from_ms}")
    $vyr.request_quit
  end
end
