# args_docs.rb - the documentation of args (Vyr::Args): audio and easing.
module Vyr
  module ArgsDocs
    def docs_method_sort_order
      [:docs_audio, :docs_easing]
    end

    def docs_audio
      <<-S
* DOCS: ~Vyr::Args#audio~
A Hash of sounds that play until they end or are removed; each entry can be changed while
it plays.
#+begin_src
  def tick args
    args.audio[:music] ||= { input: "sounds/music.ogg", looping: true, gain: 0.5 }
    args.audio.delete(:music) if args.inputs.keyboard.key_down.m
  end
#+end_src
S
    end

    def docs_easing
      <<-S
* DOCS: ~Vyr::Args#easing~
Easing turns the ticks since a start into a value from 0 to 1 that follows a curve.
#+begin_src
  def tick args
    args.state.start ||= Kernel.tick_count
    progress = args.state.start.ease(60, :identity)
    args.outputs.solids << { x: 100 + 500 * progress, y: 300, w: 40, h: 40 }
  end
#+end_src
S
    end
  end

  class Args
    extend ::Docs
    extend ArgsDocs
  end
end
