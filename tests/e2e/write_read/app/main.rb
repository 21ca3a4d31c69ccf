# For the test of where a game's writes land in each layout: reads w2.txt (what an earlier
# run left), writes it ("hello", or what it read and " again"), reads it back, puts what it
# read before and after into result.txt of the engine's directory and quits.
def tick args
  return unless Kernel.tick_count == 5
  before = $vyr.read_file("w2.txt")
  written = $vyr.write_file("w2.txt", before ? "#{before} again" : "hello")
  after = $vyr.read_file("w2.txt")
  $vyr.write_file_root("result.txt", "before=#{before.inspect}\nwritten=#{written}\nafter=#{after.inspect}\n")
  $vyr.request_quit
end
