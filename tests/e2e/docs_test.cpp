// The manual's whole export from a real run: the three files in the write area, a page with
// its contents and the first topic's heading, the game's own docs/source.txt escaped, every
// shipped topic under its DOCS heading, and the style sheet and pictures the engine carries.
// Beside it, the grid's twelve screen sizes in the first tick (a window without hd), which
// the manual shows and its example check takes as the engine's.
#include <gtest/gtest.h>

#include <string>

#include "harness.h"

TEST(DocsTest, ExportWritesTextPageAndLog)
{
    E2eOptions o;
    o.fixture = "docs_export";
    o.args = { "{game}" };
    E2eRun run = e2e_run(o);
    ASSERT_EQ(run.exit_code, 0) << run.err;
    std::string docs = run.install_dir + "/docs/";
    std::string text = e2e_read_file(docs + "docs.txt");
    std::string html = e2e_read_file(docs + "docs.html");
    std::string log = e2e_read_file(docs + "parse_log.txt");
    EXPECT_EQ(text.rfind("* DOCS: ~Usage~", 0), 0u) << text.substr(0, 80);
    EXPECT_NE(text.find("<script>alert(\"x\")</script>"), std::string::npos);
    EXPECT_NE(html.find("<h1>Table Of Contents</h1>"), std::string::npos);
    EXPECT_NE(html.find("<h1 id='--docs---usage-'>"), std::string::npos);
    EXPECT_NE(html.find("&lt;script&gt;alert(&quot;x&quot;)&lt;/script&gt; &amp; more."), std::string::npos);
    EXPECT_EQ(html.find("<script>"), std::string::npos);
    EXPECT_FALSE(log.empty());
    EXPECT_EQ(log.find("* ERROR"), std::string::npos);

    std::string results = e2e_read_file(run.game_dir + "/results.txt");
    EXPECT_NE(results.find("without heading []\n"), std::string::npos) << results;
    EXPECT_EQ(results.find("topics 0\n"), std::string::npos) << results;
    EXPECT_NE(results.find("gif 16x16\n"), std::string::npos) << results;
    EXPECT_NE(results.find("icon true\n"), std::string::npos) << results;
    EXPECT_NE(results.find("css true\n"), std::string::npos) << results;
    EXPECT_NE(results.find("grid [0, 1280, 720, 0, 1280, 720, 0, 0, 1280, 720, 1.0, 100]\n"), std::string::npos)
        << results;
    if (!HasFailure()) {
        e2e_cleanup(run);
    }
}
