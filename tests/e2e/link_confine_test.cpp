// A game's archive may carry symbolic links: writes, appends, deletes, screenshots and the
// development server's code update never follow one out of the game directory, while a link
// that stays inside it works as a folder would.
#include <gtest/gtest.h>

#include <signal.h>

#include <string>

#include "harness.h"
#include "unit/socket_client.h"

using LinkConfineTest = E2eTest;

static int port_of(const E2eRun &r)
{
    std::string cvars = e2e_read_file(r.install_dir + "/user_cvars.txt");
    size_t at = cvars.find('=');
    return at == std::string::npos ? 0 : atoi(cvars.c_str() + at + 1);
}

// The editor's Update button: posts the code as JSON to the code update route; the answer.
static std::string update_code(int port, const std::string &file, const std::string &json)
{
    int s = -1;
    for (int i = 0; i < 300 && (s = client_connect("127.0.0.1", (uint16_t)port)) < 0; i++) {
        usleep(100 * 1000); // the server starts once the game has loaded
    }
    if (s < 0) {
        return "(refused)";
    }
    client_send(s, "POST /tessar/code/update/?file=" + file + " HTTP/1.0\r\nContent-Type: application/json\r\n"
                   "Content-Length: " + std::to_string(json.size()) + "\r\n\r\n" + json);
    std::string out = client_read_all(s, 30000); // the tick answers it: a hang guard
    close(s);
    return out;
}

TEST_F(LinkConfineTest, NothingIsWrittenOrDeletedThroughALinkThatLeavesTheGameDirectory)
{
    E2eOptions o;
    o.fixture = "link_confine";
    o.args = { "{game}" };
    // root/outside: the folder the links lead to, beside the game directory.
    o.files = { { "sub/.keep", "" }, { "../outside/target.txt", "original" }, { "../outside/victim.txt", "victim" } };
    o.links = {
        { "lnkdir", "{root}/outside" },           // a folder outside
        { "save.txt", "{root}/outside/target.txt" }, // a file outside
        { "rootlink", "/" },                       // every path there is
        { "inner", "sub" },                        // a folder inside: allowed
        { "app/lnk", "{root}/outside" },
        { "app/inner", "../sub" },
    };
    std::string update_out, update_in;
    o.while_running = [&](pid_t pid, const E2eRun &r) {
        if (e2e_wait_for(r.game_dir + "/answers.txt", "", 30000)) {
            update_out = update_code(port_of(r), "app/lnk/x.rb", "{\"code\": \"# out\"}");
            update_in = update_code(port_of(r), "app/inner/x.rb", "{\"code\": \"# in\"}");
        }
        kill(pid, SIGTERM);
    };
    run = e2e_run(o);
    std::string outside = run.root + "/outside";
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(e2e_read_file(run.game_dir + "/answers.txt"),
              "write lnkdir/w.txt false\n"
              "write save.txt false\n"
              "write rootlink<outside>/r.txt false\n"
              "write inner/w.txt true\n"
              "append lnkdir/w.txt false\n"
              "append save.txt false\n"
              "append rootlink<outside>/r.txt false\n"
              "append inner/w.txt true\n"
              "delete lnkdir/victim.txt raised Error occurred in delete_file: PHYSFS_ERR_SYMLINK_FORBIDDEN\n"
              "delete rootlink<outside>/victim.txt raised Error occurred in delete_file: PHYSFS_ERR_SYMLINK_FORBIDDEN\n"
              "delete save.txt nil\n"
              "delete inner/w.txt nil");
    EXPECT_EQ(e2e_read_file(outside + "/target.txt"), "original");
    EXPECT_EQ(e2e_read_file(outside + "/victim.txt"), "victim");
    for (const char *name : { "w.txt", "r.txt", "shot.png", "x.rb" }) {
        EXPECT_FALSE(e2e_file_exists(outside + "/" + name)) << name;
    }
    EXPECT_FALSE(e2e_file_exists(run.game_dir + "/save.txt")) << "the link itself was deleted";
    EXPECT_FALSE(e2e_file_exists(run.game_dir + "/sub/w.txt")) << "written, appended and deleted inside";
    EXPECT_EQ(e2e_load_png(run.game_dir + "/sub/shot.png").width, 8u);
    EXPECT_EQ(update_out.rfind("HTTP/1.0 403", 0), 0u) << "a refused save is no success\n" << update_out;
    EXPECT_EQ(update_in.rfind("HTTP/1.0 200", 0), 0u) << update_in;
    EXPECT_EQ(e2e_read_file(run.game_dir + "/sub/x.rb"), "# in");
    std::string log = e2e_read_file(run.install_dir + "/logs/link_confine.log");
    EXPECT_NE(log.find("Refused to write 'lnkdir/w.txt': a symbolic link"), std::string::npos) << log;
    EXPECT_NE(log.find("Screenshot 'lnkdir/shot.png' not written: a symbolic link"), std::string::npos) << log;
}
