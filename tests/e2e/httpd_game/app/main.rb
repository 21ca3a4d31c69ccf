# Starts the development server and answers every request with the not-found page the
# server's routes give for an unknown path; writes the tick count every ten ticks.
def tick args
  $server_started ||= ($vyr.ffi_misc.httpserver_init(9001) || true)
  args.inputs.http_requests.each { |req| req.respond(404, "not found: #{req.uri}") }
  $vyr.ffi_file.write("ticks.txt", Kernel.tick_count.to_s) if Kernel.tick_count % 10 == 0
end
