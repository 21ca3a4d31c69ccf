# args_reference_docs.rb - the manual's reference for args and args.outputs: a topic per
# method, with the labels' sizes and alignments and the background colour written out.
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
      "255). It goes back to light grey (230, 230, 230) at every tick, so set it every tick; a render\n" \
      "target's starts transparent.\n" \
      "#+begin_src\n" \
      "  def tick args\n" \
      "    args.outputs.background_color = [0, 0, 40]\n" \
      "  end\n" \
      "#+end_src\n"
    end
  end
end

ReferenceDocs.add(Vyr::Args, "args", [
  ["state", "What the game keeps from tick to tick: set properties freely, they stay until a reset.",
   "args.state.score ||= 0\nargs.state.score += 1 if hit"],
  ["temp_state", "Like ~state~, but emptied after every tick: for values one tick computes and uses.",
   "args.temp_state.hovered = args.inputs.mouse.point.inside_rect?(button)"],
  ["inputs", "The keyboard, mouse, touch and controllers of this tick (see ~args.inputs~).",
   "args.state.x += args.inputs.left_right * 4"],
  ["outputs", "What this tick draws and plays (see ~args.outputs~).",
   "args.outputs.solids << { x: 0, y: 0, w: 100, h: 100, r: 255 }"],
  ["audio", "Sounds that play until they end or are removed, by name; change an entry while it plays.",
   "args.audio[:music] ||= { input: \"sounds/theme.ogg\", looping: true }"],
  ["grid", "The logical screen: its size, edges and centre (1280 x 720, or 720 x 1280 in portrait).",
   "args.outputs.labels << { x: args.grid.w / 2, y: args.grid.h / 2, text: \"middle\", alignment_enum: 1 }"],
  ["layout", "The layout grid of 24 x 12 cells (see ~args.layout~).",
   "args.outputs.solids << args.layout.rect(row: 0, col: 0, w: 4, h: 1)"],
  ["geometry", "Geometry functions: intersections, collisions, distances, angles (see ~args.geometry~).",
   "hit = args.geometry.find_intersect_rect(args.state.player, args.state.walls)"],
  ["easing", "Easing functions (see ~args.easing~).", "x = 100 + 500 * args.easing.ease(start, Kernel.tick_count, 60, :quad)"],
  ["fn", "Helper functions for arrays and numbers (see ~args.fn~).", "total = args.fn.add(1, 2, 3)"],
  ["vyr", "The runtime object, the same as ~$vyr~: files, logging, the window and more.",
   "args.vyr.write_file(\"scores.txt\", args.state.score.to_s)"],
  ["runtime", "The same as ~vyr~.", "args.runtime.platform?(:desktop)"],
  ["tick_count", "The game's tick count: 0 on the first tick, back to 0 after a reset.",
   "args.state.spawned_at = args.tick_count"],
  ["events", "What happened around this tick; ~events[:resize_occurred]~ is true after the window changed size.",
   "relayout! if args.events[:resize_occurred]"],
  ["cvars", "The configuration variables, by name (see ~$vyr.register_cvar~).",
   "puts args.cvars[\"game_metadata.version\"]"],
  ["passes", "The render targets to draw this tick, in the order they were asked for.",
   "args.outputs.labels << { x: 10, y: 30, text: \"\#{args.passes.length} targets\" }"],
  ["render_target", "A render target by name (made on first use each tick): draw into it, then draw it as a sprite.",
   "args.render_target(:minimap).solids << { x: 0, y: 0, w: 100, h: 100, r: 200 }\n" \
   "args.outputs.sprites << { x: 1100, y: 540, w: 160, h: 160, path: :minimap }"],
  ["render_targets", "The render targets asked for this tick, by name.", "args.render_targets.keys"],
  ["clear_render_targets", "Forgets this tick's render targets.", "args.clear_render_targets"],
  ["render_targets_clear", "The same as ~clear_render_targets~.", "args.render_targets_clear"],
  ["pixel_array", "A pixel array by name: set its ~width~, ~height~ and ~pixels~ (0xAABBGGRR), draw it by name.",
   "pa = args.pixel_array(:noise)\npa.width = 4\npa.height = 4\npa.pixels = Array.new(16) { rand(0xFFFFFFFF) }\n" \
   "args.outputs.sprites << { x: 0, y: 0, w: 64, h: 64, path: :noise }"],
  ["pixel_arrays", "The pixel arrays, by name.", "args.pixel_arrays.keys"],
  ["clear_pixel_arrays", "Forgets every pixel array.", "args.clear_pixel_arrays"],
  ["pixel_arrays_clear", "The same as ~clear_pixel_arrays~.", "args.pixel_arrays_clear"],
  ["keyboard", "The same as ~args.inputs.keyboard~.", "jump! if args.keyboard.key_down.space"],
  ["mouse", "The same as ~args.inputs.mouse~.", "args.state.x = args.mouse.x"],
  ["controller_one", "The same as ~args.inputs.controller_one~.", "jump! if args.controller_one.key_down.a"],
  ["controller_two", "The same as ~args.inputs.controller_two~.", "jump! if args.controller_two.key_down.a"],
  ["controller_three", "The same as ~args.inputs.controller_three~.", "jump! if args.controller_three.key_down.a"],
  ["controller_four", "The same as ~args.inputs.controller_four~.", "jump! if args.controller_four.key_down.a"],
  ["click", "Where the mouse was clicked this tick, as a point, or nil.", "args.state.target = args.click if args.click"],
  ["click_at", "The tick count of this tick's click, or nil.", "args.state.clicked_at = args.click_at if args.click"],
  ["solids", "The same as ~args.outputs.solids~.", "args.solids << { x: 10, y: 10, w: 50, h: 50 }"],
  ["sprites", "The same as ~args.outputs.sprites~.", "args.sprites << { x: 10, y: 10, w: 32, h: 32, path: \"sprites/coin.png\" }"],
  ["labels", "The same as ~args.outputs.labels~.", "args.labels << { x: 10, y: 710, text: \"hello\" }"],
  ["lines", "The same as ~args.outputs.lines~.", "args.lines << { x: 0, y: 0, x2: 1280, y2: 720 }"],
  ["borders", "The same as ~args.outputs.borders~.", "args.borders << { x: 10, y: 10, w: 50, h: 50 }"],
  ["primitives", "The same as ~args.outputs.primitives~.", "args.primitives << { x: 10, y: 10, w: 50, h: 50, primitive_marker: :solid }"],
  ["static_solids", "The same as ~args.outputs.static_solids~.", "args.static_solids << { x: 0, y: 0, w: 1280, h: 40 } if args.tick_count == 0"],
  ["static_sprites", "The same as ~args.outputs.static_sprites~.", "args.static_sprites << tree if args.tick_count == 0"],
  ["static_labels", "The same as ~args.outputs.static_labels~.", "args.static_labels << { x: 10, y: 710, text: \"v1\" } if args.tick_count == 0"],
  ["static_lines", "The same as ~args.outputs.static_lines~.", "args.static_lines << { x: 0, y: 360, x2: 1280, y2: 360 } if args.tick_count == 0"],
  ["static_borders", "The same as ~args.outputs.static_borders~.", "args.static_borders << frame if args.tick_count == 0"],
  ["static_primitives", "The same as ~args.outputs.static_primitives~.", "args.static_primitives << backdrop if args.tick_count == 0"],
  ["destructure", "[grid, inputs, state, outputs, runtime, passes], to take apart in one line.",
   "grid, inputs, state, outputs = args.destructure"],
  ["recording", "The input recorder (see ~$vyr.start_recording~).", "args.recording"],
  ["wizards", "The publishing wizards, used from the console.", "args.wizards"],
  ["string", "The String class, for its helpers.", "args.string.wrapped_lines(\"a long text\", 20)"]
])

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
