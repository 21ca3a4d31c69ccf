# tick_shorthands_reference_docs.rb - the manual's reference for TICK and the terse methods it
# gives a very short game.
module Vyr
  module TickShorthands
    extend Docs

    def self.docs_class
      "* DOCS: ~TICK~ (very short games)\n" \
      "~TICK { |args| ... }~ in =app/main.rb= is the game's tick, drawn on a 160x90 canvas (the ~:scene~\n" \
      "render target) scaled up to fill the screen, with a 32-colour palette (~pal~) and the terse\n" \
      "methods below, called without a receiver.\n" \
      "#+begin_src\n" \
      "  TICK do |args|\n" \
      "    bg! 0\n" \
      "    sld! 80 + 40 * sin(tc), 45, 4, 4, pal[8]\n" \
      "  end\n" \
      "#+end_src\n"
    end
  end
end

ReferenceDocs.add(Vyr::TickShorthands, "TICK", [
  ["tc", "The game's tick (~args.state.tick_count~).", "sld! tc % 160, 45"],
  ["pal", "The palette: 32 colours as [r, g, b] Arrays.", "sld! 10, 10, pal[8] # yellow"],
  ["create_tweetcart_palette", "A fresh copy of the 32-colour palette (what ~pal~ starts as).", "colours = create_tweetcart_palette"],
  ["bg!", "Sets the screen's background colour; a missing green takes red, a missing blue takes green, all missing is white.",
   "bg! 0 # black"],
  ["no_clear!", "Keeps what the canvas (or the render target named) drew last frame: trails.", "no_clear!"],
  ["no_clr!", "The same as ~no_clear!~.", "no_clr!"],
  ["slds", "The canvas's sprites collection, to append to directly.", "slds << { x: 0, y: 0, w: 160, h: 1, path: :pixel }"],
  ["sld!", "Draws a rectangle on the canvas: x, y (one pixel); x, y, colour; x, y, w, h; x, y, w, h, colour; or x, y, w, h, r, g, b, a. A colour is an [r, g, b(, a)] Array.",
   "sld! 10, 10, 20, 5, pal[3]"],
  ["slds!", "~sld!~ for one set of numbers, or for each Array of them given.", "slds! [0, 0], [1, 1], [2, 2]"],
  ["sin", "The sine of an angle in degrees.", "y = 45 + 20 * sin(tc)"],
  ["cos", "The cosine of an angle in degrees.", "x = 80 + 20 * cos(tc)"],
  ["sin_d", "The same as ~sin~.", "y = sin_d(90) # 1.0"],
  ["cos_d", "The same as ~cos~.", "x = cos_d(0) # 1.0"],
  ["sin_r", "The sine of an angle in radians.", "y = sin_r(tc / 10.0)"],
  ["cos_r", "The cosine of an angle in radians.", "x = cos_r(tc / 10.0)"],
  ["scene!", "Sizes the canvas (1280x720 unless given) and scales its sprite by the largest whole factor that fits the screen (or the scale given), centred; answers that sprite.",
   "scene! 320, 180 # a 320x180 canvas, 4 times larger on screen"]
])
