# strict_entity.rb - Vyr::StrictEntity: an entity whose properties were fixed when the first
# entity of its name was made; any other property raises, so typos surface at once.
module Vyr
  class StrictEntity
    include Vyr::Geometry
    include Entity::NameGuards

    attr_accessor :entity_id, :entity_name, :entity_strict, :created_at, :created_at_elapsed,
                  :global_created_at, :global_created_at_elapsed, :entity_type, :entity_keys_by_ref

    def initialize(name, init_hash = nil, block = nil)
      @entity_id = Entity.id!
      @entity_name = name
      @entity_type = name
      @created_at = Kernel.tick_count
      @global_created_at = Kernel.global_tick_count
      @global_created_at_elapsed = Kernel.global_tick_count
      @entity_strict = true
      @entity_keys_by_ref = {}
      (init_hash || {}).each { |k, v| instance_variable_set("@#{k}", v) }
      block.call(self) if block
    end

    def [](key)
      send(key)
    end

    def []=(key, value)
      send("#{key}=", value)
    end

    def set!(key, value)
      send("#{key}=", value)
    end

    def as_hash
      self
    end

    def to_hash
      update_entity_keys_by_ref
      h = {}
      instance_variables.each { |iv| h[iv.to_s[1..-1].to_sym] = instance_variable_get(iv) }
      h
    end

    # Properties that held one and the same object are remembered by name, so that a saved
    # state can make them share one object again when it is loaded.
    def update_entity_keys_by_ref
      refs = {}
      @entity_keys_by_ref = refs
      pairs = instance_variables.map { |iv| [iv.to_s[1..-1].to_sym, instance_variable_get(iv)] }
      Entity.fill_keys_by_ref(refs, pairs)
    end

    def serialize
      to_hash
    end

    def inspect
      to_hash.inspect
    end

    def to_s
      to_hash.to_s
    end

    def clear!
      instance_variables.each { |iv| instance_variable_set(iv, nil) }
    end

    def created_at_elapsed
      Kernel.tick_count - @created_at
    end

    def global_created_at_elapsed
      Kernel.global_tick_count - @global_created_at_elapsed
    end

    def is_a?(klass)
      registered = Entity.strict_entities[klass]
      return super(registered) if registered
      super
    end

    def __delete_thrash_count__!
      nil
    end

    def method_missing(m, *args)
      raise NoMethodError.new("* ERROR:\n" \
            "The *strict* entity with name :#{entity_name} doesn't have the property #{m}. When converting\n" \
            "an entity to a strict entity (going from \"args.state.new_entity\" to \"args.state.new_entity_strict\"),\n" \
            "all possible properties must be defined when the entity was originially created. Make sure\n" \
            "#{m} is defined within args.state.new_entity_strict(:#{entity_name}) do ... end.\n" \
            "\n", m)
    end
  end
end
