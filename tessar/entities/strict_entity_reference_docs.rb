# strict_entity_reference_docs.rb - the manual's reference for a strict entity (made with
# args.state.new_entity_strict): its bookkeeping properties and helpers.
module Vyr
  class StrictEntity
    extend Docs

    def self.docs_class
      "* DOCS: ~args.state.new_entity_strict~\n" \
      "A strict entity has the properties the first entity of its name was made with, and no others:\n" \
      "reading or writing any other raises at once, naming the property, so a typo cannot hide.\n" \
      "#+begin_src\n" \
      "  def tick args\n" \
      "    args.state.stars ||= 100.map { args.state.new_entity_strict(:star, x: rand(1280), y: rand(720)) }\n" \
      "    args.state.stars.each { |s| s.x = (s.x + 1) % 1280 }\n" \
      "    args.outputs.solids << args.state.stars.map { |s| { x: s.x, y: s.y, w: 2, h: 2 } }\n" \
      "  end\n" \
      "#+end_src\n"
    end
  end
end

ReferenceDocs.add(Vyr::StrictEntity, "strict_entity", [
  ["[]", "The property of that name, as ~entity.name~ would; an unknown name raises.", "star[:x]"],
  ["[]=", "Sets the property of that name; an unknown name raises.", "star[:x] = 10"],
  ["set!", "Sets the property of that name and answers the value.", "star.set!(:x, 10)"],
  ["as_hash", "The entity itself: it answers [] and []= as a Hash does.", "star.as_hash[:x]"],
  ["to_hash", "A new Hash of every property, the bookkeeping ones too.", "puts star.to_hash"],
  ["attributes", "Not a property an entity may take: ~attributes=~ raises, saying so; ~to_hash~ lists the properties.", "props = star.to_hash"],
  ["clear!", "Sets every property, the bookkeeping ones too, to nil.", "star.clear!"],
  ["entity_id", "The entity's number, unique among the entities made since the game started.", "star.entity_id"],
  ["entity_name", "The name it was made with (~:star~).", "star.entity_name # :star"],
  ["entity_type", "The name it was made with, as ~entity_name~.", "star.entity_type # :star"],
  ["entity_strict", "true: the entity is strict.", "star.entity_strict # true"],
  ["created_at", "The tick it was made.", "star.created_at"],
  ["created_at_elapsed", "The ticks since it was made.", "twinkle = star.created_at_elapsed % 30 < 15"],
  ["global_created_at_elapsed", "The application ticks since it was made, which a reset does not restart.", "star.global_created_at_elapsed"],
  ["global_created_at", "The application tick it was made, which a reset does not restart.", "star.global_created_at"],
  ["entity_keys_by_ref", "Which properties share one object (by name), noted for a saved state.", "star.entity_keys_by_ref"],
  ["update_entity_keys_by_ref", "Notes which properties hold one and the same object, for a saved state; saving does this itself.", "star.update_entity_keys_by_ref"],
  ["load_entity_data!", "Fills the entity from a saved Hash, adding the properties it names.", "star.load_entity_data!({ x: 5, y: 6 })"],
  ["parse_serialization_data", "A saved value made live again: Hashes become entities.", "star.parse_serialization_data({ x: 1 })"]
])
