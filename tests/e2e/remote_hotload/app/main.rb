# Writes, every half second, what app/a.rb and app/b.rb compute; the remote hot-load tests
# change those two files on the developer's side (tests/e2e/remote_hotload_test.cpp).
require "app/a.rb"
require "app/b.rb"

def tick(args)
  $vyr.ffi_file.write("result.txt", "#{value_a}-#{value_b}") if args.state.tick_count % 30 == 0
end
