$loads[:a] += 1
require "app/b.rb"
