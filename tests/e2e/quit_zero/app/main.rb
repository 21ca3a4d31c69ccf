# After a few ticks the runtime answers 0 to quit_requested?; 0 is truthy, so the engine stops.
def tick args
  return unless Kernel.tick_count == 3
  class << $vyr
    def quit_requested?
      0
    end
  end
end
