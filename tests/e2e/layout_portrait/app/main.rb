# A portrait game lays out its interface with args.layout and eases a value: on its third tick
# it writes what they answered to layout.txt and quits.
def tick args
  return unless Kernel.tick_count == 3
  l = args.layout
  r = l.rect(row: 0, col: 0)
  last = $layout.rect(row: l.row_max_index, col: l.col_max_index)
  lines = []
  lines << "grid #{l.row_count} #{l.col_count} #{l.orientation} #{args.grid.w} #{args.grid.h}"
  lines << "first #{r.x} #{r.y} #{r.w} #{r.h}"
  lines << "last #{last.x} #{last.y}"
  lines << "same #{$layout.equal?(l)}"
  lines << "ease #{args.easing.ease(0, 15, 60, :flip, :quad)} #{Easing.ease_spline(0, 30, 60, [[0, 0, 1, 1], [1, 1, 0, 0]])}"
  $vyr.ffi_file.write("layout.txt", lines.join("\n") + "\n")
  $vyr.request_quit
end
