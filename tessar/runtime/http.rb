# runtime/http.rb - HTTP requests for games: $vyr.http_get and its siblings start a request
# through FFI::Misc with a new HTTPCallbacks as its receiver and answer the Hash the game keeps.
# The engine keeps that Hash's progress keys current; the receiver collects the headers and
# the data into it, and a game stops a request by setting its :cancel to true: nothing is
# added to the Hash after that. Each method takes an options Hash last: max_bytes (an answer
# larger than that fails the request, code -1; without it, or with 0, the ceiling is 64 MiB)
# and redirects: false (a redirect is the answer). A request that fails keeps no response_data.
module Vyr
  class Runtime
    class HTTPCallbacks
      attr_accessor :state

      def ready(newstate)
        @state = newstate
        return nil if @state.nil?
        @state[:cancel] = false
        @state[:response_headers] = {}
        @state[:response_data] = ""
        @state
      end

      def http_response_header(key, value)
        return false if @state[:cancel]
        @state[:response_headers][key] = value
        true
      end

      def http_response_data(newdata)
        return false if @state[:cancel]
        @state[:response_data] << newdata
        true
      end

      # A transfer that failed (code -1 without the game's cancel: refused, cut off, past
      # max_bytes or the 64 MiB ceiling) keeps no body: what arrived is no answer, and holding
      # it would keep up to 64 MiB, twice that in the String's room. Emptied in place, so the
      # room goes at once. After a cancel the game keeps what it had.
      def http_done
        @state[:response_data].clear if @state[:http_response_code] == -1 && !@state[:cancel]
        @state = nil
      end
    end

    def http_get(url, extra_headers = nil, options = nil)
      receiver = HTTPCallbacks.new
      receiver.ready(@ffi_misc.http_get(receiver, url, extra_headers, options))
    end

    def http_head(url, extra_headers = nil, options = nil)
      receiver = HTTPCallbacks.new
      receiver.ready(@ffi_misc.http_head(receiver, url, extra_headers, options))
    end

    def http_post(url, form_fields = nil, extra_headers = nil, options = nil)
      fields = nil
      if form_fields
        fields = []
        form_fields.each do |key, value|
          fields << key.to_s
          fields << value.to_s
        end
      end
      receiver = HTTPCallbacks.new
      receiver.ready(@ffi_misc.http_post(receiver, url, extra_headers, fields, options))
    end

    def http_post_body(url, body, extra_headers = nil, options = nil)
      receiver = HTTPCallbacks.new
      receiver.ready(@ffi_misc.http_post_body(receiver, url, extra_headers, body, options))
    end

    def http_put(url, fname, extra_headers = nil, options = nil)
      receiver = HTTPCallbacks.new
      receiver.ready(@ffi_misc.http_put(receiver, url, extra_headers, fname, options))
    end
  end
end
