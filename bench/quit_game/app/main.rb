# Start to quit: draws a label, asks to quit at tick 1 and notes when (Unix seconds, in
# quit_at.txt in the working directory). Timed whole by bench/start_to_quit.sh.
def tick args
  args.outputs.labels << { x: 640, y: 360, text: "Start to quit", alignment_enum: 1 }
  return unless Kernel.tick_count >= 1
  File.open("quit_at.txt", "w") { |f| f.write(format("%.6f", Time.now.to_f)) }
  $vyr.request_quit
end
