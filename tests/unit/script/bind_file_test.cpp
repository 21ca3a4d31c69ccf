// FFI::File's writes stay below their directory, delete_in_game_dir's errors, load_image's
// pixels, and FFI::Misc#log's level clamp, called through a bare interpreter.
#include <gtest/gtest.h>

#include <lodepng.h>
#include <mruby.h>
#include <mruby/compile.h>
#include <mruby/string.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <vector>
#include <set>
#include <string>

#include "base/cvar.h"
#include "script/engine_context.h"
#include "base/file.h"
#include "base/log.h"
#include "script/bind_file.h"
#include "script/bind_misc.h"
#include "unit/log_capture.h"
#include "unit/vfs_fixture.h"

namespace fs = std::filesystem;

// The game directory text is <tmp>/sub/game, so an escape by one or two levels stays inside
// the temporary directory where the test can see it.
class BindFileTest : public VfsTest
{
protected:
    EngineContext ctx{};
    // The strings that ctx.game_dir and ctx.base_dir point into. They are members so those
    // pointers stay valid until TearDown closes the interpreter, and neither string may be
    // reassigned in between.
    std::string game_dir, base_dir;

    void SetUp() override
    {
        VfsTest::SetUp();
        game_dir = (dir / "sub" / "game").string();
        // base_dir sits beside game_dir under sub, so a root write that escaped by one level would
        // land in sub, where tree() would list it.
        base_dir = (dir / "sub" / "base").string();
        fs::create_directories(game_dir);
        fs::create_directories(base_dir);
        // ctx keeps only the pointer, not a copy, so game_dir must not change while the
        // interpreter runs.
        ctx.game_dir = game_dir.data();
        ctx.base_dir = base_dir.data();
        // Attaches a fresh interpreter to ctx. ctx.mrb, used by every later line and by eval, is
        // valid only after this call.
        engine_context_attach(&ctx, mrb_open());
        // The FFI module is made before bind_file and bind_misc run, and the Ruby code below
        // reaches FFI::File and FFI::Misc through it.
        ctx.ffi_module = mrb_define_module(ctx.mrb, "FFI");
        bind_file(&ctx);
        bind_misc(&ctx);
        // Globals, because each eval is a separate top-level load and local variables do not carry
        // from one load to the next.
        eval("$file = FFI::File.new; $misc = FFI::Misc.new");
    }
    void TearDown() override
    {
        // The interpreter closes before the base fixture tears down, which is the reverse of the
        // order in SetUp.
        mrb_close(ctx.mrb);
        VfsTest::TearDown();
    }
    // The inspect text of the result, or "raised: <message>".
    std::string eval(const std::string &code)
    {
        // mrb_load_string does not throw into C++. A raised exception is left in mrb->exc and has
        // to be checked here.
        mrb_value v = mrb_load_string(ctx.mrb, code.c_str());
        if (ctx.mrb->exc) {
            // The message is read while the exception is still set, and only then cleared.
            v = mrb_funcall(ctx.mrb, mrb_obj_value(ctx.mrb->exc), "message", 0);
            // Without this the next eval would find the stale exception and report it again as its
            // own.
            ctx.mrb->exc = nullptr;
            return "raised: " + std::string(RSTRING_PTR(v), (size_t)RSTRING_LEN(v));
        }
        // Inspect gives Ruby literal text, so strings come back quoted and nil as "nil", which is
        // the form every expectation is written in.
        mrb_value s = mrb_inspect(ctx.mrb, v);
        return std::string(RSTRING_PTR(s), (size_t)RSTRING_LEN(s));
    }
    std::set<std::string> tree()
    {
        std::set<std::string> out;
        // Walks the whole temporary directory, not only game_dir. Directories are listed as well
        // as files, so the expectation in WritesStayBelowTheirDirectory must name each
        // intermediate folder, and an escaped write anywhere under dir would show up.
        for (const auto &e : fs::recursive_directory_iterator(dir)) {
            out.insert(fs::relative(e.path(), dir).string());
        }
        return out;
    }
};

TEST_F(BindFileTest, WritesStayBelowTheirDirectory)
{
    // Only a/b/c.txt is accepted. The C++ text "a\\\\b" becomes "a\\b" inside the Ruby double
    // quotes, which Ruby reads as a, one backslash, b. The empty path, an absolute path, and every
    // path with a '..' segment are refused, including a/.. which would stay inside.
    struct Case { const char *path; const char *answer; } cases[] = {
        { "a/b/c.txt", "true" }, { "", "false" },         { "/x", "false" },   { "../x", "false" },
        { "a/../../x", "false" }, { "a\\\\b", "false" },  { "a/..", "false" }, { "..", "false" },
    };
    for (const Case &c : cases) {
        // write and append put files under game_dir; write_root and append_root put them under
        // base_dir. Each path is therefore tried against both directories.
        for (const char *method : { "write", "append", "write_root", "append_root" }) {
            // For example, this builds: $file.append_root("a/b/c.txt", 'x').
            std::string code = std::string("$file.") + method + "(\"" + c.path + "\", 'x')";
            EXPECT_EQ(eval(code), c.answer) << code;
        }
    }
    // a/b/c.txt exists once under each directory, and no refused path left a file anywhere.
    // tmp/game_writes.txt appears because ctx.production is 0 from ctx{}, so the game's own writes
    // into game_dir are listed there.
    EXPECT_EQ(tree(), (std::set<std::string>{ "sub", "sub/game", "sub/game/a", "sub/game/a/b", "sub/game/a/b/c.txt",
                                              "sub/game/tmp", "sub/game/tmp/game_writes.txt", "sub/base", "sub/base/a",
                                              "sub/base/a/b", "sub/base/a/b/c.txt" }));
    // The absolute path "/x" was refused rather than written at the filesystem root.
    EXPECT_FALSE(fs::exists("/x"));
}

static std::string read(const std::string &path)
{
    // Binary mode keeps the bytes exactly as written. A file that can't be opened reads as an
    // empty string.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// last_write_error says why the last write did not happen: refused (a link out of the game
// folder, a file under a linked folder, a path leading out) or failed (the system's reason),
// and nothing once a write worked.
TEST_F(BindFileTest, TheLastWriteErrorSaysWhyAWriteDidNotHappen)
{
    // A directory with a file's name, so opening it for writing fails with the system's own
    // reason. That gives the :failed case.
    fs::create_directories(game_dir + "/app/taken.rb");
    fs::create_directories(dir / "sub" / "outside");
    fs::create_symlink(dir / "sub" / "outside.rb", game_dir + "/app/linked.rb");
    fs::create_symlink(dir / "sub" / "outside", game_dir + "/app/dir");
    // Each write is followed by last_write_error in the same eval, so every answer belongs to that
    // write. The nil answers after app/ok.rb and write_root show that a successful write,
    // including a root write, clears the earlier refusal.
    struct Case { const char *code; std::string answer; } cases[] = {
        { "$file.write('app/linked.rb', 'x')", "[:refused, \"app/linked.rb is a symbolic link\"]" },
        { "$file.write('app/ok.rb', 'x')", "nil" },
        { "$file.append('app/dir/x.rb', 'x')",
          "[:refused, \"app/dir/x.rb leads out of " + game_dir + " through a symbolic link\"]" },
        { "$file.write('../x.rb', 'x')",
          "[:refused, \"the path must be relative to the game directory, without '..' segments or backslashes\"]" },
        { "$file.write_root('a.txt', 'x')", "nil" },
        { "$file.write('app/taken.rb', 'x')", "[:failed, \"can't open app/taken.rb: Is a directory\"]" },
    };
    for (const Case &c : cases) {
        EXPECT_EQ(eval(std::string(c.code) + "; $file.last_write_error"), c.answer) << c.code;
    }
    EXPECT_FALSE(fs::exists(dir / "sub" / "outside.rb"));
    EXPECT_FALSE(fs::exists(dir / "sub" / "outside" / "x.rb"));
}

// Each interpreter keeps the reason for its own writes: a second one, on the same folders,
// neither sees the first's refusal nor clears it by writing.
TEST_F(BindFileTest, EachInterpreterKeepsItsOwnLastWriteError)
{
    // A second context over the same directories, with its own interpreter. Only bind_file is
    // called on it, since only FFI::File is used there.
    EngineContext other{};
    other.game_dir = game_dir.data();
    other.base_dir = base_dir.data();
    engine_context_attach(&other, mrb_open());
    other.ffi_module = mrb_define_module(other.mrb, "FFI");
    bind_file(&other);
    // Runs code in the second interpreter and inspects the result. Unlike eval, it does not look
    // at exceptions.
    auto other_eval = [&](const char *code) {
        mrb_value s = mrb_inspect(other.mrb, mrb_load_string(other.mrb, code));
        return std::string(RSTRING_PTR(s), (size_t)RSTRING_LEN(s));
    };
    const std::string refused =
        "[:refused, \"the path must be relative to the game directory, without '..' segments or backslashes\"]";

    // The steps run in this order: a refusal in the first interpreter, a read and a successful
    // write in the second, then a read in the first again. This shows that neither interpreter's
    // state leaks into the other's.
    EXPECT_EQ(eval("$file.write('../x.rb', 'x'); $file.last_write_error"), refused);
    EXPECT_EQ(other_eval("FFI::File.new.last_write_error"), "nil") << "the first interpreter's refusal";
    EXPECT_EQ(other_eval("f = FFI::File.new; f.write('ok.txt', 'x'); f.last_write_error"), "nil");
    EXPECT_EQ(eval("$file.last_write_error"), refused) << "the second interpreter's write cleared it";
    // Only the second interpreter is closed here; TearDown closes ctx.mrb.
    mrb_close(other.mrb);
}

// A development build lists each file the game wrote into the game folder once, and nothing
// written elsewhere or refused; a production build lists nothing.
TEST_F(BindFileTest, TheGameFolderListsWhatTheGameWroteThereInDevelopment)
{
    // Development (0) runs first. Both rounds share the fixture, so tmp is removed at the top of
    // each round.
    for (int production : { 0, 1 }) {
        // Without this, the development round's list would still be there when the production
        // round checks for an empty listing.
        fs::remove_all(game_dir + "/tmp");
        ctx.production = production;
        // data/best.txt is written with 1, then appended 2, then later appended 4, giving "124",
        // yet it is listed once. best.txt is listed after it. root.txt goes to base_dir and
        // ../out.txt is refused, so neither is listed.
        eval("$file.write('data/best.txt', '1'); $file.append('data/best.txt', '2'); $file.write('best.txt', '3');"
             "$file.write_root('root.txt', 'x'); $file.write('../out.txt', 'x'); $file.append('data/best.txt', '4')");
        EXPECT_EQ(read(game_dir + "/data/best.txt"), "124");
        // In production the list file need not exist at all, so a missing file counts as an empty
        // listing.
        std::string listed = fs::exists(game_dir + "/tmp/game_writes.txt") ? read(game_dir + "/tmp/game_writes.txt") : "";
        EXPECT_EQ(listed, production ? "" : "data/best.txt\nbest.txt\n") << "production " << production;
    }
}

TEST_F(BindFileTest, AppendsJoinAndEmptyDataMakesAnEmptyFile)
{
    // All three calls answer true. The first append creates log.txt, and writing an empty string
    // still creates the file.
    EXPECT_EQ(eval("[$file.append('log.txt', 'a'), $file.append('log.txt', 'b'), $file.write('empty.txt', '')]"),
              "[true, true, true]");
    std::ifstream in(fs::path(game_dir) / "log.txt");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "ab");
    EXPECT_TRUE(fs::exists(fs::path(game_dir) / "empty.txt"));
    EXPECT_EQ(fs::file_size(fs::path(game_dir) / "empty.txt"), 0u);
}

TEST_F(BindFileTest, DeleteInGameDirRemovesOrRaisesWithTheNearestName)
{
    // full holds a file so it can't be removed; empty can. outside.txt lies one level above
    // game_dir, where '../outside.txt' would reach.
    fs::create_directories(fs::path(game_dir) / "full");
    std::ofstream(fs::path(game_dir) / "full" / "f.txt") << "x";
    std::ofstream(fs::path(game_dir) / "gone.txt") << "x";
    fs::create_directories(fs::path(game_dir) / "empty");
    std::ofstream(dir / "sub" / "outside.txt") << "x";

    // A successful delete answers nil, for a file and for an empty directory alike.
    EXPECT_EQ(eval("$file.delete_in_game_dir('gone.txt')"), "nil");
    EXPECT_FALSE(fs::exists(fs::path(game_dir) / "gone.txt"));
    EXPECT_EQ(eval("$file.delete_in_game_dir('empty')"), "nil");
    EXPECT_FALSE(fs::exists(fs::path(game_dir) / "empty"));

    // gone.txt was already deleted above, so it now gives NOT_FOUND. The raised message is "Error
    // occurred in delete_file: " followed by the PhysFS error name.
    struct Case { const char *path; const char *error; } cases[] = {
        { "gone.txt", "PHYSFS_ERR_NOT_FOUND" },
        { "full", "PHYSFS_ERR_DIR_NOT_EMPTY" },
        { "../outside.txt", "PHYSFS_ERR_BAD_FILENAME" },
        { "", "PHYSFS_ERR_BAD_FILENAME" },
    };
    for (const Case &c : cases) {
        EXPECT_EQ(eval(std::string("$file.delete_in_game_dir('") + c.path + "')"),
                  std::string("raised: Error occurred in delete_file: ") + c.error)
            << c.path;
    }
    // The refused deletes left both files in place.
    EXPECT_TRUE(fs::exists(dir / "sub" / "outside.txt"));
    EXPECT_TRUE(fs::exists(fs::path(game_dir) / "full" / "f.txt"));
}

// What the engine itself wrote is read from the base directory alone: a file of the same name
// through the virtual file system (where a game folder comes first) is not it. Nothing leads
// out, and a FIFO or a directory answers nil at once.
TEST_F(BindFileTest, ReadRootTailAndListRootSeeTheBaseDirectoryAlone)
{
    // The same name holds different text through the fixture's put. Reading "0123456789" therefore
    // shows that read_root_tail went to base_dir.
    put("logs/h.txt", "through the search path");
    fs::path base(base_dir);
    fs::create_directories(base / "logs");
    // Ten bytes, so a tail of 4 is "6789" and any larger tail is the whole file.
    std::ofstream(base / "logs" / "h.txt") << "0123456789";
    std::ofstream(dir / "sub" / "outside.txt") << "outside";
    // The link's target exists and is readable, and still the answer is nil: a link in base_dir is
    // not followed.
    fs::create_symlink(dir / "sub" / "outside.txt", base / "logs" / "link.txt");
    // out links to sub, so out/outside.txt would resolve to the file outside base_dir. It answers
    // nil, and list_root('out') answers [].
    fs::create_symlink(dir / "sub", base / "out");
    // Opening a FIFO for reading waits for a writer, so the nil answer for logs/fifo also shows
    // that the call returns without blocking.
    ASSERT_EQ(mkfifo((base / "logs" / "fifo").c_str(), 0644), 0);
    struct Case { const char *call; const char *answer; } cases[] = {
        { "read_root_tail('logs/h.txt', 4)", "\"6789\"" },   { "read_root_tail('logs/h.txt', 100)", "\"0123456789\"" },
        { "read_root_tail('logs/h.txt', 0)", "\"\"" },        { "read_root_tail('logs/none.txt', 9)", "nil" },
        { "read_root_tail('logs/link.txt', 9)", "nil" },      { "read_root_tail('out/outside.txt', 9)", "nil" },
        { "read_root_tail('../outside.txt', 9)", "nil" },     { "read_root_tail('logs/fifo', 9)", "nil" },
        { "read_root_tail('logs', 9)", "nil" },               { "read_root_tail('logs/h.txt', -1)", "raised: max_bytes must be 0 or more" },
        { "list_root('none')", "[]" },                        { "list_root('out')", "[]" },
        { "list_root('../sub')", "[]" },
    };
    for (const Case &c : cases) {
        EXPECT_EQ(eval(std::string("$file.") + c.call), c.answer) << c.call;
    }
    // arch holds a directory, two regular files (one of them empty), and a link to a.rb.
    fs::create_directories(base / "arch" / "inner");
    std::ofstream(base / "arch" / "a.rb") << "abc";
    std::ofstream(base / "arch" / "b.rb") << "";
    fs::create_symlink(base / "arch" / "a.rb", base / "arch" / "link.rb");
    // Each entry is [name, size, time]. The time is only checked to be a positive Integer, since
    // its value depends on the clock.
    EXPECT_EQ(eval("$file.list_root('arch').map { |n, s, t| [n, s, t.is_a?(Integer) && t > 0] }.sort"),
              "[[\"a.rb\", 3, true], [\"b.rb\", 0, true]]")
        << "regular files only, not the directory or the link";
}

TEST_F(BindFileTest, LoadImageAnswersRgbaRowsOrNil)
{
    // Two RGBA pixels, opaque red then opaque green, encoded as a 2 by 1 PNG.
    const unsigned char red_green[] = { 0xff, 0, 0, 0xff, 0, 0xff, 0, 0xff };
    ASSERT_EQ(lodepng::encode((dir / "two.png").string(), red_green, 2, 1), 0u);
    put("notes.txt", "not a picture");
    // The answer is [pixels, width, height], with the pixels as a byte string holding the RGBA
    // rows.
    EXPECT_EQ(eval("p, w, h = $file.load_image('two.png'); [p.bytes, w, h]"),
              "[[255, 0, 0, 255, 0, 255, 0, 255], 2, 1]");
    // A file that is not an image and a file that does not exist both answer nil without raising.
    EXPECT_EQ(eval("$file.load_image('notes.txt')"), "nil");
    EXPECT_EQ(eval("$file.load_image('missing.png')"), "nil");
}

// Headers of a few dozen bytes that claim more pixels than load_image takes (16384 each way,
// 16 million in all): refused from the header, before any pixels are decoded, with a warning.
TEST_F(BindFileTest, LoadImageRefusesFromTheHeaderWhatExceedsItsBudget)
{
    // Little-endian byte helpers: le16(4097) gives the bytes 0x01, 0x10. The big-endian ones put
    // the high byte first, so be32(4096) gives 00 00 10 00.
    auto le16 = [](uint32_t v) { return std::string{ (char)v, (char)(v >> 8) }; };
    auto le32 = [&](uint32_t v) { return le16(v) + le16(v >> 16); };
    auto be16 = [](uint32_t v) { return std::string{ (char)(v >> 8), (char)v }; };
    auto be32 = [&](uint32_t v) { return be16(v >> 16) + be16(v); };
    // 4097 × 4096 = 16781312, which is 4096 over the 16777216 total. Both sides stay under 16384,
    // so only the total limit applies.
    const uint32_t w = 4097, h = 4096; // just above 16 million pixels
    std::vector<unsigned char> wide_png;
    // A complete PNG, 16385 by 1. Its 16385 pixels are far under the total, but its width is one
    // over the 16384 allowed each way.
    ASSERT_EQ(lodepng::encode(wide_png, std::vector<unsigned char>(16385 * 4, 0x80), 16385, 1), 0u);
    struct Case
    {
        const char *path;
        std::string bytes;
    } cases[] = {
        { "wide.png", std::string(wide_png.begin(), wide_png.end()) },
        { "big.psd", "8BPS" + be16(1) + std::string(6, '\0') + be16(3) + be32(h) + be32(w) + be16(8) + be16(3) +
                         std::string(12, '\0') + be16(0) + std::string(3, '\0') },
        { "big.bmp", "BM" + le32(54) + le32(0) + le32(54) + le32(40) + le32(w) + le32(h) + le16(1) + le16(24) +
                         std::string(24, '\0') },
        { "big.ppm", "P6\n4097 4096\n255\n" },
        { "big.tga", std::string("\0\0\2", 3) + std::string(9, '\0') + le16(w) + le16(h) + "\x18\x20" },
        { "big.gif", "GIF89a" + le16(w) + le16(h) + std::string("\0\0\0,", 4) + le32(0) + le16(w) + le16(h) +
                         std::string("\0\2\2D\1\0;", 8) },
    };
    // Earlier records are drained so the warnings counted below come only from these loads.
    ASSERT_TRUE(log_init());
    log_drain();
    for (const Case &c : cases) {
        put(c.path, c.bytes);
        EXPECT_EQ(eval(std::string("$file.load_image('") + c.path + "')"), "nil") << c.path;
    }
    std::vector<std::string> warnings = log_texts(log_drain(), LOG_WARN);
    // One warning per refused file. Index 1 is big.psd, which stores its height before its width
    // while the warning reads width x height.
    ASSERT_EQ(warnings.size(), std::size(cases));
    EXPECT_EQ(warnings[1], "load_image: 'big.psd' of 4097 x 4096 is not loaded: an image may be at most 16384 pixels "
                           "each way and 16777216 pixels in all");
    log_shutdown();
}

TEST_F(BindFileTest, ScriptLogLevelsAreClamped)
{
    // log_configure runs with the PhysFS write directory at dir and a logs folder already made in
    // it.
    ASSERT_TRUE(PHYSFS_setWriteDir(dir.c_str()));
    ASSERT_TRUE(PHYSFS_mkdir("logs"));
    // With "nothing" no script level passes; with "warn" two of the four levels pass.
    struct Case { const char *threshold; size_t written; } cases[] = { { "nothing", 0 }, { "warn", 2 } };
    for (const Case &c : cases) {
        ASSERT_TRUE(log_init());
        cvar_set_by_name("log.level", c.threshold);
        cvar_set_by_name("log.stdout", "false");
        ASSERT_TRUE(log_configure());
        log_drain();
        // The levels are below zero, zero, one under INT32_MAX, and 2^40. Only the two largest
        // pass warn, so 2^40 is clamped upward and not cut to its low 32 bits, which are all 0 and
        // would be filtered.
        eval("[-1, 0, 2147483646, 1 << 40].each { |l| $misc.log('Game', l, \"at #{l}\") }");
        std::vector<CapturedLog> logs = log_drain();
        ASSERT_EQ(logs.size(), c.written) << c.threshold;
        for (const CapturedLog &l : logs) {
            // Every record is captured at LOG_UNFILTERED, whatever level the script gave.
            EXPECT_EQ(l.level, LOG_UNFILTERED) << l.text;
        }
        if (c.written) {
            EXPECT_EQ(logs[0].text, "at 2147483646");
            EXPECT_EQ(logs[1].text, "at 1099511627776");
        }
        // Both shut down each round, so the next round's log_init and cvar settings start from
        // nothing.
        log_shutdown();
        cvar_shutdown();
    }
}
