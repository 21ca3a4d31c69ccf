# kernel_docs.rb - Kernel's own documentation texts. Kernel.export_docs! (from Docs) writes
# every documented class's texts to docs/.
module KernelDocs
  def docs_method_sort_order
    [:docs_class, :docs_tick_count, :docs_global_tick_count]
  end

  def docs_class
    "* DOCS: ~Kernel~\n" \
    "Tessaroven's ~Kernel~ patches standard output: ~puts~ goes to the engine's log (and to\n" \
    "=logs/puts.txt= during development). It also counts ticks for the game and the application.\n"
  end

  def docs_tick_count
    "* DOCS: ~Kernel::tick_count~\n" \
    "Returns the current tick of the game. It is the tick ~args.state.tick_count~ reports, and it\n" \
    "is reset to 0 by ~$vyr.reset~.\n"
  end

  def docs_global_tick_count
    "* DOCS: ~Kernel::global_tick_count~\n" \
    "Returns the number of ticks since the start of the application. Unlike ~Kernel::tick_count~,\n" \
    "it is never reset.\n"
  end

  def docs_export_docs!
    "* DOCS: ~Kernel::export_docs!~\n" \
    "Exports all of Tessaroven's documentation to =docs/docs.txt= and =docs/docs.html=.\n"
  end
end

module Kernel
  extend Docs
  extend KernelDocs
end
