# easing.rb - the easing functions games reach as args.easing (and the top-level Easing).
# The module is declared here so that args and the native registrars can refer to it; the
# functions themselves are added with the easing component.
module Vyr
  module Easing
  end
end

Easing = Vyr::Easing
