# Rotates a vector with the engine's matrix functions in the first tick, writes what it got
# and quits.
def tick args
  return if args.state.written
  args.state.written = true
  quarter_turn = Matrix.mat2(0, -1, 1, 0)
  turned = Matrix.vec2(1, 2) * quarter_turn
  angle = Math::PI / 6
  sixth_turn = Matrix.mat2(Math.cos(angle), -Math.sin(angle), Math.sin(angle), Math.cos(angle))
  v = Matrix.vec2(2, 0) * sixth_turn
  text = "#{turned.class} #{turned[:x]} #{turned[:y]}\n" \
         "#{v.class} #{v[:x].class} #{v[:x] == 1.7320507764816284} #{v[:y] == 1.0}\n" \
         "#{(turned + turned).class} #{Matrix.determinant(quarter_turn)}"
  $vyr.ffi_file.write("matrix.txt", text)
  $vyr.request_quit
end
