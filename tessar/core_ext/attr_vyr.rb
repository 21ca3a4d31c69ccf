# attr_vyr.rb - AttrVYR lets a game's own classes reach the tick's args and its parts
# through an args accessor (class Player; attr_vyr; end, then player.args = args).
module AttrVYR
  attr_accessor :args

  def keyboard
    args.inputs.keyboard
  end

  def grid
    args.grid
  end

  def state
    args.state
  end

  def temp_state
    args.temp_state
  end

  def inputs
    args.inputs
  end

  def outputs
    args.outputs
  end

  def vyr
    args.vyr
  end

  def passes
    args.passes
  end

  def pixel_arrays
    args.pixel_arrays
  end

  def geometry
    args.geometry
  end

  def layout
    args.layout
  end

  def events
    args.events
  end

  def new_entity(entity_type, init_hash = nil, &block)
    args.state.new_entity(entity_type, init_hash, &block)
  end

  def new_entity_strict(entity_type, init_hash = nil, &block)
    args.state.new_entity_strict(entity_type, init_hash, &block)
  end
end

class Object
  def self.attr_vyr
    include AttrVYR
  end

  def attr_vyr
    self.class.include(AttrVYR) unless is_a?(AttrVYR)
  end
end
