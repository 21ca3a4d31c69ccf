# open_entity.rb - Vyr::OpenEntity, the property bag behind args.state: reading or writing an
# unknown name defines a real getter or setter for it on the class, so later accesses skip
# the missing-method path; values live in one Hash (which the engine's readers also read).
# A name that is already a method (log, id, help, a game's own top-level method) reads back
# what the game stored under it once it stored something there.
module Vyr
  class OpenEntity
    include Vyr::Geometry
    include Entity::NameGuards

    RESERVED_KEYS = [:entity_id, :entity_type, :__thrash_count__, :entity_name, :created_at,
                     :global_created_at].freeze

    alias_method :__original_eq_eq__, :== unless method_defined?(:__original_eq_eq__)

    # Set by every generated getter and setter; the runtime clears it on args.state each step.
    attr_accessor :__touched__

    # Names the interpreter and the runtime call on an entity without arguments (reports,
    # saving, copies, the console's completion, metadata), and method_missing, through which
    # every [] and []= goes: a property of one of these names is stored and saved, but the
    # name keeps answering as the method.
    RUNTIME_CALLED_NAMES = [:initialize, :class, :inspect, :to_s, :serialize, :as_hash, :attributes, :entity_id,
                            :object_id, :dup, :clone, :freeze, :itself, :singleton_class, :methods,
                            :instance_variables, :metadata_object_id, :update_entity_keys_by_ref,
                            :autocomplete_methods, :method_missing].freeze

    # Names already looked at by __read_back__, and the readers method_missing generated.
    # Kept across a reload of this file, so that a method is wrapped once: a reload that defines
    # one of this class's own methods again (merge, meta) puts the plain method back, and a
    # property of that name reads back again only in a new run.
    READ_BACK_CHECKED = {} unless const_defined?(:READ_BACK_CHECKED)
    GENERATED_READERS = {} unless const_defined?(:GENERATED_READERS)

    # Called whenever a property is stored under a name not seen before: when the name is
    # already a method other than a generated reader (Kernel#log, Object#id, a game's own
    # top-level method, a method of this class), that method is wrapped so that it answers
    # the property when called without arguments on an entity that holds the name, and works
    # as before otherwise. Generated readers and every other name are left as they are, so
    # property reads cost what they did. The wrapper is written as source, as a method body's
    # super must be (a block's super would look for the method that made the block); the
    # name is a plain identifier by then.
    def self.__read_back__(name)
      return if READ_BACK_CHECKED[name] || !name.is_a?(Symbol)
      READ_BACK_CHECKED[name] = true
      return unless __read_back_name__?(name)
      method = instance_method(name)
      original = "super"
      if method.owner == self
        alias_method :"__own_#{name}__", name
        original = "__own_#{name}__"
      end
      # A method that takes no arguments nor keywords (id, primitive_marker, hash: read for
      # every entity an outputs collection is given) gets a wrapper that takes none either,
      # which makes no objects; any other passes its arguments and keywords on.
      if method.arity == 0 && method.parameters.empty?
        params = "&block"
        read = "!block"
        call = original == "super" ? "super" : "#{original}(&block)"
      else
        params = "*args, **keywords, &block"
        read = "args.empty? && keywords.empty? && !block"
        call = "#{original}(*args, **keywords, &block)"
      end
      class_eval("def #{name}(#{params})\n" \
                 "  h = @hash\n" \
                 "  if #{read} && h && h.key?(:#{name})\n" \
                 "    __read_back_value__(:#{name})\n" \
                 "  else\n" \
                 "    #{call}\n" \
                 "  end\n" \
                 "end\n")
      nil
    end

    # A plain attribute name (a lower-case letter or _ first, then letters, digits and _) that
    # some method answers and that is none of the runtime's own names.
    def self.__read_back_name__?(name)
      return false unless name.is_a?(Symbol) && method_defined?(name) && !GENERATED_READERS[name]
      return false if RUNTIME_CALLED_NAMES.include?(name)
      text = name.to_s
      return false if text.start_with?("__")
      Entity.plain_name?(text)
    end

    # What a generated reader answers.
    def __read_back_value__(name)
      @__touched__ = true
      value = @hash[name]
      __arm_nil__(name) if value.nil?
      value
    end

    def initialize(name = nil)
      @hash = { entity_id: Entity.id! }
      @hash[:entity_name] = name if name
      @hash[:entity_keys_by_ref] ||= {}
    end

    def as_hash
      if @__contains_array_indexers__ && !@has_been_warned_about_array_indexers
        @has_been_warned_about_array_indexers = true
        log_important("* IMPORTANT:\n" \
                      "This dynamic entity contains array indexers. You may want to use attributes instead of the hash function to exclude reserved keys which are not numeric.\n" \
                      "\n")
      end
      @hash
    end

    # Reports and saved state see an open entity as its property Hash.
    def serialize
      @hash
    end

    def __reserved_keys__
      RESERVED_KEYS
    end

    def attributes
      @hash.reject { |k, _| RESERVED_KEYS.include?(k) }
    end

    def entity_id
      @hash[:entity_id]
    end

    def ==(other)
      return true if __original_eq_eq__(other)
      return entity_id == other if other.is_a?(Numeric)
      nil
    end

    def merge(*hashes)
      hashes.inject(@hash) { |acc, h| acc.merge(h) }
    end

    def set!(key, value)
      __disarm_nil__
      if key.is_a?(Array)
        key.each do |k|
          k = k.to_sym
          OpenEntity.__read_back__(k) unless READ_BACK_CHECKED[k]
          @hash[k] = value
        end
      else
        key = key.to_sym
        OpenEntity.__read_back__(key) unless READ_BACK_CHECKED[key]
        @hash[key] = value
      end
      value
    end

    def clear!
      @hash.clear
      self
    end

    def inspect
      @hash.to_s
    end

    def to_s
      update_entity_keys_by_ref
      @hash.to_s
    end

    # Properties that held one and the same object are remembered by key, so that a saved
    # state can make them share one object again when it is loaded.
    def update_entity_keys_by_ref
      refs = {}
      @hash[:entity_keys_by_ref] = refs
      Entity.fill_keys_by_ref(refs, @hash)
    end

    def created_at_elapsed
      Kernel.tick_count - @hash[:created_at]
    end

    def global_created_at_elapsed
      Kernel.global_tick_count - @hash[:global_created_at]
    end

    def old?
      lifetime = @hash[:lifetime]
      return false unless lifetime.is_a?(Numeric)
      created_at_elapsed > lifetime
    end

    # Without an argument: made in this tick. (Comparing the elapsed ticks with the tick
    # count itself would hold only for entities made at tick 0.)
    def new?(t = nil)
      created_at_elapsed == (t.nil? ? 0 : t)
    end

    def with_meta(o, meta)
      ObjectMetadata.with_meta(o, meta)
    end

    def meta(o)
      ObjectMetadata.meta(o)
    end

    def meta!(o)
      ObjectMetadata.meta!(o)
    end

    def __meta__
      ObjectMetadata.__meta__
    end

    AUTOCOMPLETE_RESERVED_KEYS = [:entity_id, :entity_name, :entity_keys_by_ref, :entity_type, :created_at,
                                  :global_created_at, :__thrash_count__].freeze

    # Dotted property paths for the console's completion, breadth first. Values are followed
    # through each entity's Hash, never by sending property names (a key named exit would
    # run that method).
    def autocomplete_methods
      queue = @hash.keys.reject { |k| AUTOCOMPLETE_RESERVED_KEYS.include?(k) }.map { |k| [[k], @hash[k]] }
      result = []
      seen = { object_id => true }
      until queue.empty?
        path, value = queue.shift
        result << path.join(".")
        next unless value.is_a?(OpenEntity) || value.is_a?(StrictEntity) || value.is_a?(Hash)
        next if seen[value.object_id]
        seen[value.object_id] = true
        __autocomplete_children__(value).each do |k, v|
          next unless k.is_a?(Symbol) && !AUTOCOMPLETE_RESERVED_KEYS.include?(k)
          queue << [path + [k], v]
        end
      end
      result
    end

    def __autocomplete_children__(value)
      return value if value.is_a?(Hash)
      return value.instance_variable_get(:@hash) || {} if value.is_a?(OpenEntity)
      # A strict entity's properties, without the bookkeeping every strict entity has.
      h = {}
      value.instance_variables.each do |iv|
        key = iv.to_s[1..-1].to_sym
        h[key] = value.instance_variable_get(iv) unless Entity::STRICT_ENTITY_ACCESSORS.include?(key)
      end
      h
    end

    def new_entity(entity_type, init_hash = nil, &block)
      Entity.new_entity(entity_type, init_hash, block)
    end

    def new_entity_strict(entity_type, init_hash = nil, &block)
      Entity.new_entity_strict(entity_type, init_hash, block)
    end

    def __delete_thrash_count__!
      @hash.delete(:__thrash_count__)
      @hash.each_value { |v| v.__delete_thrash_count__! if v.respond_to?(:__delete_thrash_count__!) }
      nil
    end

    # Only a nil property arms nil: a false one is a value the game set. Any write disarms,
    # so after state.x ||= 0 a stray nil + 1 raises instead of adding to the new x.
    def __disarm_nil__
      nil.unassign_method_missing if $nil_class_method_missing_assigned && !$disable_nil_coersion
    end

    def __arm_nil__(key)
      return if $disable_nil_coersion
      counters = (@hash[:__thrash_count__] ||= {})
      nil.assign_method_missing(@hash, key, counters)
    end

    def __get_hash_property__(name)
      GENERATED_READERS[name] = true
      OpenEntity.send(:define_method, name) do
        @__touched__ = true
        value = @hash[name]
        __arm_nil__(name) if value.nil?
        value
      end
      send(name)
    end

    def __set_hash_property__(name, args)
      key = name.to_s.chomp("=").to_sym
      OpenEntity.send(:define_method, "#{key}=") do |value|
        @__touched__ = true
        __disarm_nil__
        @hash[key] = value
      end
      OpenEntity.__read_back__(key)
      send("#{key}=", args[0])
    end

    def method_missing(name, *args, &block)
      return super if block || name == :zmod? || name.to_s.end_with?("!")
      if name == :[]
        result = @hash[args[0]]
        __arm_nil__(args[0]) if result.nil?
        return result
      end
      if name == :[]=
        __disarm_nil__
        # A key that holds a value already was looked at when it was stored: only a new one
        # can be a name that is a method, or an array index.
        unless @hash[args[0]]
          OpenEntity.__read_back__(args[0]) unless READ_BACK_CHECKED[args[0]]
          @__contains_array_indexers__ = true if args[0].is_a?(Integer)
        end
        @hash[args[0]] = args[1]
        return args[1]
      end
      return __get_hash_property__(name) if args.empty?
      return __set_hash_property__(name, args) if args.length == 1 && name.to_s.include?("=")
      nil
    end
  end
end
