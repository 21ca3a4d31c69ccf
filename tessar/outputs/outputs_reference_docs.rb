# outputs_reference_docs.rb - the manual's reference for args.outputs: a topic per method, with
# the labels' sizes and alignments and the background colour written out.
module Vyr
  class Outputs
    def self.docs_labels
      "* DOCS: ~args.outputs.labels~\n" \
      "Text. A label is a Hash with ~x~, ~y~ and ~text~, and optionally ~size_enum~, ~alignment_enum~,\n" \
      "~vertical_alignment_enum~, ~r~, ~g~, ~b~, ~a~ and ~font~ (a TrueType file below the game).\n" \
      "#+begin_src\n" \
      "  args.outputs.labels << { x: 640, y: 360, text: \"Score: \#{args.state.score}\", size_enum: 4,\n" \
      "                           alignment_enum: 1, vertical_alignment_enum: 1, r: 30, g: 30, b: 30 }\n" \
      "#+end_src\n" \
      "~size_enum~: the text is 22 + 2 x size_enum pixels high: 0 (the default) is 22, 2 is 26, -2 is 18.\n" \
      "~alignment_enum~: 0 (the default) starts the text at x, 1 centres it on x, 2 ends it at x.\n" \
      "~vertical_alignment_enum~: 2 (the default) puts the top of the text at y, 1 centres it on y, 0\n" \
      "puts its bottom at y. ~$vyr.calcstringbox(text, size_enum)~ answers the width and height.\n"
    end

    def self.docs_background_color
      "* DOCS: ~args.outputs.background_color~\n" \
      "The colour the screen is cleared to before a tick's drawing, as [r, g, b] or [r, g, b, a] (0 to\n" \
      "255), and of the bars beside the canvas when the window's shape is not the canvas's. It goes\n" \
      "back to light grey (230, 230, 230) at every tick, so set it every tick; a render target's\n" \
      "starts transparent.\n" \
      "#+begin_src\n" \
      "  def tick args\n" \
      "    args.outputs.background_color = [0, 0, 40]\n" \
      "  end\n" \
      "#+end_src\n"
    end
  end
end

ReferenceDocs.add(Vyr::Outputs, "args.outputs", [
  ["lines", "Lines from (x, y) to (x2, y2), in a colour.", "args.outputs.lines << { x: 0, y: 0, x2: 1280, y2: 720, r: 255 }"],
  ["primitives", "Any kind of primitive, drawn in the order added; a Hash says its kind with ~primitive_marker~.",
   "args.outputs.primitives << { x: 10, y: 10, w: 50, h: 50, primitive_marker: :solid }\n" \
   "args.outputs.primitives << { x: 10, y: 80, text: \"on top\", primitive_marker: :label }"],
  ["debug", "Primitives drawn on top of everything, but not in a production build.",
   "args.outputs.debug << { x: 10, y: 700, text: \"fps \#{args.vyr.current_framerate.round}\" }"],
  ["reserved", "Primitives drawn last, above the debug ones: the console uses them.",
   "args.outputs.reserved << { x: 0, y: 0, w: 1280, h: 20, r: 0, g: 0, b: 0, primitive_marker: :solid }"],
  ["static_solids", "Solids kept from tick to tick until removed: add them once.",
   "args.outputs.static_solids << { x: 0, y: 0, w: 1280, h: 40 } if args.tick_count == 0"],
  ["static_sprites", "Sprites kept from tick to tick; change one by keeping a reference to it.",
   "args.state.tree ||= { x: 100, y: 40, w: 64, h: 128, path: \"sprites/tree.png\" }\n" \
   "args.outputs.static_sprites << args.state.tree if args.tick_count == 0"],
  ["static_labels", "Labels kept from tick to tick.", "args.outputs.static_labels << { x: 10, y: 710, text: \"v1\" } if args.tick_count == 0"],
  ["static_lines", "Lines kept from tick to tick.", "args.outputs.static_lines << { x: 0, y: 360, x2: 1280, y2: 360 } if args.tick_count == 0"],
  ["static_borders", "Borders kept from tick to tick.", "args.outputs.static_borders << { x: 0, y: 0, w: 1280, h: 720 } if args.tick_count == 0"],
  ["static_primitives", "Primitives of any kind kept from tick to tick.",
   "args.outputs.static_primitives << backdrop if args.tick_count == 0"],
  ["static_debug", "Debug primitives kept from tick to tick.", "args.outputs.static_debug << grid_lines if args.tick_count == 0"],
  ["static_reserved", "Reserved primitives kept from tick to tick.", "args.outputs.static_reserved.clear"],
  ["sounds", "Sound files to play once from the start, added each time they should play.",
   "args.outputs.sounds << \"sounds/jump.wav\" if args.inputs.keyboard.key_down.space"],
  ["[]", "The render target of that name: fill it like outputs, then draw it with ~path: name~.",
   "args.outputs[:map].w = 640\nargs.outputs[:map].sprites << tiles\nargs.outputs.sprites << { x: 0, y: 0, w: 640, h: 720, path: :map }"],
  ["w", "The width of this output: the screen's, or a render target's (set it before drawing).",
   "args.outputs[:badge].w = 64"],
  ["h", "The height of this output.", "args.outputs[:badge].h = 64"],
  ["width", "The same as ~w~.", "args.outputs[:badge].width = 64"],
  ["height", "The same as ~h~.", "args.outputs[:badge].height = 64"],
  ["target", "The render target's name, or nil for the screen.", "puts args.outputs[:map].target"],
  ["transient", "True makes a render target's texture live for one tick only instead of being kept.",
   "args.outputs[:flash].transient = true"],
  ["clear_before_render", "False keeps a render target's last picture and draws over it.",
   "args.outputs[:trail].clear_before_render = false"],
  ["default_background_color", "The colour the screen is cleared to when the game sets none: [230, 230, 230, 255].",
   "args.outputs.background_color = args.outputs.default_background_color"],
  ["clear", "Empties every collection, the static ones too.", "args.outputs.clear if args.state.scene_changed"],
  ["clear_non_static", "Empties every collection but the static ones (the engine does it before each tick).",
   "args.outputs.clear_non_static"],
  ["clear_non_static_reserved", "Empties the reserved primitives (the engine does it before each tick).",
   "args.outputs.clear_non_static_reserved"],
  ["can_screenshot?", "Whether a screenshot asked for now can be taken (from the game's first tick on).",
   "args.outputs.screenshots << shot if args.outputs.can_screenshot?"],
  ["outputs_with_ids", "The entries added this tick that carry an ~id~, by id.",
   "args.outputs.sprites << { id: :hero, x: 0, y: 0, w: 32, h: 32, path: \"sprites/hero.png\" }\n" \
   "args.outputs.outputs_with_ids[:hero]"]
])
