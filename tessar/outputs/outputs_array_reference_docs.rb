# outputs_array_reference_docs.rb - the manual's reference for an output collection
# (args.outputs.sprites and its siblings), on Vyr::Outputs: a collection is an Array and would
# take Array's topics as its own; and for args.wizards.
module Vyr
  class Wizards
    extend Docs

    def self.docs_class
      "* DOCS: ~args.wizards~\n" \
      "The publishing wizards, run from the console to package a game.\n" \
      "#+begin_src\n" \
      "  $wizards.itch.start\n" \
      "#+end_src\n"
    end
  end
end

ReferenceDocs.add(Vyr::Outputs, "args.outputs.sprites", [
  ["add_dwim", "What ~<<~ does with its argument: marks each thing as the collection's kind and appends it (an Array of things one by one).",
   "args.outputs.sprites.add_dwim([hero, enemy])"],
  ["mark_and_id!", "Marks one thing as the collection's kind and indexes it by its ~id~, as ~<<~ does for each.", "args.outputs.sprites.mark_and_id!(hero)"],
  ["array_primitive?", "true when the Array given is one primitive written as an Array ([x, y, w, h, ...]) rather than a list of them.",
   "args.outputs.solids.array_primitive?([0, 0, 10, 10]) # true"],
  ["resolved?", "true when the thing says its kind itself (a Hash, an entity, an object with ~draw_override~, a marked Array).",
   "args.outputs.primitives.resolved?({ x: 0, y: 0, w: 1, h: 1 }) # true"],
  ["mark_method", "The marking method of the collection's kind (~:mark_as_sprite!~ for sprites).", "args.outputs.sprites.mark_method # :mark_as_sprite!"],
  ["reference_name", "The collection's name (~:sprites~).", "args.outputs.sprites.reference_name"],
  ["outputs_with_ids", "This tick's things by ~id~, shared by the collections of one output: what ~collection[:id]~ reads.",
   "args.outputs.sprites.outputs_with_ids[:hero]"]
])

ReferenceDocs.add(Vyr::Wizards, "args.wizards", [
  ["ios", "The iOS wizard: packages, signs and deploys the game for iOS devices.", "$vyr.args.wizards.ios.start env: :dev"],
  ["itch", "The store wizard: asks for the fields of =metadata/game_metadata.txt=, writes them and packages the game.", "$wizards.itch.start"]
])
