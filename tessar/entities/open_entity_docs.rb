# open_entity_docs.rb - the documentation of Vyr::OpenEntity, the object behind args.state.
module OpenEntityDocs
  def docs_method_sort_order
    [:docs_class]
  end

  def docs_class
    <<-S
* DOCS: ~Vyr::OpenEntity~
~args.state~ is an open entity: any name can be read or written. An unset name reads as nil,
and a chain of unset names makes the entities on the way. A name that is already a method
(~log~, ~id~, ~help~, a method of your own game's) answers that method until the game stores
something under it, and from then on what was stored, so ~args.state.log ||= []~ keeps a
list. The names the engine itself asks every entity for (~class~, ~inspect~, ~to_s~, ~dup~,
~clone~, ~freeze~, ~methods~, ~object_id~, ~serialize~, ~as_hash~, ~attributes~,
~entity_id~ ...) stay methods: a property under one of them is kept and saved, but read it
with ~as_hash[:name]~.
#+begin_src
  def tick args
    args.state.player.x ||= 100
    args.state.player.x += 1
  end
#+end_src
S
  end
end

module Vyr
  class OpenEntity
    extend ::Docs
    extend OpenEntityDocs
  end
end
