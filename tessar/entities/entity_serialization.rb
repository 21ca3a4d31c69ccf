# entity_serialization.rb - rebuilding entities from loaded save data: a Hash with an
# entity_id becomes an open entity, one that is also entity_strict becomes an instance of
# the strict class of its entity_name, and properties that shared one object share it again
# (entity_keys_by_ref). Saved strict entities are checked before any class or accessor is
# made, since their keys become method names.
module Vyr
  class Entity
    # Accessors every strict entity has; saved data may set these, and only these, of the
    # methods a strict entity already answers.
    STRICT_ENTITY_ACCESSORS = [:entity_id, :entity_name, :entity_strict, :created_at, :created_at_elapsed,
                               :global_created_at, :global_created_at_elapsed, :entity_type,
                               :entity_keys_by_ref].freeze

    # The runtime's own numbers in saved data: ids and tick counts, from 0 (-1 for a tick
    # count taken while the game boots) to this, 580 years of ticks. Anything else would
    # overflow the arithmetic done on them every tick.
    SAVED_NUMBER_MAX = 2**40

    # A load makes a class for each strict-entity name the game has none for yet, and a class
    # is never freed: one load may make at most this many (as many as the different Symbols a
    # save may name; a name may also be a String, which has no such bound).
    MAX_NEW_STRICT_CLASSES = 4096
    SAVED_TICK_KEYS = [:created_at, :global_created_at, :global_created_at_elapsed].freeze

    # Raises unless value is an Integer from min to SAVED_NUMBER_MAX.
    def self.__check_saved_number__(name, value, min)
      return if value.is_a?(Integer) && value >= min && value <= SAVED_NUMBER_MAX
      raise ArgumentError, "the saved #{name} #{value.inspect} is not a whole number from #{min} to #{SAVED_NUMBER_MAX}"
    end

    def self.parse_serialization_data(value)
      if value.is_a?(Hash) && value[:entity_id] && value[:entity_strict]
        __check_saved_strict_entity__(value)
        o = new_entity_strict(value[:entity_name], value)
        o.load_entity_data!(value)
        o
      elsif value.is_a?(Hash) && value[:entity_id]
        o = OpenEntity.new
        o.load_entity_data!(value)
        o
      elsif value.is_a?(Array)
        value.map { |v| parse_serialization_data(v) }
      else
        value
      end
    end

    # A loaded entity keeps its saved id; later entities must not get the same one.
    def self.__loaded_id__(id)
      @id = id if id.is_a?(Integer) && id > (@id || 0)
    end

    # Checks loaded data before anything of it is built, so that refused data makes no
    # class and no accessor:
    # - every strict entity that parse_serialization_data would rebuild (inside entities and
    #   Arrays, not inside plain Hashes, which stay Hashes) has a name and safe keys, and
    #   every entity's entity_keys_by_ref is a Hash, when it has one;
    # - every object that inspect wrote as [...] or {...} (LiteralReader::REPEATED) is a
    #   property of such an entity whose entity_keys_by_ref names the property that holds
    #   it in full. Any other (shared elsewhere, or recursive) cannot be put back;
    # - the strict entities name at most MAX_NEW_STRICT_CLASSES names without a class yet.
    def self.__check_saved_entities__(value)
      repeated = LiteralReader::REPEATED
      new_names = {}
      pending = [value, true]
      until pending.empty?
        rebuilt = pending.pop
        v = pending.pop
        if v.equal?(repeated)
          raise ArgumentError, "a shared or recursive object written as [...] or {...} cannot be put back there"
        elsif v.is_a?(Array)
          v.each { |e| pending << e << rebuilt }
        elsif v.is_a?(Hash)
          entity = rebuilt && v[:entity_id]
          if entity
            __check_saved_number__("entity_id", v[:entity_id], 1)
            SAVED_TICK_KEYS.each { |k| __check_saved_number__(k, v[k], -1) unless v[k].nil? }
          end
          if entity && v[:entity_strict]
            __check_saved_strict_entity__(v)
            __count_new_strict_name__(new_names, v[:entity_name])
          end
          refs = entity ? v[:entity_keys_by_ref] : nil
          unless refs.nil? || refs.is_a?(Hash)
            raise ArgumentError, "a saved entity has entity_keys_by_ref #{LiteralReader.excerpt(refs.inspect, 80)}, not a Hash"
          end
          v.each do |k, e|
            pending << k << false
            next if e.equal?(repeated) && refs.is_a?(Hash) && refs.key?(k) && v.key?(refs[k]) &&
                    !v[refs[k]].equal?(repeated)
            pending << e << entity
          end
        end
      end
      nil
    end

    def self.__count_new_strict_name__(new_names, name)
      return if strict_entities[name] || new_names[name]
      new_names[name] = true
      return if new_names.length <= MAX_NEW_STRICT_CLASSES
      raise ArgumentError, "a save naming more than #{MAX_NEW_STRICT_CLASSES} strict entities the game has no class " \
                           "for yet (the next #{name.inspect}) would make a class for each, kept for good"
    end

    def self.__check_saved_strict_entity__(data)
      name = data[:entity_name]
      unless name.is_a?(Symbol) || name.is_a?(String)
        raise ArgumentError, "a saved strict entity has the entity_name #{name.inspect}, not a Symbol or String"
      end
      own = strict_entities[name] ? strict_entities[name].instance_methods(false) : []
      data.each_key do |key|
        next if __strict_property_name__?(key, own)
        raise ArgumentError, "a saved strict entity #{name.inspect} has the key #{key.inspect}, which cannot be a property"
      end
      refs = data[:entity_keys_by_ref]
      return if refs.nil?
      raise ArgumentError, "a saved strict entity #{name.inspect} has entity_keys_by_ref that is not a Hash" unless refs.is_a?(Hash)
      refs.each do |other, main|
        unless __strict_property_name__?(other, own) && __strict_property_name__?(main, own)
          raise ArgumentError, "a saved strict entity #{name.inspect} refers to the key #{other.inspect} or #{main.inspect}, which cannot be a property"
        end
        # Each is set on load, and a strict entity has accessors only for the keys it holds.
        next if data.key?(other) && data.key?(main)
        raise ArgumentError, "a saved strict entity #{name.inspect} refers to the key #{other.inspect} or #{main.inspect}, which it does not hold"
      end
    end

    # A plain attribute name that replaces none of the methods an entity relies on: not a
    # method of Object or StrictEntity (an accessor named class, send or initialize would
    # replace it), unless it is one of the entity accessors or the class's own property.
    def self.__strict_property_name__?(key, own_methods)
      return false unless key.is_a?(Symbol) || key.is_a?(String)
      text = key.to_s
      return false unless Entity.plain_name?(text)
      name = text.to_sym
      return true if STRICT_ENTITY_ACCESSORS.include?(name) || own_methods.include?(name)
      !__reserved_method_names__.key?(name)
    end

    # The methods of Object and StrictEntity (public and private) as the interpreter and the
    # runtime define them. Taken once, when the runtime library has loaded and before the
    # game's scripts run, so that a game's own top-level methods (score, spawn) stay
    # allowed as property names: an accessor on a strict class hides them only there.
    def self.__reserved_method_names__
      @reserved_method_names ||= begin
        probe = StrictEntity.allocate
        names = {}
        (Object.new.methods + Object.new.private_methods + probe.methods + probe.private_methods).each do |n|
          names[n] = true
        end
        names
      end
    end
  end

  class OpenEntity
    def parse_serialization_data(value)
      Entity.parse_serialization_data(value)
    end

    def self.parse_serialization_data(value)
      Entity.parse_serialization_data(value)
    end

    # Writes the Hash directly (as the [] and []= of method_missing would), since a saved
    # state may hold thousands of entities.
    def load_entity_data!(data)
      hash = @hash
      hash[:entity_id] = Entity.id!
      checked = READ_BACK_CHECKED
      data.each do |k, v|
        @__contains_array_indexers__ = true if k.is_a?(Integer) && !hash[k]
        OpenEntity.__read_back__(k) unless checked[k]
        hash[k] = v.is_a?(Hash) || v.is_a?(Array) ? Entity.parse_serialization_data(v) : v
      end
      (data[:entity_keys_by_ref] || {}).each { |other, main| hash[other] = hash[main] }
      Entity.__loaded_id__(hash[:entity_id])
      self
    rescue Exception => e
      raise Entity.__load_failure__(data, e)
    end
  end

  class StrictEntity
    def parse_serialization_data(value)
      Entity.parse_serialization_data(value)
    end

    def self.parse_serialization_data(value)
      Entity.parse_serialization_data(value)
    end

    def load_entity_data!(data)
      self[:entity_id] = Entity.id!
      data.each do |k, v|
        self.class.send(:attr_accessor, k) unless respond_to?(k)
        self[k] = Entity.parse_serialization_data(v)
      end
      (data[:entity_keys_by_ref] || {}).each { |other, main| self[other] = self[main] }
      Entity.__loaded_id__(@entity_id)
      self
    rescue Exception => e
      raise Entity.__load_failure__(data, e)
    end
  end

  class Entity
    def self.__load_failure__(data, e)
      "* ERROR:\n" \
      "Failed to load entity data from:\n" \
      "\n" \
      "#+begin_src\n" \
      "#{LiteralReader.excerpt(data.to_s)}\n" \
      "#+end_src\n" \
      "\n" \
      "The save data looks to be corrupt.\n" \
      "\n" \
      "** INNER EXCEPTION:\n" \
      "#{e}\n"
    end
  end
end
