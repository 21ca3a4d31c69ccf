# outputs.rb - one render pass: args.outputs (the screen) or a render target made with
# args.render_target(name). A pass holds the output collections the game fills, its size,
# target name, background colour and clear rule, sounds and screenshot requests; the engine
# reads its header and walks its collections after every tick.
module Vyr
  # An output collection: an Array that marks what is pushed into it with its kind and
  # indexes it by id. The native add_dwim decides what a push appends (Arrays spliced or
  # kept whole, nil and bare values dropped).
  class OutputsArray < Array
    # Arrays can't carry instance variables here, so the three fixed properties are
    # singleton readers closed over their values.
    def initialize(reference_name, mark_method, outputs_with_ids)
      super()
      define_singleton_method(:reference_name) { reference_name }
      define_singleton_method(:mark_method) { mark_method }
      define_singleton_method(:outputs_with_ids) { outputs_with_ids }
    end

    def [](*args)
      return outputs_with_ids[args[0]] if args[0].is_a?(Symbol)
      super
    end

    # Whatever the push appended is also indexed by its id (natively, as pushes are many), so
    # collection[:id] finds Hashes, entities and objects as well as the Array primitives that
    # mark_and_id! indexes.
    def <<(other)
      $perf_counter_outputs_push_count += 1
      return self unless other
      before = length
      if other.is_a?(Hash) || other.is_a?(Array) || !other.is_a?(Enumerable)
        add_dwim(other)
      else
        add_dwim(other.to_a)
      end
      __index_ids__(before)
    end

    def mark_and_id!(o)
      $perf_counter_primitive_is_array += 1 if o.is_a?(Array)
      outputs_with_ids[o.id] = o if o.id
      return nil if resolved?(o)
      o.send(mark_method)
    end

    def array_primitive?(os)
      return true if os.any? { |e| e.is_a?(ValueType) }
      return false if os.empty?
      second = os[1]
      return true if second.is_a?(Array) && second.length == 3 && second.all? { |e| e.is_a?(Numeric) }
      first = os[0]
      first.is_a?(Array) && first.length == 2 && first[0].is_a?(Numeric) && first[1].is_a?(Numeric)
    end
  end

  # A collection that accepts every kind of primitive, each telling its kind through
  # primitive_marker.
  class GenericOutputsArray < OutputsArray
    def resolved?(o)
      raise Help.unknown_primitive(o) if o && !o.is_a?(Array) && !o.primitive_marker
      super
    end
  end

  class Sound
    include Serialize

    attr_accessor :path

    def self.parse(v)
      return nil unless v
      return Sound.new(path: v) if v.is_a?(String)
      return v if v.is_a?(Sound)
      raise "* ERROR: I don't know how to parse #{v} into a #{name}."
    end

    def initialize(opts = {})
      @path = opts[:path] ? opts[:path] : nil
    end
  end

  # An image a game builds pixel by pixel; the draw pass uploads it as a texture.
  class PixelArray
    attr_accessor :width, :height, :pixels

    alias_method :w, :width
    alias_method :w=, :width=
    alias_method :h, :height
    alias_method :h=, :height=

    def initialize
      @width = 0
      @height = 0
      @pixels = []
    end
  end

  class Outputs
    COLLECTIONS = [:solids, :sprites, :labels, :lines, :borders].freeze
    GENERIC_COLLECTIONS = [:primitives, :reserved, :debug].freeze
    MARK_METHODS = { solids: :mark_as_solid!, sprites: :mark_as_sprite!, labels: :mark_as_label!,
                     lines: :mark_as_line!, borders: :mark_as_border! }.freeze

    attr_accessor :target, :width, :height, :transient, :clear_before_render, :sounds,
                  :outputs_with_ids
    alias_method :w, :width
    alias_method :w=, :width=
    alias_method :h, :height
    alias_method :h=, :height=
    attr_reader :solids, :sprites, :labels, :lines, :borders, :primitives, :reserved, :debug,
                :static_solids, :static_sprites, :static_labels, :static_lines, :static_borders,
                :static_primitives, :static_reserved, :static_debug, :screenshots

    def initialize(opts = {})
      @args = opts[:args]
      @target = opts[:target] ? opts[:target].to_s : nil
      @width = opts[:width] || $vyr.logical_width
      @height = opts[:height] || $vyr.logical_height
      @transient = false
      @background_color = opts[:background_color_override] || default_background_color
      @clear_before_render = true
      @sounds = []
      @outputs_with_ids ||= {}
      @static_outputs_with_ids = {}
      COLLECTIONS.each do |name|
        instance_variable_set("@#{name}", OutputsArray.new(name, MARK_METHODS[name], @outputs_with_ids))
        instance_variable_set("@static_#{name}",
                              OutputsArray.new(:"static_#{name}", MARK_METHODS[name], @static_outputs_with_ids))
      end
      GENERIC_COLLECTIONS.each do |name|
        instance_variable_set("@#{name}", GenericOutputsArray.new(name, :mark_assert!, @outputs_with_ids))
        instance_variable_set("@static_#{name}",
                              GenericOutputsArray.new(:"static_#{name}", :mark_assert!, @static_outputs_with_ids))
      end
      @screenshots = OutputsArray.new(:screenshots, :mark_as_sprite!, @outputs_with_ids)
    end

    def default_background_color
      [230, 230, 230, 255]
    end

    def background_color=(value)
      return nil if value == @background_color
      begin
        r, g, b, a = *value
        [r, g, b, a].each { |c| c.to_i if c }
      rescue Exception => e
        name = @target ? "args.outputs[:#{@target}].background_color" : "args.outputs.background_color"
        raise e.class, "* ERROR: Failed to set background_color for Output.\nThe ~value~ sent to\n\n  #{name}=\n\n" \
                       "looks invalid\n\n  #{value} (#{value.class})\n\n" \
                       "~Outputs#background_color must be an ~Array~ with three or four values representing the background color's rgba. For example:\n\n" \
                       "#+begin_src\n  #{name} = [255, 0, 0] # red background\n#+end_src\n\n#{e}\n\n"
      end
      @background_color = value
    end

    # The clear colour the engine writes for this pass: transparent black until the game has
    # loaded, then the stored colour with missing parts defaulted.
    def background_color
      return [0, 0, 0] if !$vyr || $vyr.load_status != :ready || Kernel.global_tick_count < 0
      c = @background_color || []
      [(c[0] || 230).to_i, (c[1] || 230).to_i, (c[2] || 230).to_i, (c[3] || 255).to_i]
    end

    # An entry that can't be parsed is refused with its own log line, once; the other entries
    # of the step still play.
    def tick
      @width ||= $vyr.logical_width
      @height ||= $vyr.logical_height
      sounds = @sounds || []
      @sounds = []
      sounds.each do |s|
        begin
          sound = Sound.parse(s)
          @sounds << sound if sound
        rescue StandardError => e
          log_warn("* WARNING: An entry of outputs.sounds was refused.\n#{e.message}", "Audio")
        end
      end
    end

    # Whether the requests can be emptied: a tick has run (the step's clear comes before the
    # count goes up, so 0 means tick 0 is drawn). A request made before the first tick waits
    # for it; one made in a tick is written in that tick's frame alone: written again in the
    # next, it would be taken with whatever origin that tick set.
    def can_screenshot?
      Kernel.tick_count >= 0
    end

    def clear_non_static
      @background_color = default_background_color
      @clear_before_render = true
      @screenshots.clear if can_screenshot?
      @outputs_with_ids.clear
      @labels.clear
      @sprites.clear
      @lines.clear
      @solids.clear
      @borders.clear
      @primitives.clear
      @debug.clear
    end

    def clear_non_static_reserved
      @reserved.clear
    end

    def clear
      clear_non_static
      @static_solids.clear
      @static_sprites.clear
      @static_labels.clear
      @static_lines.clear
      @static_borders.clear
      @static_primitives.clear
      @static_reserved.clear
      @static_debug.clear
      @static_outputs_with_ids.clear
    end

    def [](name)
      @args.render_target(name)
    end

    def serialize
      {
        solids: @solids.map { |p| p.serialize },
        sprites: @sprites.map { |p| p.serialize },
        lines: @lines.map { |p| p.serialize },
        labels: @labels.map { |p| p.serialize },
        sounds: @sounds.map { |p| p.serialize },
        borders: @borders.map { |p| p.serialize },
        primitives: @primitives.map { |p| p.serialize },
        static_solids: @static_solids.map { |p| p.serialize },
        static_borders: @static_borders.map { |p| p.serialize },
        static_sprites: @static_sprites.map { |p| p.serialize },
        static_lines: @static_lines.map { |p| p.serialize },
        static_labels: @static_labels.map { |p| p.serialize },
        static_primitives: @static_primitives.map { |p| p.serialize }
      }
    end

    def inspect
      serialize.to_s
    end
  end
end
