# Hostile answers against the test's server (its port is in port.txt): a body sent a byte per
# chunk to a request with max_bytes, an endless body without a Content-Length to $vyr.http_get
# with max_bytes, then twice one to the plain one-argument http_get, both of whose Hashes the
# game keeps. The test reads the process's memory between the phases: the game says where it is
# in ready.txt, tiny_done.txt, plain_done.txt, plain2_start.txt and plain2_done.txt and waits
# for go.txt before the first request.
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

# A finished request as result.txt has it.
def answer_line(name, request)
  "#{name} #{request[:complete]} #{request[:http_response_code]} #{request[:response_data].bytesize}"
end

# A plain request is done: what it left is collected, the test is told in file, and the ticks
# after it are counted from here.
def plain_done(file)
  GC.start
  $vyr.ffi_file.write(file, "done\n")
  $plain_done_tick = Kernel.tick_count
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
    $capped = $vyr.http_get("#{base_url}/endless", nil, { max_bytes: 1_000_000 })
    $phase = :capped
  when :capped
    return unless $capped[:complete]
    $lines << answer_line("capped", $capped)
    $plain = $vyr.http_get("#{base_url}/endless")
    $phase = :plain
  when :plain
    return unless $plain[:complete]
    $lines << answer_line("plain", $plain)
    plain_done("plain_done.txt")
    $phase = :after_plain
  when :after_plain
    return if Kernel.tick_count < $plain_done_tick + 30
    $vyr.ffi_file.write("plain2_start.txt", "start\n")
    $plain2 = $vyr.http_get("#{base_url}/endless") # $plain is kept: what it holds stays
    $phase = :plain2
  when :plain2
    return unless $plain2[:complete]
    $lines << answer_line("plain2", $plain2)
    plain_done("plain2_done.txt")
    $phase = :after_plain2
  when :after_plain2
    return if Kernel.tick_count < $plain_done_tick + 30
    finish($lines + ["ticks_after #{Kernel.tick_count - $plain_done_tick}"])
  end
end
