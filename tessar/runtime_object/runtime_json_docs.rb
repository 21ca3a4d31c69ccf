# runtime_json_docs.rb - the manual's JSON entries: $vyr.parse_json and parse_json_file, what
# they answer, and how a game writes JSON, which the engine reads but does not write. Loaded
# before runtime_reference_docs.rb, whose one-line entries these replace. The texts are single-
# quoted heredocs, in which the interpreter still reads \\ as one backslash: each backslash
# the manual shows is written twice.
module Vyr
  module RuntimeJsonDocs
    def docs_parse_json
      <<-'S'
* DOCS: ~$vyr.parse_json~
Reads a JSON text: objects become Hashes with String keys, arrays Arrays, and strings,
numbers, true, false and null their Ruby values (nil for null, and for a text that is not
JSON).
The engine reads JSON but has no writer: there is no ~to_json~ (on a Hash it answers nil, as
any name a Hash does not have does). To save or send JSON, build the text, as ~json_text~
below does for Hashes, Arrays, Strings, Symbols, numbers, true, false and nil.
#+begin_src
  config = $vyr.parse_json('{"speed": 4, "name": "Ada"}')
  config["speed"] # => 4
  { speed: 4 }.to_json # => nil

  def json_text(value)
    case value
    when Hash
      "{" + value.map { |k, v| "#{json_text(k.to_s)}: #{json_text(v)}" }.join(", ") + "}"
    when Array
      "[" + value.map { |v| json_text(v) }.join(", ") + "]"
    when String, Symbol
      "\\"" + value.to_s.gsub("\\\\") { "\\\\\\\\" }.gsub("\\"") { "\\\\\\"" }.gsub("\\n") { "\\\\n" } + "\\""
    when nil
      "null"
    else
      value.to_s
    end
  end

  json_text({ name: "Ada", scores: [3, 5], best: nil }) # => "{\\"name\\": \\"Ada\\", \\"scores\\": [3, 5], \\"best\\": null}"
  $vyr.parse_json(json_text({ name: "say \\"hi\\"" })) # => { "name" => "say \\"hi\\"" }
  $vyr.write_file("data/scores.json", json_text({ scores: [3, 5] }))
#+end_src
S
    end

    def docs_parse_json_file
      <<-'S'
* DOCS: ~$vyr.parse_json_file~
Reads a JSON file of the game's directory as ~$vyr.parse_json~ reads a text; nil when there is
no such file or it is not JSON. To write one, build its text as ~$vyr.parse_json~ shows.
#+begin_src
  levels = $vyr.parse_json_file("data/levels.json") || []
#+end_src
S
    end
  end

  class Runtime
    extend ::Docs
    extend RuntimeJsonDocs
  end
end
