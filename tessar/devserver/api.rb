# api.rb - the script side of the development HTTP server: the requests the engine hands to
# the runtime wait in its pending list, are offered to the game in args.inputs.http_requests,
# routed by Vyr::Api after the game's tick, and answered through FFI::Misc#http_respond.
# A request nobody answers is rejected after 1,800 ticks. The routes live in api_routes.rb.
module Vyr
  class Runtime
    class HTTPRequest
      attr_reader :id, :address, :method, :uri, :headers, :ignore_tick_count, :raw_body

      # A line that starts with one of these is a form upload's boundary or disposition line.
      FORM_LINE_STARTS = [("-" * 26).freeze, "Content-Disposition".freeze].freeze
      LINE_FEED = "\n".freeze

      def initialize(runtime, address, method, uri, headers, body, reqcptr)
        ids = HTTPRequest.id_random
        @id = "#{Time.now.to_i}-#{ids.rand(100000) + 100000}-#{ids.rand(100000) + 100000}-#{ids.rand(100000) + 100000}"
        @runtime = runtime
        @ignore_tick_count = Kernel.tick_count + 1800
        @address = address
        @method = method
        @uri = uri
        @headers = headers
        @raw_body = body
        @reqcptr = reqcptr
      end

      # Made on first read, so a body no route reads (a refused, 415 or 413 request among them)
      # is never looked at.
      def body
        return nil unless @raw_body
        @body ||= HTTPRequest.strip_form_lines(@raw_body)
      end

      # The text without the lines that start a form upload's boundary or disposition, the
      # other lines kept with their line ends. Linear, and with no String per line: a body
      # without such lines is answered as it is, and one with them is cut only where they are.
      def self.strip_form_lines(text)
        FORM_LINE_STARTS.each do |start|
          text = strip_lines_starting(text, start) if text.include?(start)
        end
        text
      end

      # Cut at each line feed the start follows: every piece but the first then begins inside a
      # line to drop (the first does when the text begins with the start). A piece that is all
      # of a dropped line also takes the line feed after it along.
      def self.strip_lines_starting(text, start)
        pieces = text.split("#{LINE_FEED}#{start}", -1)
        last = pieces.length - 1
        out = ""
        pieces.each_with_index do |piece, i|
          kept = i > 0 || piece.start_with?(start) ? piece.split(LINE_FEED, 2)[1] : piece
          next unless kept
          out << kept
          out << LINE_FEED if i < last
        end
        out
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
          raw_body: @raw_body, body: body }
      end

      def inspect
        serialize.to_s
      end

      def to_s
        text = "* HTTPRequest\n"
        [["id", @id], ["uri", @uri], ["address", @address], ["method", @method]].each do |name, value|
          text << "** #{name}\n#{value}\n"
        end
        text << "** headers\n"
        (@headers || {}).each { |name, value| text << "*** #{name}\n#{value}\n" }
        text << "** raw_body\n#{@raw_body}\n** body\n#{body}\n"
      end

      # Ids come from a generator of their own: server traffic must not move the game's rand
      # sequence, or a recording made while a browser polls would not replay.
      def self.id_random
        @id_random ||= Random.new(Time.now.to_i ^ (Time.now.usec << 12))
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

    # Called at the end of every step; starts the server once the game has loaded. A game that
    # wants another port or the server in a production build calls it first, in its first tick.
    # A server that failed to listen is not tried again.
    def start_server!(opts = {})
      return nil if @load_status != :ready
      return nil if @server_started
      port = opts[:port] || 9001
      if @production
        return nil unless opts[:enable_in_prod]
        log_warn("* WARNING: The development server is on in this production build (port #{port}): " \
                 "programs on this machine can run code in the game through it.", "HTTPServer")
      end
      @server_started = true
      @ffi_misc.httpserver_init(port.to_i)
      nil
    end

    private

    # The routes, the requests waiting for an answer, and whether the server was started.
    def api_init
      @api = Api.new
      @http_requests = []
      @server_started = nil
    end
  end
end
