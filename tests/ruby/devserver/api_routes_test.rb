# The development server's routes on a fake runtime: how a request is matched, what each kind
# of request is answered, who is refused, which file names are taken, and that requests leave
# the game's rand sequence alone.
eval(File.read(File.join(File.dirname(__FILE__), "../runtime_fakes.rb")))

module FFI
  class Misc
    def parse_json(text)
      $fake_json[text]
    end

    def cvar_get(name)
      $fake_cvars[name]
    end

    def httpserver_port
      $fake_listen_port
    end
  end
end

def api_runtime
  rt = fake_runtime
  $fake_json = {}
  $fake_cvars = {}
  [rt, fake_boot(rt)]
end

# Hands the requests to the runtime and runs one step; answers the responses, by request.
def serve(rt, ms, *requests)
  $fake_responses.clear
  requests.each_with_index do |(method, uri, headers, body, address), i|
    rt.new_http_request(address || "127.0.0.1", method, uri, headers || {}, body || "", "req#{i}")
  end
  fake_engine_tick(rt, ms)
  requests.each_index.map { |i| $fake_responses.select { |r| r[0] == "req#{i}" }.map { |r| r[1..-1] } }
end

def serve_one(rt, ms, *request)
  answers = serve(rt, ms, request)[0]
  assert_equal 1, answers.length, "one answer to #{request.inspect}"
  answers[0]
end

JSON_TYPE = { "Content-Type" => "application/json" }.freeze

def request(uri, method = "GET")
  Vyr::Runtime::HTTPRequest.new(nil, "127.0.0.1", method, uri, {}, nil, nil)
end

assert 'the match candidate appends a slash only to paths without extension or trailing slash' do
  api = Vyr::Api.new
  [["GET", "/tessar/eval", :get, "/tessar/eval/", nil, false, nil, false],
   ["GET", "/tessar/eval/", :get, "/tessar/eval/", nil, false, nil, true],
   ["POST", "/tessar/code/update?file=app/main.rb", :post, "/tessar/code/update/", "file=app/main.rb", false, nil, false],
   ["GET", "/docs.html", :get, "/docs.html", nil, false, ".html", false],
   ["HEAD", "/", :head, "/", nil, false, nil, true],
   ["GET", "/tessar/src_backup_app_main.rb?x=1?y", :get, "/tessar/src_backup_app_main.rb", "x=1?y", true, ".rb", false],
   ["GET", "/a.rbx", :get, "/a.rbx", nil, false, ".rb", false],
   ["GET", "/x.txt.html", :get, "/x.txt.html", nil, false, ".html", false],
   ["GET", "/?", :get, "/", "", false, nil, true]].each do |method, uri, sym, path, query, rb, ext, slash|
    assert_equal({ method: sym, uri: path, query_string: query, has_query_string: !query.nil?, end_with_rb: rb,
                   has_file_extension: ext, has_trailing_slash: slash },
                 Vyr::Api.new.match_candidate(request(uri, method)), uri)
  end
end

assert 'get_query_params splits pairs at & and = and decodes nothing' do
  api = Vyr::Api.new
  [["/x", {}], ["/x?", {}], ["/x?file=app/main.rb", { "file" => "app/main.rb" }],
   ["/x?a=1&b=2=3&c&a=4", { "a" => "4", "b" => "2=3", "c" => nil }],
   ["/x?q=a%20b+c", { "q" => "a%20b+c" }]].each do |uri, params|
    assert_equal params, api.get_query_params(request(uri)), uri
  end
end

assert 'url_decode replaces its fixed escapes in order and leaves the others' do
  api = Vyr::Api.new
  [["a+b", "a b"], ["%27%22%0D%0A%3D%3B%7C", "'\"\n=;|"], ["%28%29%7B%7D%2C%3A%5B%5D", "(){},:[]"],
   ["%23%21%3C%3E%2B%2F%40%3F%26%24%5C%60%7E", "#!<>+/@?&$\\`~"], ["%C2%B2%5E%C2%BA%C2%A7", "²^º§"],
   ["%20%0A%2A", " \n*"], ["%2B%20", "+ "], ["%252B", "%2B"], ["%2e%41", "%2e%41"]].each do |text, decoded|
    assert_equal decoded, api.url_decode(nil, text), text
  end
end

assert 'HTTPRequest#to_s is the outline of its fields and headers' do
  req = Vyr::Runtime::HTTPRequest.new(nil, "::1", "POST", "/tessar/eval/?a=1", { "Host" => "localhost", "A" => "" },
                                      "--------------------------x\nContent-Disposition: form\ncode\n", nil)
  assert_equal "* HTTPRequest\n** id\n#{req.id}\n** uri\n/tessar/eval/?a=1\n** address\n::1\n** method\nPOST\n" \
               "** headers\n*** Host\nlocalhost\n*** A\n\n" \
               "** raw_body\n--------------------------x\nContent-Disposition: form\ncode\n\n** body\ncode\n\n",
               req.to_s
  bare = Vyr::Runtime::HTTPRequest.new(nil, "127.0.0.1", "GET", "/", {}, nil, nil)
  assert_true bare.to_s.end_with?("** headers\n** raw_body\n\n** body\n\n")
end

assert 'routes answer pages, files and actions with their content types' do
  rt, ms = api_runtime
  Docs.manual = { page: "<p>docs</p>", unwritten: [] }
  $fake_root["tmp/src_backup/src_backup_app_main.rb"] = "backup"
  $fake_root["tmp/src_backup/src_backup_changes.txt"] = "changes"
  $fake_root["tmp/src_backup/boot.txt"] = "123"
  $fake_root["logs/hello-SDL.log"] = "the log"
  $fake_root.keys.each { |path| $fake_files[path] = "the game folder's file" }
  html = ["Content-Type: text/html"]
  text = ["Content-Type: text/plain"]
  [["/", html], ["/tessar", html], ["/tessar/eval", html], ["/tessar/control_panel/", html], ["/tessar/code", html],
   ["/tessar/autocomplete/", html], ["/tessar/code/edit/?file=app/main.rb", html]].each do |uri, headers|
    code, body, lines = serve_one(rt, ms += 16, "GET", uri)
    assert_equal [200, headers], [code, lines], uri
    assert_true body.start_with?("<!DOCTYPE html>") && body.include?("<a href=\"/tessar/code/\">Code</a></li>\n</ul>\n</body>"), uri
  end
  [["/docs.html", "<p>docs</p>", "text/html"], ["/tessar/boot", "123", "text/plain"],
   ["/src_backup_app_main.rb", "backup", "text/plain"], ["/tessar/src_backup_app_main.rb?v=2", "backup", "text/plain"],
   ["/tessar/changes/", "changes", "text/plain"], ["/tessar/log/", "the log", "text/plain"],
   ["/favicon.ico", "", "image/x-icon"], ["/src_backup_index.txt", "", "text/plain"]].each do |uri, body, type|
    assert_equal [200, body, ["Content-Type: #{type}"]], serve_one(rt, ms += 16, "GET", uri), uri
  end
  assert_equal [200, "ok", ["Content-Type: text/plain"]], serve_one(rt, ms += 16, "POST", "/tessar/log", JSON_TYPE, "from a tool")
  assert_true log_texts.any? { |t| t.include?("from a tool") }
  $fake_cvars["log.filename"] = "mine.log"
  $fake_root["logs/mine.log"] = "my log"
  assert_equal "my log", serve_one(rt, ms += 16, "GET", "/tessar/log/")[1]
  $fake_cvars["log.filename"] = ""
  $fake_root["logs/#{rt.get_game_id}.log"] = "default log"
  assert_equal "default log", serve_one(rt, ms += 16, "GET", "/tessar/log/")[1]
end

# Every route that serves a file the engine writes reads it from the write root, once this run
# wrote it: a game folder's file of the same name is never served in its place, nor one in the
# write root that this run did not write (an earlier run's, or the game's own where the game
# folder is the write root); where the engine wrote nothing the answer is the one for a missing
# file.
assert 'the files the engine writes are served from the write root, never the game folder\'s' do
  rt, ms = api_runtime
  routes = [["/tessar/boot/", "tmp/src_backup/boot.txt"],
            ["/tessar/changes/", "tmp/src_backup/src_backup_changes.txt"],
            ["/src_backup_changes.txt", "tmp/src_backup/src_backup_changes.txt"],
            ["/src_backup_changes.html", "tmp/src_backup/src_backup_changes.html"],
            ["/src_backup_index.html", "tmp/src_backup/src_backup_index.html"],
            ["/src_backup_index.txt", "tmp/src_backup/src_backup_index.txt"],
            ["/src_backup.css", "tmp/src_backup/src_backup.css"],
            ["/tessar/src_backup_app_main.rb", "tmp/src_backup/src_backup_app_main.rb"],
            ["/tessar/log/", "logs/hello-SDL.log"]]
  $fake_root.clear # what the boot wrote
  routes.each { |_, path| $fake_files[path] = "the game folder's #{path}" }
  missing = routes.map { |uri, _| [uri, serve_one(rt, ms += 16, "GET", uri)[1]] }
  assert_equal routes.map { |uri, _| [uri, ""] }, missing
  planted = [["/src_backup_index.txt", "tmp/src_backup/src_backup_index.txt"],
             ["/tessar/src_backup_app_other.rb", "tmp/src_backup/src_backup_app_other.rb"]]
  planted.each { |_, path| $fake_root[path] = "not written in this run" }
  assert_equal planted.map { |uri, _| [uri, ""] }, planted.map { |uri, _| [uri, serve_one(rt, ms += 16, "GET", uri)[1]] }
  routes.each do |_, path|
    path.start_with?("logs/") ? $fake_root[path] = "the engine's #{path}" : rt.write_file_root(path, "the engine's #{path}")
  end
  written = routes.map { |uri, _| [uri, serve_one(rt, ms += 16, "GET", uri)[1]] }
  assert_equal routes.map { |uri, path| [uri, "the engine's #{path}"] }, written
end

# Runs the block with Kernel.export_docs! stood in for by the given proc.
def with_export(export)
  Kernel.define_singleton_method(:export_docs!) { export.call }
  begin
    yield
  ensure
    Kernel.singleton_class.send(:remove_method, :export_docs!)
  end
end

# The manual is this run's export, kept in memory: never the write root's docs/docs.html (an
# earlier engine's export, or the game's own page where the game folder is the write root),
# nor the game folder's. It is made once, at the first request, unless the console made one
# already; a page that could not be written is served with why, and an export that failed is
# answered 500 with why and not tried again.
assert 'the manual is this run\'s export, made once and served from memory' do
  page = "<!DOCTYPE html>\n<html>\n<body>\n<p>this run's manual</p>\n</body>\n</html>\n"
  [[:exported, { page: page, unwritten: [] }, 200, [page]],
   [:text_unwritten, { page: page, unwritten: ["docs/docs.txt (full)"] }, 200, [page]],
   [:page_unwritten, { page: page, unwritten: ["docs/docs.txt (full)", "docs/docs.html (a <link> leads out)"] }, 200,
    ["<body>\n<p style='color: #b00'>This is the running engine's manual, served from its memory: " \
     "docs/docs.html (a &lt;link&gt; leads out) could not be written.</p>\n<p>this run's manual</p>"]],
   [:failed, "* ERROR in Docs::__docs_to_html__. <b>boom</b>", 500,
    ["<h1>The manual could not be made</h1>\n<p class=\"refused\">* ERROR in Docs::__docs_to_html__. " \
     "&lt;b&gt;boom&lt;/b&gt;</p>"]]].each do |name, outcome, status, parts|
    rt, ms = api_runtime
    $fake_root["docs/docs.html"] = "an earlier engine's"
    $fake_files["docs/docs.html"] = "the game's"
    exports = 0
    export = lambda do
      exports += 1
      raise outcome if outcome.is_a?(String)
      Docs.manual = outcome
      nil
    end
    answers = with_export(export) { (1..3).map { serve_one(rt, ms += 16, "GET", "/docs.html") } }
    assert_equal 1, exports, name
    answers.each do |code, body, lines|
      assert_equal [status, ["Content-Type: text/html"]], [code, lines], name
      parts.each { |part| assert_include body, part }
      assert_false body.include?("earlier engine") || body.include?("the game's") || body.include?("full"), name
    end
  end

  rt, ms = api_runtime
  Docs.manual = { page: "from the console", unwritten: [] }
  answer = with_export(lambda { raise "exported again" }) { serve_one(rt, ms, "GET", "/docs.html") }
  assert_equal [200, "from the console"], answer[0, 2]
end

assert 'the eval page and the editor show outside text escaped' do
  rt, ms = api_runtime
  $fake_files["app/evil.rb"] = "</textarea><script>alert(1)</script> & \"q\""
  rt.reload_list_history["app/a b&c.rb"] = { current: {}, history: [] }
  body = serve_one(rt, ms, "GET", "/tessar/code/edit/?file=app/evil.rb")[1]
  assert_include body, "\n&lt;/textarea&gt;&lt;script&gt;alert(1)&lt;/script&gt; &amp; &quot;q&quot;</textarea>"
  assert_false body.include?("<script>alert")
  assert_include body, "<a href=\"/tessar/code/edit/?file=app/a%20b%26c.rb\">app/a b&amp;c.rb</a>"
  assert_include body, "'/tessar/code/update/?file=app/evil.rb'"
  eval_page = serve_one(rt, ms + 16, "GET", "/tessar/eval/")[1]
  assert_include eval_page, "<title>Eval</title>"
  assert_include eval_page, "># write your code here\n$vyr.args.state</textarea>"
  assert_include eval_page, "shown.textContent = text"
  assert_false eval_page.include?("innerHTML")
end

assert 'each page says which it is in its title, carries the style sheet and the links at the top and the end' do
  rt, ms = api_runtime
  $fake_files["app/main.rb"] = "# main"
  docs = "Tessaroven Documentation"
  [["/", docs], ["/tessar/eval/", "Eval"], ["/tessar/control_panel/", "console"], ["/tessar/code/", "Code - #{docs}"],
   ["/tessar/code/edit/?file=app/main.rb", "app/main.rb - #{docs}"],
   ["/tessar/autocomplete/", "Autocomplete - #{docs}"]].each do |uri, title|
    body = serve_one(rt, ms += 16, "GET", uri)[1]
    assert_include body, "<title>#{title}</title>\n<style>"
    assert_true body.include?("<body>\n<nav>\n<ul>\n<li><a href=\"/\">Home</a></li>"), "#{uri}: links at the top"
    assert_true body.end_with?("<a href=\"/tessar/code/\">Code</a></li>\n</ul>\n</body>\n</html>\n"), uri
  end
end

assert 'the eval page names the port the server listens on' do
  rt, ms = api_runtime
  $fake_listen_port = 43210
  assert_include serve_one(rt, ms, "GET", "/tessar/eval/")[1], "http://localhost:43210/tessar/eval/</code>"
  $fake_listen_port = nil
  assert_include serve_one(rt, ms + 16, "GET", "/tessar/eval/")[1], "http://localhost:9001/tessar/eval/</code>"
end

# The editor and the control panel show their note only for the page they expect back: a
# refusal (400, 403) or a handler's error (answered as text) shows what the server said.
assert 'the editor shows a refusal as the server answered it' do
  rt, ms = api_runtime
  $fake_files["app/main.rb"] = "# main"
  editor = serve_one(rt, ms, "GET", "/tessar/code/edit/?file=app/main.rb")[1]
  assert_include editor, "if (note && response.ok && type.indexOf(\"text/html\") === 0)"
  assert_include editor, "shown.textContent = \"The server answered \" + response.status + \": \" + text;"
end

assert 'eval answers its value with the console\'s names at hand, a raise its message, without JSON nothing, a body that is no JSON an outline' do
  rt, ms = api_runtime
  $fake_json["sum"] = { "code" => "1+2" }
  $fake_json["raise"] = { "code" => "raise 'boom'" }
  $fake_json["nil"] = { "code" => "nil" }
  $fake_json["hits"] = { "code" => "state.hits * 3" }
  $fake_json["names"] = { "code" => "[args.equal?($args), vyr.equal?($vyr), state.equal?($args.state)]" }
  $fake_json["keep"] = { "code" => "kept = 5" }
  $fake_json["kept"] = { "code" => "kept + _" }
  $fake_json["number"] = { "code" => 12 }
  $args.state.hits = 7
  [[JSON_TYPE, "sum", "3"], [{ "content-type" => " application/json " }, "sum", "3"],
   [{}, "sum", ""], [{ "Content-Type" => "application/json; charset=utf-8" }, "sum", ""],
   [JSON_TYPE, "raise", "boom"], [JSON_TYPE, "nil", ""], [JSON_TYPE, "hits", "21"],
   [JSON_TYPE, "names", "[true, true, true]"], [JSON_TYPE, "keep", "5"], [JSON_TYPE, "kept", "10"],
   [JSON_TYPE, "number", "The JSON body's \"code\" must be a String."]].each do |headers, body, answer|
    assert_equal [200, answer, ["Content-Type: text/plain"]],
                 serve_one(rt, ms += 16, "POST", "/tessar/eval/", headers, body), "#{headers} #{body}"
  end
  code, text, lines = serve_one(rt, ms += 16, "POST", "/tessar/eval", JSON_TYPE, "not json")
  assert_equal [200, ["Content-Type: text/plain"]], [code, lines]
  assert_true text.start_with?("* ERROR:\nThe body of ~POST /tessar/eval~ is not a JSON object.\n** Backtrace:\n***"), text
  assert_false rt.paused?
end

assert 'the control panel actions act only on JSON and always answer the page' do
  rt, ms = api_runtime
  $fake_json["{}"] = {}
  resets = 0
  rt.define_singleton_method(:reset) { |*_a, **_k| resets += 1 }
  code, body, lines = serve_one(rt, ms, "POST", "/tessar/reset/", {}, "{}")
  assert_equal [200, ["Content-Type: text/html"], 0], [code, lines, resets]
  assert_include body, "<title>console</title>"
  serve_one(rt, ms + 16, "POST", "/tessar/reset", JSON_TYPE, "{}")
  assert_equal 1, resets
  assert_false rt.console.visible?
  serve_one(rt, ms + 32, "POST", "/tessar/show_console/", {}, "{}")
  assert_false rt.console.visible?
  serve_one(rt, ms + 48, "POST", "/tessar/show_console/", JSON_TYPE, "{}")
  assert_true rt.console.visible?
end

assert 'no route: answered 404 with the URI escaped, and nothing of the request logged' do
  rt, ms = api_runtime
  [["HEAD", "/"], ["PUT", "/tessar/eval/"], ["GET", "/tessar/code/edit/"], ["GET", "/nope?x=1"],
   ["POST", "/tessar/code/update/"], ["GET", "/<script>alert(1)</script>?a=\"&b"]].each do |method, uri|
    $fake_root.delete("logs/puts.txt")
    before = log_texts.length
    headers = { "Cookie" => "session=s3cret", "Authorization" => "Basic dXNlcjpwdw==" }
    assert_equal [404, "not found: #{Docs.escape_html(uri)}", []],
                 serve_one(rt, ms += 16, method, uri, headers, "body-text"), uri
    assert_nil $fake_root["logs/puts.txt"], uri
    logged = log_texts[before..-1].join("\n")
    ["s3cret", "dXNlcjpwdw", "body-text", method].each { |t| assert_false logged.include?(t), "#{uri}: #{t}" }
  end
  assert_equal "not found: /&lt;script&gt;alert(1)&lt;/script&gt;?a=&quot;&amp;b",
               serve_one(rt, ms += 16, "GET", "/<script>alert(1)</script>?a=\"&b")[1]
end

assert 'other machines and the engine\'s own client reach only the boot time, the change list and backups; foreign hosts nothing' do
  rt, ms = api_runtime
  $fake_json["x"] = { "code" => "$ran = true" }
  $ran = false
  refused = [403, "This request was refused, sorry.\n", ["Content-Type: text/plain; charset=utf-8"]]
  [["10.0.0.2", "GET", "/tessar/boot/", {}, 200], ["10.0.0.2", "GET", "/tessar/changes", {}, 200],
   ["fe80::1", "GET", "/tessar/src_backup_app_main.rb", { "Host" => "10.0.0.1:9001" }, 200],
   ["10.0.0.2", "POST", "/tessar/eval/", JSON_TYPE, 403], ["10.0.0.2", "GET", "/", {}, 403],
   ["127.0.0.2", "GET", "/docs.html", {}, 403], ["10.0.0.2", "HEAD", "/tessar/boot/", {}, 403],
   ["10.0.0.2", "GET", "/nope", {}, 403],
   ["127.0.0.1", "POST", "/tessar/eval/", JSON_TYPE.merge("Host" => "evil.example:9001"), 403],
   ["::1", "POST", "/tessar/eval/", JSON_TYPE.merge("host" => "localhost.evil.example"), 403],
   ["127.0.0.1", "GET", "/", { "HOST" => "" }, 403],
   ["127.0.0.1", "GET", "/", { "Host" => "localhost:x" }, 403],
   ["127.0.0.1", "GET", "/", { "Host" => "[::1]" }, 200], ["127.0.0.1", "GET", "/", { "Host" => "LocalHost:9001" }, 200],
   ["::1", "GET", "/", { "Host" => "[::1]:9001" }, 200], ["127.0.0.1", "GET", "/", { "Host" => "127.0.0.1" }, 200],
   ["127.0.0.1", "GET", "/", {}, 200],
   ["127.0.0.1", "POST", "/tessar/eval/", JSON_TYPE.merge("X-Tessaroven-Client" => "1"), 403],
   ["127.0.0.1", "POST", "/tessar/record/", JSON_TYPE.merge("x-tessaroven-client" => "1"), 403],
   ["::1", "GET", "/tessar/log/", { "X-TESSAROVEN-CLIENT" => "" }, 403],
   ["127.0.0.1", "GET", "/tessar/code/edit/?file=app/main.rb", { "X-Tessaroven-Client" => "1" }, 403],
   ["127.0.0.1", "GET", "/tessar/boot/", { "X-Tessaroven-Client" => "1" }, 200],
   ["127.0.0.1", "GET", "/tessar/src_backup_app_main.rb", { "X-Tessaroven-Client" => "1" }, 200]
  ].each do |address, method, uri, headers, status|
    answer = serve_one(rt, ms += 16, method, uri, headers, "x", address)
    assert_equal status, answer[0], "#{address} #{method} #{uri} #{headers}"
    assert_equal refused, answer if status == 403
  end
  assert_false $ran
end

assert 'code update writes only files under app/ ending in .rb, and the editor reads only such paths' do
  rt, ms = api_runtime
  $fake_json["code"] = { "code" => "# new\n" }
  rejected = [400, "This request was rejected, sorry.\n", ["Content-Type: text/plain; charset=utf-8"]]
  before = $fake_files.dup
  ["../x.rb", "/x.rb", "app/../../x.rb", "app/x.txt", "x.rb", "app//x.rb", "app/./x.rb", "app\\x.rb", "c:app/x.rb",
   "app/x%00.rb", "app/..%2Fx.rb", "", "app/"].each do |file|
    assert_equal rejected, serve_one(rt, ms += 16, "POST", "/tessar/code/update/?file=#{file}", JSON_TYPE, "code"), file
  end
  assert_equal before, $fake_files
  ["../main.rb", "/etc/x.rb", "app/main.txt"].each do |file|
    assert_equal rejected, serve_one(rt, ms += 16, "GET", "/tessar/code/edit/?file=#{file}"), file
  end
  assert_equal 200, serve_one(rt, ms += 16, "GET", "/tessar/code/edit/?file=lib/x.rb")[0]
  ["/tessar/../x.rb", "/a/../../x.rb", "/tessar/a\\x.rb"].each do |uri|
    assert_equal rejected, serve_one(rt, ms += 16, "GET", uri), uri
  end
  code, body, = serve_one(rt, ms += 16, "POST", "/tessar/code/update/?file=app/my%20extra.rb", JSON_TYPE, "code")
  assert_equal 200, code
  assert_equal "# new\n", $fake_files["app/my extra.rb"]
  assert_include body, "<h1>app/my extra.rb</h1>"
  serve_one(rt, ms += 16, "POST", "/tessar/code/update/?file=app/other.rb", {}, "code")
  assert_nil $fake_files["app/other.rb"]
end

# The editor's update answers what became of the write: a refused one (a link out of the game
# folder, a file under a linked folder) 403 and a failed one (an immutable file) 500, each
# saying why, so the page shows a failure; a file that can't be read is said so, never shown as
# an empty text to edit.
assert 'a refused or failed update is no success, and an unreadable file is not shown empty' do
  rt, ms = api_runtime
  $fake_json["code"] = { "code" => "# new\n" }
  outcomes = { "app/linked.rb" => [:refused, "a symbolic link on the way leads out of the game directory, or the file is a link"],
               "app/dir/x.rb" => [:refused, "a symbolic link on the way leads out of the game directory, or the file is a link"],
               "app/fixed.rb" => [:failed, "can't open app/fixed.rb: Operation not permitted"] }
  rt.ffi_file.define_singleton_method(:write) { |path, _data| @last = outcomes[path]; @last.nil? }
  rt.ffi_file.define_singleton_method(:last_write_error) { @last }
  got = outcomes.keys.map { |file| serve_one(rt, ms += 16, "POST", "/tessar/code/update/?file=#{file}", JSON_TYPE, "code") }
  assert_equal outcomes.map { |file, (kind, why)| [kind == :refused ? 403 : 500, "#{file} was not written: #{why}.\n", ["Content-Type: text/plain"]] }, got
  page = serve_one(rt, ms += 16, "GET", "/tessar/code/edit/?file=app/linked.rb")
  assert_equal 200, page[0]
  assert_include page[1], "<h1>app/linked.rb</h1>\n<p class=\"refused\">This file can't be read"
  assert_false page[1].include?("<textarea"), "no text to edit"
  $fake_files["app/empty.rb"] = ""
  assert_include serve_one(rt, ms += 16, "GET", "/tessar/code/edit/?file=app/empty.rb")[1], "<textarea id=\"code\" rows=\"30\" cols=\"80\">\n</textarea>"
end

assert 'a handler exception is answered with its message and backtrace, and the next request is served' do
  rt, ms = api_runtime
  rt.ffi_file.define_singleton_method(:read_root_tail) { |_f, _n| raise "disk gone" }
  answers = serve(rt, ms, ["GET", "/tessar/log/"], ["GET", "/"])
  assert_equal 200, answers[0][0][0]
  assert_true answers[0][0][1].start_with?("disk gone\n** Backtrace:"), answers[0][0][1]
  assert_equal ["Content-Type: text/plain"], answers[0][0][2]
  assert_equal 200, answers[1][0][0]
  assert_false rt.paused?
end

assert 'a request the game answers is still routed once and answered once' do
  rt, ms = api_runtime
  $fake_json["x"] = { "code" => "$evals = ($evals || 0) + 1" }
  $evals = 0
  $game_tick = ->(args) { args.inputs.http_requests.each { |r| r.respond(201, "mine"); r.respond(202, "again") } }
  answers = serve(rt, ms, ["POST", "/tessar/eval/", JSON_TYPE, "x"])
  assert_equal [[201, "mine", []]], answers[0]
  assert_equal 1, $evals
  assert_equal [], rt.pending_http_requests
  fake_engine_tick(rt, ms + 16)
  assert_equal 1, $evals
end

# The manual's style sheet and pictures are the engine's own, never a game folder's file of
# the same name; read once, unless they can't be read.
assert 'the manual\'s files are the engine\'s own, read once; files that cannot be read are not cached' do
  rt, ms = api_runtime
  ["docs/docs.css", "docs/favicon.ico", "docs/docs_search.gif"].each { |path| $fake_files[path] = "the game's" }
  assert_equal "", serve_one(rt, ms, "GET", "/docs.css")[1]
  $fake_engine["docs/docs.css"] = "a {}"
  assert_equal [200, "a {}", ["Content-Type: text/css"]], serve_one(rt, ms + 16, "GET", "/docs.css")
  $fake_engine["docs/docs.css"] = "b {}"
  assert_equal "a {}", serve_one(rt, ms + 32, "GET", "/docs.css")[1]
  $fake_engine["docs/favicon.ico"] = "icon"
  $fake_engine["docs/docs_search.gif"] = "GIF89a"
  assert_equal [200, "icon", ["Content-Type: image/x-icon"]], serve_one(rt, ms + 48, "GET", "/favicon.ico")
  assert_equal [200, "GIF89a", ["Content-Type: image/gif"]], serve_one(rt, ms + 64, "GET", "/docs_search.gif")
end

assert 'autocomplete answers the runtime suggestions joined by line feeds, or nothing without them' do
  rt, ms = api_runtime
  $fake_json["ac"] = { "index" => "27", "text" => "def tick args\n  args.state.\nend" }
  answer = serve_one(rt, ms, "POST", "/tessar/autocomplete/", JSON_TYPE, "ac")
  assert_equal [200, rt.respond_to?(:suggest_autocompletion) ? answer[1] : "", ["Content-Type: text/plain"]], answer
  seen = nil
  rt.define_singleton_method(:suggest_autocompletion) { |index:, text:| seen = [index, text]; ["a", "b"] }
  assert_equal [200, "a\nb", ["Content-Type: text/plain"]], serve_one(rt, ms + 16, "POST", "/tessar/autocomplete", JSON_TYPE, "ac")
  assert_equal [27, "def tick args\n  args.state.\nend"], seen
  page = serve_one(rt, ms + 32, "GET", "/tessar/autocomplete/")[1]
  assert_include page, "value=\"27\""
  assert_include page, ">def tick args\n  args.state.\nend</textarea>"
end

assert 'start_server! waits for the loaded game, starts once, and in production only when asked' do
  rt = fake_runtime
  $fake_json = {}
  rt.start_server!(port: 9002)
  assert_equal [], $fake_server_ports
  ms = fake_boot(rt)
  fake_engine_tick(rt, ms)
  assert_equal [9001], $fake_server_ports
  rt.start_server!(port: 9002)
  assert_equal [9001], $fake_server_ports

  rt = fake_runtime
  rt.instance_variable_set(:@production, true)
  fake_boot(rt)
  assert_equal [], $fake_server_ports
  rt.start_server!(port: "9003", enable_in_prod: true)
  assert_equal [9003], $fake_server_ports
  assert_true log_texts.any? { |t| t.start_with?("* WARNING: The development server is on in this production build") }
end

assert 'server requests do not change the game rand sequence' do
  draws = [false, true].map do |with_requests|
    rt, ms = api_runtime
    srand(7)
    values = []
    $game_tick = ->(args) { values << rand(1000) }
    5.times do |i|
      rt.new_http_request("127.0.0.1", "GET", "/tessar/eval/", {}, "", "r#{i}") if with_requests
      fake_engine_tick(rt, ms += 16)
    end
    values
  end
  assert_equal draws[0], draws[1]
  assert_equal 5, draws[0].length
end

assert 'log and autocomplete posts take only the JSON type and a bounded body; others are refused unread' do
  rt, ms = api_runtime
  rt.define_singleton_method(:suggest_autocompletion) { |index:, text:| ["s"] }
  $fake_json["{}"] = { "index" => 0, "text" => "" }
  big_log = "x" * (16 * 1024 + 1)
  big_ac = "{\"text\": \"#{"y" * (64 * 1024)}\"}"
  $fake_json[big_ac] = { "index" => 0, "text" => "y" }
  text_type = ["Content-Type: text/plain"]
  [["/tessar/log/", {}, "{}", 415], ["/tessar/log/", { "Content-Type" => "text/plain" }, "{}", 415],
   ["/tessar/log/", { "Content-Type" => "application/x-www-form-urlencoded" }, "a=b", 415],
   ["/tessar/log/", { "Content-Type" => "multipart/form-data; boundary=x" }, "{}", 415],
   ["/tessar/log/", JSON_TYPE, big_log, 413], ["/tessar/log/", JSON_TYPE, "x" * 16 * 1024, 200],
   ["/tessar/autocomplete/", { "Content-Type" => "text/plain" }, "{}", 415],
   ["/tessar/autocomplete/", JSON_TYPE, big_ac, 413], ["/tessar/autocomplete/", JSON_TYPE, "{}", 200]].each do |uri, headers, body, code|
    before = log_texts.length
    answer = serve_one(rt, ms += 16, "POST", uri, headers, body)
    assert_equal [code, text_type], [answer[0], answer[2]], "#{uri} #{headers.inspect} #{body.bytesize}"
    logged = log_texts[before..-1].any? { |t| t.include?("xxxx") }
    assert_equal uri == "/tessar/log/" && code == 200, logged, "#{uri} #{code}"
  end
end

# The definition a body's form lines are stripped by, a line at a time.
def form_lines_stripped_by_lines(text)
  text.lines.reject { |l| l.start_with?("-" * 26) || l.start_with?("Content-Disposition") }.join
end

assert 'strip_form_lines drops boundary and disposition lines wherever they are, and nothing else' do
  dashes = "-" * 26
  ["", "plain", "a\nb\n", "\n\n\n", "#{dashes}x\nContent-Disposition: form-data\ncode\n#{dashes}x--\n",
   "#{dashes}", "Content-Disposition", "Content-Disposition\n", "a\n#{dashes}", "a\n#{dashes}\n",
   "#{dashes}a\n#{dashes}b\nkept\n", "a #{dashes}\nb Content-Disposition\n", "#{"-" * 25}\n",
   "\n#{dashes}\n\nContent-Disposition\n\n", "r\r\n#{dashes}\r\nContent-Disposition: x\r\né\r\n",
   "é#{dashes}\n€\n#{dashes}€\n€", "Content-Dispositio\nContent-Disposition\nContent-Disposition-x\ny"].each do |text|
    assert_equal form_lines_stripped_by_lines(text), Vyr::Runtime::HTTPRequest.strip_form_lines(text), text.inspect
  end
end

# With the collector off every String made stays counted. A LAN peer, a page of another site
# (foreign Host, no JSON type) and oversized posts are answered before their bodies are read,
# and the routes that read one split no line: 520,000 line feeds once made 520,000 Strings.
assert 'a body of line feeds is never split into lines, whoever posts it' do
  rt, ms = api_runtime
  feeds = "\n" * 520_000
  [["127.0.0.2", "/tessar/eval/", JSON_TYPE, 403], ["127.0.0.1", "/tessar/eval/", { "Host" => "evil.example" }, 403],
   ["127.0.0.1", "/tessar/log/", {}, 415], ["127.0.0.1", "/tessar/log/", JSON_TYPE, 413],
   ["127.0.0.1", "/tessar/eval/", {}, 200], ["127.0.0.1", "/tessar/eval/", JSON_TYPE, 200],
   ["127.0.0.1", "/tessar/code/update/?file=app/x.rb", JSON_TYPE, 200],
   ["127.0.0.1", "/nowhere/", {}, 404]].each do |address, uri, headers, code|
    GC.start
    GC.disable
    before = ObjectSpace.count_objects[:T_STRING]
    answer = serve_one(rt, ms += 16, "POST", uri, headers, feeds, address)
    made = ObjectSpace.count_objects[:T_STRING] - before
    GC.enable
    assert_equal code, answer[0], uri
    assert_true made < 5_000, "#{address} #{uri} #{headers.inspect}: #{made} Strings"
  end
  req = Vyr::Runtime::HTTPRequest.new(nil, "127.0.0.1", "POST", "/", {}, feeds, nil)
  assert_true req.body.equal?(req.raw_body), "a body without form lines is the raw body"
end

assert 'the log route serves the end of a large log, from a line start' do
  rt, ms = api_runtime
  lines = (0...40_000).map { |i| "line #{i} of the log" }
  $fake_root["logs/hello-SDL.log"] = lines.join("\n") + "\n"
  body = serve_one(rt, ms, "GET", "/tessar/log/")[1]
  limit = Vyr::Api::LOG_TAIL_BYTES
  assert_true body.bytesize <= limit + 100, "#{body.bytesize} bytes"
  assert_true body.start_with?("[The log's end: the whole log is logs/hello-SDL.log.]\nline ")
  assert_true body.end_with?("line 39999 of the log\n")
  $fake_root["logs/hello-SDL.log"] = "short\n"
  assert_equal "short\n", serve_one(rt, ms + 16, "GET", "/tessar/log/")[1]
end

# Symbols are never freed: a request's words must not become new ones, whoever sends it.
assert 'no request text becomes a Symbol: odd methods from another machine, autocomplete words, paths' do
  rt, ms = api_runtime
  rt.define_singleton_method(:suggest_autocompletion) { |index:, text:| [] } unless rt.respond_to?(:suggest_autocompletion)
  words = (0...300).map { |i| "Qz#{i}x" + ("abcdefghij" * 3) + i.to_s(36) }
  # Once, so that what any first request makes (pages, constants) is made.
  serve(rt, ms += 16, ["GET", "/"], ["POST", "/tessar/autocomplete/", JSON_TYPE, "{}"])
  before = TestHooks.symbol_count
  words.each_with_index do |w, i|
    text = "x = #{w.capitalize}."
    $fake_json["ac#{i}"] = { "index" => text.length, "text" => text }
    serve(rt, ms += 16, [w.upcase, "/", {}, "", "192.168.1.9"], [w, "/#{w}", {}, ""],
          ["POST", "/tessar/autocomplete/", JSON_TYPE, "ac#{i}"], ["GET", "/tessar/code/edit/?#{w}=1&file=#{w}.rb"])
  end
  assert_equal before, TestHooks.symbol_count
end

# The interpreter's gsub, sub and index with a start position walk a text from its start for
# every match, and its character slicing, each_char and length walk a text that is not all
# ASCII on every call: request text taken apart that way cost minutes for half a megabyte. The
# routes take it apart with byte-level operations (split, join, byteslice, getbyte), so the
# count of such walking calls on long text stays a handful whatever its length. Counted while
# a request is routed; the 65th raises, so a walk per byte fails at once instead of taking
# minutes. (Slicing with one argument, text[1..-1], skips method dispatch and is not counted:
# the Strings a route makes are, below.)
module CharWalks
  LONG_BYTES = 4096
  LIMIT = 64

  def self.count
    @count ||= 0
  end

  def self.count=(n)
    @count = n
  end

  def self.counting
    @counting
  end

  def self.during
    @count = 0
    @counting = true
    yield
  ensure
    @counting = false
  end

  def self.walked(text)
    return unless @counting && text.bytesize > LONG_BYTES
    @count += 1
    raise "character walk #{@count} of a text of #{text.bytesize} bytes" if @count > LIMIT
  end

  [:gsub, :gsub!, :sub, :sub!, :index, :rindex, :[], :slice, :each_char, :length, :size].each do |name|
    define_method(name) do |*args, &block|
      CharWalks.walked(self)
      super(*args, &block)
    end
  end
end
String.prepend(CharWalks)

assert 'long request text is escaped, stripped and decoded with a handful of walks, whatever its length' do
  rt, ms = api_runtime
  rt.write_file_root("tmp/src_backup/x.rb", "backup x")
  rt.write_file_root("tmp/src_backup/\u00e9.rb", "backup e")
  long_name = "app/" + ("\u00e9" * 200_000) + ".rb"
  escaped_ands = "not found: /x?" + "&amp;" * 500_000
  escaped_marks = "not found: /" + "&lt;&#39;&quot;&gt;" * 130_000
  cases = [
    ["500 KB of & in the query", "/x?" + "&" * 500_000, {}, 404, ->(text) { text == escaped_ands }],
    ["520 KB of markup", "/" + "<'\">" * 130_000, {}, 404, ->(text) { text == escaped_marks }],
    ["/tessar/ to 512 KB", "/tessar/" * 64_000 + "x.rb", {}, 200, ->(text) { text == "backup x" }],
    ["510,000 slashes and a non-ASCII name", "/" * 510_000 + "\u00e9.rb", {}, 200, ->(text) { text == "backup e" }],
    ["a 500 KB Host port", "/", { "Host" => "localhost:" + "1" * 500_000 + "\u00e9" }, 403,
     ->(text) { text == "This request was refused, sorry.\n" }],
    ["a 400 KB non-ASCII file name to decode",
     "/tessar/code/edit/?file=" + long_name.byteslice(0, long_name.bytesize - 3) + "%2Erb", {}, 200,
     ->(text) { text.include?("<h1>#{long_name}</h1>") }]
  ]
  # The Strings a route may make beyond the thousand of a step: a piece per match where text is
  # split, three per byte where the editor's links encode a name; never one per byte stepped
  # over to strip or check it.
  pieces = [500_000, 4 * 130_000, 64_000, 0, 0, 3 * long_name.bytesize]
  got = cases.each_with_index.map do |(name, uri, headers, _, check), i|
    answer = nil
    GC.start
    GC.disable
    strings = ObjectSpace.count_objects[:T_STRING]
    CharWalks.during { answer = serve_one(rt, ms += 16, "GET", uri, headers) }
    strings = ObjectSpace.count_objects[:T_STRING] - strings
    GC.enable
    walks = CharWalks.count <= 8 ? "a few walks" : "#{CharWalks.count} walks"
    made = strings <= pieces[i] + 1_000 ? "few Strings" : "#{strings} Strings"
    body = check.call(answer[1].to_s) ? "the answer" : "not the answer: #{answer[1].to_s.byteslice(0, 80).inspect}"
    "#{name}: #{answer[0]}, #{walks}, #{made}, #{body}"
  end
  assert_equal cases.map { |name, _, _, status, _| "#{name}: #{status}, a few walks, few Strings, the answer" }, got
end

assert 'percent_decode and the Host check read bytes as the character-walking versions did' do
  api = Vyr::Api.new
  [["", ""], ["a", "a"], ["%41", "A"], ["%4", "%4"], ["%", "%"], ["%%41", "%A"], ["a%2Fb%2fc", "a/b/c"],
   ["%C3%A9", "\u00e9"], ["\u00e9%41\u00e9", "\u00e9A\u00e9"], ["%G1%1", "%G1%1"], ["%\u00e9", "%\u00e9"],
   ["x%00y", "x\0y"]].each do |text, decoded|
    assert_equal decoded, api.percent_decode(text), text
  end
  [["localhost", true], ["localhost:9001", true], ["localhost:65535", true], ["localhost:123456", false],
   ["[::1]", true], ["[::1]:80", true], ["[::1]:", false],
   ["[::1", false], ["[::1]x", false], ["localhost:", false], ["localhost:9o", false], ["127.0.0.1:1\u00e9", false],
   ["[]", false], ["evil", false]].each do |text, local|
    assert_equal local, api.local_host_name?(text), text
  end
end
