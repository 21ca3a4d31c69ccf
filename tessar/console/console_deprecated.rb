# console_deprecated.rb - the console's renamed methods: each raises an error naming the new name.
module Vyr
  module ConsoleDeprecated
    def addtext(*_args)
      raise "* ERROR: ~Console#addtext~ has been renamed to Console#add_text.\n"
    end

    def addsprite(*_args)
      raise "* ERROR: ~Console#addsprite~ has been renamed to Console#add_sprite.\n"
    end
  end

  class Console
    include ConsoleDeprecated
  end
end
