# Makes HTTP requests against the test's server (its port is in port.txt), polls the Hashes in
# tick, cancels the slow answer after its first chunk, writes what it saw and quits with one
# request still unanswered. A receiver of its own raises on every header: the request goes on.
class RaisingReceiver
  attr_reader :data, :done

  def http_response_header(name, value)
    raise "receiver boom at #{name}"
  end

  def http_response_data(chunk)
    (@data ||= "") << chunk
    true
  end

  def http_done
    @done = true
  end
end
def start_requests
  base = "http://127.0.0.1:#{$vyr.read_file("port.txt").strip}"
  $requests = {
    get: $vyr.http_get("#{base}/big"),
    head: $vyr.http_head("#{base}/head"),
    form: $vyr.http_post("#{base}/form", { a: "x y", b: "z" }),
    body: $vyr.http_post_body("#{base}/body", "a\0b"),
    put: $vyr.http_put("#{base}/put", "upload.bin"),
    slow: $vyr.http_get("#{base}/slow"),
    refused: $vyr.http_get("http://127.0.0.1:1/"),
    secret: $vyr.http_get("http://player:pw-s3cret@#{base[7..-1]}/auth", ["Authorization: Bearer tok-s3cret"])
  }
  # Only the engine holds this receiver; the GC.start in tick must not take it.
  $raising = $vyr.ffi_misc.http_get(RaisingReceiver.new, "#{base}/big", nil)
  $lines = []
  $lines << "ftp #{$vyr.http_get(base.sub("http", "ftp") + "/x").inspect}"
  $lines << "missing_put #{$vyr.http_put("#{base}/put", "missing.bin").inspect}"
  [[:non_string, [1]], [:crlf, ["X-A: 1\r\nX-B: 2"]]].each do |name, headers|
    begin
      $vyr.http_get("#{base}/big", headers)
      $lines << "#{name} no error"
    rescue => e
      $lines << "#{name} #{e.class}"
    end
  end
  $vyr.http_get("#{base}/stall") # never answered: still running when the game quits
end

def tick args
  start_requests if Kernel.tick_count == 1
  return unless $requests
  GC.start
  slow = $requests[:slow]
  if !slow[:cancel] && slow[:response_data].size > 0
    slow[:cancel] = true
    $cancel_tick = Kernel.tick_count
    $cancel_size = slow[:response_data].size
  end
  $slow_done_tick ||= Kernel.tick_count if slow[:complete]
  $all_done_tick ||= Kernel.tick_count if $requests.values.all? { |h| h[:complete] } && $raising[:complete]
  return unless $all_done_tick && Kernel.tick_count >= $all_done_tick + 30 || Kernel.tick_count > 900

  $requests.each do |name, h|
    keys = [:complete, :http_response_code, :request_written, :request_total, :response_read, :response_total]
    $lines << "#{name} #{keys.map { |k| h[k] }.join(" ")} #{h[:response_data].size}"
  end
  $lines << "raising #{$raising[:complete]} #{$raising[:http_response_code]} #{$raising[:response_read]}"
  $lines << "get_length_header #{$requests[:get][:response_headers]["Content-Length"]}"
  $lines << "head_header #{$requests[:head][:response_headers]["X-Kind"]}"
  $lines << "slow_cancel #{$cancel_size} #{slow[:response_data].size} #{$slow_done_tick - $cancel_tick}"
  $vyr.ffi_file.write("get.bin", $requests[:get][:response_data])
  $vyr.ffi_file.write("result.txt", $lines.join("\n") + "\n")
  $vyr.request_quit
  $requests = nil
end
