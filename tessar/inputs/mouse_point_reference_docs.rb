# mouse_point_reference_docs.rb - the manual's reference for a mouse click (args.inputs.mouse.click,
# .up, .previous_click): where and when it happened. The geometry functions (inside_rect? ...)
# are args.geometry's.
module Vyr
  class MousePoint
    extend Docs

    def self.docs_class
      "* DOCS: ~args.inputs.mouse.click~\n" \
      "The click of this tick (nil without one): a point with ~x~, ~y~ and the tick it happened, which\n" \
      "answers the geometry functions. ~mouse.up~ and ~mouse.previous_click~ are points of the same kind.\n" \
      "#+begin_src\n" \
      "  def tick args\n" \
      "    button = { x: 540, y: 300, w: 200, h: 60 }\n" \
      "    click = args.inputs.mouse.click\n" \
      "    args.state.started = true if click && click.inside_rect?(button)\n" \
      "  end\n" \
      "#+end_src\n"
    end
  end
end

ReferenceDocs.add(Vyr::MousePoint, "args.inputs.mouse.click", [
  ["x", "Where the click was across, in the game's coordinates.", "args.state.target_x = args.inputs.mouse.click.x"],
  ["y", "Where the click was up, in the game's coordinates.", "args.state.target_y = args.inputs.mouse.click.y"],
  ["point", "The click as { x:, y:, w: 0, h: 0 }.", "args.state.marks << args.inputs.mouse.click.point"],
  ["w", "0: a click is a point.", "args.inputs.mouse.click.w # => 0"],
  ["h", "0: a click is a point.", "args.inputs.mouse.click.h # => 0"],
  ["left", "The click's x.", "click.left"],
  ["right", "The click's x.", "click.right"],
  ["top", "The click's y.", "click.top"],
  ["bottom", "The click's y.", "click.bottom"],
  ["created_at", "The tick of the click.", "double = click.created_at - args.state.last_click_at < 15"],
  ["global_created_at", "The application tick of the click, which a reset does not restart.", "click.global_created_at"],
  ["created_at_elapsed", "The ticks since the click.", "args.inputs.mouse.previous_click.created_at_elapsed"],
  ["to_hash", "The click as { x:, y:, created_at:, global_created_at: }.", "args.state.last_click = args.inputs.mouse.click.to_hash"]
])
