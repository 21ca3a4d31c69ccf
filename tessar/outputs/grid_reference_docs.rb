# grid_reference_docs.rb - the manual's reference for args.grid (the canvas's size, edges and
# origin) and for args.pixel_array's images.
module Vyr
  class Grid
    extend Docs

    def self.docs_class
      "* DOCS: ~args.grid~\n" \
      "The logical canvas the game draws on (1280x720, or 720x1280 in portrait), whatever the window's\n" \
      "size: its edges and centre in the coordinate system the game chose. By default the origin is the\n" \
      "bottom-left corner with y up; ~origin_center!~ puts 0, 0 in the middle.\n" \
      "#+begin_src\n" \
      "  def tick args\n" \
      "    args.outputs.labels << { x: args.grid.w_half, y: args.grid.top - 20, text: \"Title\", alignment_enum: 1 }\n" \
      "    args.outputs.solids << { x: args.grid.right - 50, y: args.grid.bottom, w: 50, h: 50 }\n" \
      "  end\n" \
      "#+end_src\n"
    end
  end

  class PixelArray
    extend Docs

    def self.docs_class
      "* DOCS: ~args.pixel_array(name)~\n" \
      "An image a game builds pixel by pixel: set ~width~, ~height~ and ~pixels~ (one 0xAABBGGRR number a\n" \
      "pixel, row by row from the top), and draw it as a sprite whose ~path~ is the name.\n" \
      "#+begin_src\n" \
      "  def tick args\n" \
      "    image = args.pixel_array(:noise)\n" \
      "    image.width = 32\n" \
      "    image.height = 32\n" \
      "    image.pixels = Array.new(32 * 32) { rand(2) == 0 ? 0xFF000000 : 0xFFFFFFFF }\n" \
      "    args.outputs.sprites << { x: 100, y: 100, w: 128, h: 128, path: \"noise\" }\n" \
      "  end\n" \
      "#+end_src\n"
    end
  end
end

ReferenceDocs.add(Vyr::Grid, "args.grid", [
  ["w", "The canvas's width in logical pixels (1280, or 720 in portrait).", "args.outputs.solids << { x: 0, y: 0, w: args.grid.w, h: 10 }"],
  ["h", "The canvas's height in logical pixels (720, or 1280 in portrait).", "middle_y = args.grid.h / 2"],
  ["w_half", "Half the width, as a Float.", "x = args.grid.w_half - 50"],
  ["h_half", "Half the height, as a Float.", "y = args.grid.h_half - 50"],
  ["orientation", "~:landscape~ or ~:portrait~, as the game's metadata sets it.", "portrait = args.grid.orientation == :portrait"],
  ["origin_bottom_left!", "Puts 0, 0 at the bottom-left corner with y up (the default); the edges and centre follow.",
   "args.grid.origin_bottom_left!"],
  ["origin_center!", "Puts 0, 0 at the middle of the canvas with y up: the edges become -640..640 and -360..360.",
   "args.grid.origin_center!\nargs.outputs.solids << { x: -5, y: -5, w: 10, h: 10 } # a dot in the middle"],
  ["name", "The origin in use: ~:bottom_left~ or ~:center~.", "centred = args.grid.name == :center"],
  ["origin_x", "Where the game's x of 0 falls, in pixels from the canvas's left.", "args.grid.origin_x # 0.0, or 640.0 after origin_center!"],
  ["origin_y", "Where the game's y of 0 falls, in pixels from the canvas's top.", "args.grid.origin_y # 720, or 360.0 after origin_center!"],
  ["left", "The x of the canvas's left edge (0.0, or -640.0 with the origin at the centre).", "args.outputs.labels << { x: args.grid.left + 10, y: 30, text: \"hp\" }"],
  ["right", "The x of the canvas's right edge.", "off_screen = enemy.x > args.grid.right"],
  ["top", "The y of the canvas's top edge.", "args.outputs.labels << { x: 10, y: args.grid.top - 10, text: \"score\" }"],
  ["bottom", "The y of the canvas's bottom edge.", "landed = player.y <= args.grid.bottom"],
  ["center_x", "The x of the canvas's centre.", "x = args.grid.center_x"],
  ["center_y", "The y of the canvas's centre.", "y = args.grid.center_y"],
  ["center", "The centre as a point (~x~, ~y~).", "args.grid.center.x"],
  ["rect", "The whole canvas as a rectangle (~x~, ~y~, ~w~, ~h~), for the geometry functions.",
   "visible = args.grid.rect.intersect_rect?(enemy)"],
  ["bottom_right", "The bottom-right corner as a point.", "corner = args.grid.bottom_right"],
  ["x", "0: the grid as a rectangle starts at the left.", "args.grid.x # => 0"],
  ["y", "0: the grid as a rectangle starts at the bottom.", "args.grid.y # => 0"],
  ["left_margin", "The room left of the canvas, in logical pixels: 0.0 (the window's bars are outside the canvas).", "args.grid.left_margin"],
  ["bottom_margin", "The room below the canvas: 0.0, as ~left_margin~.", "args.grid.bottom_margin"],
  ["transform_x", "The canvas pixel (from its left) of a game x, by the origin in use.", "screen_x = args.grid.transform_x(0) # 640.0 with origin_center!"],
  ["untransform_x", "The game x of a canvas pixel from the left: the inverse of ~transform_x~.", "x = args.grid.untransform_x(640)"],
  ["transform_y", "The canvas pixel (from its top) of a game y, by the origin in use.", "screen_y = args.grid.transform_y(0) # 720 with the origin at the bottom"],
  ["untransform_y", "The game y of a canvas pixel from the top: the inverse of ~transform_y~.", "y = args.grid.untransform_y(0) # 720"]
])

ReferenceDocs.add_key_names(
  Vyr::Grid, :docs_screen_sizes, "args.grid screen sizes",
  "Sizes the engine reports on the grid: all twelve are set before the first tick and again\n" \
  "whenever the window's size or the origin changes. Without ~hd~ in the game's metadata the\n" \
  "engine scales the canvas to the window itself and they stay the canvas's. With ~hd=true~\n" \
  "the ~native_~ ones follow the window: the pixels the engine draws at and the scale from the\n" \
  "canvas to them; with ~allscreen=true~ as well, the ~allscreen_~ ones take in the room beside\n" \
  "the canvas, in logical pixels, where the game may draw too. The numbers 1280 and 720 are the\n" \
  "landscape canvas's, in portrait as well.",
  [["native_width", "the width in pixels the engine draws at: the canvas's (1280, 720 in portrait); with ~hd~, the window's"],
   ["native_height", "the height in pixels it draws at: the canvas's (720, 1280 in portrait); with ~hd~, the window's"],
   ["native_scale", "pixels per logical pixel, a Float: 1.0; with ~hd~, the scale the canvas is drawn at"],
   ["native_scale_enum", "that scale as a percentage, an Integer: 100; with ~hd~, one of 100, 125, 150, 200, 250, 300 and 400 (a texture atlas picks its pictures by it)"],
   ["allscreen_left", "0; with ~allscreen~, -~allscreen_offset_x~, or -640 - ~allscreen_offset_x~ with the origin at the centre"],
   ["allscreen_right", "1280; with ~allscreen~, 1280 + ~allscreen_offset_x~"],
   ["allscreen_top", "720; with ~allscreen~, 720 + ~allscreen_offset_y~"],
   ["allscreen_bottom", "0; with ~allscreen~, -~allscreen_offset_y~, or -360 - ~allscreen_offset_y~ with the origin at the centre"],
   ["allscreen_width", "1280; with ~allscreen~, 1280 divided by ~native_scale~"],
   ["allscreen_height", "720; with ~allscreen~, 720 divided by ~native_scale~"],
   ["allscreen_offset_x", "0; with ~allscreen~, the room left of the canvas, in logical pixels"],
   ["allscreen_offset_y", "0; with ~allscreen~, the room below the canvas, in logical pixels"]],
  "args.grid.native_width # => 1280\nargs.grid.native_scale_enum # => 100\nargs.grid.allscreen_right # => 1280\n" \
  "args.grid.allscreen_offset_x # => 0\n" \
  "args.outputs.labels << { x: 10, y: 700, text: \"drawn at \#{args.grid.native_width}x\#{args.grid.native_height}\" }"
)

ReferenceDocs.add(Vyr::PixelArray, "args.pixel_array(name)", [
  ["width", "The image's width in pixels (0 at first); ~w~ is the same.", "args.pixel_array(:map).width = 64"],
  ["height", "The image's height in pixels (0 at first); ~h~ is the same.", "args.pixel_array(:map).height = 64"],
  ["w", "The same as ~width~.", "args.pixel_array(:map).w = 64"],
  ["h", "The same as ~height~.", "args.pixel_array(:map).h = 64"],
  ["pixels", "The pixels, one 0xAABBGGRR Integer each, row by row from the top-left; the image is drawn only when there are exactly ~width~ x ~height~ of them.",
   "image = args.pixel_array(:map)\nimage.pixels = Array.new(image.width * image.height, 0xFF0000FF) # all red"]
])
