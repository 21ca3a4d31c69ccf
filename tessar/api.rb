# api.rb - the script side of the development HTTP server: the requests the engine hands to
# the runtime wait in its pending list, are offered to the game in args.inputs.http_requests,
# routed by Vyr::Api after the game's tick, and answered through FFI::Misc#http_respond.
# A request nobody answers is rejected after 1,800 ticks. The route table comes with the
# server's pages; until then no route answers.
module Vyr
  class Api
    def tick(args)
      nil
    end
  end

  class Runtime
    class HTTPRequest
      attr_reader :id, :address, :method, :uri, :headers, :body, :ignore_tick_count, :raw_body

      def initialize(runtime, address, method, uri, headers, body, reqcptr)
        @id = "#{Time.now.to_i}-#{rand(100000) + 100000}-#{rand(100000) + 100000}-#{rand(100000) + 100000}"
        @runtime = runtime
        @ignore_tick_count = Kernel.tick_count + 1800
        @address = address
        @method = method
        @uri = uri
        @headers = headers
        @raw_body = body
        @body = body ? strip_form_lines(body) : nil
        @reqcptr = reqcptr
      end

      # Answers once: later calls find no engine request left to answer.
      def respond(httpcode, body = nil, headers = nil)
        @runtime.http_respond(self, @reqcptr, httpcode, body, headers || {})
        @reqcptr = nil
      end

      def reject
        respond(400, "This request was rejected, sorry.\n", "Content-Type" => "text/plain; charset=utf-8")
      end

      def serialize
        { id: @id, uri: @uri, address: @address, method: @method, headers: @headers,
          raw_body: @raw_body, body: @body }
      end

      def inspect
        serialize.to_s
      end

      private

      # A one-part form upload: drop its boundary and disposition lines.
      def strip_form_lines(text)
        text.lines.reject do |l|
          l.start_with?("--------------------------") || l.start_with?("Content-Disposition")
        end.join
      end
    end

    def new_http_request(address, method, uri, headers, body, reqcptr)
      @http_requests << HTTPRequest.new(self, address, method, uri, headers, body, reqcptr)
      nil
    end

    def http_respond(req, reqcptr, httpcode, body, headers_hash)
      @http_requests.delete(req)
      return nil unless reqcptr
      lines = (headers_hash || {}).map { |k, v| "#{k}: #{v}" }
      @ffi_misc.http_respond(reqcptr, httpcode, body || "", lines)
    end

    def pending_http_requests
      @http_requests
    end

    # The development server starts with its own component; until then there is nothing to
    # start.
    def start_server!(opts = {})
      nil
    end
  end
end
