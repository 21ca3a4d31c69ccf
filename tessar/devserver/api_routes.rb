# api_routes.rb - Vyr::Api, the development server's route table. After each step's game
# tick every request the game was offered is matched against the routes in order; the first
# match answers it with a page, a file or the result of an action. A handler's exception is
# answered as text, so a bad request never pauses the game. Text from a request never becomes
# a Symbol (Symbols are never freed), and the routes that take text take a bounded amount.
module Vyr
  class Api
    include ApiPages
    include ApiGuard

    STATIC_FILES = {
      "/tessar/boot/" => ["tmp/src_backup/boot.txt", "text/plain", false],
      "/docs.html" => ["docs/docs.html", "text/html", false],
      "/docs.css" => ["docs/docs.css", "text/css", true],
      "/docs_search.gif" => ["docs/docs_search.gif", "image/gif", true],
      "/src_backup_index.html" => ["tmp/src_backup/src_backup_index.html", "text/html", false],
      "/src_backup_index.txt" => ["tmp/src_backup/src_backup_index.txt", "text/plain", false],
      "/src_backup_changes.html" => ["tmp/src_backup/src_backup_changes.html", "text/html", false],
      "/src_backup_changes.txt" => ["tmp/src_backup/src_backup_changes.txt", "text/plain", false],
      "/src_backup.css" => ["tmp/src_backup/src_backup.css", "text/css", true],
      "/favicon.ico" => ["docs/favicon.ico", "image/x-icon", true]
    }.freeze

    DOCS_PAGE = "docs/docs.html".freeze
    # Where each file a route serves comes from. The manual is this run's export, kept in memory
    # (see get_manual). The files the engine writes itself (the source backups and their lists)
    # are read from the write root, where they were written, never through the search path,
    # where a game folder's file of the same name comes first; and only once this run wrote
    # them, since the write root may be the game folder itself. The manual's style sheet and
    # pictures are the engine's own, packed into the executable, read from there alone. Others
    # are read through the search path. A served file may be at most SERVED_FILE_MAX_BYTES.
    ENGINE_WRITTEN_PREFIXES = ["tmp/src_backup/"].freeze
    ENGINE_PACKED_FILES = ["docs/docs.css", "docs/docs_search.gif", "docs/favicon.ico"].freeze
    SERVED_FILE_MAX_BYTES = 16 * 1024 * 1024
    SLASH_BYTE = 47

    FILE_EXTENSIONS = [".html", ".css", ".gif", ".txt", ".ico", ".rb"].freeze

    # The methods a route can name; any other method is :other.
    METHODS = { "GET" => :get, "POST" => :post, "HEAD" => :head, "PUT" => :put, "DELETE" => :delete,
                "OPTIONS" => :options, "PATCH" => :patch }.freeze

    # Routes that act on any text a page could post take only the JSON type, which a page of
    # another origin can't send without a preflight (which the server doesn't answer), and at
    # most this many bytes of body.
    JSON_ONLY_HANDLERS = { post_api_log: 16 * 1024, post_api_autocomplete: 64 * 1024 }.freeze

    # The log route serves the end of the log, at most this many bytes.
    LOG_TAIL_BYTES = 256 * 1024

    def initialize
      @static_file_cache = {}
    end

    def tick(args)
      args.inputs.http_requests.each { |req| route_request(args, req) }
      nil
    end

    def routes
      [
        route(:get, "/", :get_index),
        route(:get, "/tessar/", :get_index),
        route(:get, "/tessar/log/", :get_api_log),
        route(:post, "/tessar/log/", :post_api_log),
        route(:get, "/tessar/eval/", :get_api_eval),
        route(:post, "/tessar/eval/", :post_api_eval),
        route(:get, "/tessar/control_panel/", :get_api_control_panel),
        route(:post, "/tessar/reset/", :post_api_reset),
        route(:post, "/tessar/record/", :post_api_record),
        route(:post, "/tessar/record_stop/", :post_api_record_stop),
        route(:post, "/tessar/replay/", :post_api_replay),
        route(:post, "/tessar/show_console/", :post_api_show_console),
        route(:get, "/tessar/code/", :get_api_code),
        route(:get, "/tessar/autocomplete/", :get_api_autocomplete),
        route(:post, "/tessar/autocomplete/", :post_api_autocomplete),
        { match_criteria: { method: :get, uri: "/tessar/code/edit/", has_query_string: true },
          handler: :get_api_code_edit },
        { match_criteria: { method: :post, uri: "/tessar/code/update/", has_query_string: true },
          handler: :post_api_code_update },
        { match_criteria: { method: :get, end_with_rb: true }, handler: :get_src_backup },
        route(:get, "/tessar/changes/", :get_api_changes)
      ] + static_file_routes
    end

    def static_file_routes
      STATIC_FILES.map do |uri, (_, _, cached)|
        route(:get, uri, cached ? :get_cached_static_file : :get_static_file)
      end
    end

    def file_extensions
      FILE_EXTENSIONS
    end

    # The fields a route's criteria are compared with.
    def match_candidate(req)
      path, query = get_uri_and_query_string(req)
      extension = file_extensions.find { |e| path.include?(e) }
      trailing = path.end_with?("/")
      { method: METHODS[req.method.to_s.upcase] || :other,
        uri: extension || trailing ? path : "#{path}/",
        query_string: query,
        has_query_string: !query.nil?,
        end_with_rb: path.end_with?(".rb"),
        has_file_extension: extension,
        has_trailing_slash: trailing }
    end

    def process!(routes:, context:)
      routes.each do |r|
        return r if process_single!(route: r, context: context)
      end
      nil
    end

    # Calls the route's handler when its criteria all hold; answers whether it did.
    def process_single!(route:, context:)
      return false unless route_matches?(route, context[:candidate])
      send(route[:handler], context[:args], context[:req])
      true
    end

    def get_uri_and_query_string(req)
      path, query = req.uri.to_s.split("?", 2)
      [path || "", query]
    end

    def get_query_params(req)
      _, query = get_uri_and_query_string(req)
      params = {}
      return params if query.nil?
      query.split("&").each do |pair|
        key, value = pair.split("=", 2)
        params[key] = value
      end
      params
    end

    # HTTP header names ignore case; the value must be exactly the JSON type.
    def json?(req)
      (req.headers || {}).any? do |name, value|
        name.to_s.downcase == "content-type" && value.to_s.strip == "application/json"
      end
    end

    URL_ESCAPES = ["+", " ", "%27", "'", "%22", "\"", "%0D%0A", "\n", "%3D", "=", "%3B", ";", "%7C", "|",
                   "%28", "(", "%29", ")", "%7B", "{", "%7D", "}", "%2C", ",", "%3A", ":", "%5B", "[",
                   "%5D", "]", "%23", "#", "%21", "!", "%3C", "<", "%3E", ">", "%2B", "+", "%2F", "/",
                   "%40", "@", "%3F", "?", "%26", "&", "%24", "$", "%5C", "\\", "%60", "`", "%7E", "~",
                   "%C2%B2", "²", "%5E", "^", "%C2%BA", "º", "%C2%A7", "§", "%20", " ", "%0A", "\n",
                   "%25", "%", "%2A", "*"].freeze

    def url_decode(args, text)
      Vyr::Fn.gsub(text.to_s, *URL_ESCAPES)
    end

    def get_index(args, req)
      req.respond(200, index_view, html_type)
    end

    # The log's last LOG_TAIL_BYTES, from the first line that starts inside them. The engine
    # writes its log under the write root; a game folder's file of the same name (or a pipe
    # there, which would stall the tick) is never read in its place.
    def get_api_log(args, req)
      path = log_file_path(args)
      text = args.vyr.ffi_file.read_root_tail(path, LOG_TAIL_BYTES + 1) || ""
      if text.bytesize > LOG_TAIL_BYTES
        rest = text.byteslice(1, LOG_TAIL_BYTES)
        cut = rest.split("\n", 2)
        rest = cut[1].to_s if cut.length == 2
        text = "[The log's end: the whole log is #{path}.]\n#{rest}"
      end
      req.respond(200, text, text_type)
    end

    def post_api_log(args, req)
      log(req.body.to_s)
      req.respond(200, "ok", text_type)
    end

    def get_api_eval(args, req)
      misc = args.vyr.ffi_misc
      port = misc.respond_to?(:httpserver_port) ? misc.httpserver_port : nil
      req.respond(200, eval_view(port || 9001), html_type)
    end

    def post_api_eval(args, req)
      answer = json?(req) ? evaluate(json_body(args, req)["code"]) : ""
      req.respond(200, answer, text_type)
    end

    def get_api_control_panel(args, req)
      req.respond(200, control_panel_view, html_type)
    end

    def post_api_reset(args, req)
      $vyr.reset if json?(req)
      respond_control_panel(req)
    end

    def post_api_record(args, req)
      $recording.start(100) if json?(req) && $recording.respond_to?(:start)
      respond_control_panel(req)
    end

    def post_api_record_stop(args, req)
      $recording.stop("replay.txt") if json?(req) && $recording.respond_to?(:stop)
      respond_control_panel(req)
    end

    def post_api_replay(args, req)
      $replay.start("replay.txt") if json?(req) && $replay.respond_to?(:start)
      respond_control_panel(req)
    end

    def post_api_show_console(args, req)
      console = $vyr.console
      console.show if json?(req) && console
      respond_control_panel(req)
    end

    def get_api_code(args, req)
      req.respond(200, code_view(args), html_type)
    end

    def get_api_autocomplete(args, req)
      req.respond(200, autocomplete_view, html_type)
    end

    def post_api_autocomplete(args, req)
      json = json_body(args, req)
      suggestions = args.vyr.suggest_autocompletion(index: json["index"].to_i, text: json["text"]) || []
      req.respond(200, suggestions.join("\n"), text_type)
    end

    def get_api_code_edit(args, req)
      file = query_file(req)
      return req.reject unless safe_source_path?(file, false)
      req.respond(200, code_edit_view(args, file), html_type)
    end

    def post_api_code_update(args, req)
      file = query_file(req)
      return req.reject unless safe_source_path?(file, true)
      if json?(req)
        code = json_body(args, req)["code"]
        raise "* ERROR:\nThe JSON body of ~POST /tessar/code/update/~ needs the String \"code\"." unless code.is_a?(String)
        return respond_write_failed(args, req, file) unless args.vyr.write_file(file, code)
      end
      req.respond(200, code_edit_view(args, file), html_type)
    end

    # A write the engine refused (a link leading out of the game folder, or the file a link) is
    # 403, one the system failed (an immutable file, a full disk) 500; the answer says why, and
    # the editor shows it as a failure. The engine has logged it.
    def respond_write_failed(args, req, file)
      kind, why = args.vyr.ffi_file.last_write_error
      status = kind == :refused ? 403 : 500
      req.respond(status, "#{file} was not written: #{why || "the write failed"}.\n", text_type)
    end

    # Backup copies: the path with every "/tessar/" removed and its leading slashes, below the
    # backup folder.
    def get_src_backup(args, req)
      path, _ = get_uri_and_query_string(req)
      file = path.split("/tessar/", -1).join
      slashes = 0
      slashes += 1 while file.getbyte(slashes) == SLASH_BYTE
      file = file.byteslice(slashes, file.bytesize)
      return req.reject unless safe_source_path?(file, false)
      req.respond(200, served_file(args, "tmp/src_backup/#{file}") || "", text_type)
    end

    def get_api_changes(args, req)
      req.respond(200, served_file(args, "tmp/src_backup/src_backup_changes.txt") || "", text_type)
    end

    def get_static_file(args, req)
      source, type, _ = STATIC_FILES[match_candidate(req)[:uri]]
      return get_manual(args, req) if source == DOCS_PAGE
      req.respond(200, served_file(args, source) || "", "Content-Type" => type)
    end

    # The manual is this run's export, made at the first request for it (every page links to it)
    # unless the console made one already, and served from memory: docs/docs.html may be an
    # earlier engine's export, or the game's own page where the game folder is the write area,
    # and this origin runs code. A page that could not be written is served with a note of why;
    # an export that failed is answered 500 with why, and not tried again in this run.
    def get_manual(args, req)
      export = manual_export
      return req.respond(500, manual_failed_view(export[:failed]), html_type) if export[:failed]
      unwritten = export[:unwritten].find { |u| u.start_with?("#{DOCS_PAGE} ") }
      req.respond(200, unwritten ? with_unwritten_note(export[:page], unwritten) : export[:page], html_type)
    end

    def manual_export
      Docs.manual || @manual_failure ||= begin
        Kernel.export_docs!
        Docs.manual || { failed: "The export made no page." }
      rescue Exception => e
        { failed: e.message }
      end
    end

    # A file that can't be read yet is not cached: a backup's style sheet is written later.
    def get_cached_static_file(args, req)
      uri = match_candidate(req)[:uri]
      source, type, _ = STATIC_FILES[uri]
      text = @static_file_cache[uri]
      unless text
        text = served_file(args, source)
        @static_file_cache[uri] = text if text
      end
      req.respond(200, text || "", "Content-Type" => type)
    end

    # A file a route serves, or nil when it is missing: what the engine wrote, once this run
    # wrote it, from the write root only and only a regular file (a game folder's file, link or
    # pipe of the same name is never read in its place); what the engine carries, from the
    # executable alone; anything else through the search path.
    def served_file(args, source)
      return args.vyr.ffi_file.read_engine(source) if ENGINE_PACKED_FILES.include?(source)
      return args.vyr.read_file(source) unless ENGINE_WRITTEN_PREFIXES.any? { |prefix| source.start_with?(prefix) }
      return nil unless args.vyr.__written_this_run__?(source)
      text = args.vyr.ffi_file.read_root_tail(source, SERVED_FILE_MAX_BYTES + 1)
      text if text && text.bytesize <= SERVED_FILE_MAX_BYTES
    end

    # Nothing of the request goes to the logs (a browser's Cookie and Authorization would),
    # and the page shows the URI as text.
    def get_not_found(args, req)
      req.respond(404, "not found: #{html_escape(req.uri.to_s)}")
    end

    private

    def route(method, uri, handler)
      { match_criteria: { method: method, uri: uri }, handler: handler }
    end

    def route_matches?(route, candidate)
      route[:match_criteria].all? { |field, value| candidate[field] == value }
    end

    # Refused requests run nothing; a failing handler is answered with its message and
    # backtrace instead of stopping the game.
    def route_request(args, req)
      candidate = match_candidate(req)
      matched = routes.find { |r| route_matches?(r, candidate) }
      return refuse(req) unless request_allowed?(req, matched, candidate)
      return get_not_found(args, req) unless matched
      limit = JSON_ONLY_HANDLERS[matched[:handler]]
      if limit && !json?(req)
        return req.respond(415, "This route takes only a body of the type application/json.\n", text_type)
      end
      if limit && req.raw_body.to_s.bytesize > limit
        return req.respond(413, "This route takes at most #{limit} bytes of body.\n", text_type)
      end
      process_single!(route: matched, context: { args: args, req: req, candidate: candidate })
    rescue Exception => e
      req.respond(200, "#{e.message}\n#{e.__backtrace_to_org__}", text_type)
    end

    def html_type
      { "Content-Type" => "text/html" }
    end

    def text_type
      { "Content-Type" => "text/plain" }
    end

    def respond_control_panel(req)
      req.respond(200, control_panel_view, html_type)
    end

    def json_body(args, req)
      json = args.vyr.parse_json(req.body.to_s)
      raise "* ERROR:\nThe body of ~#{req.method} #{req.uri}~ is not a JSON object." unless json.is_a?(Hash)
      json
    end

    # The value as text, or the message of whatever it raised. The code runs as a console
    # command does, with the same names at hand (args, state, vyr, the console's local
    # variables and _), and with the console's evaluator as self, so it can't reach the
    # server's own state through self.
    def evaluate(code)
      raise TypeError, "The JSON body's \"code\" must be a String." unless code.is_a?(String)
      Vyr::ConsoleEvaluator.evaluate(code).to_s
    rescue Exception => e
      e.message
    end

    def query_file(req)
      value = get_query_params(req)["file"]
      value && percent_decode(value)
    end

    # The engine keeps log.filename a plain name inside logs/.
    def log_file_path(args)
      name = args.vyr.ffi_misc.cvar_get("log.filename").to_s.strip
      name.empty? ? "logs/#{args.vyr.get_game_id}.log" : "logs/#{name}"
    end
  end
end
