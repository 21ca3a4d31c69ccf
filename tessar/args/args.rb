# args.rb - Vyr::Args, the one object handed to the game's tick(args) every tick ($args): the
# persistent state, a temp_state emptied after every step, inputs, outputs and render targets,
# sounds, the grid and the helper modules, the events of the tick, the cvars and the runtime.
module Vyr
  class Args
    include Serialize

    attr_accessor :cvars, :inputs, :outputs, :audio, :grid, :recording, :geometry, :fn, :state,
                  :temp_state, :runtime, :events, :passes, :wizards, :layout, :easing, :string

    def initialize(runtime, recording)
      @inputs = Inputs.new
      @outputs = Outputs.new(args: self)
      @cvars = {}
      @audio = {}
      @passes = []
      @state = OpenEntity.new
      @temp_state = OpenEntity.new
      @state.tick_count = -1
      @runtime = runtime
      @recording = recording
      @grid = Grid.new(runtime)
      @render_targets = {}
      @pixel_arrays = {}
      @all_tests = []
      @geometry = Vyr::Geometry
      @fn = Vyr::Fn
      @easing = Vyr::Easing
      @wizards = Wizards.new
      @layout = if runtime.orientation == :portrait
                  Vyr::Layout.new(@grid.w, @grid.h, 9, 16, runtime.orientation)
                else
                  Vyr::Layout.new(@grid.w, @grid.h, 16, 9, runtime.orientation)
                end
      @string = String
      @events = { resize_occurred: false }
    end

    def vyr
      @runtime
    end

    def vyr=(value)
      @runtime = value
    end

    def tick_count
      @state.tick_count
    end

    def tick_count=(value)
      @state.tick_count = value
    end

    # The first request in a step makes the render target and queues it as a pass; later
    # requests in the same step answer the same object.
    def render_target(name)
      name = name.to_s
      target = @render_targets[name]
      return target if target
      target = Outputs.new(args: self, target: name, background_color_override: [255, 255, 255, 0])
      @render_targets[name] = target
      @passes << target
      target
    end

    def render_targets
      @render_targets
    end

    def clear_render_targets
      @render_targets = {}
    end

    def render_targets_clear
      clear_render_targets
    end

    def pixel_array(name)
      name = name.to_s
      @pixel_arrays[name] ||= PixelArray.new
    end

    def pixel_arrays
      @pixel_arrays
    end

    def clear_pixel_arrays
      @pixel_arrays = {}
    end

    def pixel_arrays_clear
      clear_pixel_arrays
    end

    [:solids, :sprites, :labels, :lines, :borders, :primitives].each do |name|
      define_method(name) { @outputs.send(name) }
      define_method("static_#{name}") { @outputs.send("static_#{name}") }
    end

    def keyboard
      @inputs.keyboard
    end

    def mouse
      @inputs.mouse
    end

    def controller_one
      @inputs.controller_one
    end

    def controller_two
      @inputs.controller_two
    end

    def controller_three
      @inputs.controller_three
    end

    def controller_four
      @inputs.controller_four
    end

    def click
      c = @inputs.mouse.click
      c ? c.point : nil
    end

    def click_at
      c = @inputs.mouse.click
      c ? c.created_at : nil
    end

    def destructure
      [@grid, @inputs, @state, @outputs, @runtime, @passes]
    end

    def serialize
      {
        state: @state.as_hash,
        temp_state: @temp_state.as_hash,
        inputs: @inputs.serialize,
        passes: @passes.serialize,
        outputs: @outputs.serialize,
        grid: @grid.serialize
      }
    end

    def autocomplete_methods
      [:inputs, :outputs, :vyr, :state, :geometry, :audio, :grid, :layout, :fn]
    end

    # A game that forgot .state before a property it has in state gets told so, in a report
    # shaped as the other missing-method reports are (the receiver on one line, the caller's frame
    # first).
    def method_missing(name, *args, &block)
      if args.length <= 1 && @state.as_hash.key?(name)
        __raise_report__ "* ERROR - :#{name} method missing on ~#{self.class.name}~.\n" \
              "The method\n  :#{name}\nwith args\n  #{args}\ndoesn't exist on #{__report_one_line__(inspect)}.\n" \
              "** POSSIBLE SOLUTION - ~args.state.#{name}~ exists.\n" \
              "Did you forget ~.state~ before ~.#{name}~?\n", name
      end
      super
    end
  end
end
