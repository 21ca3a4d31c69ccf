# runtime/draw.rb - the runtime's part of the draw pass. The engine encodes most sprites and
# lines itself and hands everything else here one object at a time: solids, labels, borders,
# mixed primitives, Arrays, screenshots and pixel arrays. Each becomes one FFI::Draw call
# with the defaults the engine doesn't apply itself. A primitive that can't be converted
# raises a report naming what it should answer; through draw_primitive it pauses the game
# instead, so one bad primitive never stops the frame.
module Vyr
  class Runtime
    module Draw
      def draw_solid(p)
        return nil unless p
        return p.draw_override(@ffi_draw) if p.respond_to?(:draw_override)
        p = p.as_hash if p.is_a?(OpenEntity)
        begin
          w = p.w
          h = p.h
          if !w && !h
            @ffi_draw.draw_triangle(p.x, p.y, p.x2, p.y2, p.x3, p.y3, p.r, p.g, p.b, p.a,
                                    nil, nil, nil, nil, nil, nil, nil, p.blendmode_enum || 1)
          else
            @ffi_draw.draw_solid_2(p.x, p.y, w, h, p.r, p.g, p.b, p.a, p.blendmode_enum || 1)
          end
        rescue Exception => e
          raise_conversion_for_rendering_failed(p, e, :solid)
        end
      end

      def draw_sprite(p)
        return nil unless p
        return p.draw_override(@ffi_draw) if p.respond_to?(:draw_override)
        p = p.as_hash if p.is_a?(OpenEntity)
        begin
          w = p.w
          h = p.h
          if !w && !h
            @ffi_draw.draw_triangle(p.x, p.y, p.x2, p.y2, p.x3, p.y3, p.r || 255, p.g || 255, p.b || 255,
                                    p.a || 255, p.path || "pixel", p.source_x, p.source_y, p.source_x2,
                                    p.source_y2, p.source_x3, p.source_y3, p.blendmode_enum || 1)
          elsif p.is_a?(Hash)
            @ffi_draw.draw_sprite_hash(p)
          else
            @ffi_draw.draw_sprite_4(p.x, p.y, w, h, (p.path || "pixel").to_s, p.angle, p.a, p.r, p.g, p.b,
                                    p.tile_x, p.tile_y, p.tile_w, p.tile_h,
                                    !!p.flip_horizontally, !!p.flip_vertically,
                                    p.angle_anchor_x, p.angle_anchor_y,
                                    p.source_x, p.source_y, p.source_w, p.source_h, p.blendmode_enum || 1)
          end
        rescue Exception => e
          raise_conversion_for_rendering_failed(p, e, :sprite)
        end
      end

      def draw_screenshot(p)
        return nil unless p
        return p.draw_override(@ffi_draw) if p.respond_to?(:draw_override)
        p = p.as_hash if p.is_a?(OpenEntity)
        begin
          @ffi_draw.draw_screenshot((p.path || "").to_s, p.x, p.y, p.w, p.h, p.angle, p.a, p.r, p.g, p.b,
                                    p.tile_x, p.tile_y, p.tile_w, p.tile_h,
                                    !!p.flip_horizontally, !!p.flip_vertically,
                                    p.angle_anchor_x, p.angle_anchor_y,
                                    p.source_x, p.source_y, p.source_w, p.source_h)
        rescue Exception => e
          raise_conversion_for_rendering_failed(p, e, :screenshot)
        end
      end

      def draw_label(p)
        return nil unless p
        return p.draw_override(@ffi_draw) if p.respond_to?(:draw_override)
        p = p.as_hash if p.is_a?(OpenEntity)
        begin
          @ffi_draw.draw_label_3(p.x, p.y, (p.text || "").to_s, p.size_enum, p.alignment_enum,
                                 p.r, p.g, p.b, p.a, p.font, p.vertical_alignment_enum || 2,
                                 p.blendmode_enum || 1)
        rescue Exception => e
          raise_conversion_for_rendering_failed(p, e, :label)
        end
      end

      # Without x2 the line is the diagonal of its rectangle, which ends one unit inside it.
      def draw_line(p)
        return nil unless p
        return p.draw_override(@ffi_draw) if p.respond_to?(:draw_override)
        p = p.as_hash if p.is_a?(OpenEntity)
        begin
          x2 = p.x2
          if x2
            @ffi_draw.draw_line_2(p.x, p.y, x2, p.y2, p.r, p.g, p.b, p.a, p.blendmode_enum || 1)
          else
            x = p.x
            y = p.y
            w = p.w
            h = p.h
            w = 1 if w.nil? || w == 0
            h = 1 if h.nil? || h == 0
            @ffi_draw.draw_line_2(x, y, x + w - 1, y + h - 1, p.r, p.g, p.b, p.a, p.blendmode_enum || 1)
          end
        rescue Exception => e
          raise_conversion_for_rendering_failed(p, e, :line)
        end
      end

      def draw_border(p)
        return nil unless p
        return p.draw_override(@ffi_draw) if p.respond_to?(:draw_override)
        p = p.as_hash if p.is_a?(OpenEntity)
        begin
          @ffi_draw.draw_border_2(p.x, p.y, p.w, p.h, p.r, p.g, p.b, p.a, p.blendmode_enum || 1)
        rescue Exception => e
          raise_conversion_for_rendering_failed(p, e, :border)
        end
      end

      def draw_primitive(p)
        return nil unless p
        case p.primitive_marker
        when :solid then draw_solid(p)
        when :sprite then draw_sprite(p)
        when :label then draw_label(p)
        when :line then draw_line(p)
        when :border then draw_border(p)
        else raise Help.unknown_primitive(p)
        end
      rescue Exception => e
        pause!
        pretty_print_exception_and_export!(e)
        nil
      end

      def draw_screenshots
        @args.outputs.screenshots.each { |s| draw_screenshot(s) }
        nil
      end

      def pixel_arrays
        @args.pixel_arrays.each do |name, v|
          next unless v.pixels.length == v.width * v.height
          @ffi_draw.upload_pixel_array(name.to_s, v.width.to_i, v.height.to_i, v.pixels)
        end
        nil
      rescue Exception => e
        pause!
        pretty_print_exception_and_export!(e)
        nil
      end
    end

    # The three-dimensional twin of Draw: the same prologue, defaults, routing and reports, run
    # by Draw's own methods with each FFI::Draw call turned into its draw_vr_ form, which takes
    # the primitive's depth too. Nothing in this engine calls it, and FFI::Draw has no draw_vr_
    # methods; it is kept for a renderer that grows a depth mode.
    module DrawVR
      # Stands in for FFI::Draw while one of Draw's methods draws one primitive.
      class DepthCalls
        def initialize(ffi_draw, p)
          @ffi_draw = ffi_draw
          @p = p.is_a?(OpenEntity) ? p.as_hash : p
        end

        def draw_triangle(x, y, x2, y2, x3, y3, *rest)
          @ffi_draw.draw_vr_triangle(x, y, @p.z, x2, y2, @p.z2, x3, y3, @p.z3, *rest)
        end

        def draw_solid_2(*args)
          @ffi_draw.draw_vr_solid(*args, @p.z)
        end

        # The depth form takes its path as given (nil as ""), not as the flat form's "pixel".
        def draw_sprite_4(x, y, w, h, _path, *rest)
          @ffi_draw.draw_vr_sprite(x, y, w, h, (@p.path || "").to_s, *rest, @p.z, @p.angle_x, @p.angle_y)
        end

        def draw_sprite_hash(p)
          draw_sprite_4(p.x, p.y, p.w, p.h, nil, p.angle, p.a, p.r, p.g, p.b, p.tile_x, p.tile_y, p.tile_w, p.tile_h,
                        !!p.flip_horizontally, !!p.flip_vertically, p.angle_anchor_x, p.angle_anchor_y,
                        p.source_x, p.source_y, p.source_w, p.source_h, p.blendmode_enum || 1)
        end

        def draw_label_3(*args)
          @ffi_draw.draw_vr_label(*args, @p.z)
        end

        def draw_line_2(*args)
          @ffi_draw.draw_vr_line(*args, @p.z)
        end

        def draw_border_2(*args)
          @ffi_draw.draw_vr_border(*args, @p.z)
        end
      end

      def draw_vr_solid(p)
        __draw_with_depth__(p, :draw_solid)
      end

      def draw_vr_sprite(p)
        __draw_with_depth__(p, :draw_sprite)
      end

      def draw_vr_label(p)
        __draw_with_depth__(p, :draw_label)
      end

      def draw_vr_line(p)
        __draw_with_depth__(p, :draw_line)
      end

      def draw_vr_border(p)
        __draw_with_depth__(p, :draw_border)
      end

      def draw_vr_primitive(p)
        return nil unless p
        case p.primitive_marker
        when :solid then draw_vr_solid(p)
        when :sprite then draw_vr_sprite(p)
        when :label then draw_vr_label(p)
        when :line then draw_vr_line(p)
        when :border then draw_vr_border(p)
        else raise Help.unknown_primitive(p)
        end
      rescue Exception => e
        pause!
        pretty_print_exception_and_export!(e)
        nil
      end

      # A primitive that draws itself is handed the engine's FFI::Draw, as Draw hands it.
      def __draw_with_depth__(p, flat_method)
        return nil unless p
        return p.draw_override(@ffi_draw) if p.respond_to?(:draw_override)
        flat = @ffi_draw
        @ffi_draw = DepthCalls.new(flat, p)
        send(flat_method, p)
      ensure
        @ffi_draw = flat if flat
      end
    end
  end
end
