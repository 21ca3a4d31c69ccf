# The main file requires a.rb, which requires b.rb; each file counts its own loads and boot
# reports what it sees. tests/e2e/hotload_test.cpp reads result.txt.
$loads ||= Hash.new(0)
$loads[:main] += 1
require "app/a.rb"

def boot(args)
  $booted = "b_const=#{Object.const_defined?(:B_CONST) ? B_CONST : 'missing'} status=#{$vyr.load_status}"
end

def tick(args)
  return unless args.state.tick_count == 3
  events = ["app/main.rb", "app/a.rb", "app/b.rb"].map do |path|
    "#{path}:" + $vyr.reload_list_history[path][:history].map { |e| e[:event].to_s }.join(",")
  end
  loads = "main=#{$loads[:main]} a=#{$loads[:a]} b=#{$loads[:b]}"
  $vyr.ffi_file.write("result.txt", "#{$booted}\n#{loads}\n#{events.join("\n")}")
  $vyr.request_quit
end
