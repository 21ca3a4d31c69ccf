# Counts ticks for two seconds of wall time, then writes what it saw and quits.
def tick args
  args.state.started_at ||= Time.now.to_f
  elapsed = Time.now.to_f - args.state.started_at
  if elapsed >= 2.0 && !args.state.reported
    args.state.reported = true
    $vyr.ffi_file.write("ticks.txt", "#{Kernel.tick_count} #{elapsed}")
    $vyr.request_quit
  end
end
