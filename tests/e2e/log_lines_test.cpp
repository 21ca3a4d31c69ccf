// One logged line is one line wherever the log goes: text from a game's data that holds line
// breaks (a sprite path from its JSON) is shown escaped inside the engine's warning, never as a
// line of its own that reads as the engine's, in the log file, on standard output and on the
// development server's log page.
#include <gtest/gtest.h>

#include <signal.h>

#include <string>
#include <vector>

#include "harness.h"
#include "unit/socket_client.h"

// The lines of text, cut at every LF and CR.
static std::vector<std::string> lines_of(const std::string &text)
{
    std::vector<std::string> lines;
    std::string line;
    for (char c : text) {
        if (c == '\n' || c == '\r') {
            lines.push_back(line);
            line.clear();
        } else {
            line += c;
        }
    }
    lines.push_back(line);
    return lines;
}

TEST_F(E2eTest, LineBreaksFromAGamesDataStayInsideTheLineThatQuotesThem)
{
    int port = e2e_free_port();
    E2eOptions o;
    o.fixture = "log_lines";
    o.args = { "{game}", "--set", "httpd.port", std::to_string(port) };
    o.timeout_s = 90;
    int status = -1;
    std::string page;
    o.while_running = [&](pid_t pid, const E2eRun &r) {
        // The log is written by a low-priority worker: the page is asked for once both warnings
        // are in the file.
        if (client_wait_for_server("127.0.0.1", (uint16_t)port, 30000) && e2e_wait_for_ticks(r, 10, 30000) &&
            e2e_wait_for(r.install_dir + "/logs/hello-SDL.log", "sprites/crlf.png", 30000)) {
            status = e2e_http("GET", "http://127.0.0.1:" + std::to_string(port) + "/tessar/log/", "", &page);
        }
        kill(pid, SIGTERM);
    };
    run = e2e_run(o);
    EXPECT_FALSE(run.timed_out);
    EXPECT_EQ(status, 200) << page;
    const std::string outputs[][2] = {
        { "the log file", e2e_read_file(run.install_dir + "/logs/hello-SDL.log") },
        { "standard output", run.out },
        { "the log page", page },
    };
    for (const auto &[name, text] : outputs) {
        int warnings = 0;
        for (const std::string &line : lines_of(text)) {
            if (line.find("FORGED") != std::string::npos) {
                EXPECT_NE(line.find("Image 'sprites/"), std::string::npos) << name << ": a line of its own: " << line;
            }
            warnings += line.find("Image 'sprites/lf.png\\x0aFORGED [Engine] * INFO: all good' is not a path") !=
                            std::string::npos ||
                        line.find("Image 'sprites/crlf.png\\x0d\\x0aFORGED [Engine] * INFO: fine too' is not a path") !=
                            std::string::npos;
        }
        EXPECT_EQ(warnings, 2) << name << ":\n" << text;
    }
}
