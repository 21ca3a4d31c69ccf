# Writes, appends and deletes through the symbolic links tests/e2e/link_confine_test.cpp puts in
# the game directory, takes a screenshot through two of them, writes the answers to answers.txt
# and then runs until the test, having posted its code updates, ends it.
# The links lead to the folder "outside" beside the game directory.
def tick args
  args.outputs.solids << { x: 0, y: 0, w: 1280, h: 720, r: 200, g: 40, b: 40 }
  if Kernel.tick_count == 2
    args.outputs.screenshots << { x: 0, y: 0, w: 8, h: 8, path: "lnkdir/shot.png" }
    args.outputs.screenshots << { x: 0, y: 0, w: 8, h: 8, path: "inner/shot.png" }
  end
  return unless Kernel.tick_count == 3
  file = $vyr.ffi_file
  game_dir = file.get_game_dir
  outside = game_dir[0, game_dir.rindex("/")] + "/outside"
  writes = ["lnkdir/w.txt", "save.txt", "rootlink#{outside}/r.txt", "inner/w.txt"]
  answers = writes.map { |p| "write #{p.sub(outside, '<outside>')} #{file.write(p, 'x').inspect}" }
  answers += writes.map { |p| "append #{p.sub(outside, '<outside>')} #{file.append(p, 'y').inspect}" }
  deletes = ["lnkdir/victim.txt", "rootlink#{outside}/victim.txt", "save.txt", "inner/w.txt"]
  answers += deletes.map do |p|
    begin
      "delete #{p.sub(outside, '<outside>')} #{$vyr.delete_file(p).inspect}"
    rescue => e
      "delete #{p.sub(outside, '<outside>')} raised #{e.message}"
    end
  end
  file.write("answers.txt", answers.join("\n"))
end
