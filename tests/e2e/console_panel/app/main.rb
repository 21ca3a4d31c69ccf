# Shows the console at tick 10 and takes shown.png 60 ticks later, once it has slid down,
# with a known line as the newest log entry; hides it at tick 80 and takes hidden.png once it
# has slid away. row.txt gives the newest line's rows, counted from the top of the screen.
def tick args
  args.outputs.background_color = [0, 120, 200]
  console = $vyr.console
  t = args.state.tick_count
  console.show if t == 10
  console.add_text("MMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMM") if t == 69
  if t == 70
    args.outputs.screenshots << { x: 0, y: 0, w: 1280, h: 720, path: "shown.png", a: 255 }
    lh = console.line_height_px
    row_bottom = 2 + 2 * lh
    $vyr.ffi_file.write("row.txt", "#{(720 - row_bottom - lh).floor} #{(720 - row_bottom).ceil}")
  end
  console.hide if t == 80
  args.outputs.screenshots << { x: 0, y: 0, w: 1280, h: 720, path: "hidden.png", a: 255 } if t == 140
  $vyr.request_quit if t == 145
end
