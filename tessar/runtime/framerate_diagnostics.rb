# runtime/framerate_diagnostics.rb - the frame-rate report a developer asks for from the
# console ($vyr.framerate_diagnostics), the warning logged when the rate keeps falling, and
# the on-screen overlay of the same figures.
module Vyr
  class Runtime
    module FramerateDiagnostics
      COUNTED_COLLECTIONS = [["solids:     ", :solids], ["sprites:    ", :sprites],
                             ["primitives: ", :primitives], ["labels:     ", :labels],
                             ["lines:      ", :lines], ["borders:    ", :borders],
                             ["debug:      ", :debug], ["reserved:   ", :reserved]].freeze

      def framerate_get_diagnostics
        "#{framerate_diagnostics_intro}#{framerate_diagnostics_push_count}#{framerate_diagnostics_arrays}" \
        "#{framerate_diagnostics_counts}#{framerate_diagnostics_help}"
      end

      # The text keeps saying "60 fps for two seconds" although the test is a long-run
      # average below 50: developers search for this wording.
      def framerate_warning_message
        "* WARNING:\n" \
        "Your average framerate dropped below 60 fps for two seconds.\n" \
        "\n" \
        "The average FPS was #{current_framerate}.\n" \
        "\n" \
        "** How To Disable Warning\n" \
        "If this warning is getting annoying put the following in your tick method:\n" \
        "\n" \
        "#+begin_src\n" \
        "  args.vyr.log_level = :off\n" \
        "#+end_src\n" \
        "\n" \
        "#{framerate_get_diagnostics}\n"
      end

      def framerate_diagnostics_primitives
        white = { r: 255, g: 255, b: 255, size_enum: -2 }
        [
          { x: 0, y: 93.from_top, w: 500, h: 93, a: 128 }.solid!,
          { x: 5, y: 5.from_top, text: "More Info via Tessaroven Console: $vyr.framerate_diagnostics" }.merge(white).label!,
          { x: 5, y: 20.from_top, text: format("FPS: %.2f", @args.vyr.current_framerate) }.merge(white).label!,
          { x: 5, y: 35.from_top, text: "Draw Calls: #{$perf_counter_outputs_push_count}" }.merge(white).label!,
          { x: 5, y: 50.from_top, text: "Array Primitives: #{$perf_counter_primitive_is_array}" }.merge(white).label!,
          { x: 5, y: 65.from_top, text: "Mouse: #{@args.inputs.mouse.point}" }.merge(white).label!
        ]
      end

      def current_framerate_primitives
        framerate_diagnostics_primitives
      end

      private

      def framerate_diagnostics_intro
        "* INFO: Framerate Diagnostics\n" \
        "You can display these diagnostics using:\n" \
        "\n" \
        "#+begin_src\n" \
        "  def tick args\n" \
        "    # ....\n" \
        "\n" \
        "    # IMPORTANT: Put this at the END of the ~tick~ method.\n" \
        "    args.outputs.debug << args.vyr.framerate_diagnostics_primitives\n" \
        "  end\n" \
        "#+end_src\n" \
        "\n"
      end

      def framerate_diagnostics_push_count
        "** Draw Calls: ~<<~ Invocation Perf Counter\n" \
        "Here is how many times ~args.outputs.PRIMITIVE_ARRAY <<~ was called:\n" \
        "\n" \
        "  #{$perf_counter_outputs_push_count} times invoked.\n" \
        "\n" \
        "If the number above is high, consider batching primitives so you can lower the invocation of ~<<~. For example.\n" \
        "\n" \
        "Instead of:\n" \
        "\n" \
        "#+begin_src\n" \
        "  args.state.enemies.map do |e|\n" \
        "    e.alpha = 128\n" \
        "    args.outputs.sprites << e # <-- ~args.outputs.sprites <<~ is invoked a lot\n" \
        "  end\n" \
        "#+end_src\n" \
        "\n" \
        "Do this:\n" \
        "\n" \
        "#+begin_src\n" \
        "  args.outputs.sprites << args.state\n" \
        "                              .enemies\n" \
        "                              .map do |e| # <-- ~args.outputs.sprites <<~ is only invoked once.\n" \
        "    e.alpha = 128\n" \
        "    e\n" \
        "  end\n" \
        "#+end_src\n" \
        "\n"
      end

      def framerate_diagnostics_arrays
        "** Array Primitives\n" \
        "~Primitives~ represented as an ~Array~ (~Tuple~) are great for prototyping, but are not as performant as using a ~Hash~.\n" \
        "\n" \
        "Here is the number of ~Array~ primitives that were encountered:\n" \
        "\n" \
        "  #{$perf_counter_primitive_is_array} Array Primitives.\n" \
        "\n" \
        "If the number above is high, consider converting them to hashes. For example.\n" \
        "\n" \
        "Instead of:\n" \
        "\n" \
        "#+begin_src\n" \
        "  args.outputs.sprites << [0, 0, 100, 100, 'sprites/enemy.png']\n" \
        "#+end_src\n" \
        "\n" \
        "Do this:\n" \
        "\n" \
        "#+begin_src\n" \
        "  args.outputs.sprites << { x: 0,\n" \
        "                            y: 0,\n" \
        "                            w: 100,\n" \
        "                            h: 100,\n" \
        "                            path: 'sprites/enemy.png' }\n" \
        "#+end_src\n" \
        "\n"
      end

      def framerate_diagnostics_counts
        outputs = @args.outputs
        lines = COUNTED_COLLECTIONS.map do |label, name|
          "#{label}#{outputs.send(name).length}, #{outputs.send("static_#{name}").length}\n"
        end
        "** Primitive Counts\n" \
        "Here are the draw counts ordered by lowest to highest z order:\n" \
        "\n" \
        "PRIMITIVE   COUNT, STATIC COUNT\n" \
        "#{lines.join}" \
        "\n"
      end

      def framerate_diagnostics_help
        "** Additional Help\n" \
        "For help with performance problems, read the performance chapter of the Tessaroven documentation or type $vyr.help in the Tessaroven Console.\n" \
        "The source of these diagnostics is tessar/runtime/framerate_diagnostics.rb in the engine's runtime library.\n"
      end
    end
  end
end
