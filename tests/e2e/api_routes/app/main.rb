# Leaves the development server to its routes, except requests it answers itself: a query
# ending in "game=1" once, and /game/twice twice. Keeps each request whose query holds
# "probe=" and writes, every ten ticks, what became of its body after routing. Writes the tick
# count every ten ticks; state.hits is there for the eval page.
def tick args
  args.state.hits ||= 7
  args.inputs.http_requests.each do |req|
    if req.uri.end_with?("game=1")
      req.respond(200, "the game's answer", "X-Game" => "1")
    elsif req.uri == "/game/twice"
      req.respond(200, "first")
      req.respond(201, "second")
    elsif req.uri.include?("probe=")
      ($probes ||= []) << req
    end
  end
  if $probes && Kernel.tick_count % 10 == 5
    lines = $probes.map do |req|
      body = req.instance_variable_get(:@body)
      "#{req.uri} #{body.nil? ? "unread" : (body.equal?(req.raw_body) ? "whole" : "copied")}"
    end
    $vyr.ffi_file.write("probes.txt", lines.join("\n") + "\n")
  end
  $vyr.ffi_file.write("ticks.txt", Kernel.tick_count.to_s) if Kernel.tick_count % 10 == 0
end
