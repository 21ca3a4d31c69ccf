# Requests in turn to the test's server (its port is in port.txt), one for each path listed in
# paths.txt, each of which sends header lines without end. Says it is ready in ready.txt and
# waits for go.txt (the test reads the memory in between), then writes how each request ended
# to result.txt ("<path> <complete> <code>") and quits.
def tick args
  if Kernel.tick_count > 60 * 60
    $vyr.ffi_file.write("result.txt", "gave up\n") unless $quit
    $vyr.request_quit
    $quit = true
    return
  end
  $vyr.ffi_file.write("ready.txt", "ready\n") if Kernel.tick_count == 1
  return if $quit || !$vyr.read_file("go.txt")
  $paths ||= $vyr.read_file("paths.txt").split("\n")
  $lines ||= []
  path = $paths[$lines.length]
  $req ||= $vyr.http_get("http://127.0.0.1:#{$vyr.read_file("port.txt").strip}/#{path}")
  return unless $req[:complete]
  $lines << "#{path} #{$req[:complete]} #{$req[:http_response_code]}"
  $req = nil
  return if $lines.length < $paths.length
  $vyr.ffi_file.write("result.txt", $lines.join("\n") + "\n")
  $vyr.request_quit
  $quit = true
end
