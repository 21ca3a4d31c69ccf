# array.rb - what Arrays answer on top of the interpreter's: map and reject as index loops
# (cheaper here than the iterator protocol), a + that explains what it expects, pairs,
# products, 2D mapping, sampling and copying, the primitive conversions (solid, sprite, x,
# w ...) that let an Array be drawn, and serialization as itself.
class Array
  include Vyr::Primitive::ConversionCapabilities

  # Reloading the runtime must keep the interpreter's originals, not alias our own methods.
  alias_method :__original_add__, :+ unless method_defined?(:__original_add__)
  alias_method :__original_map__, :map unless method_defined?(:__original_map__)

  # The interpreter's reject, through each; the index-loop reject below falls back on it.
  def __original_reject__(&block)
    return to_enum(:__original_reject__) unless block
    result = []
    each { |e| result << e unless block.call(e) }
    result
  end

  def self.reject_nil(array)
    array.reject { |e| e.nil? }
  end

  def self.reject_falsey(array)
    array.reject { |e| !e }
  end

  # map, reject and map_with_index read the length once and index the Array: elements the
  # block appends are not visited.
  def map
    return __original_map__ unless block_given?
    length = self.length
    result = []
    idx = 0
    while idx < length
      result << yield(self[idx])
      idx += 1
    end
    result
  end

  def reject
    return __original_reject__ unless block_given?
    length = self.length
    result = []
    idx = 0
    while idx < length
      e = self[idx]
      result << e unless yield(e)
      idx += 1
    end
    result
  end

  def map_with_index(*args)
    return map.with_index(*args) unless block_given?
    length = self.length
    result = []
    idx = 0
    while idx < length
      result << yield(self[idx], idx)
      idx += 1
    end
    result
  end

  def +(other)
    return __original_add__(other) if other.is_a?(Array)
    return __original_add__(other.to_a) if other.is_a?(Enumerable)
    text = "* ERROR:\n" \
           "#{other.class} doesn't look like an Array.\n" \
           "\n" \
           "#{other}\n" \
           "\n" \
           "Attempted to invoke :+ against something that doesn't look like an Array (it's a(n) #{other.class}). " \
           "Did you mean to use << instead of :+? The :<< function adds a single item, while the :+ function " \
           "adds multiple items and expects an Array.\n" \
           "\n"
    respond_to?(:raise_with_caller) ? raise_with_caller(text) : raise(text)
  end

  def reject_nil
    Array.reject_nil(self)
  end

  def reject_false
    Array.reject_falsey(self)
  end

  def reject_falsey
    Array.reject_falsey(self)
  end

  # Pairs of self and one other Array (self by default). A block gets each pair and both
  # last elements; its results are flattened into one list.
  def product(other = self)
    result = []
    if block_given?
      own_last = last
      other_last = other.last
      each { |x| other.each { |y| result << yield(x, y, own_last, other_last) } }
      result.flatten
    else
      each { |x| other.each { |y| result << [x, y] } }
      result
    end
  end

  def to_a_pairs
    each_slice(2).to_a
  end

  def pairs_to_hash
    Hash[self]
  end

  # For rows of values: the block's results row by row, given row index, column index, value.
  def map_2d
    result = []
    each_with_index do |row, r|
      row.each_with_index { |value, c| result << yield(r, c, value) }
    end
    result
  end

  def any_intersect_rect?(other, tolerance = 0.1)
    any? { |e| e.intersect_rect?(other, tolerance) }
  end

  def include_any?(*items)
    items.any? { |i| include?(i) }
  end

  def sample
    return nil if empty?
    self[rand(length)]
  end

  def rest
    self[1..-1]
  end

  def second
    at(1)
  end

  def third
    at(2)
  end

  # A new Array whose Arrays and Hashes are copies one level deep.
  def copy
    map { |e| e.is_a?(Array) || e.is_a?(Hash) ? e.dup : e }
  end

  def serialize
    self
  end
end
