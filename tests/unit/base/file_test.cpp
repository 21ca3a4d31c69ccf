// file_read_all, file_read_lines, file_save_native, file_mtime and file_exists.
#include <SDL.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <vector>

#include "base/file.h"
#include "base/load_memory.h"
#include "base/physfs_rwops.h"
#include "platform/platform_fs.h"
#include "platform/platform_process.h"
#include "unit/log_capture.h"
#include "unit/vfs_fixture.h"

using FileTest = VfsTest;

// Reads a file straight from the native disk, bypassing the virtual file system, so the checks see
// exactly what a write left behind.
static std::string slurp(const std::filesystem::path &p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST_F(FileTest, ReadAllReturnsTheBytesWithATrailingNul)
{
    put("data/a.bin", std::string("a\0b", 3));
    // Preset to 99 so the test shows file_read_all overwrites the length rather than leaving it.
    size_t len = 99;
    char *data = file_read_all("data/a.bin", &len);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(len, 3u);
    // Four bytes are compared so the NUL appended after the three data bytes is checked along with
    // the embedded one at index 1.
    EXPECT_EQ(std::string(data, 4), std::string("a\0b\0", 4));
    SDL_free(data);

    // An empty file still yields a non-null buffer holding just the terminator.
    put("empty.txt", "");
    data = file_read_all("empty.txt", &len);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(len, 0u);
    EXPECT_EQ(data[0], '\0');
    SDL_free(data);

    // Preset to 5 so the failure is shown to reset the length to 0.
    len = 5;
    EXPECT_EQ(file_read_all("missing.txt", &len), nullptr);
    EXPECT_EQ(len, 0u);
}

TEST_F(FileTest, ReadAllAndReadLinesRefuseADirectory)
{
    put("dir/inner.txt", "x");
    size_t len = 5;
    EXPECT_EQ(file_read_all("dir", &len), nullptr);
    EXPECT_EQ(len, 0u);
    // Only the null return is checked here; the count is not inspected afterwards.
    int count = 3;
    EXPECT_EQ(file_read_lines("dir", &count), nullptr);
}

TEST_F(FileTest, ReadLinesSplitsAtLfCrlfAndCr)
{
    // A trailing line end yields a final empty line, "\r\n" counts as one break and a lone "\r" as
    // one, an empty file gives one empty line, and a UTF-8 byte order mark is dropped only at the
    // very start of the file.
    struct Case { const char *name; std::string text; std::vector<std::string> lines; } cases[] = {
        { "lf", "a\nb", { "a", "b" } },
        { "lf_end", "a\nb\n", { "a", "b", "" } },
        { "crlf_cr", "a\r\nb\r", { "a", "b", "" } },
        { "mixed", "a\r\n\r\nb", { "a", "", "b" } },
        { "cr_only", "a\rb\rc", { "a", "b", "c" } },
        { "empty", "", { "" } },
        { "bom", "\xEF\xBB\xBF" "a\nb", { "a", "b" } },
        { "bom_only", "\xEF\xBB\xBF", { "" } },
        { "bom_later", "a\n\xEF\xBB\xBF" "b", { "a", "\xEF\xBB\xBF" "b" } },
    };
    for (const Case &c : cases) {
        put(c.name, c.text);
        // Set to -1 so a reader that never writes the count cannot pass.
        int count = -1;
        char **lines = file_read_lines(c.name, &count);
        ASSERT_NE(lines, nullptr) << c.name;
        ASSERT_EQ(count, (int)c.lines.size()) << c.name;
        for (int i = 0; i < count; i++) {
            EXPECT_EQ(lines[i], c.lines[i]) << c.name << " line " << i;
        }
        // The returned array carries a null entry after its count lines.
        EXPECT_EQ(lines[count], nullptr);
        file_free_lines(lines);
    }
    int count = 7;
    EXPECT_EQ(file_read_lines("missing", &count), nullptr);
    EXPECT_EQ(count, 0);
    // Freeing a null array must be accepted.
    file_free_lines(nullptr);
}

TEST_F(FileTest, ReadLinesHoldsMoreThanTheInitialArray)
{
    std::string text;
    // 3000 lines each ending in "\n" give 3001 entries, the last one empty; lines[2999] checks
    // that entries survive the array growing.
    for (int i = 0; i < 3000; i++) {
        text += std::to_string(i) + "\n";
    }
    put("many", text);
    int count = 0;
    char **lines = file_read_lines("many", &count);
    ASSERT_NE(lines, nullptr);
    EXPECT_EQ(count, 3001);
    EXPECT_STREQ(lines[2999], "2999");
    file_free_lines(lines);
}

TEST_F(FileTest, ReadLinesWithinStopsAtTheLineOrByteLimitAndLeavesACutLineOut)
{
    // With the byte limit, a line only partly inside the limit comes back empty and sets cut:
    // "a\nbc" at 3 bytes reads "a\nb", so the second entry is "" and cut is true.
    struct Case { std::string text; int max_lines; size_t max_bytes; std::vector<std::string> lines; bool cut; } cases[] = {
        { "a\nb\nc", 2, 100, { "a", "b" }, true },
        { "a\nb\n", 2, 100, { "a", "b" }, false }, // only the empty line after the last line end
        { "a\nb", 2, 100, { "a", "b" }, false },
        { "a\r\nb\r\nc", 2, 100, { "a", "b" }, true },
        { "a\nbc", 5, 3, { "a", "" }, true },          // "b" is only the start of "bc"
        { "a\nb\n", 5, 4, { "a", "b", "" }, false },   // exactly the whole file
        { "abc", 5, 2, { "" }, true },
        { "\xEF\xBB\xBF" "a\nb", 1, 100, { "a" }, true },
    };
    for (const Case &c : cases) {
        put("limited", c.text);
        int count = -1;
        // Preset to the opposite of the expected value so a function that never writes cut fails.
        bool cut = !c.cut;
        char **lines = file_read_lines_within("limited", c.max_lines, c.max_bytes, &count, &cut);
        ASSERT_NE(lines, nullptr) << c.text;
        std::vector<std::string> got(lines, lines + count);
        EXPECT_EQ(got, c.lines) << c.text;
        EXPECT_EQ(lines[count], nullptr);
        EXPECT_EQ(cut, c.cut) << c.text;
        file_free_lines(lines);
    }
}

TEST_F(FileTest, SaveNativeCreatesDirectoriesWritesAndAppends)
{
    std::string d = dir.string();
    // The intermediate directories a and b do not exist yet and must be created.
    ASSERT_TRUE(file_write_native(d.c_str(), "a/b/c.txt", "hello", 5));
    EXPECT_EQ(slurp(dir / "a/b/c.txt"), "hello");
    ASSERT_TRUE(file_append_native(d.c_str(), "a/b/c.txt", " world", 6));
    EXPECT_EQ(slurp(dir / "a/b/c.txt"), "hello world");
    // A null buffer with size 0 is accepted by both append and write.
    ASSERT_TRUE(file_append_native(d.c_str(), "a/b/c.txt", nullptr, 0));
    EXPECT_EQ(slurp(dir / "a/b/c.txt"), "hello world") << "appending nothing leaves it";
    ASSERT_TRUE(file_write_native(d.c_str(), "a/b/c.txt", nullptr, 0));
    EXPECT_TRUE(std::filesystem::exists(dir / "a/b/c.txt"));
    EXPECT_EQ(std::filesystem::file_size(dir / "a/b/c.txt"), 0u) << "size 0 truncates";
    // On this platform a backslash is an ordinary file-name character.
    ASSERT_TRUE(file_write_native(d.c_str(), "x\\y.txt", "z", 1));
    EXPECT_TRUE(std::filesystem::exists(dir / "x\\y.txt"));
    // A file standing where a directory must go: the write fails.
    put("blocker", "");
    EXPECT_FALSE(file_write_native(d.c_str(), "blocker/inner.txt", "z", 1));
}

// A game's archive may carry symbolic links: a write or delete below a directory follows a link
// only while it stays inside, never as the file itself, and a FIFO in the file's place fails
// at once instead of blocking the open.
TEST_F(FileTest, WritesAndDeletesFollowNoLinkOutOfTheirDirectory)
{
    namespace fs = std::filesystem;
    // game holds the links under test; out lies outside it and must never be written or deleted
    // through them.
    fs::path game = dir / "game", out = dir / "out";
    fs::create_directories(game / "sub");
    put("out/target.txt", "original");
    put("out/victim.txt", "victim");
    // sub/esc resolves from game/sub through ../.. to dir, then out, so it leaves game; sub/up
    // leads back to game itself; chain reaches sub through inner.
    const std::pair<const char *, fs::path> links[] = {
        { "lnkdir", out },           { "file.txt", out / "target.txt" }, { "root", "/" },
        { "inner", "sub" },          { "chain", "inner" },               { "sub/up", ".." },
        { "sub/esc", "../../out" },  { "dangling", out / "missing" },
    };
    for (const auto &[path, target] : links) {
        fs::create_symlink(target, game / path);
    }
    ASSERT_EQ(mkfifo((game / "fifo").c_str(), 0644), 0);
    // The "root" link leads to "/", so appending out's absolute path reaches out by way of that
    // link.
    std::string g = game.string(), rooted = "root" + out.string() + "/r.txt";
    struct Case
    {
        std::string path;
        // FILE_SAVE_ESCAPES for a path whose links leave game, -1 for any other failure, 0 for
        // success.
        int saved;
    } saves[] = {
        { "lnkdir/w.txt", FILE_SAVE_ESCAPES }, { "file.txt", FILE_SAVE_ESCAPES }, { rooted, FILE_SAVE_ESCAPES },
        { "sub/esc/w.txt", FILE_SAVE_ESCAPES }, { "dangling/w.txt", -1 },         { "fifo", -1 },
        { "inner/w.txt", 0 },                  { "chain/c.txt", 0 },              { "sub/up/sub/u.txt", 0 },
    };
    for (const Case &c : saves) {
        // Each path is saved once by writing and once by appending, so every successful target
        // ends up holding "xx".
        for (bool append : { false, true }) {
            EXPECT_EQ(file_save_below(append, g.c_str(), c.path.c_str(), "x", 1), c.saved) << c.path << append;
        }
    }
    // inner/w.txt lands in sub through inner, chain/c.txt through chain then inner, and
    // sub/up/sub/u.txt through up back to game and then into sub.
    EXPECT_EQ(slurp(game / "sub/w.txt"), "xx");
    EXPECT_EQ(slurp(game / "sub/c.txt"), "xx");
    EXPECT_EQ(slurp(game / "sub/u.txt"), "xx");
    // The file.txt link was not followed, so its target keeps its content.
    EXPECT_EQ(slurp(out / "target.txt"), "original");
    // Nothing appeared in out, not even where the dangling link pointed.
    for (const char *name : { "w.txt", "r.txt", "missing" }) {
        EXPECT_FALSE(fs::exists(out / name)) << name;
    }
    struct Delete
    {
        const char *path;
        // The expected PhysFS error code.
        int code;
    } deletes[] = {
        { "lnkdir/victim.txt", PHYSFS_ERR_SYMLINK_FORBIDDEN },
        { "sub/esc/victim.txt", PHYSFS_ERR_SYMLINK_FORBIDDEN },
        { "file.txt", PHYSFS_ERR_OK }, // the link itself
        { "inner/w.txt", PHYSFS_ERR_OK },
    };
    for (const Delete &d : deletes) {
        // Deleting file.txt removes the link itself and leaves out/target.txt in place.
        EXPECT_EQ(file_delete_native(g.c_str(), d.path), d.code) << d.path;
    }
    EXPECT_EQ(slurp(out / "victim.txt"), "victim");
    EXPECT_EQ(slurp(out / "target.txt"), "original");
    EXPECT_FALSE(fs::is_symlink(game / "file.txt"));
    EXPECT_FALSE(fs::exists(game / "sub/w.txt"));
}

// Removing a tree takes files, folders, links and pipes in it, and nothing a link in it leads
// to; a tree deeper than the bound is left (so are its parents), and a missing one is no error.
TEST_F(FileTest, RemoveTreeBelowTakesWhatIsInsideAndNothingALinkLeadsTo)
{
    namespace fs = std::filesystem;
    fs::path game = dir / "game", out = dir / "out";
    put("out/victim.txt", "victim");
    put("game/tree/app/a.rb", "a");
    put("game/tree/app/sub/deeper/b.rb", "b");
    put("game/keep.txt", "keep");
    // A link to an outside directory and a link to an outside file sit inside the tree, alongside
    // a FIFO.
    fs::create_symlink(out, game / "tree/app/outside");
    fs::create_symlink(out / "victim.txt", game / "tree/file_link.rb");
    ASSERT_EQ(mkfifo((game / "tree/fifo").c_str(), 0644), 0);
    fs::create_symlink(out, game / "linked_tree");
    std::string g = game.string();
    // 0 means the whole tree went.
    EXPECT_EQ(platform_remove_tree_below(g.c_str(), "tree"), 0);
    EXPECT_FALSE(fs::exists(game / "tree"));
    EXPECT_EQ(platform_remove_tree_below(g.c_str(), "tree"), 0) << "already gone";
    // linked_tree is itself a link: it is removed and out's contents stay.
    EXPECT_EQ(platform_remove_tree_below(g.c_str(), "linked_tree"), 0) << "the link itself";
    EXPECT_FALSE(fs::is_symlink(game / "linked_tree"));
    EXPECT_EQ(slurp(out / "victim.txt"), "victim");
    EXPECT_EQ(slurp(game / "keep.txt"), "keep");

    fs::path deep = game / "deep";
    // The loop runs PLATFORM_REMOVE_TREE_MAX_DEPTH + 1 times, so the deepest directory lies one
    // level past the bound.
    for (int i = 0; i <= PLATFORM_REMOVE_TREE_MAX_DEPTH; i++) {
        deep /= "d";
    }
    fs::create_directories(deep);
    // A positive result reports what was left; the deepest directory is still there.
    EXPECT_GT(platform_remove_tree_below(g.c_str(), "deep"), 0);
    EXPECT_TRUE(fs::exists(deep));
    // A relative path leading out of game is refused with PLATFORM_FS_ESCAPES.
    EXPECT_EQ(platform_remove_tree_below(g.c_str(), "../out"), PLATFORM_FS_ESCAPES);
    EXPECT_EQ(slurp(out / "victim.txt"), "victim");
}

TEST_F(FileTest, MtimeAndExistsSeeMountedFiles)
{
    put("m.txt", "x");
    EXPECT_GT(file_mtime("m.txt"), 0);
    // A missing file's time is -1.
    EXPECT_EQ(file_mtime("nope.txt"), -1);
    EXPECT_TRUE(file_exists("m.txt"));
    EXPECT_FALSE(file_exists("nope.txt"));
}

// A FIFO blocks whoever opens it until a writer comes; a directory holds no bytes. Every
// reader of a game's files must take both as missing, at once.
TEST_F(FileTest, OnlyRegularFilesOpenAndFifosAndDirectoriesCountAsMissing)
{
    put("sprites/real.png", "x");
    // The FIFO and the directory are made directly on disk inside a mounted directory, so the
    // virtual file system sees them next to real.png.
    ASSERT_EQ(mkfifo((dir / "sprites/x.png").c_str(), 0644), 0);
    std::filesystem::create_directories(dir / "sprites/dir.png");
    PHYSFS_File *file = file_open_read("sprites/real.png");
    EXPECT_NE(file, nullptr);
    PHYSFS_close(file);
    for (const char *path : { "sprites/x.png", "sprites/dir.png", "sprites/none.png" }) {
        EXPECT_EQ(file_open_read(path), nullptr) << path;
        // All three cases, FIFO, directory and absent file, report PHYSFS_ERR_NOT_FOUND.
        EXPECT_EQ(PHYSFS_getLastErrorCode(), PHYSFS_ERR_NOT_FOUND) << path;
        size_t len = 7;
        EXPECT_EQ(file_read_all(path, &len), nullptr) << path;
        EXPECT_EQ(len, 0u) << path;
        // A null count pointer is accepted.
        EXPECT_EQ(file_read_lines(path, nullptr), nullptr) << path;
        EXPECT_EQ(physfs_rwops_open_read(path), nullptr) << path;
    }
}

// Every file the engine reads for a game goes through one gate: a data file (JSON, XML, a save,
// a replay, FFI::File#read) past its cap is refused from its size, nothing read, and named once;
// configuration files are read to their first lines; a path no game's file may have is refused
// before the file system is asked.
TEST_F(FileTest, DataFilesPastTheirCapAreRefusedUnreadAndNamedOnce)
{
    ASSERT_TRUE(log_init());
    // Earlier log lines are drained so the warning count below starts from zero.
    log_drain();
    load_memory_clear();
    // A gigabyte of JSON padding that is a hole on disk: refused at once, no gigabyte allocated.
    std::filesystem::create_directories(dir / "data");
    int fd = open((dir / "data/huge.json").c_str(), O_CREAT | O_WRONLY, 0600);
    ASSERT_GE(fd, 0);
    // 1 << 30 bytes, 1073741824, made by truncation so no data blocks are written.
    ASSERT_EQ(ftruncate(fd, (off_t)1 << 30), 0);
    close(fd);
    for (int i = 0; i < 3; i++) {
        size_t len = 7;
        // The second pass spells the path with a doubled slash; the single warning across all
        // three passes shows repeats and this spelling are not named again.
        EXPECT_EQ(file_read_all(i == 1 ? "data//huge.json" : "data/huge.json", &len), nullptr);
        EXPECT_EQ(len, 0u);
    }
    std::vector<std::string> warnings = log_texts(log_drain(), LOG_WARN);
    ASSERT_EQ(warnings.size(), 1u) << "named once, whatever the spelling";
    EXPECT_EQ(warnings[0], "'data/huge.json' is not read: it is larger than the 64 MB a data file may be");

    // Its first lines are still read as a configuration file's would be.
    int count = 0;
    bool cut = false;
    // Ten lines within 4096 bytes are read from the same file; the file runs far past that, so cut
    // is set.
    char **lines = file_read_lines_within("data/huge.json", 10, 4096, &count, &cut);
    ASSERT_NE(lines, nullptr);
    EXPECT_TRUE(cut);
    file_free_lines(lines);

    // A path of 100 KiB plus ".json" is refused before the file system is asked, with
    // PHYSFS_ERR_BAD_FILENAME.
    std::string long_path = std::string(100 * 1024, 'a') + ".json";
    size_t len = 0;
    EXPECT_EQ(file_read_all(long_path.c_str(), &len), nullptr);
    EXPECT_EQ(file_open_read(long_path.c_str()), nullptr);
    EXPECT_EQ(PHYSFS_getLastErrorCode(), PHYSFS_ERR_BAD_FILENAME);
    // Drained again so this test's warnings do not reach later ones.
    log_drain();
    load_memory_clear();
}

TEST(LocalDatetime, FieldsAreInRangeAndOutputsMayBeNull)
{
    int y = 0, mo = 0, d = 0, h = -1, mi = -1, s = -1;
    local_datetime(&y, &mo, &d, &h, &mi, &s);
    EXPECT_GE(y, 2024);
    EXPECT_TRUE(mo >= 1 && mo <= 12);
    EXPECT_TRUE(d >= 1 && d <= 31);
    // A seconds value of 60 is allowed, leaving room for a leap second.
    EXPECT_TRUE(h >= 0 && h <= 23 && mi >= 0 && mi <= 59 && s >= 0 && s <= 60);
    // Every output may be null; the call must still return.
    local_datetime(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
}

TEST(FileWithoutVfs, ReadsFailCleanlyBeforeTheVirtualFileSystemIsUp)
{
    // No fixture mounts anything here, so the virtual file system must still be down and every
    // read must fail instead of crashing.
    ASSERT_FALSE(PHYSFS_isInit());
    size_t len = 1;
    EXPECT_EQ(file_read_all("anything", &len), nullptr);
    EXPECT_EQ(file_mtime("anything"), -1);
    EXPECT_FALSE(file_exists("anything"));
}

TEST(FileDeleteAllowed, RefusesEscapesAndTheRunningExecutable)
{
    // The running executable's directory and file name drive the cases below.
    char *exe = platform_executable_path();
    ASSERT_NE(exe, nullptr);
    std::filesystem::path path(exe);
    SDL_free(exe);
    std::string dir = path.parent_path().string();
    std::string name = path.filename().string();
    // The executable itself, a path beneath it, the "./" spelling of it, escapes, absolute paths
    // and the empty name are refused; a sibling name and a nested relative path are allowed.
    struct Case { std::string name; bool allowed; } cases[] = {
        { name, false },
        { name + "/inner", false },
        { "./" + name, false }, // the same file by another spelling
        { "../x", false },
        { "a/../../x", false },
        { "/tmp/x", false },
        { "", false },
        { name + ".txt", true },
        { "logs/game.log", true },
    };
    for (const Case &c : cases) {
        EXPECT_EQ(file_delete_allowed(dir.c_str(), c.name.c_str()), c.allowed) << c.name;
    }
    // A null directory is refused.
    EXPECT_FALSE(file_delete_allowed(nullptr, "x"));
}
