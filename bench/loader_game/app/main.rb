# The game bench/loader_figures.sh runs to measure what a game's costly files do to the window
# and the ticks. mode.txt names what it does with the paths in items.txt (one a line):
#   sprites, labels, cursor (set every tick), spritebox (calcspritebox every tick), load_image
#   (once, in tick 3), json (parse_json_file once, in tick 3), sounds (all started in tick 10),
#   late_missing (draws the paths, and from tick 120 one more missing one), none.
# A count after the mode repeats the items that many times. It writes start.txt (wall time of tick 0), keeps ticks.txt current ("ticks, longest tick ms,
# the tick it was, ticks over 100 ms, frames seen, longest wait for a frame ms, ms since the
# last frame seen") and appends a
# line a second to seconds.txt ("second, ticks in it, frames seen in it, render fps"). Frames
# are counted by a chain of 10 x 10 screenshots, each asked once the one before is on disk.
def now_ms
  Time.now.to_f * 1000
end

def act(args, mode, items, t)
  case mode
  when 'sprites', 'late_missing'
    items.each_with_index { |p, i| args.outputs.sprites << { x: i % 1280, y: 100 + i / 1280 * 4, w: 4, h: 4, path: p } }
    args.outputs.sprites << { x: 0, y: 0, w: 8, h: 8, path: 'sprites/late_missing.png' } if mode == 'late_missing' && t >= 120
  when 'labels'
    items.each_with_index { |p, i| args.outputs.labels << { x: 10, y: 700 - 20 * i, text: "Label #{i}", font: p } }
  when 'cursor'
    $vyr.set_cursor(items[0], 0, 0)
  when 'spritebox'
    items.each { |p| $vyr.calcspritebox(p) }
  when 'load_image'
    items.each { |p| $vyr.load_image(p) } if t == 3
  when 'json'
    items.each { |p| $vyr.parse_json_file(p) } if t == 3
  when 'sounds'
    items.each_with_index { |p, i| args.audio[:"s#{i}"] = { input: p } } if t == 10
  end
end

def tick args
  s = args.state
  t = Kernel.tick_count
  now = now_ms
  if t == 0
    $vyr.write_file('start.txt', (now / 1000).to_s)
    s.mode, copies = ($vyr.stat_file('mode.txt') ? $vyr.ffi_file.read('mode.txt') : 'none').split
    s.items = ($vyr.stat_file('items.txt') ? $vyr.ffi_file.read('items.txt').split("\n") : []) * (copies || 1).to_i
    s.longest = 0
    s.slow = 0
    s.shots = 0
    s.shot_wait = 0
    s.second = 0
    s.sec_ticks = 0
    s.sec_shots = 0
    s.start = now
    s.last_shot = now
  else
    dt = now - s.last
    s.slow += 1 if dt > 100
    if dt > s.longest
      s.longest = dt
      s.longest_at = t
    end
  end
  s.last = now
  act(args, s.mode, s.items, t)
  # Frames: the screenshot asked in one tick lands once that tick's frame is drawn.
  if s.shots == 0 || $vyr.stat_file("shots/#{s.shots}.png")
    if s.shots > 0
      s.shot_wait = [s.shot_wait, now - s.last_shot].max
      s.sec_shots += 1
    end
    s.last_shot = now
    s.shots += 1
    args.outputs.screenshots << { x: 0, y: 0, w: 10, h: 10, path: "shots/#{s.shots}.png" }
  end
  s.sec_ticks += 1
  second = ((now - s.start) / 1000).floor
  if second > s.second
    $vyr.append_file('seconds.txt', "#{s.second} #{s.sec_ticks} #{s.sec_shots} #{$vyr.current_framerate_render}\n")
    s.second = second
    s.sec_ticks = 0
    s.sec_shots = 0
  end
  $vyr.write_file('ticks.txt', "#{t} #{s.longest.round} #{s.longest_at} #{s.slow} #{s.shots - 1} #{s.shot_wait.round} #{(now - s.last_shot).round}")
end
