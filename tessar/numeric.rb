# numeric.rb - numbers are value types: output collections drop bare numbers and
# serialization keeps them as they are.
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
