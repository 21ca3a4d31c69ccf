# outputs_docs.rb - the documentation of args.outputs (Vyr::Outputs): the collections and
# what each draws, read through Vyr::Outputs.docs_class and its siblings.
module Vyr
  module OutputsDocs
    def docs_method_sort_order
      [:docs_class, :docs_solids, :docs_borders, :docs_sprites]
    end

    def docs_class
      "* DOCS: ~Vyr::Outputs~\n" \
      "~args.outputs~ holds what a tick draws. Push primitives into its collections with ~<<~;\n" \
      "they are emptied before every tick, except the ~static_~ ones, which keep their entries.\n" \
      "\n" \
      "Collections are drawn in this order, each a layer over the ones before, whatever order a\n" \
      "tick pushes in: ~solids~, ~sprites~, ~primitives~, ~labels~, ~lines~, ~borders~, ~debug~\n" \
      "(~debug~ is not drawn in a production build), each ~static_~ one right after its twin.\n" \
      "~args.outputs[:name]~ is the render target of that name; draw it as a sprite with ~path: :name~.\n"
    end

    def docs_solids
      "* DOCS: ~Vyr::Outputs#solids~\n" \
      "Filled rectangles. A solid is a Hash, an Array or an object of a class with ~primitive_marker~\n" \
      "answering ~:solid~.\n" \
      "#+begin_src\n" \
      "  args.outputs.solids << { x: 100, y: 100, w: 160, h: 90, r: 255, g: 0, b: 0 }\n" \
      "  args.outputs.solids << [100, 300, 160, 90, 0, 0, 255]\n" \
      "#+end_src\n" \
      "Without a colour a solid is black; ~a~ is the alpha (255 opaque, 0 draws nothing).\n"
    end

    def docs_borders
      "* DOCS: ~Vyr::Outputs#borders~\n" \
      "Borders are unfilled solids: the same attributes draw only the rectangle's outline.\n" \
      "#+begin_src\n" \
      "  args.outputs.borders << { x: 100, y: 100, w: 160, h: 90, r: 0, g: 0, b: 0 }\n" \
      "#+end_src\n"
    end

    def docs_sprites
      "* DOCS: ~Vyr::Outputs#sprites~\n" \
      "Images from files (or render targets) drawn into a rectangle, optionally turned, tinted,\n" \
      "cut from a part of the image with ~source_x~, ~source_y~, ~source_w~, ~source_h~ and flipped.\n" \
      "#+begin_src\n" \
      "  args.outputs.sprites << { x: 100, y: 100, w: 64, h: 64, path: \"sprites/hero.png\", angle: 45 }\n" \
      "#+end_src\n" \
      "Without a path a sprite draws a white rectangle, tinted by ~r~, ~g~ and ~b~.\n"
    end

    def docs_screenshots
      "* DOCS: ~Vyr::Outputs#screenshots~\n" \
      "A screenshot is a Hash with ~x~, ~y~, ~w~, ~h~ and ~path~ (a PNG file below the game's directory).\n" \
      "An optional chroma key ~r~, ~g~, ~b~ gives every pixel of that colour the alpha ~a~. Without\n" \
      "them the key is black and the alpha 0, so black pixels turn transparent: ~a: 255~ keeps the\n" \
      "picture opaque. The picture is the frame of the tick that asks, and the rectangle is in\n" \
      "that tick's coordinates: with ~args.grid.origin_center!~ the whole screen starts at\n" \
      "~args.grid.left~, ~args.grid.bottom~.\n" \
      "#+begin_src\n" \
      "  args.outputs.screenshots << { x: 0, y: 0, w: 1280, h: 720, path: \"shot.png\", a: 255 }\n" \
      "#+end_src\n"
    end
  end

  class Outputs
    extend Docs if const_defined?(:Docs)
    extend OutputsDocs
  end
end
