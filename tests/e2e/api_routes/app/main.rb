# Leaves the development server to its routes, except requests it answers itself: a query
# ending in "game=1" once, and /game/twice twice. Writes the tick count every ten ticks.
def tick args
  args.inputs.http_requests.each do |req|
    if req.uri.end_with?("game=1")
      req.respond(200, "the game's answer", "X-Game" => "1")
    elsif req.uri == "/game/twice"
      req.respond(200, "first")
      req.respond(201, "second")
    end
  end
  $vyr.ffi_file.write("ticks.txt", Kernel.tick_count.to_s) if Kernel.tick_count % 10 == 0
end
