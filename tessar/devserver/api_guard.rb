# api_guard.rb - who may use the development server and which files its routes may touch.
# The server evaluates code and writes source files, so: another machine, and the engine's own
# HTTP client (a game's request, or one a server redirected here), may only read what remote
# hot load needs (the boot time, the change list and the backup copies); a browser on this
# machine is refused when the page that sent the request came through another host name (DNS
# rebinding); and file names from a request must be plain relative paths. The engine refuses
# most of these before a request reaches the runtime; the routes check again. Request text is
# taken apart with byte-level operations only (split, byteslice, getbyte): the interpreter's
# index with a position and its character slicing walk a string from its start on every call.
module Vyr
  module ApiGuard
    LOOPBACK_PEERS = ["127.0.0.1", "::1"].freeze
    LOCAL_HOST_NAMES = ["localhost", "127.0.0.1", "[::1]"].freeze
    REMOTE_HANDLERS = [:get_src_backup, :get_api_changes].freeze
    REMOTE_STATIC_URIS = ["/tessar/boot/"].freeze
    REFUSED_TEXT = "This request was refused, sorry.\n".freeze
    # The line the engine's HTTP client adds to every request it sends (in lower case).
    ENGINE_CLIENT_HEADER = "x-tessaroven-client".freeze
    DIGIT_BYTES = (48..57).freeze
    PORT_DIGITS_MAX = 5 # a longer port is none, and is not read byte by byte
    HEX_DIGITS = "0123456789abcdefABCDEF".freeze

    def loopback_peer?(req)
      LOOPBACK_PEERS.include?(req.address.to_s)
    end

    def engine_client?(req)
      (req.headers || {}).any? { |name, _| name.to_s.downcase == ENGINE_CLIENT_HEADER }
    end

    # A Host that names this machine, with any port; a request without Host is accepted.
    def local_host_header?(req)
      (req.headers || {}).all? do |name, value|
        name.to_s.downcase != "host" || local_host_name?(value.to_s.strip.downcase)
      end
    end

    def local_host_name?(text)
      host = text
      port = nil
      if text.start_with?("[")
        host, rest = text.split("]", 2)
        return false unless rest
        host = "#{host}]"
        return false unless rest.empty? || rest.start_with?(":")
        port = rest.byteslice(1, rest.bytesize) unless rest.empty?
      elsif text.include?(":")
        host, port = text.split(":", 2)
      end
      return false unless LOCAL_HOST_NAMES.include?(host)
      port.nil? || (!port.empty? && port.bytesize <= PORT_DIGITS_MAX && port.bytes.all? { |b| DIGIT_BYTES.include?(b) })
    end

    # Whether the matched route (nil for none) may answer this request at all.
    def request_allowed?(req, route, candidate)
      if !loopback_peer?(req) || engine_client?(req)
        return false unless route && candidate[:method] == :get
        return REMOTE_HANDLERS.include?(route[:handler]) || REMOTE_STATIC_URIS.include?(candidate[:uri])
      end
      local_host_header?(req)
    end

    def refuse(req)
      req.respond(403, REFUSED_TEXT, "Content-Type" => "text/plain; charset=utf-8")
    end

    # A relative path ending in ".rb", without "..", "." or empty segments, backslashes, colons
    # or NUL bytes; with under_app, inside app/ as well.
    def safe_source_path?(path, under_app)
      return false unless path.is_a?(String) && path.end_with?(".rb")
      return false if path.include?("\\") || path.include?(":") || path.include?("\0")
      segments = path.split("/", -1)
      return false if segments.any? { |s| s.empty? || s == ".." || s == "." }
      !under_app || (segments.length > 1 && segments[0] == "app")
    end

    # Every %XX escape of a query value, byte by byte ("+" stays "+"): the pages encode the file
    # names they link to, so a name with blanks or "&" reaches the editor whole.
    def percent_decode(text)
      pieces = text.split("%", -1)
      out = pieces.shift.to_s.dup
      pieces.each do |piece|
        if hex_pair?(piece)
          out << piece.byteslice(0, 2).to_i(16).chr << piece.byteslice(2, piece.bytesize)
        else
          out << "%" << piece
        end
      end
      out
    end

    # Whether the text starts with two hexadecimal digits.
    def hex_pair?(text)
      text.bytesize >= 2 && HEX_DIGITS.include?(text.byteslice(0, 1)) && HEX_DIGITS.include?(text.byteslice(1, 1))
    end
  end
end
