# hash_reference_docs.rb - the manual's reference for what the runtime adds to Hash: the
# attributes a primitive Hash answers (one topic, a line an attribute) and one entry per helper.
module HashDocs
  def docs_method_sort_order
    [:docs_class, :docs_attributes]
  end

  def docs_class
    "* DOCS: ~Hash~\n" \
    "A Hash is how a game usually describes what to draw: ~{ x: 10, y: 20, w: 32, h: 32, path: \"sprites/hero.png\" }~.\n" \
    "The runtime lets a script read and write such a Hash's keys as methods (~sprite.x += 1~), tells\n" \
    "its kind from its keys, and adds the rect, merge and copy helpers below. Any other name reads\n" \
    "the key of that name, and ~name=~ writes it: ~enemy.hp -= 1~ works on ~{ hp: 3 }~.\n" \
    "#+begin_src\n" \
    "  def tick args\n" \
    "    args.state.hero ||= { x: 100, y: 100, w: 32, h: 32, path: \"sprites/hero.png\" }\n" \
    "    args.state.hero.x += 1\n" \
    "    args.outputs.sprites << args.state.hero\n" \
    "  end\n" \
    "#+end_src\n"
  end
end

class Hash
  extend Docs
  extend HashDocs
end

ReferenceDocs.add_key_names(
  Hash, :docs_attributes, "Hash attributes",
  "A Hash answers these names as methods: ~name~ reads the key, ~name=~ writes it. The engine draws\n" \
  "a sprite, label, solid, border or line Hash by these keys; the ones it does not draw are keys\n" \
  "games often keep on their objects.",
  [["x", "left edge (a sprite, solid, border or label's anchor; a line's start); falls back to ~:x1~, then ~:rect~'s or ~:point~'s x"],
   ["y", "bottom edge (0 is the bottom of the screen); falls back to ~:y1~, then ~:rect~'s or ~:point~'s y"],
   ["x1", "a line's start x: ~:x1~, or ~:x~ when there is none; ~x1=~ writes ~:x~"],
   ["y1", "a line's start y: ~:y1~, or ~:y~ when there is none; ~y1=~ writes ~:y~"],
   ["w", "width in pixels; falls back to ~:rect~'s width"],
   ["h", "height in pixels; falls back to ~:rect~'s height"],
   ["x2", "a line's end x (a triangle's second corner)"],
   ["y2", "a line's end y (a triangle's second corner)"],
   ["x3", "a triangle's third corner x (write only as a method: ~x3=~)"],
   ["y3", "a triangle's third corner y (write only as a method: ~y3=~)"],
   ["r", "red, 0 to 255; read from ~:rgb~ or ~:rgba~ when the Hash has no ~:r~"],
   ["g", "green, 0 to 255; read from ~:rgb~ or ~:rgba~ when the Hash has no ~:g~"],
   ["b", "blue, 0 to 255; read from ~:rgb~ or ~:rgba~ when the Hash has no ~:b~"],
   ["a", "alpha, 0 (transparent) to 255 (opaque); read from ~:rgba~ when the Hash has no ~:a~"],
   ["path", "a sprite's image file, below the game (~\"sprites/hero.png\"~), or a render target's name"],
   ["angle", "a sprite's or label's rotation in degrees, counter-clockwise"],
   ["angle_anchor_x", "the point a sprite turns about, across its width: 0 left, 0.5 middle, 1 right"],
   ["angle_anchor_y", "the point a sprite turns about, up its height: 0 bottom, 0.5 middle, 1 top"],
   ["flip_horizontally", "true draws a sprite mirrored left to right"],
   ["flip_vertically", "true draws a sprite upside down"],
   ["blendmode_enum", "how a sprite mixes with what is below: 0 none, 1 alpha (the default), 2 add, 3 modulate, 4 multiply"],
   ["tile_x", "the left of the part of the image to draw, in image pixels from the image's left"],
   ["tile_y", "the top of the part of the image to draw, in image pixels from the image's top"],
   ["tile_w", "the width of the part of the image to draw (with ~tile_x~, ~tile_y~, ~tile_h~: one tile of a sheet)"],
   ["tile_h", "the height of the part of the image to draw"],
   ["source_x", "the left of the part of the image to draw, in image pixels; like ~tile_x~ but measured from the bottom-left"],
   ["source_y", "the bottom of the part of the image to draw, in image pixels from the image's bottom"],
   ["source_w", "the width of the part of the image to draw"],
   ["source_h", "the height of the part of the image to draw"],
   ["text", "a label's text"],
   ["size_enum", "a label's size: 0 is the default, each step 2 pixels larger or smaller"],
   ["alignment_enum", "a label's horizontal anchor at x: 0 left, 1 centre, 2 right"],
   ["vertical_alignment_enum", "a label's vertical anchor at y: 0 bottom, 1 centre, 2 top (the default)"],
   ["font", "a label's TrueType font file, below the game (~\"fonts/title.ttf\"~)"],
   ["left", "the left edge: ~:left~, or ~x~"],
   ["right", "the right edge: ~:right~, or ~x + w~"],
   ["bottom", "the bottom edge: ~:bottom~, or ~y~"],
   ["top", "the top edge: ~:top~, or ~y + h~"],
   ["z", "a depth a game keeps to sort its own things by; the engine draws in list order"],
   ["dx", "a horizontal step or speed a game keeps on a moving thing"],
   ["dy", "a vertical step or speed a game keeps on a moving thing"],
   ["pos", "a position a game keeps (often ~{ x:, y: }~)"],
   ["angle_x", "the x part of a direction a game keeps"],
   ["angle_y", "the y part of a direction a game keeps"],
   ["at", "the tick something happened, a game's timestamp (~created_at~ style, for ~elapsed_time~)"],
   ["s", "the value under ~:s~ (a short key games use for speed or scale)"],
   ["id", "the value under ~:id~, a game's name for the thing"],
   ["area", "the value under ~:area~, which a game computes and keeps"],
   ["hypotenuse", "the value under ~:hypotenuse~, which a game computes and keeps"]],
  "def tick args\n  ship = { x: 600, y: 300, w: 64, h: 64, path: \"sprites/ship.png\", angle: 0 }\n" \
  "  ship.angle = (ship.angle + 90) % 360\n  ship.a = 128 # half transparent\n" \
  "  args.outputs.sprites << ship\n  args.outputs.labels << { x: 640, y: 700, text: \"Ship\", alignment_enum: 1 }\nend"
)

ReferenceDocs.add(Hash, "Hash#", [
  ["rect", "The value under ~:rect~ when there is one, else the Hash itself: the rectangle to test against.",
   "{ x: 1, y: 2, w: 3, h: 4 }.rect # => { x: 1, y: 2, w: 3, h: 4 }"],
  ["to_sprite", "A copy marked as a sprite (~primitive_marker: :sprite~), merged with the options given.",
   "{ x: 0, y: 0, w: 8, h: 8 }.to_sprite(path: \"a.png\") # => { x: 0, y: 0, w: 8, h: 8, primitive_marker: :sprite, path: \"a.png\" }"],
  ["to_solid", "A copy marked as a solid, merged with the options given.",
   "{ x: 0, y: 0, w: 8, h: 8 }.to_solid.primitive_marker # => :solid"],
  ["to_label", "A copy marked as a label, merged with the options given.",
   "{ x: 10, y: 700 }.to_label(text: \"hi\").text # => \"hi\""],
  ["to_border", "A copy marked as a border (an outlined rectangle), merged with the options given.",
   "{ x: 0, y: 0, w: 8, h: 8 }.to_border.primitive_marker # => :border"],
  ["to_line", "A copy marked as a line, merged with the options given.",
   "{ x: 0, y: 0 }.to_line(x2: 10, y2: 10).x2 # => 10"],
  ["sprite!", "Marks the Hash itself as a sprite, merges the options given and answers it.",
   "{ x: 0, y: 0, w: 8, h: 8 }.sprite!(path: \"a.png\")[:primitive_marker] # => :sprite"],
  ["solid!", "Marks the Hash itself as a solid, merges the options given and answers it.",
   "{ x: 0, y: 0, w: 8, h: 8 }.solid!(r: 255)[:r] # => 255"],
  ["label!", "Marks the Hash itself as a label, merges the options given and answers it.",
   "{ x: 10, y: 700, text: \"hi\" }.label![:primitive_marker] # => :label"],
  ["border!", "Marks the Hash itself as a border, merges the options given and answers it.",
   "{ x: 0, y: 0, w: 8, h: 8 }.border![:primitive_marker] # => :border"],
  ["line!", "Marks the Hash itself as a line, merges the options given and answers it.",
   "{ x: 0, y: 0, x2: 9, y2: 9 }.line![:primitive_marker] # => :line"],
  ["shift_rect", "A copy moved by dx and dy (a missing x or y counts as 0).",
   "{ x: 10, y: 10, w: 5, h: 5 }.shift_rect(5, -5) # => { x: 15, y: 5, w: 5, h: 5 }"],
  ["rect_shift_right", "A copy moved right by dx.", "{ x: 10, y: 10 }.rect_shift_right(5) # => { x: 15, y: 10 }"],
  ["rect_shift_up", "A copy moved up by dy.", "{ x: 10, y: 10 }.rect_shift_up(5) # => { x: 10, y: 15 }"],
  ["anchor_rect", "A copy moved left by the given share of its width and down by the given share of its height: 0.5, 0.5 centres it on its x, y.",
   "{ x: 100, y: 100, w: 20, h: 10 }.anchor_rect(0.5, 0.5) # => { x: 90.0, y: 95.0, w: 20, h: 10 }"],
  ["associate", "A new Hash of this one merged with the one given; a block gets the result and answers the final one.",
   "{ x: 1 }.associate(y: 2) # => { x: 1, y: 2 }"],
  ["copy", "A deep copy: Hash and Array values are copied too, other values shared.",
   "a = { pos: { x: 1 } }\nb = a.copy\nb[:pos][:x] = 2\na[:pos][:x] # => 1"],
  ["into", "This Hash merged into the Hash given (the given one's keys give way): a new Hash.",
   "{ x: 5 }.into({ x: 1, y: 1 }) # => { x: 5, y: 1 }"],
  ["<<", "Merges the other Hash (or an entity) into this one and answers this one.",
   "h = { x: 1 }\nh << { y: 2 }\nh # => { x: 1, y: 2 }"],
  [">>", "Merges this Hash into the other and answers the other.",
   "h = { x: 1 }\n({ y: 2 } >> h) # => { x: 1, y: 2 }"],
  ["pretty_format", "The Hash as indented text, a key a line, nested Hashes indented under their key.",
   "puts args.state.player.as_hash.pretty_format"],
  ["serialize", "The Hash itself: what a saved game writes for it.", "{ x: 1 }.serialize # => { x: 1 }"],
  ["as_hash", "The Hash itself, as an entity's ~as_hash~ answers its attributes, so either can be passed.",
   "{ x: 1 }.as_hash # => { x: 1 }"],
  ["new_entity", "A new open entity of the kind named, holding this Hash's keys as attributes; a block gets it to set it up.",
   "enemy = { x: 10, y: 20 }.new_entity(:enemy)\nenemy.x # => 10"],
  ["new_entity_strict", "A new strict entity (only these attributes, no others) of the kind named, from this Hash's keys.",
   "point = { x: 1, y: 2 }.new_entity_strict(:point)\npoint.y # => 2"]
])
