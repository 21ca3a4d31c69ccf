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
** Drawing Order
What a tick draws lies in layers, one for each collection, whatever order ~tick~ pushes it in.
~solids~ are the bottom layer; then come ~sprites~, ~primitives~, ~labels~, ~lines~,
~borders~ and ~debug~ (which a production build leaves out), each collection's ~static_~ twin
drawn right after it. So a solid pushed after a sprite still draws under it. In one
collection, what was pushed later draws on top. To lay a rectangle over a sprite, or draw
kinds in an order of your own, push them into ~args.outputs.primitives~, which draws its
entries in the order pushed, each saying its kind with ~primitive_marker~.
#+begin_src
  def tick args
    args.outputs.sprites << { x: 100, y: 100, w: 64, h: 64, path: "sprites/hero.png" }
    # pushed after the hero, drawn under it: solids are the bottom layer
    args.outputs.solids << { x: 80, y: 80, w: 104, h: 104, r: 40, g: 40, b: 40 }
    # over the hero: primitives come after sprites, and keep their own order
    args.outputs.primitives << { x: 0, y: 0, w: 1280, h: 720, a: 96, primitive_marker: :solid }
    args.outputs.primitives << { x: 100, y: 180, text: "paused", primitive_marker: :label }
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
** Setting A Name To nil
A name set to nil is unset again, and meets the same: the first method called on the nil
turns it into an empty entity (and answers nil), and ~||=~ then keeps that entity, which is
not nil, so the value the game starts with never comes back. A restart written
~args.state.enemies = nil~ meets this as soon as anything calls a method on ~enemies~ before
its ~||=~ runs again (a label showing ~enemies.length~ in the same tick): from then on
~enemies~ is an entity, its ~length~ is nil and ~<<~ adds nothing to it.
#+begin_src
  args.state.enemies = [{ x: 1280, y: 360 }]
  args.state.enemies = nil # a restart
  args.state.enemies.length # => nil
  args.state.enemies ||= [] # the next tick: keeps the entity
  args.state.enemies.class # => Vyr::OpenEntity
#+end_src
Restart with the value the game starts with, which ~||=~ would have set:
#+begin_src
  def tick args
    args.state.enemies ||= []
    args.state.enemies << { x: 1280, y: rand(720) } if args.inputs.keyboard.key_down.space
    restart args if args.inputs.keyboard.key_down.r
    args.outputs.labels << { x: 10, y: 710, text: "enemies: \#{args.state.enemies.length}" }
  end

  def restart args
    args.state.enemies = [] # not nil
  end

  # in the console, after R was pressed:
  args.state.enemies.class # => Array
#+end_src
** Too Many Calls On nil
The same method called again on unset names of ~args.state~ is counted: the fourth call logs
"Method invocation on a nil value detected" with the name, and the sixth raises an error that
the nil's coersion "has reached it's invocation limit", which pauses the game with the report.
~$vyr.disable_nil_coersion!~ turns this off for the rest of the run: an unset name is then a
plain nil, and the first method called on it raises the report of a missing method on nil
(a typo, or a restart that set a name to nil, is then found at once).
#+begin_src
  def tick args
    $vyr.disable_nil_coersion! # typos raise at once
    args.state.jumps ||= 0
    args.state.jumps += 1 if args.inputs.keyboard.key_down.space
  end
#+end_src
** A Name That Is Also A Method
Where a name of ~args.state~ is also a method the game defines (a ~def~ outside any class,
~def level~ say) or one every object has (~log~, ~id~), ~args.state.NAME~ calls that method
until the game stores something under the name. So ~args.state.level ||= 1~ stores nothing
while ~level~ answers a value: ~args.state.level~ is what the method answers. A method that
takes arguments (~def enemies args~) raises ~ArgumentError~ there, and only one that answers
nil or false (as ~log~ does) lets ~||=~ store the default. Once the game has stored a value
with ~=~, the name reads that value back. Name the state's values apart from the game's
methods (~args.state.current_level~), or store the first value with ~=~.
#+begin_src
  def level
    3
  end

  def tick args
    args.state.level ||= 1 # stores nothing: level answers 3
    args.outputs.labels << { x: 10, y: 710, text: "level \#{args.state.level}" }
  end

  # in the console:
  args.state.level # => 3
  args.state.as_hash.key?(:level) # => false
#+end_src
S
    end

    def docs_accessing_files
      <<-S
* DOCS: ~Accessing Files~
~$vyr.read_file~ and ~$vyr.write_file~ read and write files of the game's directory.
** Save A High Score
A high score kept from one run to the next is a file the game reads once and saves again
whenever the score beats it (~read_file~ answers nil while there is no such file, and
~nil.to_i~ is 0):
#+begin_src
  def tick args
    args.state.best ||= $vyr.read_file("data/best.txt").to_i
    args.state.score ||= 0
    if args.state.score > args.state.best
      args.state.best = args.state.score
      $vyr.write_file "data/best.txt", args.state.best.to_s
    end
    args.outputs.labels << { x: 10, y: 710, text: "best: \#{args.state.best}" }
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
