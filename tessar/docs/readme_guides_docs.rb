# readme_guides_docs.rb - the manual's guides to what an author asks in the first weeks:
# cameras and scaling, fonts, sound entries, sprite sheets, the Ruby this engine runs, what an
# error does to the game, and tests and replays. Chapters of Vyr::ReadMe, like readme_docs.rb's.
module Vyr
  module ReadMeDocs
    def docs_camera_and_scaling
      <<-S
* DOCS: ~Camera And Scaling~
The screen is a canvas of 1280 by 720 (720 by 1280 in portrait) with (0, 0) at the bottom left,
whatever the window's size: the engine scales the canvas to fit the window, keeps its shape
and fills the rest with bars in the game's background colour (~args.outputs.background_color~,
the light grey 230, 230, 230 unless the game sets one): a letterbox, with the bars above and
below, or at the sides. The mouse and touches are reported in canvas coordinates.

When the player resizes the window or makes it fullscreen, the engine does this again and the
game draws as before; a game that lays itself out anew learns of it from ~args.events~ in the
next tick (~Vyr::Args.docs_events~). With ~hd=true~ in the game's metadata, ~args.grid~ gives
the window's own size in pixels (~Vyr::Grid.docs_screen_sizes~).

A world larger than the screen is drawn once into a render target of the world's size; the
screen shows the part around the player through ~source_x~, ~source_y~, ~source_w~ and
~source_h~ (counted from the target's bottom left). A smaller source rectangle zooms in.
#+begin_src
  def tick args
    args.state.player ||= { x: 1000, y: 700, w: 32, h: 32 }
    args.state.zoom ||= 1.0
    args.state.zoom = (args.state.zoom + 0.1).clamp(0.5, 3.0) if args.inputs.keyboard.key_down.e
    args.state.zoom = (args.state.zoom - 0.1).clamp(0.5, 3.0) if args.inputs.keyboard.key_down.q
    args.state.player.x += args.inputs.left_right * 5
    args.state.player.y += args.inputs.up_down * 5

    # the world: 2560 by 1440, drawn into the render target :world
    world = args.outputs[:world]
    world.w = 2560
    world.h = 1440
    world.background_color = [20, 60, 20]
    world.solids << { x: 600, y: 400, w: 200, h: 200, r: 200, g: 200, b: 40 }
    world.solids << args.state.player.merge(r: 255, g: 255, b: 255)

    # the camera: the part of the world around the player, 1280 / zoom wide
    view_w = 1280 / args.state.zoom
    view_h = 720 / args.state.zoom
    view_x = (args.state.player.x - view_w / 2).clamp(0, 2560 - view_w)
    view_y = (args.state.player.y - view_h / 2).clamp(0, 1440 - view_h)
    args.outputs.sprites << { x: 0, y: 0, w: 1280, h: 720, path: :world,
                              source_x: view_x, source_y: view_y, source_w: view_w, source_h: view_h }
  end
#+end_src
To turn a point on the screen (a click) into the world: ~view_x + mouse.x / zoom~ and
~view_y + mouse.y / zoom~.
S
    end

    def docs_fonts_and_text
      <<-S
* DOCS: ~Fonts And Text~
A label is drawn in ~font.ttf~ of the game's folder when there is one, else in the engine's
own font. ~font:~ names another TrueType or OpenType file below the game's folder; a file
that can't be read falls back to the default font, named once in the log.
#+begin_src
  def tick args
    args.outputs.labels << { x: 640, y: 400, text: "Game Over", font: "fonts/title.ttf",
                             size_enum: 20, alignment_enum: 1, r: 200, g: 30, b: 30 }
  end
#+end_src
** Font Size
The height of a label's text is 22 + 2 x ~size_enum~ pixels: 0 is 22 pixels, 1 is 24, -2 is 18,
and fractions work (0.5 is 23). Labels have no ~size_px~ key (it is not read): for a height of
P pixels give ~size_enum: (P - 22) / 2.0~.
** Measuring And Aligning Text
~$vyr.calcstringbox(text, size_enum = 0, font = "font.ttf")~ answers the width and height the
text takes, so a label can be centred, boxed or wrapped; give the label's font to measure it
in that font.
#+begin_src
  def tick args
    w, h = $vyr.calcstringbox("Press Start", 4, "fonts/title.ttf")
    args.outputs.borders << { x: 640 - w / 2 - 8, y: 300 - 8, w: w + 16, h: h + 16 }
    args.outputs.labels << { x: 640 - w / 2, y: 300 + h, text: "Press Start", size_enum: 4,
                             font: "fonts/title.ttf" }
  end
#+end_src
~alignment_enum~ is 0 (left, the default), 1 (centre) or 2 (right) of ~x~;
~vertical_alignment_enum~ is 0 (bottom), 1 (centre) or 2 (top, the default) of ~y~.
** Typing
What the player types reaches ~args.inputs.text~: the text of this tick, an Array of Strings,
already shifted and in the keyboard's layout. Keys that type nothing (Backspace, Enter, the
arrows) are read as keys:
#+begin_src
  def tick args
    args.state.name ||= ""
    keys = args.inputs.keyboard.key_down
    args.state.name += args.inputs.text.join if args.state.name.length < 16
    args.state.name = args.state.name[0..-2] if keys.backspace
    args.state.entered = args.state.name if keys.enter
    args.outputs.labels << { x: 640, y: 400, text: "Your name: \#{args.state.name}_", alignment_enum: 1 }
  end
#+end_src
While the console is open it takes what is typed, and the game's ~args.inputs.text~ is empty.
S
    end

    def docs_sound_entries
      <<-S
* DOCS: ~Sound Entries~
Each entry of ~args.audio~ is one sound: a Hash under a name of the game's choosing. The engine
reads it after every tick, so changing a key changes the playing sound; deleting the entry
stops it. A sound that ends (and does not loop) is removed from ~args.audio~.
- ~input~: the sound file's path, below the game's folder.
- ~gain~: the volume, 1.0 unchanged (the default), 0.0 silent.
- ~pitch~: the speed and pitch, 1.0 unchanged (the default), 2.0 an octave up.
- ~looping~: true plays it again and again.
- ~paused~: true pauses it where it is; false goes on.
- ~playtime~: the seconds played so far; the engine writes it every tick, and setting it
  seeks (a new entry with ~playtime~ starts there).
- ~x~, ~y~, ~z~: where the sound is, for panning, 0 in the middle (the default): ~x~ below 0 is
  to the left and above 0 to the right, ~y~ moves it away from the listener; ~z~ is read but
  changes nothing.
- ~length~: the sound's length in seconds, written by the engine once it plays.
- ~cptr~: the engine's handle of the playing sound, written by the engine; leave it alone.
The first time a file plays it is decoded. A short sound (up to 512 KB decoded, about three
seconds of 16-bit stereo) plays from that very tick; a longer one, music say, is decoded beside
the game, which goes on meanwhile, and starts a few ticks later, from its ~playtime~. Until it
starts its entry has ~cptr~, a ~length~ of 0.0 and the ~playtime~ it will start from. Later
plays of the file start at once.
#+begin_src
  def tick args
    args.audio[:music] ||= { input: "sounds/theme.ogg", looping: true, gain: 0.6 }
    args.audio[:music].paused = args.state.paused
    if args.inputs.keyboard.key_down.space
      args.audio[:"jump_\#{Kernel.tick_count}"] = { input: "sounds/jump.wav", pitch: 0.9 + rand * 0.2 }
    end
    args.outputs.labels << { x: 40, y: 680, text: "music at \#{args.audio[:music].playtime.to_i} s" }
  end
#+end_src
The formats decoded: WAV with 8-bit, 16-bit, 24-bit or 32-bit integer or 32-bit float
samples (24-bit and 32-bit ones play as 32-bit floats, four bytes a sample), Ogg Vorbis and
MP3, mono or stereo. Files with more than two channels and MP3 in free format are refused
with a warning in the log.

The older ~args.outputs.sounds << "sounds/x.wav"~ plays a WAV file once; an Ogg or MP3 file
pushed there becomes the music and loops until another replaces it. To play an Ogg or MP3
once, put an entry in ~args.audio~ without ~looping~.
S
    end

    def docs_sprite_sheets_and_animation
      <<-S
* DOCS: ~Sprite Sheets And Animation~
An animation can be a picture per frame (~"sprites/run-\#{index}.png"~) or one sheet holding
every frame side by side. ~frame_index~ answers which frame to show: called on the tick the
animation started (0 for always), with the number of frames, how many ticks each is shown and
whether it repeats.

From a sheet, ~tile_x~, ~tile_y~, ~tile_w~ and ~tile_h~ cut the part to draw, counted in the
sheet's pixels from its top left corner; ~source_x~, ~source_y~, ~source_w~ and ~source_h~ do
the same counted from its bottom left. Use one set or the other. Without them the whole
picture is drawn.
#+begin_src
  def tick args
    # sprites/run.png: six frames of 32 by 32, left to right
    index = 0.frame_index 6, 5, true
    args.outputs.sprites << { x: 600, y: 300, w: 64, h: 64, path: "sprites/run.png",
                              tile_x: index * 32, tile_y: 0, tile_w: 32, tile_h: 32 }
    args.outputs.sprites << { x: 700, y: 300, w: 64, h: 64, path: "sprites/run.png",
                              source_x: index * 32, source_y: 0, source_w: 32, source_h: 32,
                              flip_horizontally: true }
  end
#+end_src
For an animation that starts on an event, keep the tick it started at and ask that number;
it answers nil once a non-repeating animation is over:
#+begin_src
  def tick args
    args.state.attack_at = Kernel.tick_count if args.inputs.keyboard.key_down.f
    index = args.state.attack_at&.frame_index(4, 6, false)
    path = index ? "sprites/attack-\#{index}.png" : "sprites/stand.png"
    args.outputs.sprites << { x: 600, y: 300, w: 64, h: 64, path: path }
  end
#+end_src
S
    end

    def docs_the_ruby_here
      <<-S
* DOCS: ~The Ruby Here~
The engine runs mruby 3.1, a small Ruby made for embedding. The language is the same; a few
things authors know from other Rubies are not here:
- ~Range#step~: ~(0...2560).step(160)~ is missing; write ~0.step(2559, 160)~, or
  ~(0...16).map { |i| i * 160 }~.
- Regular expressions: there is no ~Regexp~ nor ~MatchData~ (a literal such as ~/ab+/~ raises
  "uninitialized constant Regexp"), no ~=~~, ~match?~ or ~scan~; use ~include?~,
  ~start_with?~, ~end_with?~, ~index~, ~split~ and ~gsub~ with plain strings.
- ~defined?~: not supported; ask ~respond_to?(:name)~, ~Object.const_defined?(:Name)~ or
  ~instance_variable_defined?(:@name)~.
- ~$!~: there is no last-exception variable; name it: ~rescue StandardError => e~.
- ~catch~/~throw~, ~binding~ and ~require_relative~: not here; return early or break
  out of loops, and ~require "app/other.rb"~ with the path from the game's folder.
- ~Set~, ~Rational~ and ~Complex~: not here; a Hash of keys to true serves as a set.
- ~Integer#digits~ and ~Integer#pow(b, mod)~: ~n.to_s.chars.map(&:to_i).reverse~ and ~(a ** b) % mod~.
- ~String#encoding~ and ~unicode_normalize~: strings are bytes, UTF-8 by convention.
Most else is here: blocks, ~Struct~, ~Comparable~, ~Enumerable~ with ~each_slice~,
~each_cons~, ~sort_by~, ~tally~ and ~filter_map~, ~format~ and ~String#%~, ~Time.now~ and ~rand~.
A report of a method missing on a core class that other Rubies have, or of one of the classes
above ("uninitialized constant Set"), ends with a note that points here.
S
    end

    def docs_when_errors_happen
      <<-S
* DOCS: ~When Errors Happen~
An exception in ~tick~ stops that tick where it was raised: the rest of it is skipped, the
report opens in the console and goes to ~logs/exceptions/~, and the game pauses until a file is
saved. Then it goes on with the next tick, with ~args.state~ as the failed tick left it. So
set-up written as ~if Kernel.tick_count == 0~ never runs again once that tick has passed: put
what must happen once in ~||=~, which runs whenever the value is missing:
#+begin_src
  def tick args
    args.state.enemies ||= 10.times.map { |i| { x: 100 + i * 100, y: 500, w: 40, h: 40 } }
    args.state.best ||= $vyr.read_file("data/best.txt").to_i
    args.outputs.solids << args.state.enemies
  end
#+end_src
~$vyr.reset~ from the console starts the game again with an empty ~args.state~.

A file that fails while it loads (a syntax error, a ~raise~, a ~require~ of a file that is
missing or doesn't parse) keeps the game paused until that file loads cleanly, whatever else
is saved meanwhile. Saving a required file that failed loads it, then the file that required
it again, so the lines after its ~require~ run too.

Screenshots take an optional colour key: every pixel of the colour ~r~, ~g~, ~b~ gets the alpha
~a~. Without them the key is black with alpha 0, so the black pixels of the picture turn
transparent. For an opaque picture give ~a: 255~:
#+begin_src
  def tick args
    args.outputs.screenshots << { x: 0, y: 0, w: 1280, h: 720, path: "shots/title.png", a: 255 } if Kernel.tick_count == 60
  end
#+end_src
S
    end

    def docs_tests_and_replays
      <<-S
* DOCS: ~Tests And Replays~
A test hands ~tick~ the input it wants by setting the input objects before calling it. A click
is a point (~Vyr::MousePoint~) in ~mouse.click~, and ~mouse.inside_rect?~ asks where the mouse
is, so set both the click and the mouse's ~x~ and ~y~:
#+begin_src
  # tests/tests.rb
  def test_clicking_start_begins_the_game args, assert
    args.inputs.mouse.x = 640
    args.inputs.mouse.y = 360
    args.inputs.mouse.click = Vyr::MousePoint.new(640, 360)
    tick args
    assert.true! args.state.started, "a click on the start button starts the game"
  end

  # app/main.rb
  def tick args
    button = { x: 540, y: 320, w: 200, h: 80 }
    args.state.started = true if args.inputs.mouse.click && args.inputs.mouse.inside_rect?(button)
    args.outputs.borders << button
  end
#+end_src
Keys are set the same way: ~args.inputs.keyboard.key_down.set([:space])~.

A recording (~--record~, or the console's record button) keeps the input of every tick and the
random seed; ~--replay FILE~ feeds them to the game again, so a game that draws its chances
from ~rand~ plays the same. It does not keep what came from outside: HTTP answers, files
and the clock arrive when they arrive, so a game that waits on them may replay differently.
S
    end
  end
end
