# hash.rb - Hashes as primitives. { x: 10, y: 20, w: 32, h: 32, path: "..." } is how games
# usually describe what to draw: the engine reads such Hashes by key, and scripts reach the
# same data through the attribute methods here (readers with fallbacks, writers, kind
# inference and markers, rect helpers, merging that accepts entities, deep copy, pretty
# printing). Any other method name reads (or, ending in "=", writes) the key of that name.
class Hash
  include Vyr::Geometry

  [:dx, :dy, :x2, :y2, :text, :size_enum, :alignment_enum, :vertical_alignment_enum, :pos, :z, :font,
   :tile_x, :tile_y, :tile_w, :tile_h, :source_x, :source_y, :source_w, :source_h, :flip_horizontally,
   :flip_vertically, :angle_anchor_x, :angle_anchor_y, :angle, :angle_x, :angle_y, :blendmode_enum, :at,
   :path, :s, :id, :area, :hypotenuse].each do |key|
    define_method(key) { self[key] }
  end

  [:dx, :dy, :x2, :y2, :x3, :y3, :w, :h, :text, :size_enum, :alignment_enum, :vertical_alignment_enum,
   :r, :g, :b, :a, :font, :tile_x, :tile_y, :tile_w, :tile_h, :source_x, :source_y, :source_w, :source_h,
   :flip_horizontally, :flip_vertically, :angle_anchor_x, :angle_anchor_y, :angle, :angle_x, :angle_y,
   :blendmode_enum, :at, :path, :pos, :z, :area, :hypotenuse].each do |key|
    define_method("#{key}=") { |value| self[key] = value }
  end

  def x=(value)
    self[:x] = value
  end

  def x1=(value)
    self[:x] = value
  end

  def y=(value)
    self[:y] = value
  end

  def y1=(value)
    self[:y] = value
  end

  # find_collisions reads :x and :y itself when present, and :w and :h when truthy, as long as
  # Hash#x, y, w, h, key? and [] are these (src/math/bind_geometry.cpp).
  def x
    return self[:x] if key?(:x)
    return self[:x1] if key?(:x1)
    return self[:rect].x if self[:rect]
    return self[:point].x if self[:point]
    nil
  end

  def y
    return self[:y] if key?(:y)
    return self[:y1] if key?(:y1)
    return self[:rect].y if self[:rect]
    return self[:point].y if self[:point]
    nil
  end

  def x1
    return self[:x1] if key?(:x1)
    return self[:x] if key?(:x)
    nil
  end

  def y1
    return self[:y1] if key?(:y1)
    return self[:y] if key?(:y)
    nil
  end

  def w
    return self[:w] if self[:w]
    return self[:rect].w if self[:rect]
    nil
  end

  def h
    return self[:h] if self[:h]
    return self[:rect].h if self[:rect]
    nil
  end

  # A colour part of an :rgb or :rgba value: an Array by index, anything else by its method.
  def __colour_part__(v, index, name)
    if v.is_a?(Array) && !v.is_a?(Vyr::Primitive::Determined)
      v[index]
    else
      v.send(name)
    end
  end

  { r: 0, g: 1, b: 2, a: 3 }.each do |name, index|
    define_method(name) do
      if key?(name)
        self[name]
      elsif key?(:rgb)
        __colour_part__(self[:rgb], index, name)
      elsif key?(:rgba)
        __colour_part__(self[:rgba], index, name)
      end
    end
  end

  def rect
    key?(:rect) ? self[:rect] : self
  end

  def left
    key?(:left) ? self[:left] : self[:x]
  end

  def right
    key?(:right) ? self[:right] : self[:x] + self[:w]
  end

  def bottom
    key?(:bottom) ? self[:bottom] : self[:y]
  end

  def top
    key?(:top) ? self[:top] : self[:y] + self[:h]
  end

  # The kind, told by :primitive_marker or inferred from the keys.
  def primitive_marker
    return self[:primitive_marker] if key?(:primitive_marker)
    return :label if key?(:text)
    return :sprite if key?(:path)
    return :solid if key?(:x3)
    return :line if key?(:x2)
    nil
  end

  [:label, :solid, :border, :line, :sprite].each do |kind|
    define_method("to_#{kind}") do |opts = nil|
      result = merge(primitive_marker: kind)
      result.merge!(opts) if opts
      result
    end

    define_method("#{kind}!") do |opts = nil|
      self[:primitive_marker] = kind
      merge!(opts) if opts
      self
    end
  end

  def serialize
    self
  end

  def to_hash
    self
  end

  def as_hash
    self
  end

  def new_entity(entity_type, &block)
    Vyr::Entity.new_entity(entity_type, self, block)
  end

  def new_entity_strict(entity_type, &block)
    Vyr::Entity.new_entity_strict(entity_type, self, block)
  end

  def shift_rect(dx, dy)
    merge(x: (x || 0) + dx, y: (y || 0) + dy)
  end

  def rect_shift_right(dx)
    shift_rect(dx, 0)
  end

  def rect_shift_up(dy)
    shift_rect(0, dy)
  end

  def anchor_rect(x_perc, y_perc)
    merge(x: x - w * x_perc, y: y - h * y_perc)
  end

  def associate(hash = nil)
    result = to_hash.merge(hash || {})
    result = yield(result) if block_given?
    result
  rescue Exception => e
    raise_immediately(e, :associate, hash)
  end

  alias_method :__original_merge__, :merge unless method_defined?(:__original_merge__)
  alias_method :__original_merge__!, :merge! unless method_defined?(:__original_merge__!)

  # Entities merge as their attribute Hash.
  def merge(other, &block)
    __original_merge__(other.is_a?(Hash) ? other : other.as_hash, &block)
  end

  def merge!(other, &block)
    __original_merge__!(other.is_a?(Hash) ? other : other.as_hash, &block)
  end

  # A deep copy: Hash and Array values are copied too; other values are shared.
  def copy
    result = {}
    each do |k, v|
      result[k] = if v.is_a?(Hash) || (v.is_a?(Array) && v.respond_to?(:copy))
                    v.copy
                  elsif v.is_a?(Array)
                    v.dup
                  else
                    v
                  end
    end
    result
  end

  def into(other)
    return other.merge(self) if other.is_a?(Hash)
    super
  end

  def <<(other)
    merge!(other)
    self
  end

  def >>(other)
    other.merge!(self)
    other
  end

  def pretty_format(char = " ")
    Hash.pretty_format(self, char)
  end

  def self.__pretty_text__(value, char)
    case value
    when Symbol then ":#{value}"
    when String then "\"#{value}\""
    when nil then "nil"
    when Hash then value.pretty_format(char)
    else value.to_s
    end
  end

  def self.pretty_format(hash, char = " ")
    pairs = hash.map do |k, v|
      key_text = __pretty_text__(k, char)
      value_text = __pretty_text__(v, char).indent_lines(key_text.length + 4, char)
      "#{char}#{char}#{key_text} => #{value_text}"
    end
    "{\n#{pairs.join(",\n").indent_lines(2, char)}\n}"
  end

  # Arithmetic on a Hash is always a mistake (a primitive where a number was meant).
  ["+", "-", "*", "/"].each do |op|
    define_method(op) do |*_args|
      raise NoMethodError.new("Undefined method `#{op}' for #{self}:Hash", op.to_sym)
    end
  end

  # Any other name is a key: name reads it, name= writes it. Each is defined on this Hash
  # alone at first use, so later calls skip this path.
  def method_missing(name, *args, &block)
    text = name.to_s
    return super if text.end_with?("?")
    return super if args.length > 1 || (args.empty? && text.end_with?("="))
    if args.length == 1 && text.end_with?("=")
      key = text.chomp("=").to_sym
      define_singleton_method(name) { |value| self[key] = value }
      return send(name, args[0])
    end
    key = (text.end_with?("_") ? text.chomp("_") : text).to_sym
    define_singleton_method(name) { |_ignored = nil| self[key] }
    send(name)
  end
end

module Enumerable
  # Arrays add up by index; every other collection (Range, Hash, Enumerator) through each,
  # since it may answer neither length nor [].
  def sum(&blk)
    total = 0
    if is_a?(Array)
      i = 0
      while i < length
        total += blk ? blk[self[i]] : self[i]
        i += 1
      end
    else
      each do |*values|
        value = values.length == 1 ? values[0] : values
        total += blk ? blk[value] : value
      end
    end
    total
  end
end
