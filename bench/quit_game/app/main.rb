# Start to quit: draws a label, asks to quit at tick 1. Timed whole by bench/start_to_quit.sh.
def tick args
  args.outputs.labels << { x: 640, y: 360, text: "Start to quit", alignment_enum: 1 }
  $vyr.request_quit if Kernel.tick_count >= 1
end
