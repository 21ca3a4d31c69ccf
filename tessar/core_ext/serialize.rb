# serialize.rb - Vyr::Serialize gives the runtime's own objects (args, the grid, key sets,
# sounds) a Hash view of their instance variables for exception reports and inspect.
module Vyr
  module Serialize
    def serialize
      h = {}
      instance_variables.each do |iv|
        value = instance_variable_get(iv)
        next unless value
        key = iv.to_s.delete("@").delete("=").to_sym
        h[key] = if value.is_a?(ValueType)
                   value
                 elsif value.is_a?(Enumerable)
                   value.to_a
                 else
                   value.serialize
                 end
      end
      h
    end

    def inspect
      serialize.to_s
    end
  end
end
