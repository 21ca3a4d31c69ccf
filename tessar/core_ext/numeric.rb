# numeric.rb - the vocabulary of a 60-ticks-per-second game on plain numbers: elapsed-tick
# tests and animation frames, easing and layout shortcuts, screen edges, clamping and
# wrapping, degrees and unit vectors, and loops that yield indices. Numbers are value types:
# output collections drop bare numbers and serialization keeps them as they are.
class Numeric
  include ValueType

  # Reloading the runtime must keep the interpreter's originals, not alias our own methods.
  alias_method :__original_eq_eq__, :== unless method_defined?(:__original_eq_eq__)

  alias_method :gt, :>
  alias_method :above?, :>
  alias_method :right_of?, :>
  alias_method :gte, :>=
  alias_method :lt, :<
  alias_method :below?, :<
  alias_method :left_of?, :<
  alias_method :lte, :<=
end

class Integer
  include ValueType

  # Numeric already answers __original_eq_eq__: look for Integer's own.
  alias_method :__original_eq_eq__, :== unless instance_methods(false).include?(:__original_eq_eq__)
  alias_method :__original_add__, :+ unless method_defined?(:__original_add__)
  alias_method :__original_subtract__, :- unless method_defined?(:__original_subtract__)
  alias_method :__original_multiply__, :* unless method_defined?(:__original_multiply__)
  alias_method :__original_divide__, :/ unless method_defined?(:__original_divide__)
  alias_method :__original_round__, :round unless method_defined?(:__original_round__)
end

class Float
  include ValueType

  alias_method :__original_add__, :+ unless method_defined?(:__original_add__)
  alias_method :__original_subtract__, :- unless method_defined?(:__original_subtract__)
  alias_method :__original_multiply__, :* unless method_defined?(:__original_multiply__)
  alias_method :__original_divide__, :/ unless method_defined?(:__original_divide__)
end

# Ticks and animation: self is a tick number.
class Numeric
  def seconds
    self * 60
  end

  def elapsed_time(tick = nil)
    (tick || Kernel.tick_count) - self
  end

  def elapsed_time_percent(duration)
    elapsed_time.percentage_of(duration)
  end

  def new?
    elapsed_time == 0
  end

  def elapsed?(offset = 0, tick = Kernel.tick_count)
    self + offset < tick
  end

  # frame_index(count, hold_for, repeat, tick) or
  # frame_index(count:, hold_for:, repeat:, tick_count_override:). nil before the animation
  # starts and after a one-shot animation ended.
  def frame_index(*opts)
    if opts.length == 1 && opts[0].is_a?(Hash)
      h = opts[0]
      count = h[:count]
      hold_for = h[:hold_for]
      repeat = h[:repeat]
      tick = h[:tick_count_override]
    else
      count, hold_for, repeat, tick = opts
    end
    tick ||= Kernel.tick_count
    length = hold_for * count
    return nil if tick < self
    return nil if !repeat && self + length <= tick
    elapsed_time(tick).idiv(hold_for) % count
  rescue StandardError => e
    raise "* ERROR:\n#{opts}\n#{e}\n"
  end
end

# Shortcuts into easing, geometry and the layout grid.
class Numeric
  def ease_extended(tick, duration, default_before, default_after, *definitions)
    Vyr::Easing.ease_extended(self, tick, self + duration, default_before, default_after, *definitions)
  end

  def ease(duration, *definitions)
    ease_extended(Kernel.tick_count, duration, Vyr::Easing.initial_value(*definitions),
                  Vyr::Easing.final_value(*definitions), *definitions)
  end

  def global_ease(duration, *definitions)
    ease_extended(Kernel.global_tick_count, duration, Vyr::Easing.initial_value(*definitions),
                  Vyr::Easing.final_value(*definitions), *definitions)
  end

  def ease_spline_extended(tick, duration, spline)
    Vyr::Easing.ease_spline_extended(self, tick, self + duration, spline)
  end

  def ease_spline(duration, spline)
    ease_spline_extended(Kernel.tick_count, duration, spline)
  end

  def global_ease_spline(duration, spline)
    ease_spline_extended(Kernel.global_tick_count, duration, spline)
  end

  def to_square(x, y, anchor_x = 0.5, anchor_y = nil)
    Vyr::Geometry.to_square(self, x, y, anchor_x, anchor_y)
  end

  def to_layout_row(opts = {})
    $layout.rect(row: self, col: Numeric.__opt__(opts, :col) || 0,
                 w: Numeric.__opt__(opts, :w) || 0, h: Numeric.__opt__(opts, :h) || 0).y
  end

  def to_layout_col(opts = {})
    $layout.rect(row: 0, col: self,
                 w: Numeric.__opt__(opts, :w) || 0, h: Numeric.__opt__(opts, :h) || 0).x
  end

  def to_layout_w
    $layout.rect(row: 0, col: 0, w: self, h: 1).w
  end

  def to_layout_h
    $layout.rect(row: 0, col: 0, w: 1, h: self).h
  end

  def to_layout_row_from_bottom(opts = {})
    ($layout.row_max_index - self).to_layout_row(opts)
  end

  def to_layout_col_from_right(opts = {})
    ($layout.col_max_index - self).to_layout_col(opts)
  end

  # Options come as a Hash or as an entity.
  def self.__opt__(opts, key)
    return nil if opts.nil?
    return opts[key] if opts.is_a?(Hash)
    opts.respond_to?(key) ? opts.send(key) : nil
  end
end

# Screen edges, from the runtime's grid; without a runtime the 1280x720 logical screen.
class Numeric
  def self.__grid__
    return nil unless $vyr.respond_to?(:args)
    args = $vyr.args
    args.respond_to?(:grid) ? args.grid : nil
  end

  def from_top
    grid = Numeric.__grid__
    (grid ? grid.top : 720) - self
  end

  def from_right
    grid = Numeric.__grid__
    (grid ? grid.right : 1280) - self
  end

  def from_left
    grid = Numeric.__grid__
    (grid ? grid.left : 0) + self
  end

  def from_bottom
    grid = Numeric.__grid__
    (grid ? grid.bottom : 0) + self
  end

  def self.from_top(n)
    n.from_top
  end

  def self.from_right(n)
    n.from_right
  end

  def self.from_left(n)
    n.from_left
  end

  def self.from_bottom(n)
    n.from_bottom
  end
end

# Arithmetic and comparison.
class Numeric
  def half
    self / 2.0
  end

  def third
    self / 3.0
  end

  def quarter
    self / 4.0
  end

  def to_byte
    clamp(0, 255).to_i
  end

  # Either bound may be nil, and the bound given is answered as it is (0.clamp(1.5, 2) is 1.5).
  def clamp(min = nil, max = nil)
    return min if min && self < min
    return max if max && self > max
    self
  end

  def self.clamp(n, min, max)
    n.clamp(min, max)
  end

  # Wraps into min..max, both included: 12.clamp_wrap(0, 9) is 2.
  def clamp_wrap(min, max)
    min, max = max, min if min > max
    min + (self - min) % (max - min + 1)
  end

  def cap(n)
    n < self ? n : self
  end

  def cap_min_max(min, max)
    return min if self < min
    return max if self > max
    self
  end

  def lesser(other)
    other < self ? other : self
  end

  def greater(other)
    other > self ? other : self
  end

  def mid?(a, b)
    a < b ? (self >= a && self <= b) : (self >= b && self <= a)
  end

  # Limited to 0..1, and the limits are the Integers 0 and 1.
  def percentage_of(n)
    (self / n.to_f).cap_min_max(0, 1)
  end

  # A step is a distance: its sign does not matter.
  def towards(target, step)
    step = step.abs
    return target if (target - self).abs <= step
    self < target ? self + step : self - step
  end

  def mod(n)
    self % n
  end

  def remainder_of_divide(n)
    self % n
  end

  def mod_zero?(*ns)
    ns.any? { |n| self % n == 0 }
  end

  def zmod?(n)
    self % n == 0
  end

  def zero?
    self == 0
  end

  def zero
    0
  end

  def one
    1
  end

  def two
    2
  end

  def five
    5
  end

  def ten
    10
  end

  def add(n)
    self + n
  end

  def plus(n)
    self + n
  end

  def shift_right(n)
    self + n
  end

  def shift_up(n)
    self + n
  end

  def subtract(n)
    self - n
  end

  def minus(n)
    self - n
  end

  def shift_left(n)
    shift_right(-n)
  rescue StandardError => e
    raise_immediately(e, :shift_left, n)
  end

  def shift_down(n)
    shift_up(-n)
  rescue StandardError => e
    raise_immediately(e, :shift_down, n)
  end

  def multiply(n)
    self * n
  end

  def mult(n)
    self * n
  end

  def fmult(n)
    self * n.to_f
  end

  def imult(n)
    (self * n).to_i
  end

  def fdiv(n)
    self / n.to_f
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

  def vector(max = 1)
    log_once(:consider_to_vector!,
             "* WARNGING: ~Numeric#vector~ is deprecated. Use ~Numeric#to_vector~.\n" \
             "~Numeric#to_vector~ is more preformant and returns a ~Hash~ containing the keys ~x~ and ~y~ as opposed\n" \
             "to an ~Array~ of ~[x, y]~. Please note that you will lose the ability to destucture the values of a ~Hash~.\n" \
             "\n")
    [vector_x(max), vector_y(max)]
  end

  # :sign may flip the sign; then :ratio scales by a random fraction, or else :int picks a
  # random integer between 0 and the value (the value excluded).
  def randomize(*flags)
    value = self
    value = value.rand_sign if flags.include?(:sign)
    if flags.include?(:ratio)
      value.rand_ratio
    elsif flags.include?(:int)
      (rand * value).to_i
    else
      value
    end
  end

  def rand_sign
    rand > 0.5 ? -self : self
  end

  def rand_ratio
    self * rand
  end

  # 3.numbers is [0, 1, 2, 3]: self included.
  def numbers
    (0..to_i).to_a
  end

  def combinations(other)
    numbers.product(other.numbers)
  end

  def serialize
    self
  end

  def __raise_arithmetic_exception__(other, method, e)
    raise "* ERROR:\n" \
          "Attempted to invoke :#{method} on #{self} with the right hand argument of:\n" \
          "\n" \
          "#{other}\n" \
          "\n" \
          "The object above is not a Numeric.\n" \
          "\n" \
          "#{e}\n"
  end
end

# Loops over 0 ... self (self truncated).
class Numeric
  def each
    raise "* ERROR:\nA block is required for Numeric#each.\n\n" unless block_given?
    n = to_i
    i = 0
    while i < n
      yield
      i += 1
    end
    self
  end

  def map
    raise "* ERROR:\nA block is required for Numeric#map.\n\n" unless block_given?
    n = to_i
    result = []
    i = 0
    while i < n
      result << yield
      i += 1
    end
    result
  end

  def each_with_index
    raise "* ERROR:\nA block is required for Numeric#each_with_index.\n\n" unless block_given?
    n = to_i
    i = 0
    while i < n
      yield i
      i += 1
    end
    self
  end

  def times_with_index
    raise "* ERROR:\nA block is required for Numeric#times_with_index.\n\n" unless block_given?
    n = to_i
    i = 0
    while i < n
      yield i
      i += 1
    end
    self
  end

  def map_with_index
    raise "* ERROR:\nA block is required for Numeric#map_with_index.\n\n" unless block_given?
    n = to_i
    result = []
    i = 0
    while i < n
      result << yield(i)
      i += 1
    end
    result
  end

  def map_with_ys(ys)
    raise "* ERROR:\nA block is required for Numeric#map_with_ys.\n\n" unless block_given?
    begin
      result = []
      to_i.times do |x|
        ys.to_i.times { |y| result << yield(x, y) }
      end
      result.flatten
    rescue StandardError => e
      raise_immediately(e, :map_with_ys, [self, ys])
    end
  end
end

class Integer
  def even?
    self % 2 == 0
  end

  def odd?
    self % 2 != 0
  end

  def sign
    return 1 if self > 0
    return -1 if self < 0
    0
  end

  def pos?
    sign > 0
  end

  def neg?
    sign < 0
  end

  def sin
    Math.sin(to_radians)
  end

  def cos
    Math.cos(to_radians)
  end

  def tan
    Math.tan(to_radians)
  end

  def sin_d
    Math.sin(to_radians)
  end

  def cos_d
    Math.cos(to_radians)
  end

  def tan_d
    Math.tan(to_radians)
  end

  def sin_r
    Math.sin(self)
  end

  def cos_r
    Math.cos(self)
  end

  def tan_r
    Math.tan(self)
  end

  def to_sf
    format("%.2f", self)
  end

  def ifloor(n)
    idiv(n.to_i) * n.to_i
  end

  # The arguments are ignored: an Integer is already round (4.round(2) is 4).
  def round(*_args)
    __original_round__
  end

  def nan?
    false
  end

  def center(other)
    (self - other).abs / 2.0
  end
end

class Float
  def serialize
    self
  end

  def sign
    return 1 if self > 0
    return -1 if self < 0
    0
  end

  def to_sf
    format("%.2f", self)
  end

  def ifloor(n)
    idiv(n.to_i) * n.to_i
  end

  def sin
    Math.sin(to_radians)
  end

  def cos
    Math.cos(to_radians)
  end

  def sin_d
    Math.sin(to_radians)
  end

  def cos_d
    Math.cos(to_radians)
  end

  def sin_r
    Math.sin(self)
  end

  def cos_r
    Math.cos(self)
  end

  # Infinity becomes the scalar (negative infinity its negation); NaN and finite values stay.
  def replace_infinity(scalar)
    return self unless scalar
    direction = infinite?
    return self unless direction
    direction < 0 ? -scalar : scalar
  end
end
