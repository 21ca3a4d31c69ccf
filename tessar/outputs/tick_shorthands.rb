# tick_shorthands.rb - TICK { |args| ... } for very short games: it installs the game's tick
# around a 160x90 canvas (the :scene render target, scaled up to fill the screen), a fixed
# 32-colour palette and terse drawing methods, all on the top-level object so the game calls
# them without a receiver.
module Vyr
  # The methods TICK adds to the top-level object; kept in a module so the first TICK call
  # installs them with one extend.
  module TickShorthands
    PALETTE = [
      [0, 0, 0], [34, 32, 52], [69, 40, 60], [102, 57, 49], [143, 86, 59], [223, 113, 38],
      [217, 160, 102], [238, 195, 154], [251, 242, 54], [153, 229, 80], [106, 190, 48],
      [55, 148, 110], [75, 105, 47], [82, 75, 36], [50, 60, 57], [63, 63, 116], [48, 96, 130],
      [91, 110, 225], [99, 155, 255], [95, 205, 228], [203, 219, 252], [255, 255, 255],
      [155, 173, 183], [132, 126, 135], [105, 106, 106], [89, 86, 82], [118, 66, 138],
      [172, 50, 50], [217, 87, 99], [215, 123, 186], [143, 151, 74], [138, 111, 48]
    ].freeze

    def create_tweetcart_palette
      PALETTE.map(&:dup)
    end

    def pal
      $tweetcart_palette
    end

    def tc
      $args.state.tick_count
    end

    def bg!(*rgb)
      r = rgb[0] || 255
      g = rgb[1] || r
      b = rgb[2] || g
      $args.outputs.background_color = [r, g, b]
    end

    def no_clear!(render_target_name = :scene)
      $args.outputs[render_target_name].clear_before_render = false
    end

    def no_clr!(render_target_name = :scene)
      no_clear!(render_target_name)
    end

    def slds
      $args.outputs[:scene].sprites
    end

    def sld!(*params)
      x, y, w, h, r, g, b, a = nil
      count = params.length
      if count == 2
        x, y = params
      elsif count == 3 && params[2].is_a?(Array)
        x, y = params
        r, g, b, a = tweetcart_colour(params[2])
      elsif count == 4
        x, y, w, h = params
      elsif count == 5 && params[4].is_a?(Array)
        x, y, w, h = params
        r, g, b, a = tweetcart_colour(params[4])
      elsif count >= 7
        x, y, w, h, r, g, b, a = params
      else
        raise "I don't know how to render #{params} with reasonable defaults."
      end
      slds << { x: x, y: y, w: w || 1, h: h || 1, r: r || 255, g: g || 255, b: b || 255,
                a: a || 255, path: :pixel }
    end

    def slds!(*os)
      first = os[0]
      if first.is_a?(Numeric)
        sld!(*os)
      else
        os.each { |o| sld!(*o) }
      end
    end

    def sin_r(radians)
      Math.sin(radians)
    end

    def cos_r(radians)
      Math.cos(radians)
    end

    def sin(degrees)
      Math.sin(degrees.to_radians)
    end

    def cos(degrees)
      Math.cos(degrees.to_radians)
    end

    def sin_d(degrees)
      Math.sin(degrees.to_radians)
    end

    def cos_d(degrees)
      Math.cos(degrees.to_radians)
    end

    def scene!(w = 1280, h = 720, scale = nil)
      grid = $args.grid
      # Integer division when both are Integers, so a 1280x720 screen and a 320x180 canvas
      # give a whole scale of 4.
      scale ||= [grid.w / w, grid.h / h].min
      canvas = $args.outputs[:scene]
      canvas.w = w
      canvas.h = h
      scene = $args.state.tweet_scene ||= { x: 0, y: 0, w: 1280, h: 720, path: :scene }
      scene[:w] = w * scale
      scene[:h] = h * scale
      scene[:x] = (grid.w - scene[:w]) / 2
      scene[:y] = (grid.h - scene[:h]) / 2
      scene
    end

    private

    # A colour Array: a missing red is 255, green takes red, blue takes green, alpha is 255.
    def tweetcart_colour(colour)
      r = colour[0] || 255
      g = colour[1] || r
      b = colour[2] || g
      [r, g, b, colour[3] || 255]
    end
  end
end

def $top_level.TICK(&block)
  game = block
  define_singleton_method(:tick) do |args|
    canvas = args.outputs[:scene]
    canvas.w = 160
    canvas.h = 90
    canvas.background_color = [0, 0, 0, 0]
    args.state.tweet_scene ||= { x: 0, y: 0, w: 1280, h: 720, path: :scene }
    $tweetcart_palette ||= create_tweetcart_palette
    game.call(args)
    args.outputs.sprites << args.state.tweet_scene
  end
  extend(Vyr::TickShorthands) unless is_a?(Vyr::TickShorthands)
  nil
end
