# Writes, every tick, the tick count and the version app/v.rb defines; the test rewrites
# app/v.rb, app/main.rb and app/mailbox.rb while it runs (tests/e2e/hotload_test.cpp).
require "app/v.rb"

def tick(args)
  $vyr.ffi_file.write("state.txt", "#{args.state.tick_count} #{version}")
end
