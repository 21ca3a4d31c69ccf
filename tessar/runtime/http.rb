# runtime/http.rb - HTTP requests for games: $vyr.http_get and its siblings start a request
# through FFI::Misc with a new HTTPCallbacks as its receiver and answer the Hash the game keeps.
# The engine keeps that Hash's progress keys current; the receiver collects the headers and
# the data into it, and a game stops a request by setting its :cancel to true.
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
        @state[:response_headers][key] = value
        !@state[:cancel]
      end

      def http_response_data(newdata)
        @state[:response_data] << newdata
        !@state[:cancel]
      end

      def http_done
        @state = nil
      end
    end

    def http_get(url, extra_headers = nil)
      receiver = HTTPCallbacks.new
      receiver.ready(@ffi_misc.http_get(receiver, url, extra_headers))
    end

    def http_head(url, extra_headers = nil)
      receiver = HTTPCallbacks.new
      receiver.ready(@ffi_misc.http_head(receiver, url, extra_headers))
    end

    def http_post(url, form_fields = nil, extra_headers = nil)
      fields = nil
      if form_fields
        fields = []
        form_fields.each do |key, value|
          fields << key.to_s
          fields << value.to_s
        end
      end
      receiver = HTTPCallbacks.new
      receiver.ready(@ffi_misc.http_post(receiver, url, extra_headers, fields))
    end

    def http_post_body(url, body, extra_headers = nil)
      receiver = HTTPCallbacks.new
      receiver.ready(@ffi_misc.http_post_body(receiver, url, extra_headers, body))
    end

    def http_put(url, fname, extra_headers = nil)
      receiver = HTTPCallbacks.new
      receiver.ready(@ffi_misc.http_put(receiver, url, extra_headers, fname))
    end
  end
end
