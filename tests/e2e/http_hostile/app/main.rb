# Hostile answers against the test's server (its port is in port.txt): a body sent a byte per
# chunk to a request with max_bytes, then an endless body to the plain one-argument http_get.
# The test reads the process's memory between the phases: the game says where it is in
# ready.txt and tiny_done.txt and waits for go.txt before the first request.
class CountingReceiver
  attr_reader :calls, :bytes

  def initialize
    @calls = 0
    @bytes = 0
  end

  def http_response_header(name, value)
    true
  end

  def http_response_data(chunk)
    @calls += 1
    @bytes += chunk.bytesize
    true
  end

  def http_done
  end
end

def base_url
  "http://127.0.0.1:#{$vyr.read_file("port.txt").strip}"
end

def finish(lines)
  $vyr.ffi_file.write("result.txt", lines.join("\n") + "\n")
  $vyr.request_quit
  $phase = :quit
end

def tick args
  $phase ||= :ready
  $lines ||= []
  if Kernel.tick_count > 60 * 90
    finish($lines + ["gave up in #{$phase}"]) unless $phase == :quit
    return
  end
  case $phase
  when :ready
    $vyr.ffi_file.write("ready.txt", "ready\n")
    $phase = :wait_go
  when :wait_go
    return unless $vyr.read_file("go.txt")
    $counter = CountingReceiver.new
    $tiny = $vyr.ffi_misc.http_get($counter, "#{base_url}/tiny", nil, { max_bytes: 300_000 })
    $phase = :tiny
  when :tiny
    return unless $tiny[:complete]
    $lines << "tiny #{$tiny[:complete]} #{$tiny[:http_response_code]} #{$counter.calls} #{$counter.bytes}"
    $vyr.ffi_file.write("tiny_done.txt", "done\n")
    $tiny_done_tick = Kernel.tick_count
    $phase = :after_tiny
  when :after_tiny
    return if Kernel.tick_count < $tiny_done_tick + 60
    $plain = $vyr.http_get("#{base_url}/endless")
    $phase = :plain
  when :plain
    return unless $plain[:complete]
    $lines << "plain #{$plain[:complete]} #{$plain[:http_response_code]} #{$plain[:response_data].bytesize}"
    $plain = nil
    GC.start
    $plain_done_tick = Kernel.tick_count
    $phase = :after_plain
  when :after_plain
    return if Kernel.tick_count < $plain_done_tick + 60
    finish($lines + ["ticks_after #{Kernel.tick_count - $plain_done_tick}"])
  end
end
