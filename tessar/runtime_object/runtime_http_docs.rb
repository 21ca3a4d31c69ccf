# runtime_http_docs.rb - the manual's HTTP entries: $vyr.http_get and its siblings, the Hash
# each answers, the limits every request has, and what a request that fails looks like to the
# game. Loaded before runtime_reference_docs.rb, whose one-line entries these replace.
module Vyr
  module RuntimeHttpDocs
    def docs_http_get
      <<-S
* DOCS: ~$vyr.http_get~
~$vyr.http_get(url, extra_headers = nil, options = nil)~ starts a GET request and answers
at once a Hash that fills in as the request runs; nil when it can't start (an address that
is not http or https). Each tick the engine updates ~:complete~, ~:http_response_code~,
~:response_read~ and ~:response_total~ (the Content-Length, 0 without one); the body
gathers in ~:response_data~ and the headers in ~:response_headers~. Set ~:cancel~ to true
to stop it. ~extra_headers~ is an Array of whole lines (~"Name: value"~).

~options~ takes ~max_bytes:~, the largest answer you accept (a larger one fails the request),
and ~redirects: false~ to take a redirect as the answer instead of following it. Without
~max_bytes~ (or with 0) every request stops at 64 MiB. ~HTTP Requests That Fail~ shows what
a failure looks like.
#+begin_src
  args.state.req ||= $vyr.http_get("https://example.com/scores.json", nil, { max_bytes: 100_000 })
  if args.state.req && args.state.req[:complete] && args.state.req[:http_response_code] == 200
    args.state.scores = $vyr.parse_json(args.state.req[:response_data])
  end
#+end_src
S
    end

    def docs_http_head
      <<-S
* DOCS: ~$vyr.http_head~
Starts a HEAD request: the status and headers, no body. Answers a Hash as ~http_get~ does.
#+begin_src
  args.state.check ||= $vyr.http_head("https://example.com/")
  online = args.state.check && args.state.check[:http_response_code] == 200
#+end_src
S
    end

    def docs_http_post
      <<-S
* DOCS: ~$vyr.http_post~
Starts a POST of form fields (a Hash, sent as ~name=value&...~), with extra header lines and
options as ~http_get~ takes them. Answers a Hash as ~http_get~ does.
#+begin_src
  $vyr.http_post("https://example.com/score", { name: "ada", score: "12" })
#+end_src
S
    end

    def docs_http_post_body
      <<-S
* DOCS: ~$vyr.http_post_body~
Starts a POST of a text body, every byte as it stands, with your headers (give a
~Content-Type~; the default is ~application/octet-stream~). Answers a Hash as ~http_get~ does.
#+begin_src
  $vyr.http_post_body("https://example.com/api", '{"a":1}', ["Content-Type: application/json"])
#+end_src
S
    end

    def docs_http_put
      <<-S
* DOCS: ~$vyr.http_put~
Starts a PUT of a file of the game's directory; ~:request_written~ counts what the server
has taken. Answers a Hash as ~http_get~ does, or nil when the file can't be read.
#+begin_src
  $vyr.http_put("https://example.com/upload", "replay.txt")
#+end_src
S
    end

    def docs_http_failures
      <<-S
* DOCS: ~HTTP Requests That Fail~
A request never raises once it has started, and the game never waits for it: look at its
Hash each tick. When it can't start at all (an address that is not http or https, a file
for ~http_put~ that can't be read), ~http_get~ and its siblings answer nil instead of a Hash.

Every other failure ends the same way: ~:complete~ becomes true and ~:http_response_code~
-1, whatever status came before. That is what these look like:
- a refused connection, a host that doesn't resolve, or a certificate that isn't trusted;
- a server that takes over 60 seconds to connect, or sends less than a byte a second for
  30 seconds (the request has timed out);
- an answer larger than ~max_bytes~, or than 64 MiB when the request gives none (stopped
  as soon as the Content-Length or the body passes it);
- a head of more than 1 MiB or 1000 lines (the trailers after a chunked body count with it);
- a redirect from one host to another whose address is this machine (127.0.0.1, ::1) or on
  a local network (10.x, 172.16-31.x, 192.168.x, 169.254.x and their IPv6 kin): it is never
  followed;
- a request you cancelled (~:cancel~ set to true) or a receiver that answered false.

A request that fails keeps no body: ~:response_data~ is empty once ~:complete~ is true,
whatever had come before (so a cut-off answer is never taken for a whole one, nor kept in
memory). Only a request you cancelled keeps what had come by then.

An answer the server gave, a 404 or a 500, is no failure: ~:http_response_code~ is that
status and ~:response_data~ the body that came with it. A redirect is followed (at most 10)
unless the options say ~redirects: false~. The engine's log names the reason for a -1. The
game's own development server answers a request of the game 403 unless it only reads what
remote hot load reads, wherever a redirect sent it from.
#+begin_src
  args.state.scores ||= $vyr.http_get("https://example.com/scores.json", nil, { max_bytes: 100_000 })
  req = args.state.scores
  if req.nil?
    args.state.message = "can't ask: not an http or https address"
  elsif req[:complete]
    code = req[:http_response_code]
    if code == -1
      args.state.message = "no answer: refused, timed out, cut off or too large"
    elsif code != 200
      args.state.message = "the server said \#{code}"
    else
      args.state.message = "got \#{req[:response_data].bytesize} bytes"
    end
  end
  args.outputs.labels << { x: 40, y: 680, text: args.state.message.to_s }
#+end_src
S
    end
  end

  class Runtime
    extend ::Docs
    extend RuntimeHttpDocs
  end
end
