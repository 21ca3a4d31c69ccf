# help.rb - texts that explain to a game author what the runtime expects of their objects:
# the attributes each kind of primitive must answer, shown when a primitive can't be drawn.
module Vyr
  class Help
    def self.primitive_contract(name)
      case name
      when :label
        label_contract
      when :solid, :border
        solid_border_contract
      when :sprite
        sprite_contract
      else
        "No contract found for primitive #{name}. The supported primitives are :label, :solid, :border, :sprite."
      end
    end

    # An object whose primitive_marker names no kind the draw pass knows.
    def self.unknown_primitive(p)
      "* ERROR:\n#{p}\n\nI don't know how to use the above #{p.class} with SDL's FFI. Please\n" \
      "add a method on the object called ~primitive_marker~ that\n" \
      "returns :solid, :sprite, :label, :line, or :border. If the object\n" \
      "is a Hash, please add { primitive_marker: :PRIMITIVE_SYMBOL } to the Hash.\n\n"
    end

    def self.label_contract
      "* :label (if :primitive_marker returns :label)\n" \
      "** :x, :y, :text\n" \
      "** :size_enum\n" \
      "default: 0\n" \
      "negative value means smaller text\n" \
      "positive value means larger text\n" \
      "** :alignment_enum default: 0\n" \
      "default: 0\n" \
      "0: left aligned, 1: center aligned, 2: right aligned\n" \
      "** :r, :g, :b, :a\n" \
      "default: 0's for rgb and 255 for a\n" \
      "** :font\n" \
      "default nil\n" \
      "path to ttf file\n"
    end

    def self.solid_border_contract
      "* :solid, :border (if :primitive_marker returns :solid or :border)\n" \
      "** :x, :y, :w, :h, :r, :g, :b, :a\n" \
      "* :solid\n" \
      "** :x2, :y2, :x3, :y3\n" \
      "default: nil\n" \
      "note: these properties are needed for rendering a solid within the bounds of a triangle,\n" \
      "      and are consulted if :w and :h are nil\n"
    end

    def self.sprite_contract
      "* :sprite (if :primitive_marker returns :sprite)\n" \
      "** :x, :y, :w, :h\n" \
      "** :angle,\n" \
      "default for angle: 0 (0 to 360 degrees)\n" \
      "default for angle_anchor_(x|y): 0 (decimal value between 0 and 1.0, 0.5 means center)\n" \
      "** :r, :g, :b, :a\n" \
      "** :tile_x, :tile_y\n" \
      "default: 0, x, y offset for sprite to crop at (origin is top left)\n" \
      "** :tile_w, :tile_h\n" \
      "default: -1, width and height of crop (-1 means full width and height)\n" \
      "** :flip_horizontally, :flip_vertically\n" \
      "default: falsey value\n" \
      "** :blendmode_enum\n" \
      "default: 1\n" \
      "** :source_x, :source_y\n" \
      "default: 0, x, y offset for sprite to crop at (origin is bottom left)\n" \
      "** :source_w, :source_h\n" \
      "default: -1, width and height of crop (-1 means full width and height)\n" \
      "** :flip_horizontally, :flip_vertically\n" \
      "** :x2, :y2, :x3, :y3\n" \
      "default: nil\n" \
      "note: these properties are needed for rendering a sprite within the bounds of a triangle,\n" \
      "      and are considered if :w and :h are nil\n" \
      "** :source_x2, :source_y2, :source_x3, :source_y3\n" \
      "default: nil\n" \
      "note: these properties are needed for rendering a sprite within the bounds of a triangle,\n" \
      "      deliniating the crop of the source sprite that will be rendered.\n" \
      "      these values are consulted if :w and :h are nil\n"
    end

    def self.code_for_class_attributes_as_hash(klass)
      attributes = klass.respond_to?(:attributes) ? klass.attributes : nil
      return "{ }" if attributes.nil? || attributes.empty?
      "{ #{attributes.map { |a| "#{a}: #{a}" }.join(', ')} }".gsub("  ", " ")
    end

    def self.serialization_implementation_help(klass)
      "* WARNING: #{klass} does not support serialization. Returning nil.\n" \
      "Please override the :serialize method and return a hash so that\n" \
      "#{klass} can be persisted to disk in the event of an exception.\n" \
      "Here is an example of what you need to do:\n" \
      "#+begin_src ruby\n" \
      "class #{klass}\n" \
      "  # 1. Create a serialize method that returns a hash with all of\n" \
      "  #    the values you care about.\n" \
      "  def serialize\n" \
      "    #{code_for_class_attributes_as_hash(klass)}\n" \
      "  end\n" \
      "\n" \
      "  # 2. Override the inspect method and return ~serialize.to_s~.\n" \
      "  def inspect\n" \
      "    serialize.to_s\n" \
      "  end\n" \
      "\n" \
      "  # 3. Override to_s and return ~serialize.to_s~.\n" \
      "  def to_s\n" \
      "    serialize.to_s\n" \
      "  end\n" \
      "end\n" \
      "#+end_src\n"
    end
  end
end

module Vyr
  class Help
    # Shown by the state serializer when a saved state is too large to read back.
    def self.serialization_too_large
      "* WARNING:\n" \
      "The serialization result of vyr.serialize_state was larger than 20,000 characters. It's\n" \
      "unlikely a string this large will deserialize correctly. You'll need to manually partition the object.\n" \
      "\n" \
      "Here is an example of how you would serialize really large state objects:\n" \
      "#+begin_src ruby\n" \
      "  # the two largest sub-hierarchies are saved on their own\n" \
      "  some_sub_hierarchy = args.state.some_sub_hierarchy\n" \
      "  some_other_sub_hierarchy = args.state.some_other_sub_hierarchy\n" \
      "  args.state.some_sub_hierarchy = nil\n" \
      "  args.state.some_other_sub_hierarchy = nil\n" \
      "  $vyr.serialize_state 'top_level.txt', args.state\n" \
      "  $vyr.serialize_state 'some_sub_hierarchy.txt', some_sub_hierarchy\n" \
      "  $vyr.serialize_state 'some_other_sub_hierarchy.txt', some_other_sub_hierarchy\n" \
      "  args.state.some_sub_hierarchy = some_sub_hierarchy\n" \
      "  args.state.some_other_sub_hierarchy = some_other_sub_hierarchy\n" \
      "#+end_src\n" \
      "\n" \
      "And here is how you'd rehydrate the state:\n" \
      "#+begin_src ruby\n" \
      "  top_level = $vyr.deserialize_state 'top_level.txt'\n" \
      "  some_sub_hierarchy = $vyr.deserialize_state 'some_sub_hierarchy.txt'\n" \
      "  some_other_sub_hierarchy = $vyr.deserialize_state 'some_other_sub_hierarchy.txt'\n" \
      "  args.state = top_level\n" \
      "  args.state.some_sub_hierarchy = some_sub_hierarchy\n" \
      "  args.state.some_other_sub_hierarchy = some_other_sub_hierarchy\n" \
      "#+end_src\n"
    end
  end
end
