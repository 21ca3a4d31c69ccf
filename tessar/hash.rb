# hash.rb - a Hash stands for itself when the runtime serializes or draws it.
class Hash
  def serialize
    self
  end

  def to_hash
    self
  end

  def as_hash
    self
  end
end
