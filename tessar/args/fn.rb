# fn.rb - Vyr::Fn, the functional helpers games reach as args.fn ($fn), used through its class
# methods: arithmetic and comparison folds over any number of operands that skip nil and
# false, logic helpers, and nil-safe Array functions. The pretty printer is in fn_format.rb.
# Distinct from the engine's native class Fn (the native loops).
module Vyr
  class Fn
    # An operand that makes a fold answer nil: an infinite or NaN Float.
    def self.__unusable_operand__(i)
      i.is_a?(Float) && (i.infinite? || i.nan?)
    end

    # Sum, from 0. add(1, [2, [3]]) is 6.
    def self.add(*operands)
      result = 0
      operands.each do |i|
        next unless i
        return add(*operands.flatten) if i.class == Array
        return nil if __unusable_operand__(i)
        result += i
      end
      result
    end

    # The first minus the others; a lone operand negated; nil for none.
    def self.sub(*operands)
      count = 0
      first = nil
      result = nil
      operands.each do |i|
        next unless i
        return sub(*operands.flatten) if i.class == Array
        return nil if __unusable_operand__(i)
        count += 1
        if count == 1
          first = i
          result = i
        else
          result -= i
        end
      end
      return first * -1 if count == 1
      result
    end

    # Product; 1 for none; a lone operand is 0 when it is 0, otherwise 1 * operand.
    def self.mul(*operands)
      count = 0
      first = nil
      result = nil
      operands.each do |i|
        next unless i
        return mul(*operands.flatten) if i.class == Array
        return nil if __unusable_operand__(i)
        count += 1
        if count == 1
          first = i
          result = i
        else
          result *= i
        end
      end
      return 1 if count == 0
      return (first == 0 ? 0 : 1 * first) if count == 1
      result
    end

    # The first divided by the others with the given step (/ or idiv); nil on a zero divisor;
    # a lone operand's reciprocal, so div(2) is the Integer 0 and div(2.0) is 0.5.
    def self.__divide__(step, operands)
      count = 0
      first = nil
      result = nil
      operands.each do |i|
        next unless i
        return __divide__(step, operands.flatten) if i.class == Array
        return nil if __unusable_operand__(i)
        count += 1
        if count == 1
          first = i
          result = i
        else
          return nil if i == 0
          result = step == :idiv ? result.idiv(i) : result / i
        end
      end
      return 1 if count == 0
      if count == 1
        return nil if first == 0
        return step == :idiv ? 1.idiv(first) : 1 / first
      end
      result
    end

    def self.div(*operands)
      __divide__(:/, operands)
    end

    # As div, each step with Numeric#idiv (a Float division truncated to an Integer).
    def self.idiv(*operands)
      __divide__(:idiv, operands)
    end

    # The comparison folds answer the last operand when every neighbouring pair passes, else
    # nil; fails(previous, operand) says when a pair does not.
    def self.__compare__(operands, &fails)
      count = 0
      result = nil
      operands.each do |i|
        next unless i
        return __compare__(operands.flatten, &fails) if i.class == Array
        return nil if __unusable_operand__(i)
        count += 1
        if count == 1
          result = i
        else
          return nil if fails.call(result, i)
          result = i
        end
      end
      result
    end

    def self.lt(*operands)
      __compare__(operands) { |previous, i| i >= previous }
    end

    def self.lte(*operands)
      __compare__(operands) { |previous, i| i > previous }
    end

    def self.gt(*operands)
      __compare__(operands) { |previous, i| i <= previous }
    end

    def self.gte(*operands)
      __compare__(operands) { |previous, i| i < previous }
    end

    # nil at the first nil or false value, otherwise the last value (true for none).
    def self.and(*vals)
      result = true
      vals.each do |v|
        return nil unless v
        result = v
      end
      result
    end

    # The first value that is neither nil nor false, else nil.
    def self.or(*vals)
      vals.each { |v| return v if v }
      nil
    end

    # A nil or false value is replaced by the next one rather than compared, so
    # eq?(nil, 5) is true.
    def self.eq?(*vals)
      previous = nil
      vals.each do |v|
        if previous && v != previous
          return false
        end
        previous = v
      end
      true
    end

    def self.eq_any?(o, *list)
      list.each { |e| return true if o == e }
      false
    end

    class << self
      def +(*operands)
        add(*operands)
      end

      def -(*operands)
        sub(*operands)
      end

      def *(*operands)
        mul(*operands)
      end

      def /(*operands)
        div(*operands)
      end

      def <(*operands)
        lt(*operands)
      end

      def <=(*operands)
        lte(*operands)
      end

      def >(*operands)
        gt(*operands)
      end

      def >=(*operands)
        gte(*operands)
      end

      def ==(*vals)
        eq?(*vals)
      end
    end

    def self.acopy(array)
      [*array]
    end

    def self.aget(array, index)
      return nil unless array && index
      array.at(index)
    end

    def self.alength(array)
      return nil unless array
      array.length
    end

    def self.amap(array, block)
      return nil unless array && block
      array.map(&block).to_a
    end

    def self.apply(array, block)
      return nil unless array && block
      block.call(*array)
    end

    # The block gets the element first, then the aggregate.
    def self.areduce(array, initial_value, block)
      aggregate = initial_value
      array.each { |e| aggregate = block.call(e, aggregate) }
      aggregate
    end

    def self.array_hash(*array)
      Hash[*array]
    end

    # Replaces each from with its to, pair by pair in order; a lone last element is ignored.
    def self.gsub(string, *from_to_pairs)
      result = string
      i = 0
      while i < from_to_pairs.length
        from = from_to_pairs[i]
        return gsub(string, *from_to_pairs.flatten) if from.is_a?(Array)
        break if i + 1 >= from_to_pairs.length
        result = result.gsub(from, from_to_pairs[i + 1])
        i += 2
      end
      result
    end
  end
end
