// The packaging tool, tessaroven-publish, as a developer runs it: the archive it writes holds
// the engine and the game folder and nothing development left behind or a link reaches
// outside, unpacks into a folder that starts the game with no arguments as a production
// build, packs the engine's default game without a GAME_DIR, and refuses a missing or broken
// game_metadata.txt with a message that says what is wrong.
#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "harness.h"

namespace fs = std::filesystem;
using namespace std::string_literals;

// The outcome of one shell command. Tests compare status with 0, 1 or 2 and look for exact lines
// in out, so error text must end up in out too.
struct Shell
{
    int status = -1; // the exit status, -1 when it did not exit
    std::string out; // stdout and stderr together
};

// Runs cmd through /bin/sh.
static Shell shell(const std::string &cmd)
{
    // r starts with status -1 and empty output, so when popen fails the caller sees a command that
    // never exited.
    Shell r;
    // Appending " 2>&1" sends stderr down the same pipe. Messages the tool prints on failure, such
    // as "tessaroven-publish: ... is not a folder", then reach out in the order they were written.
    FILE *p = popen((cmd + " 2>&1").c_str(), "r");
    if (!p) {
        return r;
    }
    char buf[4096];
    size_t n;
    // Reads to end of file in 4096-byte chunks. fread returns 0 at the end or on an error, and
    // either one ends the loop.
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) {
        r.out.append(buf, n);
    }
    // pclose waits for the shell and returns its wait status. Only a normal exit gives a number; a
    // shell ended by a signal is reported as -1.
    int st = pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

// Quotes s as a single POSIX shell word. It wraps s in single quotes and turns each ' into '\'',
// which closes the quote, adds an escaped quote and reopens. For example, it's becomes 'it'\''s',
// and "my game" stays one argument despite its space.
static std::string sh_word(const std::string &s)
{
    std::string q = "'";
    for (char c : s) {
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return q + "'";
}

// Creates the parent folders first, so a test can place a file deep inside a fresh fixture copy.
// The binary stream writes every byte of the string, including the \0 used by the "binary"
// metadata case.
static void write_file(const fs::path &path, const std::string &content)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
}

// The archive's entry names, sorted.
static std::set<std::string> listing(const std::string &archive)
{
    std::set<std::string> names;
    // tar -tzf prints one entry per line. If tar fails, its error text becomes the "names" and the
    // comparison with the expected set fails.
    std::istringstream lines(shell("tar -tzf " + sh_word(archive)).out);
    for (std::string line; std::getline(lines, line);) {
        names.insert(line);
    }
    return names;
}

// Builds the exact listing a package should have: the top folder, the engine at top/tessaroven,
// the game at top/mygame, and each rel path under mygame. For example, under("t", {"app"}) gives
// {"t", "t/tessaroven", "t/mygame", "t/mygame/app"}.
static std::set<std::string> under(const std::string &top, std::set<std::string> rel)
{
    std::set<std::string> names = { top, top + "/tessaroven", top + "/mygame" };
    for (const std::string &r : rel) {
        names.insert(top + "/mygame/" + r);
    }
    return names;
}

// Each test gets its own mkdtemp folder, root. root/out is the working folder, so publish writes
// its builds/ there. A failing test keeps root and prints its path.
class PublishTest : public ::testing::Test
{
protected:
    fs::path root;
    void SetUp() override
    {
        // mkdtemp fills in the XXXXXX of pattern in place, so afterwards pattern holds the new
        // folder's path. If it fails, the ASSERT stops the test before root is used.
        char pattern[] = "/tmp/tessaroven-publish-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root = pattern;
        fs::create_directories(root / "out");
    }
    void TearDown() override
    {
        if (!HasFailure()) {
            fs::remove_all(root);
        } else {
            fprintf(stderr, "kept %s\n", root.c_str());
        }
    }
    // The game fixture copied to root/<name>.
    fs::path game(const std::string &name)
    {
        // Each call copies a fresh fixture under its own name, so cases never see each other's
        // edits.
        fs::path g = root / name;
        fs::copy(fs::path(TESSAROVEN_E2E_FIXTURES) / "publish_game", g, fs::copy_options::recursive);
        return g;
    }
    // The tool from tool_dir (the build's own by default), run in root/out.
    Shell publish(const std::string &args, const std::string &tool = TESSAROVEN_PUBLISH_TOOL)
    {
        // Runs in root/out so that builds/ is created there. The tool path is quoted here, but
        // args is passed raw, so callers quote any paths in it themselves.
        return shell("cd " + sh_word((root / "out").string()) + " && " + sh_word(tool) + " " + args);
    }
};

TEST_F(PublishTest, TheArchiveHoldsTheEngineAndTheGameAloneAndRunsUnpackedWithNoArgumentsAsAProductionBuild)
{
    // The space in the name checks that the tool handles a game path that has a space in it.
    fs::path g = game("my game");
    // What development leaves in a game folder, and links and a pipe that must not be followed.
    write_file(g / "logs/console_history.txt", "$vyr.secret\n");
    write_file(g / "logs/catch.log", "log\n");
    write_file(g / "tmp/src_backup/app/main.rb", "# backup\n");
    write_file(g / "app/mailbox-processed/mailbox-12.rb", "# mailbox\n");
    write_file(g / ".git/config", "[core]\n");
    write_file(g / "builds/catch-1.1-linux-amd64.tar.gz", "old\n");
    write_file(g / "metadata/TESSAROVEN_REMOTE_HOTLOAD", "10.1.1.1\n");
    write_file(root / "secret.txt", "outside\n");
    // From sprites/, ../../secret.txt resolves to root/secret.txt, which is outside the game
    // folder. The passwd and up links also lead outside. alias.png points inside the folder and is
    // expected to stay as a link.
    fs::create_symlink("../../secret.txt", g / "sprites/secret.png");
    fs::create_symlink("/etc/passwd", g / "passwd");
    fs::create_symlink("..", g / "up");
    fs::create_symlink("block.png", g / "sprites/alias.png");
    // A named pipe: the expected output names it as something that is not a file, folder or link,
    // and it is left out.
    ASSERT_EQ(mkfifo((g / "pipe").c_str(), 0644), 0);

    Shell r = publish("--only-package " + sh_word(g.string()));
    ASSERT_EQ(r.status, 0) << r.out;
    std::string archive = (root / "out/builds/catch-1.2-linux-amd64.tar.gz").string();
    // Each expected line is matched together with its newline, so it must end where the tool's
    // line ends.
    for (const std::string &line : std::vector<std::string>{
             "Left out metadata/TESSAROVEN_REMOTE_HOTLOAD: a published game must not follow a development machine.",
           "Left out passwd: a link to somewhere outside the game folder.",
           "Left out pipe: not a file, folder or link.",
           "Left out sprites/secret.png: a link to somewhere outside the game folder.",
           "Left out up: a link to somewhere outside the game folder.",
           "Packaged Catch Test 1.2 from " + g.string(), "Wrote " + archive }) {
        EXPECT_NE(r.out.find(line + "\n"), std::string::npos) << line << " in\n" << r.out;
    }
    std::string top = "catch-1.2-linux-amd64";
    // An exact set, so none of the following may appear: logs, tmp, .git, builds,
    // mailbox-processed, the hotload marker, the outside links or the pipe. The production-build
    // marker must appear under metadata.
    EXPECT_EQ(listing(archive),
              under(top, { "app", "app/main.rb", "metadata", "metadata/TESSAROVEN_PRODUCTION_BUILD",
                           "metadata/game_metadata.txt", "sprites", "sprites/alias.png", "sprites/block.png" }));
    // tar -tvzf shows a link as "name -> target". This checks that alias.png is packed as a
    // relative link to block.png.
    EXPECT_NE(shell("tar -tvzf " + sh_word(archive)).out.find(top + "/mygame/sprites/alias.png -> block.png"),
              std::string::npos);
    // Only the finished archive is left in builds/.
    EXPECT_EQ(std::distance(fs::directory_iterator(root / "out/builds"), fs::directory_iterator{}), 1)
        << "no partial file is left";

    fs::path fresh = root / "fresh";
    fs::create_directories(fresh);
    // Unpacks into an empty folder and records its file list, sorted under LC_ALL=C so the order
    // does not depend on the locale. The list is compared again after the game has run.
    ASSERT_EQ(shell("tar -xzf " + sh_word(archive) + " -C " + sh_word(fresh.string())).status, 0);
    std::string before = shell("cd " + sh_word(fresh.string()) + " && find . | LC_ALL=C sort").out;
    fs::path home = root / "home";
    fs::create_directories(home / ".local/share");
    // env -i clears the environment, so the game only sees the private HOME and XDG_DATA_HOME. The
    // dummy SDL drivers let it run headless, timeout 120 limits a hang, and ./tessaroven gets no
    // arguments.
    Shell game_run = shell("cd " + sh_word((fresh / top).string()) + " && env -i PATH=/usr/bin:/bin HOME=" +
                           sh_word(home.string()) + " XDG_DATA_HOME=" + sh_word((home / ".local/share").string()) +
                           " SDL_VIDEODRIVER=dummy SDL_RENDER_DRIVER=software SDL_AUDIODRIVER=dummy timeout 120 ./tessaroven");
    ASSERT_EQ(game_run.status, 0) << game_run.out;
    // The per-user folder is named after the game's title and sits under XDG_DATA_HOME.
    fs::path user = home / ".local/share/Catch Test";
    E2ePng shot = e2e_load_png((user / "shot.png").string());
    ASSERT_EQ(shot.width, 1280u) << "the screenshot is in the user's folder";
    EXPECT_EQ(e2e_pixel(shot, 100, 100), 0xC81E1EFFu) << "the game's red screen";
    EXPECT_EQ(e2e_pixel(shot, 640, 360), 0x1EC83CFFu) << "the packaged sprite, read from the default game folder";
    std::string log = e2e_read_file((user / "logs/catch.log").string());
    EXPECT_NE(log.find("Production Build: yes"), std::string::npos) << log;
    // Any log or screenshot written inside the unpacked folder would show up in this second
    // listing.
    EXPECT_EQ(shell("cd " + sh_word(fresh.string()) + " && find . | LC_ALL=C sort").out, before)
        << "the unpacked folder stays as it was: logs and screenshots go to the user's folder";
}

TEST_F(PublishTest, AMissingOrBrokenGameFolderOrMetadataFileStopsWithAMessageThatSaysWhatIsWrong)
{
    // Each case writes its metadata text, or no file at all, into a fresh copy and expects exit
    // status 1 and a message containing message.
    struct Case
    {
        const char *name;
        std::string metadata; // "": no metadata file
        const char *message;
    } cases[] = {
        { "no_file", "", "/metadata/game_metadata.txt is missing. A game needs one with devid, devtitle, gameid" },
        { "no_version", "devid=a\ndevtitle=b\ngameid=c\ngametitle=d\n", "/metadata/game_metadata.txt has no value for version" },
        { "blank", "#devid=myname\n#devtitle=My Name\n#gameid=mygame\n#gametitle=My Game\n#version=0.1\n",
          "has no value for devid, devtitle, gameid, gametitle, version" },
        { "empty_value", "devid=a\ndevtitle=b\ngameid=\ngametitle=d\nversion=1\n", "has no value for gameid" },
        { "path_id", "devid=a\ndevtitle=b\ngameid=../up\ngametitle=d\nversion=1\n",
          "gameid \"../up\" can't name the package" },
        { "spaced_version", "devid=a\ndevtitle=b\ngameid=c\ngametitle=d\nversion=1 beta\n",
          "version \"1 beta\" can't name the package" },
        { "not_lines", "devid=a\nthis is no metadata\n", "/metadata/game_metadata.txt line 2 is not a \"name = value\" line" },
        { "binary", "devid=a\x01\0\ngameid=c\n"s, "/metadata/game_metadata.txt is not text" },
    };
    for (const Case &c : cases) {
        fs::path g = game(c.name);
        // Removes the fixture's own metadata file first, so an empty metadata field really means
        // no file at all.
        fs::remove(g / "metadata/game_metadata.txt");
        if (!c.metadata.empty()) {
            write_file(g / "metadata/game_metadata.txt", c.metadata);
        }
        Shell r = publish("--only-package " + sh_word(g.string()));
        EXPECT_EQ(r.status, 1) << c.name << "\n" << r.out;
        // rfind(prefix, 0) == 0 checks that the output starts with prefix: the tool's name
        // followed by the game folder's path.
        EXPECT_EQ(r.out.rfind("tessaroven-publish: " + g.string(), 0), 0u) << c.name << "\n" << r.out;
        EXPECT_NE(r.out.find(c.message), std::string::npos) << c.name << "\n" << r.out;
    }
    // Has metadata/ but no app/main.rb, and is run without --only-package.
    fs::path plain = root / "plain";
    fs::create_directories(plain / "metadata");
    Shell r = publish(sh_word(plain.string()));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "tessaroven-publish: " + plain.string() + " has no app/main.rb: it is not a game folder\n");
    r = publish(sh_word((root / "nowhere").string()));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "tessaroven-publish: there is no game folder at " + (root / "nowhere").string() + "\n");
    // An unknown option exits with 2 and prints usage. This keeps a bad command line apart from a
    // bad game folder, which exits with 1.
    r = publish("--upload");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.out.find("Usage: tessaroven-publish [--only-package] [GAME_DIR]"), std::string::npos) << r.out;
    // None of the refused runs may have created builds/.
    EXPECT_FALSE(fs::exists(root / "out/builds")) << "nothing written";
}

// The package goes into builds/ of the working folder as the engine's writes go into the game's:
// a builds link, wherever it leads, is refused with nothing written, and a link left where the
// partial file goes is replaced rather than written through.
TEST_F(PublishTest, NothingIsWrittenThroughALinkInTheBuildsFolder)
{
    fs::path g = game("catch");
    fs::path builds = root / "out/builds";
    fs::create_directories(root / "elsewhere");
    fs::create_directories(root / "out/real");
    struct Case
    {
        const char *what;
        fs::path target;
    } cases[] = { { "to a folder outside", root / "elsewhere" },
                  { "to nowhere", root / "missing" },
                  { "to a folder beside it", root / "out/real" } };
    for (const Case &c : cases) {
        // create_symlink fails if builds already exists, so each case removes the link at the end
        // of its loop.
        fs::create_symlink(c.target, builds);
        Shell r = publish("--only-package " + sh_word(g.string()));
        EXPECT_EQ(r.status, 1) << c.what << "\n" << r.out;
        EXPECT_EQ(r.out, "tessaroven-publish: " + builds.string() +
                             " is a link: the package is written only into a builds folder of its own\n")
            << c.what;
        fs::remove(builds);
    }
    // Nothing was written through any link target, and the dangling target root/missing was never
    // created.
    EXPECT_TRUE(fs::is_empty(root / "elsewhere"));
    EXPECT_TRUE(fs::is_empty(root / "out/real"));
    EXPECT_FALSE(fs::exists(root / "missing"));

    // A regular file named builds is refused with its own message.
    write_file(builds, "a file\n");
    Shell r = publish("--only-package " + sh_word(g.string()));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "tessaroven-publish: " + builds.string() + " is not a folder\n");
    fs::remove(builds);

    fs::create_directories(builds);
    write_file(root / "victim.txt", "keep\n");
    // A link sits where the partial file would go, pointing at victim.txt. The run must succeed
    // while victim.txt still reads "keep\n".
    fs::create_symlink(root / "victim.txt", builds / ".catch-1.2-linux-amd64.tar.gz.partial");
    r = publish("--only-package " + sh_word(g.string()));
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(e2e_read_file((root / "victim.txt").string()), "keep\n");
    fs::path archive = builds / "catch-1.2-linux-amd64.tar.gz";
    // The finished archive is a regular file, not the link renamed.
    EXPECT_FALSE(fs::is_symlink(archive));
    EXPECT_TRUE(listing(archive.string()).count("catch-1.2-linux-amd64/mygame/app/main.rb"));
    EXPECT_EQ(std::distance(fs::directory_iterator(builds), fs::directory_iterator{}), 1) << "no partial file is left";
}

TEST_F(PublishTest, WithoutAGameFolderItPacksTheGameTheEngineBesideItRunsByDefault)
{
    // The game in the installation's mygame/, or the installation itself (it holds app/).
    struct Case
    {
        const char *game_at;
    } cases[] = { { "mygame" }, { "" } };
    for (const Case &c : cases) {
        // With an empty game_at, inst / "" names inst itself, so the fixture is copied beside the
        // executables.
        fs::path inst = root / (std::string("inst_") + (*c.game_at ? c.game_at : "self"));
        fs::create_directories(inst);
        fs::copy(fs::path(TESSAROVEN_E2E_FIXTURES) / "publish_game", inst / c.game_at, fs::copy_options::recursive);
        // The tool is given no GAME_DIR and is run from this copy, so it has to find the game next
        // to itself.
        fs::copy_file(TESSAROVEN_EXE, inst / "tessaroven");
        fs::copy_file(TESSAROVEN_PUBLISH_TOOL, inst / "tessaroven-publish");
        // A development log inside the installation, which must not end up in the package.
        write_file(inst / "logs/catch.log", "log\n");
        // Removes the previous case's archive, so each listing reads this case's output.
        fs::remove_all(root / "out/builds");
        Shell r = publish("--only-package", (inst / "tessaroven-publish").string());
        ASSERT_EQ(r.status, 0) << c.game_at << "\n" << r.out;
        EXPECT_EQ(listing((root / "out/builds/catch-1.2-linux-amd64.tar.gz").string()),
                  under("catch-1.2-linux-amd64", { "app", "app/main.rb", "metadata",
                                                   "metadata/TESSAROVEN_PRODUCTION_BUILD",
                                                   "metadata/game_metadata.txt", "sprites", "sprites/block.png" }))
            << c.game_at << ": the engine and the tool are packed once, as the engine";
    }
}

// A game that saved files while it ran in development: the engine lists them
// (tmp/game_writes.txt), and the package leaves them out, each named, with a folder that held
// nothing else, while the developer's own data file and empty folder stay and the game's code
// goes along even when the game wrote it. The tool prints every file it packs.
TEST_F(PublishTest, FilesTheGameWroteInDevelopmentAreLeftOutAndNamed)
{
    fs::path g = game("saver");
    write_file(g / "data/levels.txt", "1 2 3\n");
    fs::create_directories(g / "fonts"); // the developer's own empty folder stays
    // Three write calls and two appends. data/best.txt is written, then appended to, and
    // app/generated.rb is game code that the game itself wrote.
    write_file(g / "writes.rb", "$vyr.write_file('data/best.txt', '9000')\n"
                                "$vyr.ffi_file.write('./data/deep/save.txt', 'x')\n"
                                "$vyr.append_file('data/best.txt', '1')\n"
                                "$vyr.append_file('app/generated.rb', '# made by the game')\n");
    fs::path inst = root / "inst";
    fs::create_directories(inst);
    fs::copy_file(TESSAROVEN_EXE, inst / "tessaroven");
    // Runs the development engine on the game folder, so the engine records each path the game
    // writes in tmp/game_writes.txt.
    Shell ran = shell("cd " + sh_word(inst.string()) + " && SDL_VIDEODRIVER=dummy SDL_RENDER_DRIVER=software "
                      "SDL_AUDIODRIVER=dummy timeout 120 ./tessaroven " + sh_word(g.string()) +
                      " --eval writes.rb --no-tick");
    ASSERT_EQ(ran.status, 0) << ran.out;
    // write_file writes '9000' and append_file then adds '1', giving "90001".
    ASSERT_EQ(e2e_read_file((g / "data/best.txt").string()), "90001");
    // Each path appears once, in the order of its first write and spelled as the game gave it.
    // data/best.txt is written twice but listed once, and ./data/deep/save.txt keeps its "./".
    EXPECT_EQ(e2e_read_file((g / "tmp/game_writes.txt").string()), "data/best.txt\n./data/deep/save.txt\napp/generated.rb\n");

    Shell r = publish("--only-package " + sh_word(g.string()));
    ASSERT_EQ(r.status, 0) << r.out;
    for (const std::string &line : std::vector<std::string>{
             "Left out data/best.txt: the game wrote it while it ran in development (tmp/game_writes.txt).",
             "Left out data/deep/save.txt: the game wrote it while it ran in development (tmp/game_writes.txt).\n"
             "(To pack a file the game wrote, a level its own editor saved say, delete its line from "
             "tmp/game_writes.txt.)",
             "The game's files and links in the package:\n  app/generated.rb\n  app/main.rb\n  data/levels.txt\n  metadata/game_metadata.txt\n"
             "  sprites/block.png\n  writes.rb" }) {
        EXPECT_NE(r.out.find(line + "\n"), std::string::npos) << line << " in\n" << r.out;
    }
    // data/deep is missing because it held only the game's save. data/ stays because of
    // levels.txt, and fonts/ stays even though it is empty.
    EXPECT_EQ(listing((root / "out/builds/catch-1.2-linux-amd64.tar.gz").string()),
              under("catch-1.2-linux-amd64",
                    { "app", "app/generated.rb", "app/main.rb", "data", "data/levels.txt", "fonts", "metadata",
                      "metadata/TESSAROVEN_PRODUCTION_BUILD", "metadata/game_metadata.txt", "sprites",
                      "sprites/block.png", "writes.rb" }));
}

// A game that saved a file and took a screenshot into its own folder while it ran in
// development: the engine lists both, and the package holds neither, nor the folders that held
// only them. Run as a production build, unpacked or as a clean copy of the game folder, it
// writes both into the user's folder and adds nothing to the game's.
TEST_F(PublishTest, ASaveAndAScreenshotTakenInDevelopmentAreNotPackedNorTheirFolders)
{
    // The game writes its save at tick 5, takes a 64-pixel screenshot at tick 10 and quits at tick
    // 40.
    const std::string main_rb = "def tick args\n"
                                "  args.outputs.solids << { x: 0, y: 0, w: 1280, h: 720, r: 200, g: 30, b: 30 }\n"
                                "  $vyr.write_file('data/best.txt', '42') if Kernel.tick_count == 5\n"
                                "  args.outputs.screenshots << { x: 0, y: 0, w: 64, h: 64, path: 'shots/title.png', "
                                "a: 255 } if Kernel.tick_count == 10\n"
                                "  $vyr.request_quit if Kernel.tick_count == 40\n"
                                "end\n";
    // This copy never runs in development; the --production case runs it.
    fs::path clean = game("clean");
    write_file(clean / "app/main.rb", main_rb);
    fs::path g = game("shooter");
    write_file(g / "app/main.rb", main_rb);
    fs::path inst = root / "inst";
    fs::create_directories(inst);
    fs::copy_file(TESSAROVEN_EXE, inst / "tessaroven");
    Shell ran = shell("cd " + sh_word(inst.string()) + " && SDL_VIDEODRIVER=dummy SDL_RENDER_DRIVER=software "
                      "SDL_AUDIODRIVER=dummy timeout 120 ./tessaroven " + sh_word(g.string()));
    ASSERT_EQ(ran.status, 0) << ran.out;
    // In development the screenshot lands in the game folder at the width it asked for.
    ASSERT_EQ(e2e_load_png((g / "shots/title.png").string()).width, 64u) << "no screenshot in the game folder";
    ASSERT_TRUE(e2e_file_exists((g / "data/best.txt").string()));
    EXPECT_EQ(e2e_read_file((g / "tmp/game_writes.txt").string()), "data/best.txt\nshots/title.png\n");

    Shell r = publish("--only-package " + sh_word(g.string()));
    ASSERT_EQ(r.status, 0) << r.out;
    for (const char *left_out : { "data/best.txt", "shots/title.png" }) {
        std::string line = "Left out "s + left_out + ": the game wrote it while it ran in development (tmp/game_writes.txt).";
        EXPECT_NE(r.out.find(line + "\n"), std::string::npos) << line << " in\n" << r.out;
    }
    std::string archive = (root / "out/builds/catch-1.2-linux-amd64.tar.gz").string();
    // Neither data/ nor shots/ appears, because each held only files the game wrote.
    EXPECT_EQ(listing(archive),
              under("catch-1.2-linux-amd64", { "app", "app/main.rb", "metadata", "metadata/TESSAROVEN_PRODUCTION_BUILD",
                                               "metadata/game_metadata.txt", "sprites", "sprites/block.png" }));

    fs::path fresh = root / "fresh";
    fs::create_directories(fresh);
    ASSERT_EQ(shell("tar -xzf " + sh_word(archive) + " -C " + sh_word(fresh.string())).status, 0);
    struct Case
    {
        const char *name;
        fs::path folder; // listed before and after the run
        fs::path run_in;
        std::string args;
    } cases[] = {
        { "unpacked", fresh, fresh / "catch-1.2-linux-amd64", "" },
        { "--production", clean, inst, sh_word(clean.string()) + " --production" },
    };
    for (const Case &c : cases) {
        // &c - cases is this case's index, giving home0 and home1, so each case starts with an
        // empty per-user folder.
        fs::path home = root / ("home" + std::to_string(&c - cases));
        fs::create_directories(home / ".local/share");
        // The same command lists the folder before and after the run.
        std::string find = "cd " + sh_word(c.folder.string()) + " && find . | LC_ALL=C sort";
        std::string before = shell(find).out;
        Shell played = shell("cd " + sh_word(c.run_in.string()) + " && env -i PATH=/usr/bin:/bin HOME=" +
                             sh_word(home.string()) + " XDG_DATA_HOME=" + sh_word((home / ".local/share").string()) +
                             " SDL_VIDEODRIVER=dummy SDL_RENDER_DRIVER=software SDL_AUDIODRIVER=dummy timeout 120 "
                             "./tessaroven " + c.args);
        ASSERT_EQ(played.status, 0) << c.name << "\n" << played.out;
        fs::path user = home / ".local/share/Catch Test";
        // In a production build the save and the screenshot go into the per-user folder instead.
        EXPECT_EQ(e2e_read_file((user / "data/best.txt").string()), "42") << c.name;
        EXPECT_EQ(e2e_load_png((user / "shots/title.png").string()).width, 64u) << c.name;
        EXPECT_EQ(shell(find).out, before) << c.name << ": the game's folder stays as it was";
    }
}
