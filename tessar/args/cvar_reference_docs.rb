# cvar_reference_docs.rb - the manual's reference for one cvar (args.cvars["name"]): the engine's
# settings by name, read and written through the engine each time.
module Vyr
  class Cvar
    extend Docs

    def self.docs_class
      "* DOCS: ~args.cvars[name]~\n" \
      "One of the engine's settings, by its dotted name (~game_metadata.version~ and the like). Its\n" \
      "value is read from the engine each time, so it is never stale.\n" \
      "#+begin_src\n" \
      "  def tick args\n" \
      "    args.outputs.labels << { x: 10, y: 30, text: \"v\#{args.cvars[\"game_metadata.version\"].value}\" }\n" \
      "  end\n" \
      "#+end_src\n"
    end
  end
end

ReferenceDocs.add(Vyr::Cvar, "args.cvars[name]", [
  ["name", "The setting's dotted name.", "args.cvars[\"game_metadata.version\"].name # \"game_metadata.version\""],
  ["description", "What the setting is for, as the engine describes it.", "puts args.cvars[\"game_metadata.version\"].description"],
  ["type", "The kind of value it holds, as the engine registered it.", "args.cvars[\"game_metadata.version\"].type"],
  ["value", "The setting's value now, from the engine; ~value=~ sets it (a locked one stays as it is).",
   "args.cvars[\"game_metadata.version\"].value"],
  ["locked", "true when the setting can no longer be changed.", "args.cvars[\"game_metadata.version\"].locked"]
])
