// Suggestions through the development server in the real executable: the autocomplete
// route answers the names after "args.state." one per line, and nothing inside a comment, to
// JSON posts only: a browser's simple form post of the same text is refused.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <iterator>
#include <string>

#include "harness.h"

class AutocompleteE2e : public E2eTest
{
};

TEST_F(AutocompleteE2e, TheRouteAnswersTheStateMembersAndNothingInAComment)
{
    int port = e2e_free_port();
    std::string url = "http://127.0.0.1:" + std::to_string(port) + "/tessar/autocomplete/";
    struct Case
    {
        const char *json, *type;
        int status;
        std::string body;
    } cases[] = {
        // The autocomplete page's own example: index 27 is just after "args.state.".
        { R"({"index": 27, "text": "def tick args\n  args.state.\nend"})", "application/json", 200,
          "tick_count\nplayer\nscore\nplayer.x\nplayer.y" },
        { R"({"index": 29, "text": "def tick args\n  # args.state.\nend"})", "application/json", 200, "" },
        { R"({"index": 27, "text": "def tick args\n  args.state.\nend"})", "", 415,
          "This route takes only a body of the type application/json.\n" },
        { R"({"index": 27, "text": "def tick args\n  args.state.\nend"})", "text/plain", 415,
          "This route takes only a body of the type application/json.\n" },
    };
    constexpr int n = (int)std::size(cases);
    std::string bodies[n];
    int statuses[n] = {};
    E2eOptions o;
    o.fixture = "autocomplete_game";
    // The setting names the port the server listens on, whatever the game asks.
    o.args = { "{game}", "--set", "httpd.port", std::to_string(port) };
    o.files = { { "port.txt", std::to_string(port) } };
    o.while_running = [&](pid_t pid, const E2eRun &r) {
        if (e2e_wait_for(r.game_dir + "/ready.txt", "ready", 30000)) {
            for (int i = 0; i < n; i++) {
                statuses[i] = e2e_http("POST", url, cases[i].json, &bodies[i], cases[i].type);
            }
        }
        kill(pid, SIGTERM);
    };
    run = e2e_run(o);
    EXPECT_EQ(run.exit_code, 0);
    for (int i = 0; i < n; i++) {
        EXPECT_EQ(statuses[i], cases[i].status) << cases[i].json << " as " << cases[i].type;
        EXPECT_EQ(bodies[i], cases[i].body) << cases[i].json << " as " << cases[i].type;
    }
}
