# api_pages.rb - the development server's HTML pages: index, eval, control panel, code list,
# editor and autocomplete, with one small style sheet and the links at the top and the end of
# each. Every text a page takes from outside (file contents, file names, paths) is HTML-escaped
# here, and the scripts put answers into the page as text, never as markup: a page served next
# to the eval route must not run what a file or an answer holds.
module Vyr
  module ApiPages
    DOCS_TITLE = "Tessaroven Documentation".freeze

    LINKS = [["Home", "/"], ["Docs", "/docs.html"], ["Source Code Backup", "/src_backup_changes.html"],
             ["Control Panel", "/tessar/control_panel/"], ["Console", "/tessar/eval/"],
             ["Logs", "/tessar/log/"], ["Code", "/tessar/code/"]].freeze

    PAGE_STYLE = <<~CSS.freeze
      <style>
        body { font: 16px/1.5 sans-serif; max-width: 60em; margin: 0 auto; padding: 0 1em 2em; color: #222; }
        nav ul, body > ul:last-child { list-style: none; padding: 0.5em 0; margin: 0; border-bottom: 1px solid #ccc; }
        body > ul:last-child { border-bottom: none; border-top: 1px solid #ccc; margin-top: 2em; }
        nav li, body > ul:last-child li { display: inline; margin-right: 1.2em; }
        textarea, pre, code, input { font: 14px/1.4 monospace; }
        textarea { width: 100%; box-sizing: border-box; }
        pre { background: #f4f4f4; padding: 0.5em; white-space: pre-wrap; }
        button { font-size: 15px; padding: 0.3em 1em; }
        .refused { color: #b00; }
      </style>
    CSS

    # Posts JSON and shows the answer as the element's text. With a note, an answer that is the
    # expected page shows the note for a while instead; any other answer (a refusal, an error
    # message as text, no answer at all) shows what the server said, so a failure never reads
    # as a success.
    POST_SCRIPT = <<~JS.freeze
      <script>
        function postJson(url, value, target, note) {
          var shown = document.getElementById(target);
          shown.className = "";
          return fetch(url, {
            method: "POST",
            headers: { "Content-Type": "application/json" },
            body: JSON.stringify(value)
          }).then(function (response) {
            var type = response.headers.get("Content-Type") || "";
            return response.text().then(function (text) {
              if (note && response.ok && type.indexOf("text/html") === 0) {
                shown.textContent = note;
                setTimeout(function () { shown.textContent = ""; }, 3000);
              } else if (!response.ok || note) {
                shown.className = "refused";
                shown.textContent = "The server answered " + response.status + ": " + text;
              } else {
                shown.textContent = text;
              }
              return false;
            });
          }).catch(function (error) {
            shown.className = "refused";
            shown.textContent = "No answer from the game: " + error;
          });
        }
      </script>
    JS

    def html_escape(text)
      Docs.escape_html(text)
    end

    # Escapes every byte outside the unreserved set and "/", so a path survives as one query value.
    def url_encode_path(text)
      Vyr::Runtime.url_encode_path(text.to_s)
    end

    def links
      items = LINKS.map { |label, href| "<li><a href=\"#{href}\">#{label}</a></li>" }
      "<ul>\n#{items.join("\n")}\n</ul>\n"
    end

    # The page's name, then the engine's documentation title.
    def page_title(name)
      "#{name} - #{DOCS_TITLE}"
    end

    def source_code_links(args)
      history = args.vyr.respond_to?(:reload_list_history) ? args.vyr.reload_list_history : nil
      items = (history || {}).keys.map do |path|
        "<li><a href=\"/tessar/code/edit/?file=#{html_escape(url_encode_path(path))}\">#{html_escape(path)}</a></li>"
      end
      "<ul>\n#{items.join("\n")}\n</ul>\n"
    end

    def page(title, body, script = "")
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n" \
      "<title>#{html_escape(title)}</title>\n#{PAGE_STYLE}#{script}</head>\n<body>\n" \
      "<nav>\n#{links}</nav>\n#{body}#{links}</body>\n</html>\n"
    end

    def index_view
      page(DOCS_TITLE, "<h1>#{DOCS_TITLE}</h1>\n")
    end

    def code_view(args)
      page(page_title("Code"), "<h1>Code</h1>\n#{source_code_links(args)}")
    end

    # A file that can't be read (missing, a link, a pipe) is said so instead of shown as an empty
    # text to edit, whose update would replace what the author never saw.
    def code_edit_view(args, file)
      text = args.vyr.read_file(file)
      return page(page_title(file), "<h1>#{html_escape(file)}</h1>\n#{unreadable_note}#{source_code_links(args)}") unless text
      # The line end after the opening tag is dropped by browsers, so a file's own first line
      # end survives an update.
      url = "/tessar/code/update/?file=#{url_encode_path(file)}"
      body = "<h1>#{html_escape(file)}</h1>\n" \
             "<textarea id=\"code\" rows=\"30\" cols=\"80\">\n#{html_escape(text)}</textarea>\n" \
             "<p><button onclick=\"postJson('#{html_escape(url)}', { code: document.getElementById('code').value }, " \
             "'status', 'update successful');\">Update</button> <span id=\"status\"></span></p>\n" \
             "#{source_code_links(args)}"
      page(page_title(file), body, POST_SCRIPT)
    end

    # The manual when it could not be made, with why.
    def manual_failed_view(why)
      page(page_title("Docs"), "<h1>The manual could not be made</h1>\n<p class=\"refused\">#{html_escape(why)}</p>\n")
    end

    # The manual with a line at its top saying that its file could not be written, and why.
    def with_unwritten_note(manual, unwritten)
      note = "<p style='color: #b00'>This is the running engine's manual, served from its memory: " \
             "#{html_escape(unwritten)} could not be written.</p>\n"
      head, rest = manual.split("<body>\n", 2)
      rest ? "#{head}<body>\n#{note}#{rest}" : note + manual
    end

    def unreadable_note
      "<p class=\"refused\">This file can't be read: it is missing, or not a regular file of the game folder " \
        "(a link leading out of it, say).</p>\n"
    end

    # The curl line names the port the server listens on.
    def eval_view(port = 9001)
      body = "<h1>Eval</h1>\n" \
             "<p>The code runs as a console command does: <code>args</code>, <code>state</code> and " \
             "<code>vyr</code> are at hand, with the console&#39;s local variables and <code>_</code>.</p>\n" \
             "<textarea id=\"code\" rows=\"10\" cols=\"80\"># write your code here\n$vyr.args.state</textarea>\n" \
             "<p><button onclick=\"postJson('/tessar/eval/', { code: document.getElementById('code').value }, " \
             "'result');\">submit</button></p>\n" \
             "<h2>Eval Result:</h2>\n<pre id=\"result\"></pre>\n" \
             "<p>From a terminal: <code>curl -X POST -H &quot;Content-Type: application/json&quot; " \
             "-d &#39;{&quot;code&quot;: &quot;$vyr.args.state&quot;}&#39; " \
             "http://localhost:#{port.to_i}/tessar/eval/</code></p>\n"
      page("Eval", body, POST_SCRIPT)
    end

    CONTROL_PANEL_BUTTONS = [["Show Console", "/tessar/show_console/"], ["Reset Game", "/tessar/reset/"],
                             ["Record Gameplay", "/tessar/record/"], ["Stop Recording", "/tessar/record_stop/"],
                             ["Replay Recording", "/tessar/replay/"]].freeze

    def control_panel_view
      buttons = CONTROL_PANEL_BUTTONS.map do |label, url|
        "<p><button onclick=\"postJson('#{url}', {}, 'status', 'successful');\">#{label}</button></p>"
      end
      body = "<h1>Control Panel</h1>\n#{buttons.join("\n")}\n<p id=\"status\"></p>\n"
      page("console", body, POST_SCRIPT)
    end

    def autocomplete_view
      body = "<h1>Autocomplete</h1>\n" \
             "<p>index: <input id=\"index\" type=\"text\" value=\"27\"></p>\n" \
             "<textarea id=\"code\" rows=\"30\" cols=\"80\">def tick args\n  args.state.\nend</textarea>\n" \
             "<p><button onclick=\"postJson('/tessar/autocomplete/', " \
             "{ index: document.getElementById('index').value, text: document.getElementById('code').value }, " \
             "'result');\">Get Suggestions</button></p>\n<pre id=\"result\"></pre>\n"
      page(page_title("Autocomplete"), body, POST_SCRIPT)
    end
  end
end
