// The SDL_RWops stream over a PhysicsFS read handle.
#include <SDL.h>

#include "base/physfs_rwops.h"
#include "unit/vfs_fixture.h"

using RwopsTest = VfsTest;

TEST_F(RwopsTest, MissingFileFailsWithThePhysfsError)
{
    EXPECT_EQ(physfs_rwops_open_read("missing.bin"), nullptr);
    EXPECT_EQ(std::string(SDL_GetError()).rfind("PhysicsFS error: ", 0), 0u) << SDL_GetError();
}

TEST_F(RwopsTest, ReadsWholeObjectsAndStopsAtTheEnd)
{
    put("six.bin", "abcdef");
    SDL_RWops *rw = physfs_rwops_open_read("six.bin");
    ASSERT_NE(rw, nullptr);
    EXPECT_EQ(SDL_RWsize(rw), 6);
    char out[40] = {};
    EXPECT_EQ(SDL_RWread(rw, out, 4, 10), 1u) << "6 bytes are one whole 4-byte object";
    EXPECT_EQ(std::string(out, 6), "abcdef");
    EXPECT_EQ(SDL_RWread(rw, out, 0, 5), 0u);
    EXPECT_EQ(SDL_RWclose(rw), 0);
}

TEST_F(RwopsTest, SeeksByEachWhenceAndRefusesBadOnes)
{
    put("ten.bin", "0123456789");
    SDL_RWops *rw = physfs_rwops_open_read("ten.bin");
    ASSERT_NE(rw, nullptr);
    EXPECT_EQ(SDL_RWseek(rw, 3, RW_SEEK_SET), 3);
    EXPECT_EQ(SDL_RWtell(rw), 3) << "whence 1 with offset 0 reports the position";
    EXPECT_EQ(SDL_RWseek(rw, 2, RW_SEEK_CUR), 5);
    EXPECT_EQ(SDL_RWseek(rw, -1, RW_SEEK_END), 9);
    char c = 0;
    EXPECT_EQ(SDL_RWread(rw, &c, 1, 1), 1u);
    EXPECT_EQ(c, '9');
    EXPECT_EQ(SDL_RWseek(rw, -1, RW_SEEK_SET), -1);
    EXPECT_STREQ(SDL_GetError(), "Attempt to seek past start of file.");
    EXPECT_EQ(SDL_RWseek(rw, 0, 7), -1);
    EXPECT_STREQ(SDL_GetError(), "Invalid 'whence' parameter.");
    EXPECT_EQ(SDL_RWwrite(rw, "x", 1, 1), 0u) << "the handle is read-only";
    EXPECT_EQ(std::string(SDL_GetError()).rfind("PhysicsFS error: ", 0), 0u);
    EXPECT_EQ(SDL_RWclose(rw), 0);
}

TEST_F(RwopsTest, EmptyFileReadsAsZeroBytes)
{
    put("empty.txt", "");
    SDL_RWops *rw = physfs_rwops_open_read("empty.txt");
    ASSERT_NE(rw, nullptr);
    EXPECT_EQ(SDL_RWsize(rw), 0);
    char c;
    EXPECT_EQ(SDL_RWread(rw, &c, 1, 0), 0u);
    size_t len = 0;
    void *all = SDL_LoadFile_RW(rw, &len, 1);
    ASSERT_NE(all, nullptr);
    EXPECT_EQ(len, 0u);
    SDL_free(all);
}
