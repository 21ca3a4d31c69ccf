# primitive.rb - Arrays as primitives. A game may write a primitive as an Array in a fixed
# order ([x, y, w, h, r, g, b] for a solid, [x, y, w, h, path] for a sprite ...). Marking an
# Array mixes its kind's accessor modules into that one Array (its singleton class), so
# solid.r reads element 4 and sprite.path element 4. Every Array answers the conversion
# methods below: each marks the Array as the kind the method implies, then answers through
# the kind's module. A module mixed in later is asked first, and none is mixed in twice.
class Object
  # better_class_hierarchy_information, in the errors below, comes from core_ext/method_missing.rb.
  unless method_defined?(:raise_immediately)
    # Re-raises e naming the value, method and arguments that led to it.
    def raise_immediately(e, method, *args)
      puts(e.to_s.rstrip) if e
      raise (e ? e.class : RuntimeError),
            "** value: #{self}\n** type: #{self.class}\n** method: :#{method}\n** args: #{args}\n" \
            "** docs: $vyr.docs.#{method}\n"
    end
  end
end

module Vyr
  module Primitive
    # Marks Arrays whose colour must be read through their kind's methods rather than by index.
    module Determined
    end

    def self.triangle_error(name)
      "* ERROR: ~Array##{name}~ is not supported, use a ~Hash~.\n" \
      "~Arrays~ do not support the ability to be interacted with as if it were a triangle. Use a ~Hash~ instead.\n" \
      "\n" \
      "Example:\n" \
      "#+begin_src\n" \
      "def tick args\n" \
      "  args.outputs.solids << {\n" \
      "    x: 0,\n" \
      "    y: 0,\n" \
      "    x2: 100,\n" \
      "    y2: 100,\n" \
      "    x3: 200,\n" \
      "    y3: 0,\n" \
      "    r: 255,\n" \
      "    g: 0,\n" \
      "    b: 0\n" \
      "  }\n" \
      "\n" \
      "  args.outputs.sprites << {\n" \
      "    x: 200,\n" \
      "    y: 200,\n" \
      "    x2: 300,\n" \
      "    y2: 300,\n" \
      "    x3: 400,\n" \
      "    y3: 200,\n" \
      "    source_x: 0,\n" \
      "    source_y: 0,\n" \
      "    source_x2: 40,\n" \
      "    source_y2: 80,\n" \
      "    source_x3: 80,\n" \
      "    source_y3: 0,\n" \
      "    path: \"sprites/square/blue.png\"\n" \
      "  }\n" \
      "end\n" \
      "#+end_src\n"
    end

    def self.label_enum_error
      "* ERROR:\nIt doesn't look like this label is structured in such a way that allows for text_size.\n\n"
    end

    def self.ambiguity_error(array, method)
      kinds = [:solid, :label, :sprite, :line, :border]
      kinds += [:rect, :point] if method == :to_hash
      "* ERROR:\nThe invocation of :#{method} is ambiguous on #{array} #{array.better_class_hierarchy_information}.\n" \
      "\n" \
      "You need first tell me what kind of primitive you're trying to create:\n" \
      "\n" +
        kinds.map { |k| "self.#{k}.#{method}\n" }.join +
        "\n"
    end

    def self.frozen_error(array, method, mark_method)
      "* ERROR:\n" \
      "The primitive function ~#{method}~ was invoked on array #{array}, which\n" \
      "required the invocation of ~#{mark_method}~ (this function dynamically\n" \
      "adds the ~#{method}~ helper function). This invocation failed because\n" \
      "the array is frozen (at some point before this exception, ~Array#freeze~\n" \
      "was invoked on this ~Array~ instance).\n" \
      "\n" \
      "Here's how you can resolve this issue:\n" \
      "\n" \
      "- Call ~#{mark_method}~ before freezing the array.\n" \
      "\n" \
      "OR\n" \
      "\n" \
      "- Convert the array to a ~Hash~ (primitive functions are not dynamically\n" \
      "  added to ~Hash~ and can safely be frozen).\n"
    end

    # A reader and a writer over one element for each name.
    def self.element_accessors(mod, names)
      names.each do |name, index|
        mod.send(:define_method, name) { self[index] }
        mod.send(:define_method, "#{name}=") { |value| self[index] = value }
      end
    end

    module Common
      def primitive_marker
        :pending
      end

      def merge(*args)
        to_hash.merge(*args).send(primitive_marker)
      end
    end

    module Point
      include Vyr::Geometry

      Primitive.element_accessors(self, { x: 0, x1: 0, y: 1, y1: 1 })

      def w
        self[2] || 0
      end

      def h
        self[3] || 0
      end

      def z
        0
      end

      def z=(_value)
        nil
      end

      def z1
        0
      end

      def z1=(_value)
        nil
      end

      def left
        x
      end

      def right
        x + w
      end

      def bottom
        y
      end

      def top
        y + h
      end

      def point
        [self[0], self[1]]
      end

      # A point's Hash only for a plain point: a label (or any kind) marked before the point
      # module came is that kind's Hash.
      def to_hash
        return super unless primitive_marker == :pending
        { x: x, y: y, z: 0, w: 0, h: 0, primitive_marker: :point }
      end

      def associate(hash = nil)
        result = hash ? to_hash.merge(hash) : to_hash
        result = yield(result) if block_given?
        result
      end
    end

    module RectDeprecated
      { w_half: "w", width_half: "w", h_half: "h", height_half: "h" }.each do |name, base|
        define_method(name) do
          raise "rect.#{name} has been deprecated. Use rect.#{base}.half instead."
        end
      end
    end

    module Rect
      include RectDeprecated

      def w
        self[2] || 0
      end

      def w=(value)
        self[2] = value
      end

      def h
        self[3] || 0
      end

      def h=(value)
        self[3] = value
      end

      def width
        w
      end

      def height
        h
      end

      def rect
        self[0, 4].mark_as_rect!
      end

      def right
        x + w
      end

      def x2
        x + w
      end

      def top
        y + h
      end

      def y2
        y + h
      end

      def rest_elements
        self[4..-1] || []
      end

      def rect_shift_right(v)
        [self[0] + v, self[1], self[2], self[3], *rest_elements]
      rescue Exception => e
        raise_immediately(e, :rect_shift_right, v)
      end

      def rect_shift_left(v)
        rect_shift_right(-v)
      rescue Exception => e
        raise_immediately(e, :rect_shift_left, v)
      end

      def rect_shift_up(v)
        [self[0], self[1] + v, self[2], self[3], *rest_elements]
      rescue Exception => e
        raise_immediately(e, :rect_shift_up, v)
      end

      def rect_shift_down(v)
        rect_shift_up(-v)
      rescue Exception => e
        raise_immediately(e, :rect_shift_down, v)
      end

      def rect_shift(*args)
        right, up = args.flatten
        rect_shift_right(right).rect_shift_up(up)
      rescue Exception => e
        raise_immediately(e, :rect_shift, *args)
      end

      def shift_rect(*args)
        rect_shift(*args)
      rescue Exception => e
        raise_immediately(e, :shift_rect, *args)
      end

      def center_inside_rect(*other_rect)
        other = other_rect[0].is_a?(Array) ? other_rect[0] : other_rect
        ox, oy, ow, oh = other[0], other[1], other[2], other[3]
        [ox + ow / 2.0 - self[2] / 2.0, oy + oh / 2.0 - self[3] / 2.0, self[2], self[3], *rest_elements]
      rescue Exception => e
        raise_immediately(e, :center_inside_rect, *other_rect)
      end

      # A rect's Hash only for a plain rect: a solid, border or sprite marks itself as a rect
      # after its kind, and its Hash is its kind's (colour, path and kind kept).
      def to_hash
        return super unless primitive_marker == :pending
        { x: x, y: y, w: w, h: h, primitive_marker: :rect }
      end
    end

    module Color
      def looks_like_a_sprite?
        self[4].is_a?(String)
      end

      def r
        looks_like_a_sprite? ? 0 : self[4]
      end

      def g
        looks_like_a_sprite? ? 0 : self[5]
      end

      def b
        looks_like_a_sprite? ? 0 : self[6]
      end

      def a
        looks_like_a_sprite? ? 255 : self[7]
      end

      def r=(value)
        self[4] = value
      end

      def g=(value)
        self[5] = value
      end

      def b=(value)
        self[6] = value
      end

      def a=(value)
        self[7] = value
      end
    end

    module Triangle
      [:x, :x1, :y, :y1, :x2, :y2, :x3, :y3, :r, :g, :b, :a, :path, :blendmode_enum, :source_x, :source_y,
       :source_x2, :source_y2, :source_x3, :source_y3].each do |name|
        define_method(name) { raise Primitive.triangle_error(name) }
        define_method("#{name}=") { |_value| raise Primitive.triangle_error("#{name}=") }
      end

      def to_hash
        raise Primitive.triangle_error(:to_hash)
      end

      def primitive_marker
        :triangle
      end
    end

    module Solid
      Primitive.element_accessors(self, { blendmode_enum: 8 })

      def primitive_marker
        :solid
      end

      def to_hash
        { x: x, y: y, z: z, w: w, h: h, r: r, g: g, b: b, a: a, blendmode_enum: blendmode_enum,
          primitive_marker: primitive_marker }
      end
    end

    module Border
      Primitive.element_accessors(self, { blendmode_enum: 8 })

      def primitive_marker
        :border
      end

      def to_hash
        { x: x, y: y, z: z, w: w, h: h, r: r, g: g, b: b, a: a, blendmode_enum: blendmode_enum,
          primitive_marker: primitive_marker }
      end
    end

    module Label
      Primitive.element_accessors(self, { text: 2, font: 9, vertical_alignment_enum: 10, blendmode_enum: 11 })

      # [x, y, text, size_enum, alignment_enum, r, g, b, a ...] rather than [x, y, text, r, g, b, a].
      def defines_enums?
        length == 4 || length == 5 || length >= 8
      end

      def size_enum
        defines_enums? ? self[3] : 0
      end

      def alignment_enum
        defines_enums? ? self[4] : 0
      end

      def size_enum=(value)
        raise Primitive.label_enum_error unless defines_enums?
        self[3] = value
      end

      def alignment_enum=(value)
        raise Primitive.label_enum_error unless defines_enums?
        self[4] = value
      end

      { r: 0, g: 1, b: 2, a: 3 }.each do |name, offset|
        define_method(name) { self[(defines_enums? ? 5 : 3) + offset] }
        define_method("#{name}=") { |value| self[(defines_enums? ? 5 : 3) + offset] = value }
      end

      def w
        raise "Labels do not support :w."
      end

      def h
        raise "Labels do not support :h."
      end

      def primitive_marker
        :label
      end

      def to_hash
        { x: x, y: y, z: z, text: text, size_enum: size_enum, alignment_enum: alignment_enum, r: r, g: g, b: b,
          a: a, font: font, vertical_alignment_enum: vertical_alignment_enum, primitive_marker: :label,
          blendmode_enum: blendmode_enum }
      end
    end

    module Line
      Primitive.element_accessors(self, { x: 0, y: 1, x2: 2, y2: 3, blendmode_enum: 8 })

      def w
        nil
      end

      def h
        nil
      end

      def primitive_marker
        :line
      end

      def to_hash
        { x: x, y: y, x2: x2, y2: y2, z: z, r: r, g: g, b: b, a: a, primitive_marker: :line,
          blendmode_enum: blendmode_enum }
      end
    end

    module Sprite
      Primitive.element_accessors(
        self,
        { x: 0, y: 1, w: 2, h: 3, path: 4, angle: 5, a: 6, r: 7, g: 8, b: 9, tile_x: 10, tile_y: 11, tile_w: 12,
          tile_h: 13, flip_horizontally: 14, flip_vertically: 15, angle_anchor_x: 16, angle_anchor_y: 17,
          source_x: 18, source_y: 19, source_w: 20, source_h: 21, blendmode_enum: 22 }
      )

      def angle_x
        0
      end

      def angle_x=(_value)
        nil
      end

      def angle_y
        0
      end

      def angle_y=(_value)
        nil
      end

      def primitive_marker
        :sprite
      end

      def to_hash
        { x: x, y: y, w: w, h: h, z: z, path: path, angle: angle, a: a, r: r, g: g, b: b, tile_x: tile_x,
          tile_y: tile_y, tile_w: tile_w, tile_h: tile_h, flip_horizontally: flip_horizontally,
          flip_vertically: flip_vertically, angle_anchor_x: angle_anchor_x, angle_anchor_y: angle_anchor_y,
          source_x: source_x, source_y: source_y, source_w: source_w, source_h: source_h,
          primitive_marker: :sprite, blendmode_enum: blendmode_enum, angle_x: angle_x, angle_y: angle_y }
      end
    end

    # What every Array answers (Array includes this module).
    module ConversionCapabilities
      def mark_as_common!
        return self if is_a?(Common)
        __warn_array_primitive__
        flatten!
        mark_as_primitive!(Common)
      end

      def mark_as_primitive!(mod)
        return self if is_a?(mod)
        raise FrozenError, "can't modify frozen #{self.class}" if frozen?
        extend(mod)
        self
      end

      def mark_as_point!
        mark_as_common!
        mark_as_primitive!(Point)
      end

      def mark_as_rect!
        mark_as_common!
        mark_as_point!
        mark_as_primitive!(Rect)
      end

      def mark_as_solid!
        mark_as_common!
        mark_as_primitive!(Solid)
        mark_as_primitive!(Color)
        mark_as_rect!
      end

      def mark_as_border!
        mark_as_common!
        mark_as_primitive!(Border)
        mark_as_primitive!(Color)
        mark_as_rect!
      end

      def mark_as_label!
        mark_as_common!
        mark_as_primitive!(Label)
        mark_as_point!
      end

      def mark_as_line!
        mark_as_common!
        mark_as_point!
        mark_as_primitive!(Line)
        mark_as_primitive!(Color)
      end

      def mark_as_sprite!
        mark_as_common!
        mark_as_primitive!(Sprite)
        mark_as_rect!
      end

      def mark_as_triangle!
        mark_as_common!
        mark_as_primitive!(Triangle)
      end

      # Marks with mark_method, then sends name again: the kind's module now answers it.
      # Keywords go on as keywords (scale_rect_extended takes them); without this they would
      # arrive as one positional Hash.
      def __convert_and_send__(mark_method, name, frozen_passes, args, keywords, block)
        begin
          send(mark_method)
        rescue FrozenError => e
          raise e if frozen_passes
          raise Primitive.frozen_error(self, name, mark_method)
        end
        # A kind whose modules don't answer the name must not send it back here forever.
        if method(name).owner == ConversionCapabilities
          raise NoMethodError.new("undefined method '#{name}' for #{self}", name)
        end
        send(name, *args, **keywords, &block)
      end

      FROZEN_PASSES = [:z, :z=, :angle_x, :angle_x=, :angle_y, :angle_y=].freeze

      {
        mark_as_point!: [:x, :x=, :y, :y=, :z, :z=, :left, :bottom, :angle_given_point, :angle_to, :angle_from],
        mark_as_rect!: [:w, :w=, :h, :h=, :width, :height, :right, :top, :w_half, :width_half, :h_half,
                        :height_half, :inside_rect?, :intersects_rect?, :intersect_rect?, :scale_rect,
                        :scale_rect_extended, :center_inside_rect, :anchor_rect, :shift_rect, :rect_shift,
                        :rect_shift_right, :rect_shift_left, :rect_shift_up, :rect_shift_down],
        mark_as_line!: [:x1, :x1=, :y1, :y1=, :x2, :y2],
        mark_as_label!: [:text, :text=],
        mark_as_sprite!: [:path, :path=, :angle, :angle=, :angle_x, :angle_x=, :angle_y, :angle_y=]
      }.each do |mark_method, names|
        names.each do |name|
          passes = FROZEN_PASSES.include?(name)
          define_method(name) do |*args, **keywords, &block|
            __convert_and_send__(mark_method, name, passes, args, keywords, block)
          end
        end
      end

      def rect(*args, **keywords, &block)
        __convert_and_send__(:mark_as_rect!, :rect, false, args, keywords, block)
      end

      [:x3, :x3=, :y3, :y3=, :source_x2, :source_x2=, :source_y2, :source_y2=, :source_x3, :source_x3=,
       :source_y3, :source_y3=].each do |name|
        define_method(name) { |*_args| raise Primitive.triangle_error(name) }
      end

      { point: :mark_as_point!, solid: :mark_as_solid!, sprite: :mark_as_sprite!, label: :mark_as_label!,
        line: :mark_as_line!, border: :mark_as_border! }.each do |name, mark_method|
        define_method(name) do
          begin
            send(mark_method)
          rescue FrozenError
            raise Primitive.frozen_error(self, name, mark_method)
          end
          self
        end
      end

      [:a, :a=, :to_hash, :associate].each do |name|
        define_method(name) { |*_args| raise Primitive.ambiguity_error(self, name) }
      end

      { sprites: [:mark_as_sprite!, :sprite], solids: [:mark_as_solid!, :solid],
        labels: [:mark_as_label!, :label], lines: [:mark_as_line!, :line],
        borders: [:mark_as_border!, :border] }.each do |name, (mark_method, primitive_name)|
        define_method(name) do
          copies = dup
          clear
          outputs_add_dwim(copies, mark_method, primitive_name)
          self
        end
      end

      # The mark method of the mixed collections: an Array must say what it is.
      def mark_assert!
        marker = primitive_marker
        return self if marker && marker != :pending
        if self[0].is_a?(Symbol)
          advice = "remove the symbol and call the .solid method on the array."
          pairs = [:solid, :sprite, :label, :line, :border].map do |k|
            [":#{k}", advice.sub(".solid", ".#{k}")]
          end
          __set_console_search__(pairs)
          rest = self[1..-1]
          raise "* ERROR:\nCannot add #{self} to outputs.(primitives|debug|reserved).\n\n" \
                "The symbol marker has been deprecated. You need to remove the symbol and instead do the following:\n\n" +
                [:solid, :label, :sprite, :line, :border].map { |k| "#{rest}.#{k}\n" }.join + "\n"
        end
        __set_console_search__([[".primitives", "you may need to call one of the methods above on this line."]])
        raise "* ERROR:\nCannot add #{self} to outputs.(primitives|debug|reserved).\n\n" \
              "Auto-guessing the primitive has been deprecated. You need to mark #{self} explicitly as a primitive. To do so, do one of the following:\n\n" +
              [:solid, :label, :sprite, :line, :border].map { |k| "#{self}.#{k}\n" }.join + "\n"
      end

      def __set_console_search__(pairs)
        $vyr.console.set_command(Vyr::OutputsDeprecated.grep_command(*pairs)) if $vyr && $vyr.console
      end

      def outputs_resolved?(o)
        return true if o.is_a?(Hash) || o.is_a?(Vyr::OpenEntity) || o.is_a?(Struct) || o.respond_to?(:draw_override)
        marker = o.primitive_marker
        !!marker && marker != :pending
      end

      def outputs_resolve_collection(target)
        return nil if target.nil? || target == false || target.is_a?(ValueType)
        return nil if target.is_a?(Array) && target.empty?
        return target if target.is_a?(Array) || target.is_a?(Hash) || target.is_a?(Struct)
        if target.is_a?(Enumerable)
          a = target.to_a
          return a.empty? ? nil : a
        end
        target
      end

      def outputs_mark!(o, mark_method, primitive_name)
        return if outputs_resolved?(o)
        o.send(mark_method)
        raise "Primitive conversion failed.\n" if o.primitive_marker != primitive_name
      end

      def outputs_add_dwim(os, mark_method, primitive_name)
        resolved = outputs_resolve_collection(os)
        begin
          return self if resolved.nil?
          return push(resolved) if outputs_resolved?(resolved)
          if resolved.is_a?(Enumerable) && resolved.all? { |e| e.primitive_marker }
            resolved.each { |e| outputs_mark!(e, mark_method, primitive_name) }
            return concat(resolved.to_a)
          end
          if resolved.is_a?(Enumerable) &&
             (resolved.any? { |e| e.is_a?(ValueType) } || __colour_second__(resolved))
            outputs_mark!(resolved, mark_method, primitive_name)
            return push(resolved)
          end
          if resolved.is_a?(Enumerable)
            resolved.each { |e| outputs_add_dwim(e, mark_method, primitive_name) }
          else
            push(resolved)
          end
          self
        rescue Exception => e
          raise e.class, "* ERROR:\nArray##{primitive_name}s\n" \
                         "Failed to convert #{resolved.better_class_hierarchy_information} to a primitive.\n\n" \
                         "A primitive must respond to :primitive_marker, and then subsequently\n" \
                         "respond to  ALL the methods required for that specific marker:\n\n" \
                         "#{Vyr::Help.primitive_contract(primitive_name)}\n\n#{e}\n"
        end
      end

      def __colour_second__(list)
        second = list.to_a[1]
        second.is_a?(Array) && second.length == 3 && second.all? { |v| v.is_a?(Numeric) }
      end

      # With $warn_array_primitives set, each call site that makes an Array primitive says so
      # once. The site is the game's own line: the runtime's frames above it (the mark
      # methods, the outputs' <<) are the same for every site.
      def __warn_array_primitive__
        return unless $warn_array_primitives
        lines = caller
        return if lines.nil? || lines.empty?
        site = lines.find { |line| !line.start_with?("tessar/") } || lines[0]
        $warn_array_primitives_caller_lookup ||= {}
        return if $warn_array_primitives_caller_lookup.key?(site)
        puts "* ARRAY PRIMITIVE DETECTED AT:"
        puts lines.join("\n")
        $warn_array_primitives_caller_lookup[site] = lines
      end
    end
  end
end
