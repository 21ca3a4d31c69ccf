# kernel_docs.rb - Kernel's own documentation texts, and export_docs!, which writes every
# documented class's texts to docs/ once the documentation system is loaded.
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

  def export_docs!
    DocsOrganizer.sort_docs_classes!
    text = ""
    ($docs_classes || []).each do |klass|
      log("* INFO: Retrieving docs for #{klass.name}.")
      text << klass.docs_all
    end
    text << "\n"
    text << ($vyr.read_file("docs/source.txt") || "").to_s
    html = __docs_to_html__(text)
    $vyr.write_file_root("docs/docs.txt", text)
    $vyr.write_file_root("docs/docs.html", html[:html])
    $vyr.write_file_root("docs/parse_log.txt", html[:parse_log].join("\n"))
    log("* INFO: All docs have been exported to docs/docs.txt.")
    log("* INFO: All docs have been exported to docs/docs.html.")
    nil
  end
end

module Kernel
  extend KernelDocs
end
