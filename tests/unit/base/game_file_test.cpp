// The gate for a game's files: keys, the checks before a file is opened, and reads in pieces
// that stop at their limit or their caller's flag.
#include <SDL.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "base/game_file.h"
#include "unit/vfs_fixture.h"

using GameFileTest = VfsTest;

// Each case runs through game_file_key, and an empty expected key means the call must return false
// and leave an empty string in the buffer. Repeated, leading and trailing slashes collapse into
// one spelling. A "." or ".." part, a drive prefix, a backslash, or nothing left after the slashes
// is refused. The cases accept 1024 bytes and refuse 1025, and a stripped leading slash does not
// count toward that length.
TEST(GameFileKey, SpellingsOfOnePathShareOneKeyAndBadPathsHaveNone)
{
    struct Case
    {
        std::string path;
        std::string key; // empty: refused
    } cases[] = {
        { "fonts/a.ttf", "fonts/a.ttf" },
        { "fonts//a.ttf", "fonts/a.ttf" },
        { "/fonts/a.ttf", "fonts/a.ttf" },
        { "///fonts///a.ttf/", "fonts/a.ttf" },
        { "a", "a" },
        { "fonts/./a.ttf", "" },
        { "fonts/../a.ttf", "" },
        { "..", "" },
        { "c:/a.png", "" },
        { "sprites\\a.png", "" },
        { "", "" },
        { "///", "" },
        { std::string(1024, 'a'), std::string(1024, 'a') }, // the longest key there is
        { "/" + std::string(1024, 'a'), std::string(1024, 'a') },
        { std::string(1025, 'a'), "" },
        { std::string(100 * 1024, 'a'), "" },
    };
    for (const Case &c : cases) {
        // One byte past GAME_FILE_MAX_PATH_BYTES, so the longest accepted key still has room for
        // its terminator.
        char key[GAME_FILE_MAX_PATH_BYTES + 1];
        bool taken = game_file_key(c.path.c_str(), key, sizeof key);
        // Failure messages show only the first 40 bytes, so the 100 KiB path does not flood the
        // output.
        EXPECT_EQ(taken, !c.key.empty()) << c.path.substr(0, 40);
        EXPECT_EQ(std::string(key), c.key) << c.path.substr(0, 40);
    }
    // Builds GAME_FILE_MAX_PATH_PARTS directory parts. With "a.png" added, the path has one part
    // more than the limit.
    std::string parts;
    for (int i = 0; i < GAME_FILE_MAX_PATH_PARTS; i++) {
        parts += "d/";
    }
    char key[GAME_FILE_MAX_PATH_BYTES + 1];
    EXPECT_FALSE(game_file_key((parts + "a.png").c_str(), key, sizeof key)) << "one part too many";
    // Dropping the last "d/" and adding "/a.png" leaves exactly GAME_FILE_MAX_PATH_PARTS parts.
    // With a limit of 3, "d/d/d/" becomes "d/d/" and then "d/d//a.png", whose doubled slash adds
    // no part.
    parts.resize(parts.size() - 2);
    EXPECT_TRUE(game_file_key((parts + "/a.png").c_str(), key, sizeof key));
}

// Each case expects the same status from game_file_check and game_file_open, and the read_all
// cases expect it too, so the check and the open cannot disagree.
TEST_F(GameFileTest, TheGateRefusesWhatNoReaderShouldOpenBeforeOpeningIt)
{
    put("sprites/a.png", "12345");
    std::filesystem::create_directories(dir / "sprites/folder.png");
    // Opening a FIFO for reading blocks until a writer appears, so the gate has to refuse it by
    // its type before any open.
    ASSERT_EQ(mkfifo((dir / "sprites/fifo.png").c_str(), 0600), 0);
    // A font of a gigabyte that is a hole on disk: refused from its size, nothing read.
    int fd = open((dir / "huge.ttf").c_str(), O_CREAT | O_WRONLY, 0600);
    ASSERT_GE(fd, 0);
    // ftruncate makes a sparse file one byte over the font limit without writing anything. Only
    // its size is checked.
    ASSERT_EQ(ftruncate(fd, GAME_FILE_FONT_MAX_BYTES + 1), 0);
    close(fd);

    struct Case
    {
        const char *path;
        GameFileKind kind;
        GameFileStatus status;
        // The size game_file_check reports: the file's size whenever it was found, even when
        // refused as too large, and 0 when there is no regular file or no valid path.
        int64_t size;
    } cases[] = {
        { "sprites/a.png", GAME_FILE_IMAGE, GAME_FILE_OK, 5 },
        { "//sprites//a.png", GAME_FILE_IMAGE, GAME_FILE_OK, 5 },
        { "sprites/none.png", GAME_FILE_IMAGE, GAME_FILE_MISSING, 0 },
        { "sprites/folder.png", GAME_FILE_IMAGE, GAME_FILE_NOT_REGULAR, 0 },
        { "sprites/fifo.png", GAME_FILE_IMAGE, GAME_FILE_NOT_REGULAR, 0 },
        { "sprites/../a.png", GAME_FILE_IMAGE, GAME_FILE_BAD_PATH, 0 },
        { "huge.ttf", GAME_FILE_FONT, GAME_FILE_TOO_LARGE, GAME_FILE_FONT_MAX_BYTES + 1 },
        { "huge.ttf", GAME_FILE_SOUND, GAME_FILE_OK, GAME_FILE_FONT_MAX_BYTES + 1 },
    };
    for (const Case &c : cases) {
        GameFileInfo info;
        EXPECT_EQ(game_file_check(c.path, c.kind, &info), c.status) << c.path;
        EXPECT_EQ(info.size, c.size) << c.path;
        GameFileReader reader;
        // Opened with no read limit and no stop flag. The reader's file is expected to be set only
        // when the status is OK.
        EXPECT_EQ(game_file_open(c.path, c.kind, 0, 0, nullptr, &reader, nullptr), c.status) << c.path;
        EXPECT_EQ(reader.file != nullptr, c.status == GAME_FILE_OK) << c.path;
        // Close runs in every case, including readers that the gate refused.
        game_file_close(&reader);
        size_t len = 0;
        GameFileStatus status = GAME_FILE_OK;
        // Only files under 100 bytes are read whole, so the gigabyte sparse file is never loaded
        // into memory.
        char *data = c.size < 100 ? game_file_read_all(c.path, c.kind, &len, &status, nullptr) : nullptr;
        if (c.size < 100) {
            EXPECT_EQ(status, c.status) << c.path;
            EXPECT_EQ(data != nullptr, c.status == GAME_FILE_OK) << c.path;
        }
        SDL_free(data);
    }
    // Configuration files are read to their first bytes, whatever their size.
    size_t len = 0;
    bool cut = false;
    GameFileStatus status;
    // A config file is not held to a size limit here. The head read stops after 16 bytes, and cut
    // reports that more was left.
    char *head = game_file_read_head("huge.ttf", GAME_FILE_CONFIG, 16, &len, &cut, &status, nullptr);
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(len, 16u);
    EXPECT_TRUE(cut);
    SDL_free(head);
}

TEST_F(GameFileTest, AReaderStopsAtItsLimitAtTheEndAndWhenItsCallerAsks)
{
    // Three full pieces plus 17 bytes, so one read crosses piece boundaries and ends partway
    // through a piece.
    std::string bytes(3 * GAME_FILE_PIECE_BYTES + 17, 'x');
    put("big.bin", bytes);
    // Ten spare bytes let the first read ask for more than the file holds. It still returns
    // exactly the file's size.
    std::string out(bytes.size() + 10, '\0');

    GameFileReader reader;
    ASSERT_EQ(game_file_open("big.bin", GAME_FILE_DATA, 0, 0, nullptr, &reader, nullptr), GAME_FILE_OK);
    EXPECT_EQ(game_file_read(&reader, out.data(), (int64_t)out.size()), (int64_t)bytes.size());
    EXPECT_TRUE(game_file_at_end(&reader));
    EXPECT_EQ(reader.status, GAME_FILE_OK);
    game_file_close(&reader);

    // Skips don't count against the limit; reads do, and stop there.
    ASSERT_EQ(game_file_open("big.bin", GAME_FILE_DATA, 100, 0, nullptr, &reader, nullptr), GAME_FILE_OK);
    // The skip past two pieces does not count against the 100-byte limit. The reads then get 60
    // and then 40 bytes, 100 in all, and a third read gets 0.
    ASSERT_TRUE(game_file_seek(&reader, 2 * GAME_FILE_PIECE_BYTES));
    EXPECT_EQ(game_file_read(&reader, out.data(), 60), 60);
    EXPECT_EQ(game_file_read(&reader, out.data(), 60), 40);
    // Reaching the limit sets limited but leaves the status OK, so a limit is not treated as an
    // error.
    EXPECT_TRUE(reader.limited);
    EXPECT_EQ(reader.status, GAME_FILE_OK);
    EXPECT_EQ(game_file_read(&reader, out.data(), 60), 0);
    EXPECT_TRUE(game_file_at_end(&reader));
    game_file_close(&reader);

    SDL_atomic_t stop;
    SDL_AtomicSet(&stop, 0);
    ASSERT_EQ(game_file_open("big.bin", GAME_FILE_DATA, 0, 0, &stop, &reader, nullptr), GAME_FILE_OK);
    EXPECT_EQ(game_file_read(&reader, out.data(), 10), 10);
    // Raising the caller's flag between reads makes the next read return 0 with status
    // GAME_FILE_STOPPED, and the reader reports being at its end.
    SDL_AtomicSet(&stop, 1);
    EXPECT_EQ(game_file_read(&reader, out.data(), 10), 0);
    EXPECT_EQ(reader.status, GAME_FILE_STOPPED);
    EXPECT_TRUE(game_file_at_end(&reader));
    game_file_close(&reader);
}
