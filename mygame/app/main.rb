# Star Catcher - the sample game. Fly the ship with the arrow keys, WASD, a controller's
# left stick or the mouse; catch the drifting stars before they leave the screen.
# It shows the engine's basics: sprites, solids, labels, input, sounds and persistent state.

SHIP_SIZE = 48
STAR_SIZE = 36
ROUND_TICKS = 60 * 45

def tick args
  setup args if args.state.stars.nil?
  move_ship args
  move_stars args
  catch_stars args
  render args
  restart args if args.state.ticks_left <= 0 && args.inputs.keyboard.key_down.space
end

def setup args
  args.state.ship = { x: 620, y: 340, angle: 0 }
  args.state.stars = Array.new(6) { new_star }
  args.state.score = 0
  args.state.best ||= 0
  args.state.ticks_left = ROUND_TICKS
end

def restart args
  args.state.stars = nil
  args.outputs.sounds << "sounds/launch.wav"
end

def new_star
  side = rand(4)
  x = side == 0 ? -STAR_SIZE : side == 1 ? 1280 : rand(1200) + 40
  y = side == 2 ? -STAR_SIZE : side == 3 ? 720 : rand(640) + 40
  aim = Math.atan2(360 + rand(200) - 100 - y, 640 + rand(400) - 200 - x)
  speed = 1.5 + rand * 2.5
  { x: x, y: y, dx: Math.cos(aim) * speed, dy: Math.sin(aim) * speed, spin: rand(360) }
end

def move_ship args
  return if args.state.ticks_left <= 0
  ship = args.state.ship
  dx = args.inputs.left_right * 7
  dy = args.inputs.up_down * 7
  if dx == 0 && dy == 0 && args.inputs.mouse.button_left
    to_x = args.inputs.mouse.x - SHIP_SIZE / 2 - ship[:x]
    to_y = args.inputs.mouse.y - SHIP_SIZE / 2 - ship[:y]
    distance = Math.sqrt(to_x * to_x + to_y * to_y)
    if distance > 4
      dx = to_x / distance * 7
      dy = to_y / distance * 7
    end
  end
  ship[:x] = (ship[:x] + dx).clamp(0, 1280 - SHIP_SIZE)
  ship[:y] = (ship[:y] + dy).clamp(0, 720 - SHIP_SIZE)
  ship[:angle] = Math.atan2(dy, dx) * 180 / Math::PI if dx != 0 || dy != 0
end

def move_stars args
  args.state.ticks_left -= 1 if args.state.ticks_left > 0
  args.state.stars.each do |star|
    star[:x] += star[:dx]
    star[:y] += star[:dy]
    star[:spin] += 3
  end
  args.state.stars.map! do |star|
    gone = star[:x] < -80 || star[:x] > 1360 || star[:y] < -80 || star[:y] > 800
    gone ? new_star : star
  end
end

def catch_stars args
  return if args.state.ticks_left <= 0
  ship = args.state.ship
  args.state.stars.map! do |star|
    close = (star[:x] - ship[:x]).abs < 36 && (star[:y] - ship[:y]).abs < 36
    next star unless close
    args.state.score += 1
    args.state.best = args.state.score if args.state.score > args.state.best
    args.outputs.sounds << "sounds/pickup.wav"
    new_star
  end
end

def render args
  state = args.state
  args.outputs.solids << { x: 0, y: 660, w: 1280, h: 60, r: 40, g: 44, b: 70 }
  args.outputs.labels << { x: 24, y: 702, text: "Score #{state.score}", size_enum: 4, r: 255, g: 255, b: 255 }
  args.outputs.labels << { x: 640, y: 702, text: "Best #{state.best}", size_enum: 4, alignment_enum: 1,
                           r: 255, g: 220, b: 120 }
  seconds = (state.ticks_left / 60.0).ceil
  args.outputs.labels << { x: 1256, y: 702, text: "#{seconds}s", size_enum: 4, alignment_enum: 2,
                           r: 255, g: 255, b: 255 }
  state.stars.each do |star|
    args.outputs.sprites << { x: star[:x], y: star[:y], w: STAR_SIZE, h: STAR_SIZE, path: "sprites/star.png",
                              angle: star[:spin] }
  end
  ship = state.ship
  args.outputs.sprites << { x: ship[:x], y: ship[:y], w: SHIP_SIZE, h: SHIP_SIZE, path: "sprites/ship.png",
                            angle: ship[:angle] }
  args.outputs.borders << { x: 0, y: 0, w: 1280, h: 660, r: 40, g: 44, b: 70 }
  return if state.ticks_left > 0
  args.outputs.solids << { x: 390, y: 260, w: 500, h: 150, r: 40, g: 44, b: 70, a: 230 }
  args.outputs.labels << { x: 640, y: 370, text: "Time! You caught #{state.score} stars.", size_enum: 6,
                           alignment_enum: 1, r: 255, g: 255, b: 255 }
  args.outputs.labels << { x: 640, y: 310, text: "Press space to fly again", size_enum: 2,
                           alignment_enum: 1, r: 255, g: 220, b: 120 }
end
