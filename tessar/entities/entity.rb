# entity.rb - Vyr::Entity numbers entities and makes both kinds: open entities (any property,
# values in one Hash; args.state is one) and strict entities (properties fixed when the first
# entity of a name is made, values in instance variables).
module Vyr
  class Entity
    # Both kinds of entity: property names that would hide Object's own methods.
    module NameGuards
      def hash
        log_once(:hash_renamed_to_as_hash,
                 "* WARNING:\nEntity#hash has been renamed to Entity#as_hash so as not to clober Object#hash. If you get a weird exception later on, this may end up being why (since now this function returns a fixnum and not a dictionary).\n")
        super
      end

      def attributes=(_value)
        raise "* ERROR: You cannot use the property ~attributes~ for an object under ~args.state~ because it would overwrite ~Object::attributes~. Please pick a different property name."
      end
    end

    # Whether text is a plain method name a property may take: a lower-case letter or "_",
    # then ASCII letters, digits and "_". Read byte by byte: the text may come from a saved
    # state.
    def self.plain_name?(text)
      first = text.getbyte(0)
      return false unless first && LiteralReader::METHOD_NAME_START[first]
      name = LiteralReader::SYMBOL_NAME
      i = 1
      length = text.bytesize
      while i < length
        return false unless name[text.getbyte(i)]
        i += 1
      end
      true
    end

    # Fills refs with key => first key for every group of keys (pairs of key and value, in
    # key order) whose values are one and the same object; Symbols, Integers, Floats and
    # Strings are left out. Both kinds of entity save shared properties this way.
    def self.fill_keys_by_ref(refs, pairs)
      groups = {}
      pairs.each do |k, v|
        next if v.is_a?(Symbol) || v.is_a?(Integer) || v.is_a?(Float) || v.is_a?(String)
        (groups[v.object_id] ||= []) << k
      end
      groups.each_value do |keys|
        keys[1..-1].each { |k| refs[k] = keys[0] } if keys.length > 1
      end
      refs
    end

    def self.id!
      @id = (@id || 0) + 1
    end

    def self.__reset_id__!
      @id = 0
    end

    def self.strict_entities
      @strict_entities ||= {}
    end

    def self.new_entity(entity_type, init_hash = nil, block = nil)
      n = OpenEntity.new(entity_type)
      n.entity_type = entity_type
      n.created_at = Kernel.tick_count
      n.global_created_at = Kernel.global_tick_count
      if init_hash
        hash = n.as_hash
        checked = OpenEntity::READ_BACK_CHECKED
        init_hash.each do |k, v|
          OpenEntity.__read_back__(k) unless checked[k]
          hash[k] = v
        end
      end
      block.call(n) if block
      n
    end

    def self.new_entity_strict(entity_type, init_hash = nil, block = nil)
      klass = strict_entities[entity_type]
      unless klass
        init_hash ||= {}
        discovery = new_entity(entity_type, init_hash, block)
        klass = Class.new(StrictEntity)
        init_hash.each_key { |k| klass.send(:attr_accessor, k) }
        discovery.as_hash.each do |k, _|
          klass.send(:attr_accessor, k) unless init_hash[k]
        end
        strict_entities[entity_type] = klass
      end
      klass.new(entity_type, init_hash, block)
    end
  end
end
