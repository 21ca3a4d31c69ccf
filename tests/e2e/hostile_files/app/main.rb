# Plays the sounds, draws the sprites and writes labels in the fonts named in inputs.txt (one
# path a line), logs what became of each at tick 5, and quits at tick 30 or once four
# frames after tick 5 are drawn, whichever is later.
# tests/e2e/hostile_files_test.cpp gives it files an engine must refuse without crashing or
# hanging.
def tick args
  t = Kernel.tick_count
  inputs = args.state.inputs ||= $vyr.ffi_file.read('inputs.txt').split("\n")
  inputs.each_with_index do |path, i|
    if path.start_with?('sounds/')
      args.audio[:"sound#{i}"] = { input: path } if t == 0
    elsif path.start_with?('fonts/')
      # 95 characters at 1000 pixels (size_enum 489)
      args.outputs.labels << { x: 10, y: 700 - 10 * i, text: 'A' * 95, size_enum: 489, font: path }
    else
      args.outputs.sprites << { x: 10 + 110 * i, y: 10, w: 100, h: 100, path: path }
    end
  end
  if t == 5
    inputs.each_with_index do |path, i|
      if path.start_with?('sounds/')
        puts "sound #{path}: #{args.audio[:"sound#{i}"] ? 'playing' : 'refused'}"
      elsif path.start_with?('fonts/')
        puts "label #{path}: #{$vyr.calcstringbox('A' * 95, 489, path).inspect}"
      else
        puts "sprite #{path}: #{$vyr.calcspritebox(path).inspect}"
        image = $vyr.load_image(path)
        puts "load_image #{path}: #{image ? "#{image[0].unpack('L*').uniq.size} colours" : 'nil'}"
      end
    end
  end
  # Costly glyphs are made over several frames, at least one a frame: the quit waits until
  # four frames drawn after tick 5 are on disk (each screenshot asked once the one before is
  # written), however few frames a loaded machine draws in 30 ticks.
  n = args.state.shots_asked ||= 0
  if t >= 6 && n < 4 && (n == 0 || $vyr.stat_file("shot#{n}.png"))
    n = args.state.shots_asked = n + 1
    args.outputs.screenshots << { x: 0, y: 0, w: 10, h: 10, path: "shot#{n}.png" }
  end
  if t >= 30 && n == 4 && !args.state.quit && $vyr.stat_file('shot4.png')
    args.state.quit = true
    puts "quit tick"
    $vyr.request_quit
  end
end
