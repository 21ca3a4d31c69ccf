# Starts the development server and answers each request itself: /echo with what reached the
# runtime, /twice through two answers to one request, anything else with the not-found page
# the server's routes give for an unknown path. Writes the tick count every tick.
def tick args
  $server_started ||= ($vyr.ffi_misc.httpserver_init(9001) || true)
  args.inputs.http_requests.each do |req|
    case req.uri
    when "/echo"
      req.respond(200, [req.address, req.method, req.uri, req.headers.inspect, req.raw_body.inspect].join("\n"))
    when "/twice"
      cptr = req.instance_variable_get(:@reqcptr)
      2.times { |i| $vyr.ffi_misc.http_respond(cptr, 200 + i, "answer #{i}", ["X-Answer: #{i}"]) }
      $vyr.pending_http_requests.delete(req)
    else
      req.respond(404, "not found: #{req.uri}")
    end
  end
  $vyr.ffi_file.write("ticks.txt", Kernel.tick_count.to_s)
end
