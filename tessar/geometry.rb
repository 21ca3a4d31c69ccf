# geometry.rb - Vyr::Geometry, the geometry functions games reach as args.geometry and that
# points, mice and entities mix in. Declared here first because the native rectangle and
# collision functions are added to this module at start-up, after the library has loaded.
module Vyr
  module Geometry
  end
end
