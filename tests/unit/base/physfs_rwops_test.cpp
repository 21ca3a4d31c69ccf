// The SDL_RWops stream over a PhysicsFS read handle, and the one over the gate's reader of a
// game's file, which reads and seeks as the other does.
#include <SDL.h>

#include <filesystem>
#include <fstream>

#include "base/physfs_rwops.h"
#include "unit/vfs_fixture.h"

using RwopsTest = VfsTest;

static SDL_RWops *open_plain(const char *path)
{
    return physfs_rwops_open_read(path);
}

// Opens a sound file through the game gate with a 0 argument and no stop flag or status pointer.
// Its signature matches open_plain, so both readers share the loops below.
static SDL_RWops *open_game(const char *path)
{
    return physfs_rwops_open_game(path, GAME_FILE_SOUND, 0, nullptr, nullptr);
}

// Each stream test runs once per opener, to show that the two readers behave the same.
static SDL_RWops *(*const openers[])(const char *) = { open_plain, open_game };

TEST_F(RwopsTest, MissingFileFailsWithThePhysfsError)
{
    EXPECT_EQ(physfs_rwops_open_read("missing.bin"), nullptr);
    // A failed open leaves SDL's error text starting with the PhysicsFS prefix.
    EXPECT_EQ(std::string(SDL_GetError()).rfind("PhysicsFS error: ", 0), 0u) << SDL_GetError();
}

TEST_F(RwopsTest, ReadsWholeObjectsAndStopsAtTheEnd)
{
    put("six.bin", "abcdef");
    for (auto open : openers) {
        SDL_RWops *rw = open("six.bin");
        ASSERT_NE(rw, nullptr);
        EXPECT_EQ(SDL_RWsize(rw), 6);
        char out[40] = {};
        // SDL_RWread counts whole objects. 6 bytes hold one 4-byte object, yet all six bytes land
        // in out, as the next check shows. A read with object size 0 returns 0.
        EXPECT_EQ(SDL_RWread(rw, out, 4, 10), 1u) << "6 bytes are one whole 4-byte object";
        EXPECT_EQ(std::string(out, 6), "abcdef");
        EXPECT_EQ(SDL_RWread(rw, out, 0, 5), 0u);
        EXPECT_EQ(SDL_RWclose(rw), 0);
    }
}

TEST_F(RwopsTest, SeeksByEachWhenceAndRefusesBadOnes)
{
    put("ten.bin", "0123456789");
    for (auto open : openers) {
        SDL_RWops *rw = open("ten.bin");
        ASSERT_NE(rw, nullptr);
        // Positions follow each whence: SET gives 3, CUR adds 2 for 5, and END − 1 on ten bytes
        // gives 9. That makes the next byte read '9'.
        EXPECT_EQ(SDL_RWseek(rw, 3, RW_SEEK_SET), 3);
        EXPECT_EQ(SDL_RWtell(rw), 3) << "whence 1 with offset 0 reports the position";
        EXPECT_EQ(SDL_RWseek(rw, 2, RW_SEEK_CUR), 5);
        EXPECT_EQ(SDL_RWseek(rw, -1, RW_SEEK_END), 9);
        char c = 0;
        EXPECT_EQ(SDL_RWread(rw, &c, 1, 1), 1u);
        EXPECT_EQ(c, '9');
        // A negative absolute position fails without moving. Whence 7 is none of the three kinds,
        // so it fails with its own message.
        EXPECT_EQ(SDL_RWseek(rw, -1, RW_SEEK_SET), -1);
        EXPECT_STREQ(SDL_GetError(), "Attempt to seek past start of file.");
        EXPECT_EQ(SDL_RWseek(rw, 0, 7), -1);
        EXPECT_STREQ(SDL_GetError(), "Invalid 'whence' parameter.");
        EXPECT_EQ(SDL_RWwrite(rw, "x", 1, 1), 0u) << "the handle is read-only";
        EXPECT_EQ(std::string(SDL_GetError()).rfind("PhysicsFS error: ", 0), 0u);
        EXPECT_EQ(SDL_RWclose(rw), 0);
    }
}

// A game's file opens only as the gate takes it, and its reads end once the caller's stop flag
// is set (and at a quit), a megabyte at a time at most.
TEST_F(RwopsTest, AGamesFileOpensThroughTheGateAndItsReadsEndOnceStopped)
{
    // The 3 MiB file can be read. The 641 MiB file is only resized, never written, to exceed the
    // gate's size limit. A folder is not a regular file, and "../" leaves the game folder. Each
    // refusal names its path in SDL's error.
    put("three.wav", std::string(3 << 20, 'x'));
    std::ofstream((dir / "hole.wav").string()).close();
    std::filesystem::resize_file(dir / "hole.wav", (uintmax_t)641 << 20);
    std::filesystem::create_directory(dir / "folder.wav");
    struct Case { const char *path; GameFileStatus status; };
    const Case cases[] = { { "missing.wav", GAME_FILE_MISSING },
                           { "hole.wav", GAME_FILE_TOO_LARGE },
                           { "folder.wav", GAME_FILE_NOT_REGULAR },
                           { "../three.wav", GAME_FILE_BAD_PATH } };
    for (const Case &c : cases) {
        GameFileStatus status = GAME_FILE_OK;
        EXPECT_EQ(physfs_rwops_open_game(c.path, GAME_FILE_SOUND, 0, nullptr, &status), nullptr) << c.path;
        EXPECT_EQ(status, c.status) << c.path;
        EXPECT_NE(std::string(SDL_GetError()).find(c.path), std::string::npos) << SDL_GetError();
    }
    SDL_atomic_t stop;
    SDL_AtomicSet(&stop, 0);
    // The status starts at a failure value to prove that a successful open overwrites it with
    // GAME_FILE_OK.
    GameFileStatus status = GAME_FILE_UNREADABLE;
    SDL_RWops *rw = physfs_rwops_open_game("/three.wav", GAME_FILE_SOUND, 4096, &stop, &status);
    ASSERT_NE(rw, nullptr) << SDL_GetError();
    EXPECT_EQ(status, GAME_FILE_OK);
    std::string out(3 << 20, '\0');
    // The first 1 MiB read completes in full. Once stop is set, a 2 MiB read returns 0.
    EXPECT_EQ(SDL_RWread(rw, out.data(), 1, 1 << 20), (size_t)1 << 20);
    SDL_AtomicSet(&stop, 1);
    EXPECT_EQ(SDL_RWread(rw, out.data(), 1, 2 << 20), 0u) << "stopped: nothing more is read";
    EXPECT_EQ(SDL_RWclose(rw), 0);
}

TEST_F(RwopsTest, EmptyFileReadsAsZeroBytes)
{
    put("empty.txt", "");
    SDL_RWops *rw = physfs_rwops_open_read("empty.txt");
    ASSERT_NE(rw, nullptr);
    EXPECT_EQ(SDL_RWsize(rw), 0);
    char c;
    // Reading zero objects from an empty file returns 0. SDL_LoadFile_RW still hands back a buffer
    // with length 0, which the caller frees, and it closes the stream because its last argument is
    // 1.
    EXPECT_EQ(SDL_RWread(rw, &c, 1, 0), 0u);
    size_t len = 0;
    void *all = SDL_LoadFile_RW(rw, &len, 1);
    ASSERT_NE(all, nullptr);
    EXPECT_EQ(len, 0u);
    SDL_free(all);
}
