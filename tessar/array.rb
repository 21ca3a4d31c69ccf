# array.rb - an Array stands for itself when the runtime serializes it, and answers the
# primitive conversions (solid, sprite, x, w ...) that let it be drawn.
class Array
  include Vyr::Primitive::ConversionCapabilities

  def serialize
    self
  end
end
