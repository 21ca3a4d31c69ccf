# open_entity_docs.rb - the documentation of Vyr::OpenEntity, the object behind args.state.
module OpenEntityDocs
  def docs_method_sort_order
    [:docs_class]
  end

  def docs_class
    <<-S
* DOCS: ~Vyr::OpenEntity~
~args.state~ is an open entity: any name can be read or written. An unset name reads as nil,
and a chain of unset names makes the entities on the way.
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
