# A game whose server answers with redirects into its own development server's actions: the
# stand-ins (their addresses in here.txt and, when the test has one, elsewhere.txt) redirect
# /<code>/<action> with 302, 307 and 308 to eval (code that writes ssrf.txt), to a code update
# of app/main.rb, to record and to the log. Writes what each request ended with and whether
# anything acted to result.txt, then quits.
ACTIONS = [["eval", :post_body, '{"code": "$vyr.ffi_file.write(\"ssrf.txt\", \"x\"); 1"}'],
           ["update", :post_body, nil], ["record", :post_body, "{}"], ["log", :get, nil]].freeze
JSON_LINE = ["Content-Type: application/json"].freeze

def json_text(text)
  '"' + text.split("\\", -1).join("\\\\").split('"', -1).join('\\"').split("\n", -1).join("\\n") + '"'
end

def start_requests
  $main_text = $vyr.read_file("app/main.rb")
  update = "{\"code\": #{json_text($main_text + "# overwritten\n")}}"
  $vyr.log_info("a line of the development log")
  stand_ins = [["here", $vyr.read_file("here.txt")], ["elsewhere", $vyr.read_file("elsewhere.txt")]]
  $requests = []
  stand_ins.each do |name, base|
    next unless base
    [302, 307, 308].each do |code|
      ACTIONS.each do |action, kind, body|
        url = "#{base.strip}/#{code}/#{action}"
        req = kind == :get ? $vyr.http_get(url) : $vyr.http_post_body(url, body || update, JSON_LINE)
        $requests << ["#{name} #{code} #{action}", req]
      end
    end
  end
end

def tick args
  start_requests if Kernel.tick_count == 30
  return unless $requests && !$written
  return unless $requests.all? { |_, req| req.nil? || req[:complete] }
  lines = $requests.map do |label, req|
    "#{label}: " + (req ? "#{req[:http_response_code]} #{req[:response_data].inspect}" : "nil")
  end
  lines << "ssrf.txt #{$vyr.read_file("ssrf.txt") ? "written" : "absent"}"
  lines << "recording #{$recording.is_recording?}"
  lines << "app/main.rb #{$vyr.read_file("app/main.rb") == $main_text ? "as it was" : "overwritten"}"
  $vyr.ffi_file.write("result.txt", lines.join("\n") + "\n")
  $written = true
  $vyr.request_quit
end
