# wizards.rb - the publishing wizards games reach as args.wizards ($wizards). The wizards
# come with their own component; this is the object args holds for them.
module Vyr
  class Wizards
  end
end
