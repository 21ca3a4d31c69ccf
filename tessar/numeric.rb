# numeric.rb - numbers are value types: output collections drop bare numbers and
# serialization keeps them as they are. Numbers also carry a game's vocabulary: elapsed
# ticks, truncating division, degrees, unit vectors and signs.
class Numeric
  include ValueType
end

class Integer
  include ValueType
end

class Float
  include ValueType
end

class Numeric
  def serialize
    self
  end
end

# Ticks, division and degrees: what the inputs need of a 60-ticks-per-second vocabulary.
class Numeric
  def elapsed_time(tick = nil)
    (tick || Kernel.tick_count) - self
  end

  # Divides by a Float and truncates toward zero: (-7).idiv(2) is -3.
  def idiv(n)
    (self / n.to_f).to_i
  end

  def to_radians
    self * (Math::PI / 180)
  end

  def to_degrees
    self / (Math::PI / 180)
  end

  # self is an angle in degrees.
  def vector_x(max = 1)
    max * Math.cos(to_radians)
  end

  def vector_y(max = 1)
    max * Math.sin(to_radians)
  end

  def x_vector(max = 1)
    vector_x(max)
  end

  def y_vector(max = 1)
    vector_y(max)
  end

  def to_vector(max = 1)
    { x: vector_x(max), y: vector_y(max) }
  end
end

class Integer
  def sign
    return 1 if self > 0
    return -1 if self < 0
    0
  end
end

class Float
  def sign
    return 1 if self > 0
    return -1 if self < 0
    0
  end
end
