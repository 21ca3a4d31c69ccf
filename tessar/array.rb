# array.rb - an Array stands for itself when the runtime serializes it.
class Array
  def serialize
    self
  end
end
