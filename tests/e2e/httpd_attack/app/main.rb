# Leaves the development server to its routes. Writes, every tick, the tick count, how many
# requests the runtime was handed so far, and the longest time between two ticks after the
# first hundred (in ms, to be reported, never compared).
def tick args
  now = Time.now.to_f
  if $last_at && Kernel.tick_count > 100
    gap = ((now - $last_at) * 1000).round
    $longest = gap if gap > ($longest || 0)
  end
  $last_at = now
  $handed = ($handed || 0) + args.inputs.http_requests.length
  $vyr.ffi_file.write("ticks.txt", "#{Kernel.tick_count} #{$handed} #{$longest || 0}")
end
