# runtime/draw.rb - the runtime's part of the draw pass: after the render passes the engine
# asks it to write the screenshot requests, and before them to upload the game's pixel
# arrays. A request that can't be converted pauses the game with a report instead of
# stopping the frame.
module Vyr
  class Runtime
    module Draw
      SCREENSHOT_ATTRIBUTES = [:x, :y, :w, :h, :angle, :a, :r, :g, :b, :tile_x, :tile_y, :tile_w,
                               :tile_h, :flip_horizontally, :flip_vertically, :angle_anchor_x,
                               :angle_anchor_y, :source_x, :source_y, :source_w, :source_h].freeze

      def draw_screenshots
        @args.outputs.screenshots.each { |s| draw_screenshot(s) }
        nil
      end

      def draw_screenshot(p)
        return nil unless p
        return p.draw_override(@ffi_draw) if p.respond_to?(:draw_override)
        p = p.as_hash if p.is_a?(OpenEntity)
        begin
          values = SCREENSHOT_ATTRIBUTES.map { |name| __draw_attribute__(p, name) }
          path = __draw_attribute__(p, :path) || ""
          @ffi_draw.draw_screenshot(path.to_s, *values)
        rescue Exception => e
          raise_conversion_for_rendering_failed(p, e, :screenshot)
        end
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
      end

      private

      def __draw_attribute__(p, name)
        p.is_a?(Hash) ? p[name] : p.send(name)
      end
    end
  end
end
