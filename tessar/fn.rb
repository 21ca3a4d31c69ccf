# fn.rb - Vyr::Fn, the functional helpers games reach as args.fn ($fn): used through its
# class methods, which come with their own component.
module Vyr
  class Fn
  end
end
