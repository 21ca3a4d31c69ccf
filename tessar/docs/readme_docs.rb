# readme_docs.rb - the manual's opening chapters (Vyr::ReadMe): how to run a game, the first
# program, deployment, and short guides to ticks, sprites, labels, sounds, state and files.
module Vyr
  module ReadMeDocs
    def docs_method_sort_order
      [:docs_usage, :docs_hello_world, :docs_new_project, :docs_deployment, :docs_deployment_mobile,
       :docs_tessaroven_philosophy, :docs_faq, :docs_ticks_and_frames, :docs_sprites, :docs_labels,
       :docs_sprite_sheets_and_animation, :docs_fonts_and_text, :docs_sounds, :docs_sound_entries,
       :docs_game_state, :docs_accessing_files, :docs_camera_and_scaling, :docs_when_errors_happen,
       :docs_tests_and_replays, :docs_the_ruby_here, :docs_troubleshooting_performance]
    end

    def docs_usage
      <<-S
* DOCS: ~Usage~
Run a game by naming its directory: ~tessaroven mygame~. The engine loads ~mygame/app/main.rb~
and calls its ~tick~ method sixty times a second. Saving a file under ~app/~ reloads it while
the game runs.
S
    end

    def docs_hello_world
      <<-S
* DOCS: ~Hello World~
The smallest game draws one label:
#+begin_src
  def tick args
    args.outputs.labels << { x: 640, y: 360, text: "Hello World!", alignment_enum: 1 }
  end
#+end_src
S
    end

    def docs_new_project
      <<-S
* DOCS: ~New Project~
A game directory holds:
- ~app/main.rb~: the game's code, with its ~tick~ method.
- ~metadata/game_metadata.txt~: ~devid~, ~devtitle~, ~gameid~, ~gametitle~ and ~version~.
- ~sprites/~: the pictures the game draws.

Copy ~mygame~ to start a new one.
S
    end

    def docs_deployment
      <<-S
* DOCS: ~Deployment~
A production build runs with ~production~ on the command line, or with the file
~metadata/TESSAROVEN_PRODUCTION_BUILD~ in the game. It writes its files to a directory of
its own per user and keeps the development server off unless the game asks for it.
S
    end

    def docs_deployment_mobile
      <<-S
* DOCS: ~Deployment To Phones~
Phone builds are made by the publishing wizards (~$wizards~) from the console. A wizard
asks for what it needs by putting the next command into the console's prompt.
iOS apps are built, signed and installed on macOS with Xcode:
~$wizards.ios.start env: :dev~ (or ~:hotload~, ~:prod~) walks through it, and on a machine
without Xcode it stops at its first check with the instructions for getting it.
~$wizards.itch.start~ packages the game for the store with the installation's
~tessaroven-publish~, which writes ~builds/<gameid>-<version>-linux-amd64.tar.gz~.
S
    end

    def docs_tessaroven_philosophy
      <<-S
* DOCS: ~Philosophy~
A game is a function of its state: each tick reads ~args.inputs~ and ~args.state~ and
writes ~args.outputs~. Primitives are plain Hashes, so there is little to learn and little
to get in the way.
S
    end

    def docs_faq
      <<-S
* DOCS: ~Frequently Asked Questions~
** Why is nothing drawn?
Primitives are emptied every tick: push them into ~args.outputs~ in each ~tick~.
** Where did my ~puts~ go?
Into the engine's log and, during development, ~logs/puts.txt~.
S
    end

    def docs_ticks_and_frames
      <<-S
* DOCS: ~Ticks And Frames~
~tick~ runs sixty times a second; ~Kernel.tick_count~ counts the ticks since the game started.
A timer is a tick count the game keeps: note the tick something started at in ~args.state~ and
ask ~elapsed_time~ how many ticks have passed since (~3.seconds~ is 180 ticks). The engine
draws a frame after each tick; ~$vyr.current_framerate~ is the game's steps a second (its
fps), 60 while it keeps up.
#+begin_src
  def tick args
    args.outputs.labels << { x: 10, y: 710, text: "seconds: \#{(Kernel.tick_count / 60).to_i}" }
    # a timer: the bomb goes off three seconds after it was dropped
    args.state.dropped_at ||= Kernel.tick_count
    args.state.exploded = true if args.state.dropped_at.elapsed_time >= 3.seconds
    args.outputs.labels << { x: 10, y: 680, text: "fps: \#{$vyr.current_framerate.round}" }
  end
#+end_src
S
    end

    def docs_sprites
      <<-S
* DOCS: ~Sprites~
A sprite is a Hash with a position, a size and the path of a picture:
#+begin_src
  def tick args
    args.outputs.sprites << { x: 100, y: 100, w: 64, h: 64, path: "sprites/hero.png" }
  end
#+end_src
S
    end

    def docs_labels
      <<-S
* DOCS: ~Labels~
A label is text at a position; ~size_enum~ makes it larger or smaller.
#+begin_src
  def tick args
    args.outputs.labels << { x: 10, y: 710, text: "Score: 10", size_enum: 2 }
  end
#+end_src
S
    end

    def docs_sounds
      <<-S
* DOCS: ~Sounds~
Push a WAV file's path into ~args.outputs.sounds~ to play it once; an Ogg or MP3 file pushed
there is the music and loops (~Sound Entries~ plays one once, and changes a playing sound):
#+begin_src
  def tick args
    args.outputs.sounds << "sounds/jump.wav" if args.inputs.keyboard.key_down.space
  end
#+end_src
S
    end

    def docs_game_state
      <<-S
* DOCS: ~Game State~
~args.state~ keeps what the game needs from tick to tick; ~||=~ sets a value once.
#+begin_src
  def tick args
    args.state.score ||= 0
    args.state.score += 1 if args.inputs.mouse.click
  end
#+end_src
A name the game never set answers nil, and the next method called on that nil is not an
error: it makes the name an entity and goes to it (so ~args.state.player.x = 10~ works before
~player~ was set), and answers nil. So a typo raises nothing at first: ~args.state.jumsp += 1~,
written for ~jumps~, skips the ~+~ and leaves ~jumsp~ nil, tick after tick.
#+begin_src
  args.state.jumps ||= 0
  args.state.jumsp += 1 # a typo: raises nothing
  args.state.jumsp # => nil
  args.state.jumps # => 0
#+end_src
The same method called again on unset names of ~args.state~ is counted: the fourth call logs
"Method invocation on a nil value detected" with the name, and the sixth raises an error that
the nil's coersion "has reached it's invocation limit", which pauses the game with the report.
~$vyr.disable_nil_coersion!~ turns this off for the rest of the run: an unset name is then a
plain nil, and the first method called on it raises the report of a missing method on nil.
#+begin_src
  def tick args
    $vyr.disable_nil_coersion! # typos raise at once
    args.state.jumps ||= 0
    args.state.jumps += 1 if args.inputs.keyboard.key_down.space
  end
#+end_src
S
    end

    def docs_accessing_files
      <<-S
* DOCS: ~Accessing Files~
~$vyr.read_file~ and ~$vyr.write_file~ read and write files of the game's directory.
#+begin_src
  def tick args
    args.state.best ||= $vyr.read_file("data/best.txt").to_i
    args.state.score ||= 0
    if args.state.score > args.state.best
      args.state.best = args.state.score
      $vyr.write_file "data/best.txt", args.state.best.to_s
    end
  end
#+end_src
S
    end

    def docs_troubleshooting_performance
      <<-S
* DOCS: ~Troubleshooting Performance~
- Push many primitives at once: ~args.outputs.sprites << list~ takes a whole Array.
- Use ~args.outputs.static_sprites~ for what stays on the screen.
- Draw what does not change into a render target once: ~args.outputs[:background]~.
S
    end
  end

  class ReadMe
    extend ::Docs
    extend ReadMeDocs
  end
end
