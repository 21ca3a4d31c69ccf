# class.rb - what every class answers: the attribute macros that remember the attributes a
# class declared (the serialization help lists them), a readable to_s naming superclass and
# modules, and ObjectMetadata, which attaches a value to any object without touching it.
class Object
  class << self
    def attr(*names)
      names.each { |name| class_eval { attr_accessor name } }
    end

    # Names are kept in the order they were first declared.
    def attr_accessor(*names)
      @attributes ||= []
      names.each { |name| @attributes << name unless @attributes.include?(name) }
      super
    end

    def attributes
      @attributes || []
    end

    def vyr_args
      raise "* ERROR: vyr_args has been deprecated for the better named class macro: attr_vyr.\n" \
            "** BACKTRACE:\n#{(caller || []).map { |l| "*** #{l}" }.join("\n")}\n"
    end
  end
end

class Class
  PLAIN_TO_S_NAMES = ["Fixnum", "Integer", "Symbol", "Object", "Kernel", "Class", "Numeric"].freeze

  def serialize
    name.to_s
  end

  def defaults_alias_method_once
    { new_method_name: :original_method, target_method_name: :method }
  end

  def alias_method_once(opts = {})
    opts = defaults_alias_method_once.merge(opts)
    outputs = Object.const_defined?(:Outputs) ? Object.const_get(:Outputs) : nil
    return nil if outputs && outputs.method_defined?(opts[:new_method_name])
    alias_method(opts[:new_method_name], opts[:target_method_name])
  end

  # "(class Player (superclass Entity) (included_modules [AttrSprite]) )". Interpolating a
  # class gives its plain name, so texts elsewhere never show this form by accident.
  def to_s
    plain = "#{self}"
    return "(class #{plain})" if PLAIN_TO_S_NAMES.include?(plain)
    modules = included_modules - [Kernel, Object]
    included = modules.empty? ? "" : " (included_modules #{modules.inspect}) "
    parent = superclass
    if parent == Kernel || parent == Object
      "(class #{plain}#{included})".indent_lines(2)
    else
      "(class #{plain} (superclass #{parent})#{included}) ".indent_lines(2)
    end
  rescue StandardError
    "#{self}"
  end
end

# Metadata attached to objects by identity; the object itself is left alone.
class ObjectMetadata
  @meta ||= {}

  def self.with_meta(object, value)
    id = object.metadata_object_id
    current = @meta[id]
    if !current.nil? && current != value
      log_important("WARNING:\nObject:\n#{object}\n\nCurrent Metadata:\n#{current}\n\nNew Metadata:\n#{value}\n\n" \
                    "The object (details above) already has metadata associated with it and will be over written.\n\n")
    end
    @meta[id] = value
    object
  end

  def self.meta(object)
    @meta[object.metadata_object_id]
  end

  def self.meta!(object)
    id = object.metadata_object_id
    return @meta[id] if @meta.key?(id)
    raise "* ERROR:\nNo metadata found for #{object} of type #{object.class}. Did the reference change?\n" \
          "** BACKTRACE:\n#{(caller || []).map { |l| "*** #{l}" }.join("\n")}\n"
  end

  def self.__meta__
    @meta
  end
end
