# train.rb - the training run of the interpreter's profile-guided build (run by
# tools/mruby-pgo/train.c from tools/setup.sh): the work a game's ticks give the interpreter,
# each tick starting with a full collection as the runtime's does. Sprites as Hashes with
# Symbol keys (float and integer positions, moved, bounced and pushed into an outputs Array),
# game objects with accessors and instance variables, collection methods with blocks, String
# building, keyword arguments, method_missing state and rescued exceptions. What it leaves
# out is compiled as without a profile, not as cold code.

class Mover
  attr_accessor :x, :y, :dx, :dy, :alive

  def initialize(x:, y:, dx: 0.0, dy: 0.0)
    @x = x
    @y = y
    @dx = dx
    @dy = dy
    @alive = true
  end

  def step(width, height)
    @x += @dx
    @y += @dy
    @dx = -@dx if @x < 0 || @x > width
    @dy = -@dy if @y < 0 || @y > height
    self
  end

  def to_h
    { x: @x, y: @y, w: 8, h: 8, path: "sprites/mover.png" }
  end
end

# Open state in the style of args.state: readers and writers made up on first use.
class OpenState
  def initialize
    @values = {}
  end

  def method_missing(name, *args)
    key = name.to_s
    if key.end_with?("=")
      @values[key.chomp("=").to_sym] = args[0]
    else
      @values[name]
    end
  end

  def respond_to_missing?(_name, _include_all = false)
    true
  end
end

Point = Struct.new(:x, :y)

def float_sprites(count)
  Array.new(count) do
    { x: rand * 1248, y: rand * 688, w: 4, h: 4, path: "sprites/dot.png", dx: rand * 4 - 2, dy: rand * 4 - 2 }
  end
end

def integer_sprites(count)
  Array.new(count) do |i|
    { x: (i * 37) % 1264, y: (i * 91) % 704, w: 16, h: 16, path: "sprites/dot.png",
      dx: i % 2 == 0 ? 1 : -1, dy: i % 3 == 0 ? 1 : -1 }
  end
end

def move_float_sprites(sprites)
  sprites.each do |b|
    b[:x] += b[:dx]; b[:y] += b[:dy]
    b[:dx] = -b[:dx] if b[:x] < 0 || b[:x] > 1248
    b[:dy] = -b[:dy] if b[:y] < 0 || b[:y] > 688
  end
end

def move_integer_sprites(sprites)
  sprites.each do |s|
    s[:x] += s[:dx]
    s[:y] += s[:dy]
    s[:dx] = -s[:dx] if s[:x] <= 0 || s[:x] >= 1264
    s[:dy] = -s[:dy] if s[:y] <= 0 || s[:y] >= 704
  end
end

def collide(movers, point)
  movers.count { |m| (m.x - point.x).abs < 32 && (m.y - point.y).abs < 32 }
end

def labels(movers, tick)
  movers.first(50).map.with_index do |m, i|
    { x: m.x.to_i, y: m.y.to_i, text: "#{i}: #{m.x.round(1)}, #{m.y.round(1)} at #{tick}",
      size_enum: i % 4, r: 255, g: 255, b: 255 }
  end
end

def safe_divide(a, b)
  raise ZeroDivisionError, "no speed" if b == 0
  a / b
rescue ZeroDivisionError
  0
end

srand(1)
state = OpenState.new
state.floats = float_sprites(20_000)
state.integers = integer_sprites(5_000)
state.movers = Array.new(2_000) do
  Mover.new(x: rand * 1280, y: rand * 720, dx: rand * 2 - 1, dy: rand * 2 - 1)
end
state.score = 0
outputs = []
30.times do |tick|
  GC.start
  outputs.clear
  move_float_sprites(state.floats)
  move_integer_sprites(state.integers)
  state.movers.each { |m| m.step(1280, 720) }
  outputs.concat(state.floats)
  outputs << state.integers
  outputs.concat(state.movers.select { |m| m.x < 640 }.map(&:to_h))
  outputs.concat(labels(state.movers, tick))
  state.score += collide(state.movers, Point.new(640, 360))
  state.score += safe_divide(tick, tick % 3)
  nearest = state.movers.sort_by { |m| (m.x - 640)**2 + (m.y - 360)**2 }.first(10)
  state.score += nearest.inject(0) { |sum, m| sum + m.x.to_i }
  grouped = state.integers.first(1_000).group_by { |s| s[:dx] }
  state.score += grouped.fetch(1, []).size
  summary = state.floats.first(2_000).each_with_object(Hash.new(0)) { |s, h| h[s[:x].to_i / 100] += 1 }
  state.score += summary.keys.sort.reverse.first
  text = outputs.length.to_s + " " + format("%.2f", state.floats[0][:x]) + [tick, :done].join(",")
  state.score += text.size + text.split(" ").size
end
raise "training went wrong" unless state.score > 0
