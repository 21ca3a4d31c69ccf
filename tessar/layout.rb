# layout.rb - Vyr::Layout lays user-interface elements out on a fixed grid of cells over the
# logical canvas (args.layout, $layout). The cell arithmetic comes with its own component;
# this keeps the canvas and orientation it is made for.
module Vyr
  class Layout
    attr_reader :w, :h, :ratio_w, :ratio_h, :orientation

    def initialize(w, h, ratio_w, ratio_h, orientation)
      @w = w
      @h = h
      @ratio_w = ratio_w
      @ratio_h = ratio_h
      @orientation = orientation
    end

    # Hot reload calls this after every completed load; nothing is cached yet.
    def reset
      nil
    end
  end
end
