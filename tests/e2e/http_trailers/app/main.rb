# Two requests in turn to the test's server (its port is in port.txt), which sends trailer lines
# without end after the body. Says it is ready in ready.txt and waits for go.txt (the test reads
# the memory in between), then writes how each request ended to result.txt and quits.
def tick args
  if Kernel.tick_count > 60 * 60
    $vyr.ffi_file.write("result.txt", "gave up\n") unless $quit
    $vyr.request_quit
    $quit = true
    return
  end
  $vyr.ffi_file.write("ready.txt", "ready\n") if Kernel.tick_count == 1
  return if $quit || !$vyr.read_file("go.txt")
  $lines ||= []
  $req ||= $vyr.http_get("http://127.0.0.1:#{$vyr.read_file("port.txt").strip}/trailers")
  return unless $req[:complete]
  $lines << "trailers #{$req[:complete]} #{$req[:http_response_code]}"
  $req = nil
  return if $lines.length < 2
  $vyr.ffi_file.write("result.txt", $lines.join("\n") + "\n")
  $vyr.request_quit
  $quit = true
end
