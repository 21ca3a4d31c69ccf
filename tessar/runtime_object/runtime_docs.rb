# runtime_docs.rb - the documentation of the runtime object ($vyr, args.vyr): summaries of the
# API and the services games call on it.
module Vyr
  module RuntimeDocs
    def docs_method_sort_order
      [:docs_class, :docs_api_summary_vyr, :docs_api_summary_state, :docs_api_summary_inputs,
       :docs_api_summary_outputs, :docs_api_summary_geometry, :docs_api_summary_easing,
       :docs_api_summary_grid, :docs_platform?, :docs_calcstringbox, :docs_stat_file,
       :docs_list_files, :docs_write_file, :docs_append_file, :docs_delete_file, :docs_benchmark]
    end

    def docs_class
      <<-S
* DOCS: ~Vyr::Runtime~
The runtime object is ~$vyr~ (also ~args.vyr~). It runs the game's ~tick~ and offers files,
logging, the console and facts about the platform.
S
    end

    def docs_api_summary_vyr
      <<-S
* DOCS: ~Summary Of $vyr~
- ~$vyr.reset~: starts the game over.
- ~$vyr.read_file~, ~$vyr.write_file~: files of the game's directory.
- ~$vyr.platform?~: tests the platform the game runs on.
S
    end

    def docs_api_summary_state
      <<-S
* DOCS: ~Summary Of args.state~
~args.state~ keeps values between ticks; ~args.state.tick_count~ is the current tick.
#+begin_src
  args.state.lives ||= 3
#+end_src
S
    end

    def docs_api_summary_inputs
      <<-S
* DOCS: ~Summary Of args.inputs~
- ~args.inputs.keyboard~: keys held (~key_held~), pressed (~key_down~) and released (~key_up~).
- ~args.inputs.mouse~: position, clicks and buttons.
- ~args.inputs.controller_one~: the first game controller.
S
    end

    def docs_api_summary_outputs
      <<-S
* DOCS: ~Summary Of args.outputs~
~solids~, ~sprites~, ~labels~, ~lines~, ~borders~ and ~primitives~ take what the tick draws;
~sounds~ takes files to play.
S
    end

    def docs_api_summary_geometry
      <<-S
* DOCS: ~Summary Of args.geometry~
Distances, angles and rectangle tests:
#+begin_src
  args.geometry.intersect_rect?({ x: 0, y: 0, w: 10, h: 10 }, { x: 5, y: 5, w: 10, h: 10 }) # true
#+end_src
S
    end

    def docs_api_summary_easing
      <<-S
* DOCS: ~Summary Of Easing~
~start_tick.ease(duration, *definitions)~ answers a value from 0 to 1 along the definitions,
such as ~:identity~ or ~:quad~.
S
    end

    def docs_api_summary_grid
      <<-S
* DOCS: ~Summary Of args.grid~
The canvas is 1280 by 720 (720 by 1280 in portrait) with the origin at the bottom left;
~args.grid.origin_center!~ moves it to the centre.
S
    end

    def docs_platform?
      <<-S
* DOCS: ~Vyr::Runtime#platform?~
True when the game runs on the named platform or kind of platform.
#+begin_src
  $vyr.platform?(:desktop) # true on Linux, Windows and Mac OS X
#+end_src
S
    end

    def docs_calcstringbox
      <<-S
* DOCS: ~Vyr::Runtime#calcstringbox~
Answers the width and height a label's text would take: ~calcstringbox(text, size_enum = 0,
font = "font.ttf")~. Give the label's ~font~ to measure it in that font.
#+begin_src
  w, h = $vyr.calcstringbox("Game Over", 4)
  w, h = $vyr.calcstringbox("Game Over", 4, "fonts/title.ttf")
#+end_src
S
    end

    def docs_stat_file
      <<-S
* DOCS: ~Vyr::Runtime#stat_file~
Answers a Hash about a file (its path among others), or nil when there is none.
#+begin_src
  $vyr.write_file "data/save.txt", "1" unless $vyr.stat_file("data/save.txt")
#+end_src
S
    end

    def docs_list_files
      <<-S
* DOCS: ~Vyr::Runtime#list_files~
Answers the names of the files in a directory.
#+begin_src
  $vyr.list_files("sprites").each { |name| puts name }
#+end_src
S
    end

    def docs_write_file
      <<-S
* DOCS: ~Vyr::Runtime#write_file~
Writes a text to a file of the game's directory, replacing what was there.
#+begin_src
  $vyr.write_file "data/score.txt", "100"
#+end_src
S
    end

    def docs_append_file
      <<-S
* DOCS: ~Vyr::Runtime#append_file~
Adds a text to the end of a file, making it when it is missing.
#+begin_src
  $vyr.append_file "data/log.txt", "level 2 reached\\n"
#+end_src
S
    end

    def docs_delete_file
      <<-S
* DOCS: ~Vyr::Runtime#delete_file~
Deletes a file below the game's directory, where ~write_file~ writes.
#+begin_src
  $vyr.delete_file "data/score.txt" if $vyr.stat_file("data/score.txt")
#+end_src
S
    end

    def docs_benchmark
      <<-S
* DOCS: ~Benchmarks~
To compare two ways of doing something, time many runs of each:
#+begin_src
  started = Time.now
  10_000.times { [1, 2, 3].map { |n| n * 2 } }
  puts "took \#{Time.now - started} seconds"
#+end_src
S
    end
  end

  class Runtime
    extend ::Docs
    extend RuntimeDocs
  end
end
