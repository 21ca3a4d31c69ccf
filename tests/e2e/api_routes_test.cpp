// The development server's routes in the real executable, over raw sockets: the exact status
// line and headers of each answer, its body, what the actions did to the game and its files,
// and what a peer on another address may reach.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <signal.h>
#include <sys/ioctl.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "harness.h"
#include "unit/socket_client.h"

namespace fs = std::filesystem;

static std::string exchange(const std::string &host, int port, const std::string &request)
{
    int s = client_connect(host.c_str(), (uint16_t)port);
    if (s < 0) {
        return "(refused)";
    }
    client_send(s, request);
    // Answers the game gives wait for its tick: the 30 s only guard against one that never comes.
    std::string out = client_read_all(s, 30000);
    close(s);
    return out;
}

static std::string post(const std::string &uri, const std::string &headers, const std::string &body)
{
    return "POST " + uri + " HTTP/1.0\r\n" + headers + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" +
           body;
}

static const char JSON[] = "Content-Type: application/json\r\n";

// The head the server writes for an answer with these header lines and a body of this size.
static std::string head(const std::string &build_id, int status, const std::vector<std::string> &lines, size_t length)
{
    bool own_type = false;
    std::string own;
    for (const std::string &l : lines) {
        own_type = own_type || l.rfind("Content-Type:", 0) == 0;
        own += l + "\r\n";
    }
    return "HTTP/1.0 " + std::to_string(status) + (status < 400 ? " happy face" : " sad face") +
           "\r\nServer: tessaroven-httpd/" + build_id + "\r\n" +
           (own_type ? "" : "Content-Type: text/html; charset=utf-8\r\n") + "Content-Length: " + std::to_string(length) +
           "\r\nConnection: close\r\nX-Content-Type-Options: nosniff\r\nX-Frame-Options: DENY\r\n" + own + "\r\n";
}

struct Exchange
{
    const char *name;
    std::string request;
    int status;
    std::vector<std::string> lines; // the header lines after Connection
    std::string body;               // exact, unless it is a page
    bool page = false;              // the body must hold every text of has
    std::vector<std::string> has;
    std::vector<std::string> lacks;
    std::string got;
};

// An answer with an exact body, and a page that must hold (and lack) some texts.
static Exchange answer(const char *name, const std::string &request, int status, std::vector<std::string> lines,
                       const std::string &body)
{
    return { name, request, status, std::move(lines), body, false, {}, {}, "" };
}

static Exchange page(const char *name, const std::string &request, int status, std::vector<std::string> lines,
                     std::vector<std::string> has, std::vector<std::string> lacks = {})
{
    return { name, request, status, std::move(lines), "", true, std::move(has), std::move(lacks), "" };
}

static Exchange got(Exchange x, const std::string &bytes)
{
    x.got = bytes;
    return x;
}

static const char TEXT[] = "Content-Type: text/plain";
static const char HTML[] = "Content-Type: text/html";
static const char REFUSED[] = "This request was refused, sorry.\n";
static const char REJECTED[] = "This request was rejected, sorry.\n";
static const char SAFE_TEXT[] = "Content-Type: text/plain; charset=utf-8";

static void expect_answer(const std::string &build_id, const Exchange &x)
{
    size_t split = x.got.find("\r\n\r\n");
    ASSERT_NE(split, std::string::npos) << x.name << ": " << x.got;
    std::string body = x.got.substr(split + 4);
    size_t length = x.page ? body.size() : x.body.size();
    EXPECT_EQ(x.got.substr(0, split + 4), head(build_id, x.status, x.lines, length)) << x.name;
    if (x.page) {
        for (const std::string &t : x.has) {
            EXPECT_NE(body.find(t), std::string::npos) << x.name << " lacks " << t << "\n" << body;
        }
    } else {
        EXPECT_EQ(body, x.body) << x.name;
    }
    for (const std::string &t : x.lacks) {
        EXPECT_EQ(body.find(t), std::string::npos) << x.name << " holds " << t;
    }
}

static std::vector<std::string> files_named(const std::string &root, const std::string &name)
{
    std::vector<std::string> found;
    std::error_code ec;
    for (auto &entry : fs::recursive_directory_iterator(root, ec)) {
        if (entry.path().filename() == name) {
            found.push_back(entry.path().string());
        }
    }
    return found;
}

class ApiRoutesE2e : public E2eTest
{
protected:
    int port = e2e_free_port();
    E2eOptions options()
    {
        E2eOptions o;
        o.fixture = "api_routes";
        o.args = { "{game}", "--set", "httpd.port", std::to_string(port) };
        return o;
    }
};

TEST_F(ApiRoutesE2e, RoutesAnswerPagesFilesAndActionsForThisMachineOnly)
{
    const std::string eval_page = "<title>Eval</title>";
    const std::string panel = "<title>console</title>";
    const std::string links = "<li><a href=\"/tessar/code/\">Code</a></li>\n</ul>\n</body>";
    std::vector<Exchange> table = {
        page("eval page, slash appended", "GET /tessar/eval HTTP/1.0\r\n\r\n", 200, { HTML },
             { eval_page, "># write your code here\n$vyr.args.state</textarea>", links }),
        page("docs, no slash appended: the engine's export, never the game folder's file",
             "GET /docs.html HTTP/1.0\r\n\r\n", 200, { HTML }, { "<title>Tessaroven Documentation</title>" },
             { "fixture docs" }),
        answer("editor without a query", "GET /tessar/code/edit/ HTTP/1.0\r\n\r\n", 404, {},
               "not found: /tessar/code/edit/"),
        page("editor of main.rb", "GET /tessar/code/edit/?file=app/main.rb HTTP/1.0\r\n\r\n", 200, { HTML },
             { "<h1>app/main.rb</h1>",
               "req.respond(200, &quot;the game&#39;s answer&quot;, &quot;X-Game&quot; =&gt; &quot;1&quot;)", links }),
        page("editor escapes the file", "GET /tessar/code/edit/?file=app/secret.rb HTTP/1.0\r\n\r\n", 200, { HTML },
             { "&lt;/textarea&gt;&lt;script&gt;alert(1)&lt;/script&gt;\n</textarea>" }, { "<script>alert" }),
        answer("eval", post("/tessar/eval/", JSON, "{\"code\": \"1+2\"}"), 200, { TEXT }, "3"),
        answer("eval, header name in lower case",
               post("/tessar/eval/", "content-type: application/json\r\n", "{\"code\": \"3*4\"}"), 200, { TEXT }, "12"),
        answer("eval without the JSON type",
               post("/tessar/eval/", "", "{\"code\": \"$vyr.ffi_file.write('plain.txt', 'x')\"}"), 200, { TEXT }, ""),
        answer("eval with a charset",
               post("/tessar/eval/", "Content-Type: application/json; charset=utf-8\r\n",
                    "{\"code\": \"$vyr.ffi_file.write('charset.txt', 'x')\"}"),
               200, { TEXT }, ""),
        answer("eval with the console's names", post("/tessar/eval/", JSON, "{\"code\": \"state.hits * 3\"}"), 200,
               { TEXT }, "21"),
        answer("eval that raises", post("/tessar/eval/", JSON, "{\"code\": \"raise 'boom'\"}"), 200, { TEXT }, "boom"),
        page("eval of a body that is no JSON", post("/tessar/eval", JSON, "1+2"), 200, { TEXT },
             { "* ERROR:\nThe body of ~POST /tessar/eval~ is not a JSON object.\n** Backtrace:\n*** " }),
        answer("foreign Host",
               post("/tessar/eval/", std::string(JSON) + "Host: rebound.example:9001\r\n",
                    "{\"code\": \"$vyr.ffi_file.write('pwned.txt', 'x')\"}"),
               403, { SAFE_TEXT }, REFUSED),
        answer("local Host",
               post("/tessar/eval/", std::string(JSON) + "Host: LOCALHOST:" + std::to_string(port) + "\r\n",
                    "{\"code\": \"'local'\"}"),
               200, { TEXT }, "local"),
        answer("update ../x.rb", post("/tessar/code/update/?file=../x.rb", JSON, "{\"code\": \"# x\"}"), 400,
               { SAFE_TEXT }, REJECTED),
        answer("update /x.rb", post("/tessar/code/update/?file=/x.rb", JSON, "{\"code\": \"# x\"}"), 400,
               { SAFE_TEXT }, REJECTED),
        answer("update app/../../x.rb", post("/tessar/code/update/?file=app/../../x.rb", JSON, "{\"code\": \"# x\"}"),
               400, { SAFE_TEXT }, REJECTED),
        page("update app/extra.rb",
             post("/tessar/code/update/?file=app/extra.rb", JSON, "{\"code\": \"# extra\\n\\n\"}"), 200, { HTML },
             { "<h1>app/extra.rb</h1>", ">\n# extra\n\n</textarea>", links }),
        answer("answered by the game", "GET /tessar/eval/?game=1 HTTP/1.0\r\n\r\n", 200, { "X-Game: 1" },
               "the game's answer"),
        answer("answered twice by the game", "GET /game/twice HTTP/1.0\r\n\r\n", 200, {}, "first"),
    };
    int before_plain_reset = 0, after_plain_reset = 0, after_reset = 0;
    std::string plain_reset, json_reset, head_answer;
    E2eOptions o = options();
    o.while_running = [&](pid_t pid, const E2eRun &r) {
        if (client_wait_for_server("127.0.0.1", (uint16_t)port, 30000) && e2e_wait_for_ticks(r, 120, 30000)) {
            for (Exchange &x : table) {
                x.got = exchange("127.0.0.1", port, x.request);
            }
            head_answer = exchange("127.0.0.1", port, "HEAD / HTTP/1.0\r\n\r\n");
            before_plain_reset = e2e_ticks(r);
            plain_reset = exchange("127.0.0.1", port, post("/tessar/reset/", "", "{}"));
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            after_plain_reset = e2e_ticks(r);
            json_reset = exchange("127.0.0.1", port, post("/tessar/reset/", JSON, "{}"));
            // The reset is the next tick's and the count is written every ten ticks, later than
            // any fixed wait on a loaded machine: read until it falls, for at most 30 s.
            auto guard = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            do {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                after_reset = e2e_ticks(r);
            } while (after_reset >= after_plain_reset && std::chrono::steady_clock::now() < guard);
        }
        kill(pid, SIGTERM);
    };
    run = e2e_run(o);
    EXPECT_EQ(run.exit_code, 0);
    ASSERT_NE(table[0].got.find("Server: tessaroven-httpd/"), std::string::npos) << table[0].got;
    std::string id = table[0].got.substr(table[0].got.find("Server: tessaroven-httpd/") + 25, 40);
    for (const Exchange &x : table) {
        expect_answer(id, x);
    }
    EXPECT_EQ(head_answer, head(id, 404, {}, strlen("not found: /"))) << "HEAD: no route, and no body";
    EXPECT_EQ(e2e_read_file(run.game_dir + "/app/extra.rb"), "# extra\n\n");
    EXPECT_EQ(files_named(run.root, "x.rb"), std::vector<std::string>{});
    EXPECT_FALSE(fs::exists("/x.rb"));
    for (const char *never : { "pwned.txt", "plain.txt", "charset.txt" }) {
        EXPECT_EQ(files_named(run.root, never), std::vector<std::string>{}) << never;
    }
    expect_answer(id, got(page("reset without the JSON type", "", 200, { HTML }, { panel, "Reset Game", links }),
                          plain_reset));
    EXPECT_GE(after_plain_reset, before_plain_reset) << "no reset without the JSON type";
    EXPECT_GT(after_plain_reset, 120) << "the game kept ticking after every request";
    expect_answer(id, got(page("reset", "", 200, { HTML }, { panel }), json_reset));
    EXPECT_LT(after_reset, after_plain_reset) << "the JSON reset restarted the tick count";
}

TEST_F(ApiRoutesE2e, AnotherMachineReachesOnlyWhatRemoteHotLoadReads)
{
    std::string outside = client_non_loopback_ipv4();
    if (outside.empty()) {
        GTEST_SKIP() << "the host has no non-loopback IPv4 address";
    }
    std::string evaluated, boot, changes, local;
    E2eOptions o = options();
    o.args.insert(o.args.end(), { "--set", "httpd.listen_all_interfaces", "true" });
    o.while_running = [&](pid_t pid, const E2eRun &) {
        if (client_wait_for_server(outside.c_str(), (uint16_t)port, 30000)) {
            std::string host = "Host: " + outside + ":" + std::to_string(port) + "\r\n";
            evaluated = exchange(outside, port, post("/tessar/eval/", std::string(JSON) + host,
                                                     "{\"code\": \"$vyr.ffi_file.write('remote.txt', 'x')\"}"));
            boot = exchange(outside, port, "GET /tessar/boot/ HTTP/1.0\r\n" + host + "\r\n");
            changes = exchange(outside, port, "GET /tessar/changes HTTP/1.0\r\n" + host + "\r\n");
            local = exchange("127.0.0.1", port, post("/tessar/eval/", JSON, "{\"code\": \"1+1\"}"));
        }
        kill(pid, SIGTERM);
    };
    run = e2e_run(o);
    EXPECT_EQ(run.exit_code, 0);
    ASSERT_NE(evaluated.find("Server: tessaroven-httpd/"), std::string::npos) << evaluated;
    std::string id = evaluated.substr(evaluated.find("Server: tessaroven-httpd/") + 25, 40);
    expect_answer(id, got(answer("eval from another address", "", 403, { SAFE_TEXT }, REFUSED), evaluated));
    EXPECT_EQ(files_named(run.root, "remote.txt"), std::vector<std::string>{});
    std::string boot_time = e2e_read_file(run.install_dir + "/tmp/src_backup/boot.txt");
    EXPECT_FALSE(boot_time.empty());
    expect_answer(id, got(answer("boot time", "", 200, { TEXT }, boot_time), boot));
    EXPECT_EQ(changes.rfind("HTTP/1.0 200 happy face\r\n", 0), 0u) << changes;
    expect_answer(id, got(answer("eval from this machine", "", 200, { TEXT }, "2"), local));
}

// Sets or clears a file's immutable attribute; false where the file system or the user can't.
static bool set_immutable(const std::string &path, bool on)
{
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    int flags = 0;
    bool ok = fd >= 0 && ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
    ok = ok && ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    if (fd >= 0) {
        close(fd);
    }
    return ok;
}

// The editor's update of a file the engine won't or can't write: a link out of the game folder
// and a file under a linked folder are refused (403), an immutable file fails (500); each
// answer says why, so the page shows a failure, the file stays as it was and the log says so.
// The editor of such a file says it can't be read instead of offering an empty text.
TEST_F(ApiRoutesE2e, AnUpdateThatIsNotWrittenSaysSoAndTheFileStaysAsItWas)
{
    struct Case
    {
        const char *file;
        int status;
        const char *why;
    } cases[] = {
        { "app/linked.rb", 403, "app/linked.rb is a symbolic link" },
        { "app/dir/x.rb", 403, "app/dir/x.rb leads out of " },
        { "app/fixed.rb", 500, "can't open app/fixed.rb: Operation not permitted" },
    };
    std::vector<std::string> got(3), edit(2);
    bool immutable = false;
    E2eOptions o = options();
    o.files = { { "app/fixed.rb", "# fixed\n" } };
    o.links = { { "app/linked.rb", "{root}/outside.rb" }, { "app/dir", "{root}/outside_dir" } };
    o.while_running = [&](pid_t pid, const E2eRun &r) {
        std::ofstream(r.root + "/outside.rb") << "# outside\n";
        fs::create_directories(r.root + "/outside_dir");
        std::ofstream(r.root + "/outside_dir/x.rb") << "# outside x\n";
        immutable = set_immutable(r.game_dir + "/app/fixed.rb", true);
        if (client_wait_for_server("127.0.0.1", (uint16_t)port, 30000)) {
            for (size_t i = 0; i < got.size(); i++) {
                got[i] = exchange("127.0.0.1", port,
                                  post(std::string("/tessar/code/update/?file=") + cases[i].file, JSON,
                                       "{\"code\": \"# edited\"}"));
            }
            for (size_t i = 0; i < edit.size(); i++) {
                edit[i] = exchange("127.0.0.1", port,
                                   std::string("GET /tessar/code/edit/?file=") + cases[i].file + " HTTP/1.0\r\n\r\n");
            }
        }
        kill(pid, SIGTERM);
    };
    run = e2e_run(o);
    set_immutable(run.game_dir + "/app/fixed.rb", false);
    EXPECT_EQ(run.exit_code, 0);
    for (size_t i = 0; i < got.size(); i++) {
        if (i == 2 && !immutable) {
            RecordProperty("skipped", "the file system can't make a file immutable here");
            continue;
        }
        std::string status = "HTTP/1.0 " + std::to_string(cases[i].status) + " sad face\r\n";
        EXPECT_EQ(got[i].rfind(status, 0), 0u) << cases[i].file << "\n" << got[i];
        std::string body = got[i].substr(got[i].find("\r\n\r\n") + 4);
        EXPECT_EQ(body.rfind(std::string(cases[i].file) + " was not written: " + cases[i].why, 0), 0u) << body;
    }
    EXPECT_EQ(e2e_read_file(run.root + "/outside.rb"), "# outside\n");
    EXPECT_EQ(e2e_read_file(run.root + "/outside_dir/x.rb"), "# outside x\n");
    EXPECT_EQ(e2e_read_file(run.game_dir + "/app/fixed.rb"), "# fixed\n");
    for (size_t i = 0; i < edit.size(); i++) {
        EXPECT_NE(edit[i].find("This file can't be read"), std::string::npos) << cases[i].file << "\n" << edit[i];
        EXPECT_EQ(edit[i].find("<textarea"), std::string::npos) << cases[i].file;
    }
    std::string log = e2e_read_file(run.install_dir + "/logs/api_routes.log");
    EXPECT_NE(log.find("Refused to write 'app/linked.rb'"), std::string::npos);
    if (immutable) {
        EXPECT_NE(log.find("Couldn't write 'app/fixed.rb': can't open app/fixed.rb: Operation not permitted"),
                  std::string::npos);
    }
}

// The pages a developer opens first, on a game whose manual was never exported: the manual is
// exported on the first visit, the eval page's curl line names the port the server listens
// on, and every page has its own title, the style sheet and the links at the top.
TEST_F(ApiRoutesE2e, ManualOnFirstVisitEvalNamesItsPortPagesSayWhichTheyAre)
{
    struct Page
    {
        const char *uri;
        std::string title;
        std::string has;
    };
    const std::string docs = "Tessaroven Documentation";
    std::vector<Page> pages = {
        { "/", docs, "<h1>" + docs + "</h1>" },
        { "/tessar/eval/", "Eval", "http://localhost:" + std::to_string(port) + "/tessar/eval/</code>" },
        { "/tessar/control_panel/", "console", "Reset Game" },
        { "/tessar/code/", "Code - " + docs, "<h1>Code</h1>" },
        { "/tessar/code/edit/?file=app/main.rb", "app/main.rb - " + docs, "The server answered " },
        { "/tessar/autocomplete/", "Autocomplete - " + docs, "Get Suggestions" },
    };
    std::string manual;
    std::vector<std::string> got(pages.size());
    E2eOptions o = options();
    o.fixture = "tool_pages";
    o.while_running = [&](pid_t pid, const E2eRun &) {
        if (client_wait_for_server("127.0.0.1", (uint16_t)port, 30000)) {
            manual = exchange("127.0.0.1", port, "GET /docs.html HTTP/1.0\r\n\r\n");
            for (size_t i = 0; i < pages.size(); i++) {
                got[i] = exchange("127.0.0.1", port, std::string("GET ") + pages[i].uri + " HTTP/1.0\r\n\r\n");
            }
        }
        kill(pid, SIGTERM);
    };
    run = e2e_run(o);
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(manual.rfind("HTTP/1.0 200 ", 0), 0u) << manual.substr(0, 300);
    EXPECT_NE(manual.find("<h1>Table Of Contents</h1>"), std::string::npos) << manual.substr(0, 300);
    EXPECT_NE(manual.find("<h1 id='--docs---usage-'>"), std::string::npos) << manual.substr(0, 300);
    for (size_t i = 0; i < pages.size(); i++) {
        const std::string &page = got[i];
        EXPECT_EQ(page.rfind("HTTP/1.0 200 ", 0), 0u) << pages[i].uri << "\n" << page.substr(0, 200);
        EXPECT_NE(page.find("<title>" + pages[i].title + "</title>\n<style>"), std::string::npos)
            << pages[i].uri << "\n" << page;
        EXPECT_NE(page.find(pages[i].has), std::string::npos) << pages[i].uri << "\n" << page;
        size_t nav = page.find("<body>\n<nav>\n<ul>\n<li><a href=\"/\">Home</a></li>");
        EXPECT_NE(nav, std::string::npos) << pages[i].uri << ": links at the top\n" << page;
        EXPECT_NE(page.find("<li><a href=\"/tessar/code/\">Code</a></li>\n</ul>\n</body>"), std::string::npos)
            << pages[i].uri << ": links at the end";
    }
}

// VmRSS of a process in KiB, or -1.
static long rss_kib(pid_t pid)
{
    std::string status = e2e_read_file("/proc/" + std::to_string(pid) + "/status");
    size_t at = status.find("VmRSS:");
    return at == std::string::npos ? -1 : std::strtol(status.c_str() + at + 6, nullptr, 10);
}

// A connected socket from the given local address with the request sent, or -1.
static int send_from(const char *from, int port, const std::string &request)
{
    int s = client_connect_from(from, (uint16_t)port);
    if (s >= 0) {
        client_send(s, request);
    }
    return s;
}

// Symbols are never freed: a route that made one of a request's words would grow the game by
// every word sent. Hundreds of requests with long random methods (from another address; a
// request line that long is answered 414 before the runtime sees it) and autocomplete posts of
// long random constant-like words, many at once, leave the game's memory flat.
TEST_F(ApiRoutesE2e, RequestTextNeverBecomesASymbol)
{
    uint64_t seed = 0x9E3779B97F4A7C15ull;
    auto word = [&seed](size_t n) {
        std::string w(n, 'A');
        for (char &c : w) {
            seed = seed * 6364136223846793005ull + 1442695040888963407ull;
            c = (char)('A' + (seed >> 33) % 26);
        }
        return w;
    };
    long before = -1, after = -1;
    int too_long = 0, suggested = 0;
    E2eOptions o = options();
    o.timeout_s = 240;
    o.while_running = [&](pid_t pid, const E2eRun &r) {
        if (!client_wait_for_server("127.0.0.1", (uint16_t)port, 30000) || !e2e_wait_for_ticks(r, 30, 30000)) {
            kill(pid, SIGTERM);
            return;
        }
        // One batch: 40 requests from another address and 16 from this machine at once. The
        // server reads a connection's request 1 KiB a step, all connections side by side.
        auto batch = [&]() {
            std::vector<int> odd, own;
            for (int i = 0; i < 40; i++) {
                odd.push_back(send_from("127.0.0.2", port, word(100 * 1024) + " / HTTP/1.0\r\n\r\n"));
            }
            for (int i = 0; i < 16; i++) {
                std::string text = "x = Z" + word(60 * 1024) + ".";
                std::string body = "{\"index\": " + std::to_string(text.size()) + ", \"text\": \"" + text + "\"}";
                own.push_back(send_from("127.0.0.1", port, post("/tessar/autocomplete/", JSON, body)));
            }
            for (int s : odd) {
                too_long += s >= 0 && client_read_all(s, 30000).rfind("HTTP/1.0 414", 0) == 0;
                close(s);
            }
            for (int s : own) {
                suggested += s >= 0 && client_read_all(s, 30000).rfind("HTTP/1.0 200", 0) == 0;
                close(s);
            }
        };
        batch(); // the heap settles
        batch();
        before = rss_kib(pid);
        for (int i = 0; i < 4; i++) {
            batch();
        }
        after = rss_kib(pid);
        kill(pid, SIGTERM);
    };
    run = e2e_run(o);
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(too_long, 240);
    EXPECT_EQ(suggested, 96);
    ASSERT_GT(before, 0);
    // 160 methods of 100 KiB and 64 words of 60 KiB: 19 MiB had they become Symbols.
    EXPECT_LT(after - before, 8 * 1024) << "KiB grown: " << before << " -> " << after;
}

// Bodies of 520,000 line feeds (under the server's 512 KiB) from a peer on another address,
// from a page of another site (its Host, no JSON type) and to routes that refuse their type or
// size: each is answered without its body being looked at (the peer's is refused from its
// request line and the page's from its Host, and neither reaches the game). The eval route reads its body whole, never line
// by line. The game keeps the requests it gets and says what became of each body.
TEST_F(ApiRoutesE2e, BodiesAreReadOnlyByTheRoutesThatTakeThem)
{
    const std::string feeds(520000, '\n');
    struct Probe
    {
        const char *from;
        std::string uri;
        std::string headers;
        int status;
        const char *body_after; // nullptr: the game never gets the request
    };
    std::vector<Probe> probes = {
        { "127.0.0.2", "/tessar/eval/?probe=peer", JSON, 403, nullptr },
        { "127.0.0.1", "/tessar/log/?probe=page", "Host: other.example\r\nContent-Type: text/plain\r\n", 403, nullptr },
        { "127.0.0.1", "/tessar/log/?probe=type", "Content-Type: text/plain\r\n", 415, "unread" },
        { "127.0.0.1", "/tessar/autocomplete/?probe=size", JSON, 413, "unread" },
        { "127.0.0.1", "/nowhere/?probe=none", "", 404, "unread" },
        { "127.0.0.1", "/tessar/eval/?probe=eval", JSON, 200, "whole" },
    };
    std::vector<std::string> statuses(probes.size());
    std::string seen, expected;
    for (const Probe &p : probes) {
        expected += p.body_after ? p.uri + " " + p.body_after + "\n" : "";
    }
    E2eOptions o = options();
    o.timeout_s = 120;
    o.while_running = [&](pid_t pid, const E2eRun &r) {
        if (client_wait_for_server("127.0.0.1", (uint16_t)port, 30000) && e2e_wait_for_ticks(r, 30, 30000)) {
            for (size_t i = 0; i < probes.size(); i++) {
                int s = send_from(probes[i].from, port, post(probes[i].uri, probes[i].headers, feeds));
                statuses[i] = s < 0 ? "(refused)" : client_read_all(s, 30000).substr(0, 12);
                if (s >= 0) {
                    close(s);
                }
            }
            // The game writes the list every ten ticks; one written in the tick that took the
            // last request precedes its routing, so the list is read until it settles.
            for (int i = 0; i < 200 && seen != expected; i++) {
                seen = e2e_read_file(r.game_dir + "/probes.txt");
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        }
        kill(pid, SIGTERM);
    };
    run = e2e_run(o);
    EXPECT_EQ(run.exit_code, 0);
    for (size_t i = 0; i < probes.size(); i++) {
        EXPECT_EQ(statuses[i], "HTTP/1.0 " + std::to_string(probes[i].status)) << probes[i].uri;
    }
    EXPECT_EQ(seen, expected);
}
