# attr_sprite.rb - lets a game's own classes be drawn: `attr_sprite` (or `attr_line`, or
# `attr_rect` for plain rectangles) in a class body gives its instances the sprite or line
# attributes as plain instance variables. They answer primitive_marker, so the output
# collections take them, and the engine reads them through these readers. Unset attributes
# read as nil and get the encoder's defaults.
module AttrRect
  include Vyr::Geometry

  def left
    @x || x
  end

  def x1
    @x || x
  end

  def bottom
    @y || y
  end

  def y1
    @y || y
  end

  def right
    (@x || x) + (@w || w)
  end

  def top
    (@y || y) + (@h || h)
  end
end

module AttrSprite
  include AttrRect

  attr_accessor :x, :y, :w, :h, :path, :angle, :a, :r, :g, :b, :tile_x, :tile_y, :tile_w, :tile_h,
                :flip_horizontally, :flip_vertically, :angle_anchor_x, :angle_anchor_y, :id, :angle_x,
                :angle_y, :z, :source_x, :source_y, :source_w, :source_h, :blendmode_enum, :source_x2,
                :source_y2, :source_x3, :source_y3, :x2, :y2, :x3, :y3

  def primitive_marker
    :sprite
  end

  def sprite
    self
  end

  def x1=(value)
    @x = value
  end

  def y1=(value)
    @y = value
  end
end

module AttrLine
  attr_accessor :x, :y, :x2, :y2, :w, :h, :r, :g, :b, :a, :blendmode_enum

  def primitive_marker
    :line
  end

  def line
    self
  end

  def x1
    @x
  end

  def x1=(value)
    @x = value
  end

  def y1
    @y
  end

  def y1=(value)
    @y = value
  end
end

class Object
  def self.attr_sprite
    include AttrSprite
  end

  def self.attr_rect
    include AttrRect
  end

  def self.attr_line
    include AttrLine
  end

  def attr_sprite
    self.class.include(AttrSprite) unless is_a?(AttrSprite)
  end

  def attr_rect
    self.class.include(AttrRect) unless is_a?(AttrRect)
  end

  def attr_line
    self.class.include(AttrLine) unless is_a?(AttrLine)
  end
end
