# args_deprecated.rb - names args answered in older versions; each raises an error naming
# its replacement.
module Vyr
  module ArgsDeprecated
    def tessar
      raise "* ERROR:\nArgs#tessar has been deprecated use Args#vyr instead (just rename args.tessar to args.vyr and you should be good to go).\n\n"
    end

    def game
      raise "* ERROR:\nArgs#game has been deprecated use Args#state instead (just rename args.game to args.state and you should be good to go).\n\n"
    end
  end

  class Args
    include ArgsDeprecated
  end
end
